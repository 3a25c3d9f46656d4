/*
 * Makes the development copy a user works on, either from the current standard rows or from a
 * stored revision. checkOut settles which tables belong to the object, locks them, refuses when a
 * copy exists, and then copies headers, main queries, field rules, functions and, for an M-script,
 * the structure. One Selection supplies the conditions and values for these steps, and revision 0
 * stands throughout for the current tables. The text of a statement and its list of values are put
 * together separately, so their order has to agree everywhere.
 */
#include "ScmOperations.h"

#include "QorxError.h"
#include "ScmLocks.h"
#include "Vb.h"
#include "db/Database.h"

#include <vector>

namespace qorx::scm {

namespace {

// The tables of a check-out and the conditions that pick their rows.
struct Selection
{
    QList<TableCode> codes;
    QString componentFilter; // (tcpac = ? and tcmod = ? and tflno = ?) or ...
    QString structureFilter; // the same over the base-table columns
    // Three values for each table, so two tables give six. Both filters ask for them in the same
    // order, which is why one list serves either.
    QVariantList params;     // the codes' values, for either filter

    // Needs at least one table: an empty list would leave empty parentheses in the SQL.
    // componentsOf refuses that case beforehand.
    explicit Selection(const QList<TableCode>& list) : codes(list)
    {
        QStringList component, structure;
        for (const TableCode& c : codes) {
            component << QStringLiteral("(tcpac = ? and tcmod = ? and tflno = ?)");
            structure << QStringLiteral("(bpac = ? and bmod = ? and bflno = ?)");
            params << codeParams(c);
        }
        // The outer parentheses keep the alternatives together. As "and" binds tighter than "or",
        // without them the profile and VRC conditions would hold for the first table only.
        componentFilter =
            QStringLiteral(" and (") + component.join(QStringLiteral(" or ")) + QLatin1Char(')');
        structureFilter =
            QStringLiteral(" and (") + structure.join(QStringLiteral(" or ")) + QLatin1Char(')');
    }
};

QString joinedCode(db::Rows& rows, int first)
{
    return logText(rows.value(first)) + logText(rows.value(first + 1)) + logText(rows.value(first + 2));
}

// An M-script's members at a stored revision; empty when the revision has no structure of it.
// Refuses a member that is at present the child of another base.
QString membersAtRevision(db::Connection& db, const ObjectRequest& r, qint16 revision)
{
    QString base;
    QVariantList baseParams;
    {
        db::Rows rows = db.query(QStringLiteral("select bpac, bmod, bflno from zqmap175") + kVrcWhere +
                                     QStringLiteral(" and cpac = ? and cmod = ? and cflno = ? and revi = ? "
                                                    "order by bpac, bmod, bflno"),
                                 QVariantList{r.profile} + vrcParams(r.standard) +
                                     codeParams({r.tcpac, r.tcmod, r.tflno}) + QVariantList{revision});
        // Should the revision list the table under several bases, the first in code order is
        // taken.
        if (!rows.next())
            return {};
        base = joinedCode(rows, 0);
        baseParams = {rows.value(0), rows.value(1), rows.value(2)};
    }
    QStringList members;
    {
        // The base was looked up in the standard VRC, but its members are collected by profile and
        // revision alone, whatever their VRC.
        db::Rows rows =
            db.query(QStringLiteral("select cpac, cmod, cflno from zqmap175 where mprf = ? and revi = ? and "
                                    "bpac = ? and bmod = ? and bflno = ? order by cpac, cmod, cflno"),
                     QVariantList{r.profile, revision} + baseParams);
        while (rows.next())
            members << joinedCode(rows, 0);
    }
    for (const QString& member : members) {
        const TableCode code = TableCode::cut(member);
        db::Rows rows =
            db.query(QStringLiteral("select bpac, bmod, bflno from zqmap170 where mprf = ? and cpac = ? and "
                                    "cmod = ? and cflno = ? order by vers, rele, cust"),
                     QVariantList{r.profile} + codeParams(code));
        // Just the first present entry of a member is compared, in the order of vers, rele and
        // cust. A member that has no base at present passes.
        if (rows.next() && joinedCode(rows, 0) != base)
            throw Refusal{QStringLiteral("Some Childs are part of another M-Script. Cannot Checkout")};
    }
    return members.join(QLatin1Char(','));
}

// For an M-script the members stored with the revision take precedence over the request's
// children; those are used for revision 0 and for a revision without a structure of this table.
QList<TableCode> componentsOf(db::Connection& db, const ObjectRequest& r, qint16 revision)
{
    if (!r.mscript)
        return {TableCode{r.tcpac, r.tcmod, r.tflno}};
    QString list = r.children;
    if (revision >= 1) {
        const QString members = membersAtRevision(db, r, revision);
        if (!members.isEmpty())
            list = members;
    }
    // The element "ab123456 " gives the parts "ab", "123" and "456", the blank at its end being
    // dropped.
    QList<TableCode> codes;
    // Only the table number is taken from the element without its blanks.
    for (const QString& element : splitList(list))
        codes << TableCode{element.mid(0, 2), element.mid(2, 3), vb::Trim(element).mid(5)};
    if (codes.isEmpty())
        throw QorxError(
            err::InvalidCall, QStringLiteral("Check_Out"),
            QStringLiteral("Invalid procedure call or argument: the M-script has no member tables"));
    return codes;
}

void refuseExistingCopy(db::Connection& db, const ObjectRequest& r, const Selection& s, ScmState& state)
{
    // Copied out of the inner scope, so that the result set is gone before holderRefusal is given
    // the connection. With copies of several tables, the first in code order decides the message.
    QVariant logn;
    {
        db::Rows rows = db.query(QStringLiteral("select logn from zqmap120") + kVrcWhere + s.componentFilter +
                                     QStringLiteral(" order by tcpac, tcmod, tflno"),
                                 QVariantList{r.profile} + vrcParams(state.development) + s.params);
        if (!rows.next())
            return;
        logn = rows.value(0);
    }
    if (logText(logn) == r.user)
        throw Refusal{QStringLiteral("Script has already been checked out by you.")};
    throw holderRefusal(db, logText(logn), QStringLiteral("Component has been checked out by :  "),
                        state.lockHolder);
}

struct Source
{
    QString table;
    QString revisionFilter;
    QVariantList revisionParams;
};

// For revision 0 the current table is read without a further condition. For revision 4 of the main
// queries the result is zqmap135, the condition on revi and the value 4.
Source sourceOf(const char* table, const char* revisionTable, qint16 revision)
{
    if (revision == 0)
        return {QString::fromLatin1(table), QString(), {}};
    return {QString::fromLatin1(revisionTable), QStringLiteral(" and revi = ?"), {revision}};
}

// The values in params must cover kVrcWhere first and the filter second; the revision's value is
// appended last, as its condition is. The rows are read to the end before returning, so a caller
// can write to the same table, as copyHeaders does with zqmap120.
std::vector<QVariantList> readRows(db::Connection& db, const QString& columns, const Source& source,
                                   const QString& filter, const QVariantList& params, const QString& order)
{
    std::vector<QVariantList> out;
    db::Rows rows =
        db.query(QStringLiteral("select ") + columns + QStringLiteral(" from ") + source.table + kVrcWhere +
                     filter + source.revisionFilter + QStringLiteral(" order by ") + order,
                 params + source.revisionParams);
    while (rows.next()) {
        QVariantList row;
        for (int i = 0; i < rows.columnCount(); ++i)
            row << rows.value(i);
        out.push_back(row);
    }
    return out;
}

// NULL and the empty string count as no text, but blanks do count, since nothing is trimmed.
bool hasText(const QVariant& v)
{
    return !v.isNull() && !v.toString().isEmpty();
}

// Does two things for each header found: it enters the user as holder in the standard row and
// inserts the development row with status C. The holder is stored in lower case.
void copyHeaders(db::Connection& db, const ObjectRequest& r, const Selection& s, qint16 revision,
                 const QVariantList& standardParams, const QVariantList& development, const QDateTime& now)
{
    const QString logn = r.user.toLower();
    const QString nowText = dateTimeText(now);
    const QString insert =
        QStringLiteral("insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, isms, prtx, vari, "
                       "stbl, comt, logn, stat, "
                       "lusr, ldat, txtn) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'C', ?, ?, ?)");
    const QString lock = QStringLiteral("update zqmap120 set logn = ?") + kObjectWhere;
    // tcpac, tcmod, tflno, isms, prtx, vari, stbl, comt, then lusr (or the revision's author),
    // ldat, txtn.
    const QString columns =
        revision == 0 ? QStringLiteral("tcpac, tcmod, tflno, isms, prtx, vari, stbl, comt, lusr, ldat, txtn")
                      : QStringLiteral("tcpac, tcmod, tflno, isms, prtx, vari, stbl, comt, logn, txtn");
    const std::vector<QVariantList> headers =
        readRows(db, columns, sourceOf("zqmap120", "zqmap125", revision), s.componentFilter, standardParams,
                 QStringLiteral("tcpac, tcmod, tflno"));
    for (const QVariantList& h : headers) {
        // The standard header is marked even when the contents come from a revision; the first
        // three columns of the row are the table's code.
        db.exec(lock, QVariantList{logn, r.profile} + vrcParams(r.standard) + h.mid(0, 3));
        // The two column lists differ from index 9 on: the current table has ldat at 9 and txtn at
        // 10, a revision has txtn at 9 and no ldat, so it gets the present time. A current header
        // with an empty ldat gets it too.
        QVariant ldat = revision == 0 ? h[9] : QVariant(nowText);
        if (!hasText(ldat))
            ldat = nowText;
        const QVariant txtn = revision == 0 ? h[10] : h[9];
        // Four values for profile and VRC, eight copied columns and these four make the sixteen
        // marks of the insert; the status is written into its text.
        db.exec(insert, development + h.mid(0, 8) + QVariantList{logn, h[8], ldat, txtn});
    }
    // An object that is not in the standard VRC yet gets an empty header, so that the development
    // copy has a holder. Just the requested table gets one, and a stored revision without headers
    // adds nothing.
    if (headers.empty() && revision == 0)
        db.exec(QStringLiteral(
                    "insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, logn, stat, ldat, "
                    "vari, comt, stbl, isms) values (?, ?, ?, ?, ?, ?, ?, ?, 'C', ?, '', '', '', 0)"),
                development + codeParams({r.tcpac, r.tcmod, r.tflno}) + QVariantList{logn, nowText});
}

// The rows of one table whose text (`textColumn`) holds something, copied in one statement; or,
// with `firstOnly`, only the first row, when its text holds something.
void copyRows(db::Connection& db, qint16 revision, const QVariantList& standardParams, const Vrc& development,
              const char* table, const char* revisionTable, const QString& columns, const QString& textColumn,
              const QString& filter, bool firstOnly)
{
    const Source source = sourceOf(table, revisionTable, revision);
    const QString insert = QStringLiteral("insert into ") + QString::fromLatin1(table) +
                           QStringLiteral(" (mprf, vers, rele, cust, ") + columns + QLatin1Char(')');
    if (!firstOnly) {
        // An empty textColumn, as for the structure rows, switches the test off and copies every
        // selected row.
        const QString text = textColumn.isEmpty() ? QString()
                                                  : QStringLiteral(" and ") + textColumn +
                                                        QStringLiteral(" is not null and ") + textColumn +
                                                        QStringLiteral(" <> ''");
        // The development VRC stands in the select list, ahead of the where clause, so its three
        // values come first. The casts give these marks a type, as they have no column beside them
        // to take one from.
        db.exec(insert + QStringLiteral(" select mprf, cast(? as text), cast(? as text), cast(? as text), ") +
                    columns + QStringLiteral(" from ") + source.table + kVrcWhere + filter +
                    source.revisionFilter + text,
                vrcParams(development) + standardParams + source.revisionParams);
        return;
    }
    const std::vector<QVariantList> rows =
        readRows(db, columns, source, filter, standardParams, QStringLiteral("tcpac, tcmod, tflno"));
    // Looks at the last column, so with firstOnly the text column must end the column list, as
    // func does. When the first row has no text, later rows are not tried.
    if (rows.empty() || !hasText(rows.front().last()))
        return;
    QStringList marks;
    // Four marks more than columns read, for profile, vers, rele and cust: the functions row has
    // four columns and gets eight marks.
    for (qsizetype i = 0; i < rows.front().size() + 4; ++i)
        marks << QStringLiteral("?");
    db.exec(insert + QStringLiteral(" values (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
            QVariantList{standardParams.first()} + vrcParams(development) + rows.front());
}

} // namespace

void checkOut(db::Connection& db, const ObjectRequest& r, qint16 revision, ScmState& state,
              const QDateTime& now)
{
    // The name is what marks the copy as held, so a blank one could not show who has it.
    if (vb::Trim(r.user).isEmpty())
        throw Refusal{QStringLiteral("User name should not be blank")};
    db::WriteTransaction tx(db);
    lockProfile(db, r.profile, db::LockMode::Shared);
    if (!readDevelopmentVrc(db, r.profile, r.standard, state.development))
        throw Refusal{QStringLiteral("Developement VRC doesnot exist.")};
    const Selection s(componentsOf(db, r, revision));
    // The locks come before the test for a copy, so that the test and the inserts after it happen
    // under the same locks. The tables have to be worked out first, since they are what is locked.
    lockComponents(db, r.profile, s.codes);
    refuseExistingCopy(db, r, s, state);

    // Profile, VRC and then the codes, matching kVrcWhere followed by componentFilter. copyRows
    // also relies on the profile being the first value.
    const QVariantList standardParams = QVariantList{r.profile} + vrcParams(r.standard) + s.params;
    // A revision is restored only from what its revision-information row stands for.
    if (revision != 0 && !db.query(QStringLiteral("select revi from zqmap110") + kVrcWhere +
                                       s.componentFilter + QStringLiteral(" and revi = ?"),
                                   standardParams + QVariantList{revision})
                              .next())
        throw Refusal{QStringLiteral("Standard VRC info for this revision does not exist !")};

    copyHeaders(db, r, s, revision, standardParams, QVariantList{r.profile} + vrcParams(state.development),
                now);
    copyRows(db, revision, standardParams, state.development, "zqmap130", "zqmap135",
             QStringLiteral("tcpac, tcmod, tflno, scpac, scmod, sflno, icod, qury, txtn"),
             QStringLiteral("qury"), s.componentFilter, false);
    copyRows(db, revision, standardParams, state.development, "zqmap140", "zqmap145",
             QStringLiteral("tcpac, tcmod, tflno, dnum, fdnm, mrul, type, stat, txtn"),
             QStringLiteral("mrul"), s.componentFilter, false);
    // One functions row for the whole object: the saver keeps all its local functions in one.
    copyRows(db, revision, standardParams, state.development, "zqmap160", "zqmap165",
             QStringLiteral("tcpac, tcmod, tflno, func"), QStringLiteral("func"), s.componentFilter, true);
    // The same values fit structureFilter, which compares them with the base columns, so the rows
    // copied are those with one of the selected tables as base.
    if (r.mscript)
        copyRows(db, revision, standardParams, state.development, "zqmap170", "zqmap175",
                 QStringLiteral("bpac, bmod, bflno, cpac, cmod, cflno"), QString(), s.structureFilter, false);
    tx.commit();
}

} // namespace qorx::scm
