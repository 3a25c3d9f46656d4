/*
 * Answers questions about a profile and its objects from repository rows: its VRC, whether an
 * object is found in it or its parents, and which objects share an M-script. The result of
 * profileVrcOf is what scmObjectOf takes as its profile, while objectInProfileChain needs just the
 * number. Object codes are cut into two, three and the remaining characters, and lowered for
 * comparison.
 */
#include "ScmTarget.h"

#include "QorxError.h"
#include "db/Database.h"

#include <QList>
#include <QSet>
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

bool objectInProfileChain(db::Connection& db, int profile, const QString& object)
{
    // Codes are stored in lower case.
    const QVariantList code = {object.left(2).toLower(), object.mid(2, 3).toLower(), object.mid(5).toLower()};
    // Rows of zqmap110 count for the starting profile alone; for parents only zqmap120 is
    // searched.
    if (db.query(QStringLiteral("select 1 from zqmap110 where mprf = ? and tcpac = ? and tcmod = ? and tflno = ?"),
                 QVariantList{profile} + code)
            .next())
        return true;
    // Parents are visited breadth first. A number enters seen as soon as it is queued, so profiles
    // that name each other in a circle, or a parent reached by two ways, are searched once and the
    // loop ends.
    QList<int> pending{profile};
    QSet<int> seen{profile};
    const auto follow = [&](const QVariant& parent) {
        if (parent.isNull() || seen.contains(parent.toInt()))
            return;
        seen.insert(parent.toInt());
        pending << parent.toInt();
    };
    while (!pending.isEmpty()) {
        const int p = pending.takeFirst();
        if (db.query(QStringLiteral(
                         "select 1 from zqmap120 where mprf = ? and tcpac = ? and tcmod = ? and tflno = ?"),
                     QVariantList{p} + code)
                .next())
            return true;
        db::Rows listed = db.query(QStringLiteral("select pprf from zqmap101 where mprf = ?"), {p});
        while (listed.next())
            follow(listed.value(0));
        // A profile names its parent by VRC too; blanks around the codes do not count.
        db::Rows own = db.query(QStringLiteral("select verf, relf, cusf from zqmap100 where mprf = ?"), {p});
        if (!own.next())
            continue;
        const QString verf = own.value(0).toString().trimmed(), relf = own.value(1).toString().trimmed(),
                      cusf = own.value(2).toString().trimmed();
        // With all three codes blank there is no parent by VRC; searching anyway would match
        // profiles whose own codes are empty. One filled code is enough to search.
        if (verf.isEmpty() && relf.isEmpty() && cusf.isEmpty())
            continue;
        db::Rows parents = db.query(
            QStringLiteral("select mprf from zqmap100 where vers = ? and rele = ? and cust = ?"), {verf, relf, cusf});
        while (parents.next())
            follow(parents.value(0));
    }
    return false;
}

ScmObject scmObjectOf(db::Connection& db, const ProfileVrc& p, const QString& object)
{
    // The parts keep the case they were given in; tcibd001 gives tc, ibd and 001. Only the copy in
    // code is lowered.
    ScmObject target{p, object.left(2), object.mid(2, 3), object.mid(5), false, {}};
    const QVariantList code = {object.left(2).toLower(), object.mid(2, 3).toLower(), object.mid(5).toLower()};
    // The profile's own VRC comes first and the development VRC, if there is one, second; both
    // loops below rely on this order.
    QList<QVariantList> vrcs{{p.vers, p.rele, p.cust}};
    {
        db::Rows rows = db.query(QStringLiteral("select dver, drel, dcus from zqmap105 where mprf = ? and "
                                                "vers = ? and rele = ? and cust = ?"),
                                 {p.number, p.vers, p.rele, p.cust});
        if (rows.next())
            vrcs << QVariantList{rows.value(0), rows.value(1), rows.value(2)};
    }
    for (const QVariantList& vrc : vrcs) {
        db::Rows rows =
            db.query(QStringLiteral("select isms from zqmap120 where mprf = ? and vers = ? and rele = ? and "
                                    "cust = ? and tcpac = ? and tcmod = ? and tflno = ?"),
                     QVariantList{p.number} + vrc + code);
        if (rows.next()) {
            // The first header found decides, even when it says no M-script. A null isms counts as
            // no.
            target.mscript = !rows.isNull(0) && rows.value(0).toLongLong() != 0;
            break;
        }
    }
    if (!target.mscript)
        return target;
    // The search starts again from the first VRC, because the structure rows may lie under another
    // VRC than the header. The first VRC with rows wins, so members of two VRCs are never mixed.
    for (const QVariantList& vrc : vrcs) {
        QStringList members;
        // Here c is the object's own row as a child and m every row under the same bpac, bmod and
        // bflno, so the object is in its own list.
        db::Rows rows = db.query(
            QStringLiteral(
                "select m.cpac, m.cmod, m.cflno from zqmap170 m join zqmap170 c on c.mprf = m.mprf and "
                "c.vers = m.vers and c.rele = m.rele and c.cust = m.cust and c.bpac = m.bpac and c.bmod = "
                "m.bmod and c.bflno = m.bflno where c.mprf = ? and c.vers = ? and c.rele = ? and c.cust = ? "
                "and c.cpac = ? and c.cmod = ? and c.cflno = ? order by m.cpac, m.cmod, m.cflno"),
            QVariantList{p.number} + vrc + code);
        while (rows.next())
            members << rows.value(0).toString() + rows.value(1).toString() + rows.value(2).toString();
        if (!members.isEmpty()) {
            // Two members tcibd001 and tcibd002 give "tcibd001,tcibd002"; without structure rows
            // members stays empty although mscript is true.
            target.members = members.join(QLatin1Char(','));
            break;
        }
    }
    return target;
}

} // namespace qorx::host
