/*
 * Prints the rules of one mapping object as a listing, a web page or a PDF. runPrintRules() parses
 * the line, takeRequest() checks it and fills a Request, and print() settles which build applies,
 * runs the printer and sends the result to io.out or a file. Usage errors travel as exceptions
 * from usage() and are recognised by their source in runPrintRules(), which chooses the exit
 * status.
 */
#include "CommandOptions.h"
#include "Commands.h"
#include "MappingObjectBuild.h"
#include "PrintRulesOptions.h"
#include "ListingDocument.h"
#include "RepoOption.h"
#include "RulesListing.h"

#include "QorxError.h"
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
    "  --legacy           the profile's sources are legacy tables and files (chosen without it\n"
    "                     for a profile whose source or target application is a legacy one)\n"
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

// Serves as the prefix of messages and as the source of usage errors; the catch in runPrintRules()
// compares against it, so both uses must keep the same text.
const QString kCommand = QStringLiteral("qorx print-rules");

QorxError usage(const QString& message)
{
    return QorxError(err::InvalidCall, kCommand, message);
}

// The printer's own request, plus where and in which form the result goes. An empty out means
// standard output.
struct Request
{
    RulesRequest rules;
    QString format = QStringLiteral("listing");
    QString out;
};

Request takeRequest(const CommandLine& line)
{
    Request r;
    r.rules.repo = repoConnection(line);
    r.rules.legacy = line.has("--legacy");
    r.rules.docs = line.has("--docs");
    const bool mscript = line.has("--mscript");
    const bool noMscript = line.has("--no-mscript");
    if (mscript && noMscript)
        throw usage(QStringLiteral("give --mscript or --no-mscript, not both"));
    // With neither switch given, mscript keeps its initial state, which leaves the choice to the
    // object's header.
    if (mscript || noMscript)
        r.rules.mscript = mscript;
    const QString profile = line.value("--profile");
    r.rules.object = line.value("--object");
    r.rules.revision = line.value("--revision");
    r.rules.vrc = line.values("--vrc");
    const QString format = line.value("--format");
    r.out = line.value("--out");
    // An empty file name is no file: the listing would go to standard output unasked.
    if (line.has("--out") && r.out.isEmpty())
        throw usage(QStringLiteral("--out needs a file name, not an empty text"));
    if (!line.operands().isEmpty())
        throw usage(QStringLiteral("unexpected argument '%1'").arg(line.operands().first()));

    bool ok = false;
    // A missing --profile arrives as an empty text, which toInt() rejects like any other
    // non-number.
    r.rules.profile = profile.toInt(&ok);
    if (!ok)
        throw usage(QStringLiteral("--profile needs a number"));
    if (!format.isEmpty())
        r.format = format;
    if (r.format != QLatin1String("listing") && r.format != QLatin1String("html") &&
        r.format != QLatin1String("pdf"))
        throw usage(QStringLiteral("--format is listing, html or pdf"));
    // The PDF is written by path, not through write(), so it has no way to standard output.
    if (r.format == QLatin1String("pdf") && r.out.isEmpty())
        throw usage(QStringLiteral("--format pdf needs --out FILE"));
    return r;
}

// The bytes are UTF-8; they are decoded again for io.out because that stream takes text, while
// saveFile() stores them unchanged.
void write(const Request& r, const QByteArray& bytes, Io& io)
{
    if (r.out.isEmpty())
        io.out << QString::fromUtf8(bytes);
    else
        saveFile(r.out, bytes);
}

int print(const Request& r, Io& io)
{
    // A copy, because the request is const and the legacy and document settings are still to be
    // decided.
    RulesRequest rules = r.rules;
    // The objects of a profile with a legacy side are kept by the legacy build, as mo read and
    // mo save choose it; the standard one finds no query or dump of theirs.
    if (!rules.legacy)
        rules.legacy = mappingObjectBuildOf(*db::Connection::open(rules.repo), rules.profile).legacy();
    // The length can be judged only now that the build is settled. A code of seven characters
    // passes for a legacy profile and is refused for a standard one, which needs exactly eight.
    if (rules.legacy ? rules.object.size() < 6 : rules.object.size() != 8)
        throw usage(rules.legacy ? QStringLiteral("--object needs a package, a module and a name")
                                 : QStringLiteral("--object needs a table code of 8 characters"));
    // Set for html and pdf alike, since both pass through ListingDocument; the plain listing is
    // printed without it.
    rules.forDocument = r.format != QLatin1String("listing");
    const RulesListing printed = printRules(rules);
    // The printer reports its own failure in the result and not by throwing, and nothing has been
    // written to the output by then.
    if (!printed.printed) {
        io.err << kCommand << ": " << printed.errorMessage << "\n";
        return 1;
    }
    const ListingDocument document(printed.listing, QStringLiteral("Rules of ") + r.rules.object);
    if (r.format == QLatin1String("pdf"))
        document.writePdf(r.out);
    else if (r.format == QLatin1String("html"))
        write(r, document.html().toUtf8(), io);
    else
        write(r, printed.listing.toUtf8(), io);
    return 0;
}

} // namespace

int runPrintRules(const QStringList& args, Io& io)
{
    std::optional<CommandLine> line;
    try {
        line = readPrintRulesLine(args);
    } catch (const QorxError& e) {
        io.err << kCommand << ": " << e.description() << "\n";
        return 2;
    }
    // The line has been parsed by now, so a faulty option beside a help request may be reported
    // first. An empty command line prints the same help but returns 2.
    if (args.isEmpty() || line->helpWanted()) {
        io.out << kUsage;
        return args.isEmpty() ? 2 : 0;
    }
    try {
        return print(takeRequest(*line), io);
    } catch (const QorxError& e) {
        io.err << kCommand << ": " << e.description() << "\n";
        if (e.number() == err::InvalidCall && e.source() == kCommand)
            io.err << "see qorx print-rules --help\n";
        // Status 2 needs both the number and the source to match. An InvalidCall from
        // ListingDocument::writePdf() carries the source "print-rules", not "qorx print-rules", so
        // it gives 1 and no pointer to the help.
        return e.number() == err::InvalidCall && e.source() == kCommand ? 2 : 1;
    }
}

} // namespace qorx::host
