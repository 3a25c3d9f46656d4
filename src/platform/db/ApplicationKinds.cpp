/*
 * Sorts application codes into target-ERP and legacy ones from their rows in the database, and
 * answers for a whole profile by combining those two tests. Nothing is cached, so each call
 * queries the connection afresh.
 */
#include "ApplicationKinds.h"

#include "Vb.h"
#include "db/Database.h"

namespace qorx::db {

bool isTargetErpApplication(Connection& db, const QString& appl)
{
    return db.query(QStringLiteral("select 1 from zqddi100 where appl = ? and extn = 1"), {vb::RTrim(appl)})
        .next();
}

bool isLegacyApplication(Connection& db, const QString& appl)
{
    const QString code = vb::RTrim(appl);
    if (code.isEmpty())
        return false;
    bool described = false;
    Rows kinds = db.query(QStringLiteral("select extn from zqddi100 where appl = ?"), {code});
    while (kinds.next()) {
        // One row with extn 1 settles it, whatever the other rows say; a row with a null extn
        // still counts as a description.
        if (!kinds.isNull(0) && kinds.value(0).toLongLong() == 1)
            return false;
        described = true;
    }
    return described || db.query(QStringLiteral("select 1 from zqlgy140 where appl = ?"), {code}).next();
}

bool hasLegacySource(Connection& db, int profile)
{
    QString sapp;
    bool lookup = false;
    {
        Rows row = db.query(QStringLiteral("select sapp, apln from zqmap100 where mprf = ?"), {profile});
        if (!row.next())
            return false;
        sapp = row.value(0).toString();
        lookup = !vb::Trim(row.value(1).toString()).isEmpty();
    }
    // An empty source application is never legacy, so then only the lookup name can make the
    // answer true.
    return isLegacyApplication(db, sapp) || (lookup && !isTargetErpApplication(db, sapp));
}

} // namespace qorx::db
