/*
 * Copies one mapping object's current rows into the revision tables at a given revision number.
 * CopyToRevision builds one key from profile, VRC and table code and works through the revision
 * header, object header, main-query parts, rules, functions row and M-script structure row in
 * turn. Single rows are read first and inserted after a check for the revision's own row; the two
 * part tables go through copyParts, which compares sets of keys. The steps don't depend on each
 * other's results, so an object without a header or functions row still gets its other copies.
 */
#include "RevisionSnapshot.h"

#include "Clock.h"
#include "RevisionRows.h"
#include "ScmTypes.h"
#include "Vb.h"
#include "db/Database.h"

#include <QSet>

#include <optional>

namespace qorx::recoding {

namespace {

// The order has to match the values that objectParams puts into the key, because the column list
// and the value lists of an insert are paired by position.
const QStringList kObjectColumns = {QStringLiteral("mprf"), QStringLiteral("vers"),  QStringLiteral("rele"),
                                    QStringLiteral("cust"), QStringLiteral("tcpac"), QStringLiteral("tcmod"),
                                    QStringLiteral("tflno")};

// A key of a revision row as the look-ups compare it: a NULL reads as an empty text.
QString keyText(const QVariantList& values)
{
    QStringList parts;
    for (const QVariant& v : values)
        parts << (v.isNull() ? QString() : v.toString());
    // The separator keeps neighbouring parts apart: "ab" with "c" and "a" with "bc" would
    // otherwise give the same text.
    return parts.join(QChar(1));
}

bool exists(db::Connection& db, const QString& sql, const QVariantList& params)
{
    return db.query(sql, params).next();
}

// Copies every row of a part table of the object (rules or main-query parts) that its revision
// table has no row for at this revision, in key order.
void copyParts(db::Connection& db, const scm::PartTable& table, const QVariantList& key, qint16 revi,
               const QString& logn, const QString& csta)
{
    const QString revisionWhere = scm::kObjectWhere + QStringLiteral(" and revi = ?");
    // Keys the revision already holds. The block below ends the read, and its row reader, before
    // the connection is used for the source table.
    QSet<QString> present;
    {
        db::Rows rows = db.query(QStringLiteral("select ") + table.keys.join(QStringLiteral(", ")) +
                                     QStringLiteral(" from ") + table.revisionTable + revisionWhere,
                                 key + QVariantList{revi});
        while (rows.next()) {
            QVariantList values;
            for (int i = 0; i < table.keys.size(); ++i)
                values << rows.value(i);
            present.insert(keyText(values));
        }
    }
    // Rows are collected first and handed over in one insert after the source has been read.
    QList<QVariantList> missing;
    for (const scm::PartRow& row : scm::readParts(db, table, key)) {
        if (present.contains(keyText(row.key)))
            continue;
        // Adding the key here also makes a second source row with the same key count as present,
        // so the first one read is the one copied.
        present.insert(keyText(row.key));
        // Object key, part key, contents, then revi, logn and csta: the same sequence as the
        // column list given to insertRows below.
        missing << key + row.key + row.content + QVariantList{revi, logn, csta};
    }
    scm::insertRows(db, table.revisionTable,
                    kObjectColumns + table.keys + table.contents +
                        QStringList{QStringLiteral("revi"), QStringLiteral("logn"), QStringLiteral("csta")},
                    missing);
}

} // namespace

void RevisionSnapshot::CopyToRevision(db::Connection& db, qint16 mprf, const QString& vers,
                                      const QString& rele, const QString& cust, const QString& tcpac,
                                      const QString& tcmod, const QString& tflno, const QString& user,
                                      qint16 revi)
{
    const scm::Vrc vrc{vers, rele, cust};
    const scm::TableCode code{tcpac, tcmod, tflno};
    const QVariantList key = scm::objectParams(mprf, vrc, code);
    const QVariantList codeKey = scm::codeParams(code);
    const QString csta = revi == 1 ? QStringLiteral("C") : QStringLiteral("U");
    const QString logn = user.toLower();
    const QString revisionWhere = scm::kObjectWhere + QStringLiteral(" and revi = ?");

    // The header is looked up without the VRC: one under another VRC of the profile counts.
    if (!exists(
            db,
            QStringLiteral("select 1 from zqmap110 where mprf = ? and tcpac = ? and tcmod = ? and tflno = ? "
                           "and revi = ?"),
            QVariantList{mprf} + codeKey + QVariantList{revi})) {
        // The clock is read once, so the time in the info text and the time passed for the header
        // are the same moment.
        const QDateTime now = Clock::now();
        scm::insertRevisionInfo(db, mprf, vrc, code, revi, kRevisionInfo + vb::GeneralDate(now),
                                kRevisionIssue, user, now);
    }

    // Stays empty when the object has no header row under this VRC; the insert is then skipped and
    // the copying goes on.
    std::optional<QVariantList> header;
    {
        db::Rows rows = db.query(QStringLiteral("select prtx, vari, stbl, isms, comt, txtn from zqmap120") +
                                     scm::kObjectWhere,
                                 key);
        // The values follow the insert's column order, not the select's: logn and csta are woven
        // in, and txtn (column 5) comes before comt (column 4).
        if (rows.next())
            header = key + QVariantList{revi,          rows.value(0), logn,          rows.value(1), csta,
                                        rows.value(2), rows.value(3), rows.value(5), rows.value(4)};
    }
    if (header &&
        !exists(db, QStringLiteral("select 1 from zqmap125") + revisionWhere, key + QVariantList{revi}))
        db.exec(QStringLiteral(
                    "insert into zqmap125 (mprf, vers, rele, cust, tcpac, tcmod, tflno, revi, prtx, logn, "
                    "vari, csta, stbl, isms, txtn, comt) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                    "?, ?)"),
                *header);

    // Main-query parts and rules differ only in the table description passed in, which names the
    // key columns, the content columns and the revision table.
    copyParts(db, scm::queryTable(), key, revi, logn, csta);
    copyParts(db, scm::ruleTable(), key, revi, logn, csta);

    // The first functions row only.
    std::optional<QVariantList> functions;
    {
        db::Rows rows = db.query(QStringLiteral("select func, txtn from zqmap160") + scm::kObjectWhere, key);
        if (rows.next())
            functions = key + QVariantList{revi, rows.value(0), logn, csta, rows.value(1)};
    }
    // As with the object header, a functions row already recorded at this revision is kept, even
    // if the current one differs.
    if (functions &&
        !exists(db, QStringLiteral("select 1 from zqmap165") + revisionWhere, key + QVariantList{revi}))
        db.exec(QStringLiteral(
                    "insert into zqmap165 (mprf, vers, rele, cust, tcpac, tcmod, tflno, revi, func, logn, "
                    "csta, txtn) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                *functions);

    // The object as a child of an M-script: its first structure row.
    const QVariantList member = QVariantList{mprf} + scm::vrcParams(vrc) + codeKey;
    // The structure table names the object in its child columns cpac, cmod and cflno, so the where
    // clause used for the other tables doesn't fit here.
    const QString memberWhere = QStringLiteral(
        " where mprf = ? and vers = ? and rele = ? and cust = ? and cpac = ? and cmod = ? and cflno = ?");
    std::optional<QVariantList> base;
    {
        // The order makes the choice repeatable when the object is listed under several base
        // tables: the lowest base is taken.
        db::Rows rows = db.query(QStringLiteral("select bpac, bmod, bflno from zqmap170") + memberWhere +
                                     QStringLiteral(" order by bpac, bmod, bflno"),
                                 member);
        if (rows.next())
            base = QVariantList{rows.value(0), rows.value(1), rows.value(2)};
    }
    // The check leaves the base table out: a structure row of this object at this revision blocks
    // the insert whichever base it names.
    if (base &&
        !exists(db, QStringLiteral("select 1 from zqmap175") + memberWhere + QStringLiteral(" and revi = ?"),
                member + QVariantList{revi}))
        db.exec(QStringLiteral(
                    "insert into zqmap175 (mprf, vers, rele, cust, bpac, bmod, bflno, revi, cpac, cmod, "
                    "cflno, logn, csta) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                QVariantList{mprf} + scm::vrcParams(vrc) + *base + QVariantList{revi} + codeKey +
                    QVariantList{logn, csta});
}

} // namespace qorx::recoding
