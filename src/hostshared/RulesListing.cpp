#include "RulesListing.h"

#include "ComponentRegistry.h"
#include "ListingMarkup.h"
#include "Vb.h"
#include "db/Database.h"

namespace qorx::host {

namespace {

const QString kCheckout = QStringLiteral("checkout");

// The object's key as the printer binds it: the VRC right-trimmed, standard codes lower-cased.
QVariantList objectKey(const RulesRequest& r, const QStringList& vrc)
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
bool headerSaysMscript(db::Connection& c, const RulesRequest& r, QStringList vrc)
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

// Whether the object asked for is there: its header, or its place in an M-script's structure, of
// the current rows, of revision R or of the checked-out copy. Empty when it is; else why not, in
// words that name it. A profile without a development VRC, or a revision that is no number, is
// the printer's to report.
QString whyNotThere(db::Connection& c, const RulesRequest& r)
{
    QStringList vrc = r.vrc;
    QString what = QStringLiteral("mapping object ") + r.object;
    if (r.revision == kCheckout) {
        db::Rows dev = c.query(
            QStringLiteral("select dver, drel, dcus from zqmap105 where mprf = ? order by vers, rele, cust"),
            {r.profile});
        if (!dev.next())
            return {};
        vrc = {dev.text(0), dev.text(1), dev.text(2)};
        what = QStringLiteral("checked-out copy of the ") + what;
    }
    const bool revision = !r.revision.isEmpty() && r.revision != kCheckout;
    QVariantList header = objectKey(r, vrc);
    QVariantList child = header;
    QString headerSql = QStringLiteral("select count(*) from zqmap120 where mprf = ? and vers = ? and rele = ? "
                                       "and cust = ? and tcpac = ? and tcmod = ? and tflno = ?");
    QString childSql = QStringLiteral("select count(*) from zqmap170 where mprf = ? and vers = ? and rele = ? "
                                      "and cust = ? and cpac = ? and cmod = ? and cflno = ?");
    if (revision) {
        bool ok = false;
        const int number = vb::Trim(r.revision).toInt(&ok);
        if (!ok)
            return {};
        headerSql.replace(QLatin1String("zqmap120"), QLatin1String("zqmap125")).append(QLatin1String(" and revi = ?"));
        childSql.replace(QLatin1String("zqmap170"), QLatin1String("zqmap175")).append(QLatin1String(" and revi = ?"));
        header << number;
        child << number;
        what = QStringLiteral("revision %1 of the ").arg(number) + what;
    }
    if (c.scalar(headerSql, header).toLongLong() > 0 || c.scalar(childSql, child).toLongLong() > 0)
        return {};
    return QStringLiteral("profile %1 has no %2 under %3")
        .arg(QString::number(r.profile), what, vrc.join(QLatin1Char('/')));
}

// Settles what the request leaves open; false when the profile itself is not there.
bool settleFromRepository(db::Connection& connection, RulesRequest& r)
{
    db::Rows profile =
        connection.query(QStringLiteral("select vers, rele, cust from zqmap100 where mprf = ?"), {r.profile});
    const bool found = profile.next();
    if (r.vrc.isEmpty()) {
        // A missing profile is the printer's to report.
        r.vrc = found ? QStringList{profile.value(0).toString(), profile.value(1).toString(),
                                    profile.value(2).toString()}
                      : QStringList{QString(), QString(), QString()};
    }
    if (!r.mscript)
        r.mscript = headerSaysMscript(connection, r, r.vrc);
    return found;
}

} // namespace

RulesListing printRules(RulesRequest r)
{
    {
        auto connection = db::Connection::open(r.repo);
        // The printer lists whatever rows there are, and none as an empty listing: an object that
        // is not there is named instead, so that a mistyped code is no empty page.
        if (settleFromRepository(*connection, r)) {
            const QString missing = whyNotThere(*connection, r);
            if (!missing.isEmpty())
                return RulesListing{false, {}, missing};
        }
    }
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
    p->setProperty(printrules::kMarkStoredTextProperty, r.forDocument);
    RulesListing result;
    result.printed = late::call(p, QStringLiteral("GenerateScript")).toBool();
    if (result.printed)
        result.listing = late::property(p, QStringLiteral("GetScripts")).toString();
    else
        result.errorMessage = late::property(p, QStringLiteral("ErrorMessage")).toString();
    return result;
}

} // namespace qorx::host
