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

void settleFromRepository(RulesRequest& r)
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

} // namespace

RulesListing printRules(RulesRequest r)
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
