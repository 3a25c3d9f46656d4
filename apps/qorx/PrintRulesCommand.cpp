#include "Commands.h"
#include "ListingDocument.h"
#include "RepoOption.h"

#include "ComponentRegistry.h"
#include "QorxError.h"
#include "Vb.h"
#include "db/Database.h"

namespace qorx::host {

namespace {

const char* const kUsage =
    "Usage: qorx print-rules --profile N --object CODE [--legacy] [--mscript|--no-mscript]\n"
    "                        [--revision R|checkout] [--docs] [--vrc V R C]\n"
    "                        [--format listing|html|pdf] [--out FILE] [--repo CONNECTION]\n\n"
    "Prints the rules of one mapping object - its variables, precondition, main queries, dumps\n"
    "and functions - with keywords and comments coloured by font tags. The repository is only\n"
    "read.\n\n"
    "  --profile N        the migration profile number\n"
    "  --object CODE      the target table code: 8 characters, or with --legacy \"zq\", \"tbl\" or\n"
    "                     \"fil\" and the table or file name\n"
    "  --legacy           the profile's sources are legacy tables and files\n"
    "  --mscript          print the M-script the table belongs to (its base table's listing, the\n"
    "                     dumps looked up in its child tables); --no-mscript prints the table's\n"
    "                     own object; default: as the object's header says\n"
    "  --revision R       print revision R, or with \"checkout\" the copy checked out under the\n"
    "                     profile's development VRC; default: the current rows\n"
    "  --docs             print the documentation texts\n"
    "  --vrc V R C        version, release and customer of the object (default: the profile's)\n"
    "  --format F         listing (default): the listing text as it is, CR LF lines with font\n"
    "                     tags; html: a web page; pdf: an A4 document, which needs --out\n"
    "  --out FILE         write to FILE (replaced only when complete) instead of standard output\n"
    "  --repo CONNECTION  a file path (SQLite) or a connection string (default: $QORX_REPO, else\n"
    "                     ./qorx.db)\n\n"
    "Exit status: 0 printed, 1 the printer failed (its message is shown), 2 bad usage.\n";

const QString kCommand = QStringLiteral("qorx print-rules");
const QString kCheckout = QStringLiteral("checkout");

QorxError usage(const QString& message)
{
    return QorxError(err::InvalidCall, kCommand, message);
}

struct Request
{
    QString repo;
    int profile = 0;
    QString object;
    bool legacy = false;
    std::optional<bool> mscript;
    QString revision;
    bool docs = false;
    QStringList vrc;
    QString format = QStringLiteral("listing");
    QString out;
};

Request takeRequest(QStringList args)
{
    Request r;
    r.repo = takeRepoOption(args);
    r.legacy = takeFlag(args, QStringLiteral("--legacy"));
    r.docs = takeFlag(args, QStringLiteral("--docs"));
    const bool mscript = takeFlag(args, QStringLiteral("--mscript"));
    const bool noMscript = takeFlag(args, QStringLiteral("--no-mscript"));
    if (mscript && noMscript)
        throw usage(QStringLiteral("give --mscript or --no-mscript, not both"));
    if (mscript || noMscript)
        r.mscript = mscript;
    const QString profile = takeOptionValue(args, QStringLiteral("--profile"), kCommand);
    r.object = takeOptionValue(args, QStringLiteral("--object"), kCommand);
    r.revision = takeOptionValue(args, QStringLiteral("--revision"), kCommand);
    r.vrc = takeOptionValues(args, QStringLiteral("--vrc"), 3, kCommand);
    const QString format = takeOptionValue(args, QStringLiteral("--format"), kCommand);
    r.out = takeOptionValue(args, QStringLiteral("--out"), kCommand);
    if (!args.isEmpty())
        throw usage(QStringLiteral("unexpected argument '%1'").arg(args.first()));

    bool ok = false;
    r.profile = profile.toInt(&ok);
    if (!ok)
        throw usage(QStringLiteral("--profile needs a number"));
    if (r.legacy ? r.object.size() < 6 : r.object.size() != 8)
        throw usage(r.legacy ? QStringLiteral("--object needs a package, a module and a name")
                             : QStringLiteral("--object needs a table code of 8 characters"));
    if (!format.isEmpty())
        r.format = format;
    if (r.format != QLatin1String("listing") && r.format != QLatin1String("html") &&
        r.format != QLatin1String("pdf"))
        throw usage(QStringLiteral("--format is listing, html or pdf"));
    if (r.format == QLatin1String("pdf") && r.out.isEmpty())
        throw usage(QStringLiteral("--format pdf needs --out FILE"));
    return r;
}

// The object's key as the printer binds it: the VRC right-trimmed, standard codes lower-cased.
QVariantList objectKey(const Request& r, const QStringList& vrc)
{
    auto code = [&](const QString& part) { return r.legacy ? vb::RTrim(part) : vb::RTrim(part).toLower(); };
    return {r.profile,
            vb::RTrim(vrc.value(0)),
            vb::RTrim(vrc.value(1)),
            vb::RTrim(vrc.value(2)),
            code(r.object.mid(0, 2)),
            code(r.object.mid(2, 3)),
            code(r.object.mid(5))};
}

// Whether the object's header (of the revision or the checked-out copy asked for) marks an
// M-script. Without a header the object is printed as it is.
bool headerSaysMscript(db::Connection& c, const Request& r, QStringList vrc)
{
    const QString where =
        QStringLiteral(" where mprf = ? and vers = ? and rele = ? and cust = ? and tcpac = ? and "
                       "tcmod = ? and tflno = ?");
    if (r.revision == kCheckout) {
        db::Rows dev = c.query(
            QStringLiteral("select dver, drel, dcus from zqmap105 where mprf = ? order by vers, rele, cust"),
            {r.profile});
        if (!dev.next())
            return false;
        vrc = {dev.value(0).toString(), dev.value(1).toString(), dev.value(2).toString()};
    }
    QVariantList params = objectKey(r, vrc);
    QString sql = QStringLiteral("select isms from zqmap120") + where;
    if (!r.revision.isEmpty() && r.revision != kCheckout) {
        bool ok = false;
        const int revision = vb::Trim(r.revision).toInt(&ok);
        if (!ok)
            return false;
        sql = QStringLiteral("select isms from zqmap125") + where + QStringLiteral(" and revi = ?");
        params << revision;
    }
    db::Rows header = c.query(sql, params);
    return header.next() && !header.isNull(0) && header.value(0).toLongLong() != 0;
}

void settleFromRepository(Request& r)
{
    auto connection = db::Connection::open(r.repo);
    if (r.vrc.isEmpty()) {
        db::Rows profile = connection->query(
            QStringLiteral("select vers, rele, cust from zqmap100 where mprf = ?"), {r.profile});
        // A missing profile is the printer's to report.
        r.vrc = profile.next() ? QStringList{profile.value(0).toString(), profile.value(1).toString(),
                                             profile.value(2).toString()}
                               : QStringList{QString(), QString(), QString()};
    }
    if (!r.mscript)
        r.mscript = headerSaysMscript(*connection, r, r.vrc);
}

void write(const Request& r, const QByteArray& bytes, Io& io)
{
    if (r.out.isEmpty())
        io.out << QString::fromUtf8(bytes);
    else
        saveFile(r.out, bytes);
}

int print(Request r, Io& io)
{
    settleFromRepository(r);
    auto printer = ComponentRegistry::instance().create(
        r.legacy ? QStringLiteral("Qorx20PrintMORules.QorxPrintLgyMORules")
                 : QStringLiteral("Qorx20PrintMORules.QorxPrintMORules"));
    QObject* p = printer.get();
    late::setProperty(p, QStringLiteral("ActiveConnectionString"), r.repo);
    late::setProperty(p, QStringLiteral("MigrationProfile"), r.profile);
    late::setProperty(p, QStringLiteral("PackageName"), r.object.mid(0, 2));
    late::setProperty(p, QStringLiteral("ModuleName"), r.object.mid(2, 3));
    late::setProperty(p, QStringLiteral("TableName"), r.object.mid(5));
    late::setProperty(p, QStringLiteral("Version"), r.vrc.value(0));
    late::setProperty(p, QStringLiteral("Release"), r.vrc.value(1));
    late::setProperty(p, QStringLiteral("Customer"), r.vrc.value(2));
    late::setProperty(p, QStringLiteral("Mscript"), *r.mscript);
    late::setProperty(p, QStringLiteral("Revision"), r.revision);
    late::setProperty(p, QStringLiteral("Docs"), r.docs ? QStringLiteral("Yes") : QString());
    if (!late::call(p, QStringLiteral("GenerateScript")).toBool()) {
        io.err << kCommand << ": " << late::property(p, QStringLiteral("ErrorMessage")).toString() << "\n";
        return 1;
    }
    const QString listing = late::property(p, QStringLiteral("GetScripts")).toString();
    const ListingDocument document(listing, QStringLiteral("Rules of ") + r.object);
    if (r.format == QLatin1String("pdf"))
        document.writePdf(r.out);
    else if (r.format == QLatin1String("html"))
        write(r, document.html().toUtf8(), io);
    else
        write(r, listing.toUtf8(), io);
    return 0;
}

} // namespace

bool needsGuiApplication(const QStringList& args)
{
    if (args.value(0) != QLatin1String("print-rules"))
        return false;
    const qsizetype format = args.indexOf(QStringLiteral("--format"));
    return format >= 0 && args.value(format + 1) == QLatin1String("pdf");
}

int runPrintRules(const QStringList& args, Io& io)
{
    if (args.isEmpty() || wantsHelp(args)) {
        io.out << kUsage;
        return args.isEmpty() ? 2 : 0;
    }
    try {
        return print(takeRequest(args), io);
    } catch (const QorxError& e) {
        io.err << kCommand << ": " << e.description() << "\n";
        if (e.number() == err::InvalidCall && e.source() == kCommand)
            io.err << "see qorx print-rules --help\n";
        return e.number() == err::InvalidCall && e.source() == kCommand ? 2 : 1;
    }
}

} // namespace qorx::host
