/*
 * Finishes a component's check-in by moving its header, and its structure row if it has one, from
 * the development VRC to the standard VRC. Each of the two functions reads the development row,
 * compares it with what the standard VRC holds, writes the standard row and a revision row, and
 * deletes the development row last. A missing development row means the component was dropped
 * there, and the standard side is emptied or deleted to match. No transaction is opened here, so
 * the steps hold together only within the caller's.
 */
#include "HeaderCheckin.h"

#include "Vb.h"
#include "db/Database.h"

namespace qorx::scm {

namespace {

// The header columns that a check-in carries over, kept as QVariant so that NULL stays distinct
// from an empty text.
struct Header
{
    // The order matches the select list in readHeader, which fills the struct by position; change
    // both together.
    QVariant prtx, stat, vari, stbl, comt, txtn, isms;
};

std::optional<Header> readHeader(db::Connection& db, const QVariantList& key)
{
    db::Rows rows = db.query(
        QStringLiteral("select prtx, stat, vari, stbl, comt, txtn, isms from zqmap120") + kObjectWhere, key);
    if (!rows.next())
        return std::nullopt;
    return Header{rows.value(0), rows.value(1), rows.value(2), rows.value(3),
                  rows.value(4), rows.value(5), rows.value(6)};
}

// NULL equals only NULL, so NULL against an empty text counts as a change. Otherwise outer blanks
// are ignored: "A " and "A" are the same.
bool sameText(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return vb::Trim(a.toString()) == vb::Trim(b.toString());
}

// Neither isms nor stat is compared. A header that differs only in those is recorded as "U",
// although its isms is still copied to the standard row.
bool unchanged(const Header& d, const Header& s)
{
    return sameText(d.prtx, s.prtx) && sameText(d.stbl, s.stbl) && sameText(d.vari, s.vari) &&
           sameText(d.txtn, s.txtn) && sameText(d.comt, s.comt);
}

QString emptyIfNull(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("") : v.toString();
}

// The development comment when it holds a text, else an empty text.
QString commentValue(const Header& d)
{
    return emptyIfNull(d.comt);
}

// The values are picked by index, and logn and csta are slotted in between them to follow the
// column list. The key is the standard one, since revisions are filed there, and the user is
// stored in lower case.
void insertHeaderRevision(db::Connection& db, const Component& c, qint16 revision, const QString& user,
                          const QVariantList& values /* prtx vari stbl isms txtn comt */, const QString& csta)
{
    db.exec(QStringLiteral(
                "insert into zqmap125 (mprf, vers, rele, cust, tcpac, tcmod, tflno, revi, prtx, logn, "
                "vari, csta, stbl, isms, txtn, comt) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?)"),
            c.standardKey() + QVariantList{revision, values[0], user.toLower(), values[1], csta, values[2],
                                           values[3], values[4], values[5]});
}

} // namespace

// With an empty pre-condition, the comment "see note" gives "D" and an empty comment gives "M". A
// pre-condition of one blank is not empty, so it gives "M" whatever the comment.
QString recomputedStatus(const QVariant& prtx, const QVariant& comt)
{
    return emptyIfNull(prtx).isEmpty() && !emptyIfNull(comt).isEmpty() ? QStringLiteral("D")
                                                                       : QStringLiteral("M");
}

void checkinHeader(db::Connection& db, const Component& c, qint16 revision, const QString& user,
                   const QDateTime& now)
{
    const QString lusr = user.toLower();
    const QString ldat = dateTimeText(now);
    // Both headers are read before anything is written, because the comparison needs the standard
    // values that the update overwrites.
    const std::optional<Header> development = readHeader(db, c.developmentKey());
    const std::optional<Header> standard = readHeader(db, c.standardKey());

    if (!development) {
        // The table left the development copy: its standard header is emptied. Without one there
        // is no header to record, and failing here would leave its M-script checked out.
        if (!standard)
            return;
        insertHeaderRevision(
            db, c, revision, user,
            {QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), 0, QVariant(), QStringLiteral("")},
            QStringLiteral("C"));
        // The row is kept and its lock freed; txtn is not in the list, so the standard row keeps
        // its text number while the revision row above records NULL.
        db.exec(QStringLiteral(
                    "update zqmap120 set prtx = '', isms = 0, stbl = '', logn = '', lusr = ?, ldat = ?, "
                    "stat = 'M', vari = '', comt = ''") +
                    kObjectWhere,
                QVariantList{lusr, ldat} + c.standardKey());
        return;
    }

    const Header& d = *development;
    QString status;
    QString csta;
    if (standard) {
        const bool same = unchanged(d, *standard);
        const QString devStat = d.stat.isNull() ? QString() : d.stat.toString();
        // An unchanged header keeps its development status unless that is NULL, "C" or "D".
        // Example: unchanged, status "C", empty pre-condition, comment "see note" gives status "D"
        // with change mark "U"; the same header with status "M" stays "M".
        status = same && !d.stat.isNull() && devStat != QLatin1String("C") && devStat != QLatin1String("D")
                     ? devStat
                     : recomputedStatus(d.prtx, d.comt);
        csta = same ? QStringLiteral("U") : QStringLiteral("C");
        // A NULL development text number leaves the standard one as it was.
        db.exec(
            QStringLiteral("update zqmap120 set prtx = ?, logn = '', lusr = ?, ldat = ?, stat = ?, vari = ?, "
                           "stbl = ?, isms = ?, comt = ?, txtn = coalesce(?, txtn)") +
                kObjectWhere,
            QVariantList{d.prtx, lusr, ldat, status, d.vari, d.stbl, d.isms, commentValue(d), d.txtn} +
                c.standardKey());
    } else {
        // With no standard header to compare against, only NULL and "C" lead to a recomputed
        // status; a "D" is kept as it is here.
        const QString devStat = d.stat.isNull() ? QString() : d.stat.toString();
        status =
            d.stat.isNull() || devStat == QLatin1String("C") ? recomputedStatus(d.prtx, d.comt) : devStat;
        // For a new header the change mark depends on content: a pre-condition or a comment makes
        // it "C". A header with only stbl filled is recorded as "U".
        csta = !emptyIfNull(d.prtx).isEmpty() || !emptyIfNull(d.comt).isEmpty() ? QStringLiteral("C")
                                                                                : QStringLiteral("U");
        db.exec(QStringLiteral(
                    "insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, logn, lusr, "
                    "ldat, stat, vari, stbl, isms, txtn, comt) values (?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, "
                    "?, ?, ?, ?, ?)"),
                c.standardKey() + QVariantList{d.prtx, lusr, ldat, status, d.vari, d.stbl, d.isms, d.txtn,
                                               commentValue(d)});
    }
    // Records the development values, so a NULL text number is NULL in the revision even where the
    // standard header kept its old one.
    insertHeaderRevision(db, c, revision, user, {d.prtx, d.vari, d.stbl, d.isms, d.txtn, commentValue(d)},
                         csta);
    // A component counts as checked out as long as this row exists, so a check-in that left it
    // would be picked up again by the next global operation.
    db.exec(QStringLiteral("delete from zqmap120") + kObjectWhere, c.developmentKey());
}

void checkinStructure(db::Connection& db, const Component& c, qint16 revision, const QString& user)
{
    // Selects by the child columns; the parent columns are data to be carried over, not part of
    // the search.
    const QString where = kVrcWhere + QStringLiteral(" and cpac = ? and cmod = ? and cflno = ?");
    const QVariantList development = QVariantList{c.profile} + vrcParams(c.development) + codeParams(c.code);
    const QVariantList standard = QVariantList{c.profile} + vrcParams(c.standard) + codeParams(c.code);
    QVariantList base, child;
    {
        db::Rows rows = db.query(
            QStringLiteral("select bpac, bmod, bflno, cpac, cmod, cflno from zqmap170") + where, development);
        if (rows.next()) {
            base = {rows.value(0), rows.value(1), rows.value(2)};
            child = {rows.value(3), rows.value(4), rows.value(5)};
        }
    }
    // An empty list means that no development row was found. The delete then simply matches
    // nothing if the standard VRC has no row either.
    if (base.isEmpty()) {
        db.exec(QStringLiteral("delete from zqmap170") + where, standard);
        return;
    }
    // Must be asked before the insert, since afterwards the row would be found in both cases and
    // the revision would always say "U".
    const bool inStandard = db.query(QStringLiteral("select cpac from zqmap170") + where, standard).next();
    if (!inStandard)
        db.exec(QStringLiteral(
                    "insert into zqmap170 (mprf, vers, rele, cust, bpac, bmod, bflno, cpac, cmod, cflno) "
                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                QVariantList{c.profile} + vrcParams(c.standard) + base + child);
    db.exec(QStringLiteral(
                "insert into zqmap175 (mprf, vers, rele, cust, bpac, bmod, bflno, revi, cpac, cmod, cflno, "
                "logn, csta) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            QVariantList{c.profile} + vrcParams(c.standard) + base + QVariantList{revision} + child +
                QVariantList{user, inStandard ? QStringLiteral("U") : QStringLiteral("C")});
    db.exec(QStringLiteral("delete from zqmap170") + where, development);
}

} // namespace qorx::scm
