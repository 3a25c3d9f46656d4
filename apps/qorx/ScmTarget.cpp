/*
 * Turns a profile number and an object code into the facts the repository holds about them.
 * profileVrcOf comes first, because scmObjectOf needs its number, vers, rele and cust to key the
 * queries. scmObjectOf then searches under that triple and, failing that, under a second one that
 * zqmap105 may give.
 */
#include "ScmTarget.h"

#include "QorxError.h"
#include "db/Database.h"

#include <QList>
#include <QStringList>
#include <QVariantList>

namespace qorx::host {

ProfileVrc profileVrcOf(db::Connection& db, int number, const QString& source)
{
    db::Rows rows =
        db.query(QStringLiteral("select vers, rele, cust from zqmap100 where mprf = ?"), {number});
    if (!rows.next())
        throw QorxError(1, source, QStringLiteral("Migration profile %1 does not exist").arg(number));
    return {number, rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString()};
}

ScmObject scmObjectOf(db::Connection& db, const ProfileVrc& p, const QString& object)
{
    // For "tdsls4100" the parts are td, sls and 4100. The result keeps the letters as given, while
    // the queries use the lower-case copies in code.
    ScmObject target{p, object.left(2), object.mid(2, 3), object.mid(5), false, {}};
    const QVariantList code = {object.left(2).toLower(), object.mid(2, 3).toLower(), object.mid(5).toLower()};
    QList<QVariantList> vrcs{{p.vers, p.rele, p.cust}};
    {
        db::Rows rows = db.query(QStringLiteral("select dver, drel, dcus from zqmap105 where mprf = ? and "
                                                "vers = ? and rele = ? and cust = ?"),
                                 {p.number, p.vers, p.rele, p.cust});
        // At most one more triple is added, and it is not followed any further.
        if (rows.next())
            vrcs << QVariantList{rows.value(0), rows.value(1), rows.value(2)};
    }
    for (const QVariantList& vrc : vrcs) {
        db::Rows rows =
            db.query(QStringLiteral("select isms from zqmap120 where mprf = ? and vers = ? and rele = ? and "
                                    "cust = ? and tcpac = ? and tcmod = ? and tflno = ?"),
                     QVariantList{p.number} + vrc + code);
        if (rows.next()) {
            // The first triple with a row decides, even if isms is null or 0 there; the second is
            // then not asked.
            target.mscript = !rows.isNull(0) && rows.value(0).toLongLong() != 0;
            break;
        }
    }
    if (!target.mscript)
        return target;
    for (const QVariantList& vrc : vrcs) {
        QStringList members;
        // Starting from the object's own row c, the self-join collects each row m with the same
        // bpac, bmod and bflno, so the object is itself among the members.
        db::Rows rows = db.query(
            QStringLiteral(
                "select m.cpac, m.cmod, m.cflno from zqmap170 m join zqmap170 c on c.mprf = m.mprf and "
                "c.vers = m.vers and c.rele = m.rele and c.cust = m.cust and c.bpac = m.bpac and c.bmod = "
                "m.bmod and c.bflno = m.bflno where c.mprf = ? and c.vers = ? and c.rele = ? and c.cust = ? "
                "and c.cpac = ? and c.cmod = ? and c.cflno = ? order by m.cpac, m.cmod, m.cflno"),
            QVariantList{p.number} + vrc + code);
        while (rows.next())
            members << rows.value(0).toString() + rows.value(1).toString() + rows.value(2).toString();
        // No rows under the first triple moves the search to the second. If neither has any,
        // members stays empty although mscript is true.
        if (!members.isEmpty()) {
            target.members = members.join(QLatin1Char(','));
            break;
        }
    }
    return target;
}

} // namespace qorx::host
