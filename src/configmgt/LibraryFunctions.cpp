/*
 * Checks library functions out and in, undoes a check-out, and tells whether a user or profile
 * still has components checked out. A check-out copies the standard row, or an older revision, to
 * the development VRC and notes the holder in both rows; a check-in writes that copy back as a new
 * revision and removes it; an undo just removes it. Each of these three opens a transaction, locks
 * through begin and finds the development VRC before touching function rows. A refusal sets
 * errDescription and returns false before the commit, so nothing is kept.
 */
#include "ScmOperations.h"

#include "QorxError.h"
#include "RepositoryKeys.h"
#include "ScmLocks.h"
#include "Vb.h"
#include "db/Database.h"

namespace qorx::scm {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Expects five values: profile, the three VRC parts and the function name, in the order
// functionKey builds them.
const QString kFunctionWhere = kVrcWhere + QStringLiteral(" and fnam = ?");

QVariantList functionKey(const FunctionRequest& r, const Vrc& vrc)
{
    return QVariantList{r.profile} + vrcParams(vrc) + QVariantList{r.name};
}

// Raises error 94, Visual Basic's "Invalid use of Null", instead of letting a NULL column pass as
// an empty text.
QString text(const db::Rows& rows, int column)
{
    if (rows.isNull(column))
        throw QorxError::runtime(94, QStringLiteral("Get_Development_Vrc"));
    return rows.value(column).toString();
}

// The profile's development VRC for the library functions: refusals for a missing profile, one
// without revision control ("y" and " Y " count as "Y") and one without a development VRC.
bool developmentVrc(db::Connection& db, const FunctionRequest& r, ScmState& state)
{
    // The profile's own VRC is read from zqmap100 and trimmed; the request's standard VRC plays no
    // part in finding the development VRC.
    Vrc own;
    {
        db::Rows rows = db.query(QStringLiteral("select vers, rele, cust, scme from zqmap100 where mprf = ?"),
                                 {r.profile});
        if (!rows.next()) {
            state.errDescription = QStringLiteral("This migration profile does not exist !");
            return false;
        }
        if (!schema::underRevisionControl(text(rows, 3))) {
            state.errDescription = QStringLiteral("No revision control exist for this migration profile!");
            return false;
        }
        own = {vb::Trim(text(rows, 0)), vb::Trim(text(rows, 1)), vb::Trim(text(rows, 2))};
    }
    db::Rows rows = db.query(QStringLiteral("select dver, drel, dcus from zqmap105") + kVrcWhere,
                             QVariantList{r.profile} + vrcParams(own));
    if (!rows.next()) {
        state.errDescription = QStringLiteral("Developement VRC does not exist !");
        return false;
    }
    // Set only on success; the callers build their development keys from it, so they must not use
    // it after a false return.
    state.development = developmentVrcOf(rows, 0, r.profile, own);
    return true;
}

// Accepts "C" and "X" in either case and with outer blanks, so " c " counts as checked out.
bool checkedOutStatus(const QString& stat)
{
    const QString s = vb::UCase(vb::Trim(stat));
    return s == QLatin1String("C") || s == QLatin1String("X");
}

// Blanks and case don't matter: "ANNA " and "anna" are one holder.
bool sameUser(const QString& a, const QString& b)
{
    return vb::Trim(a).compare(vb::Trim(b), Qt::CaseInsensitive) == 0;
}

// A NULL body or comment is copied as an empty text.
QVariant textOrEmpty(const QVariant& v)
{
    return v.isNull() ? QVariant(QStringLiteral("")) : v;
}

// Takes the profile lock before the function lock, and every operation here must keep that order
// to avoid deadlocks. The shared mode lets work on different functions of a profile run side by
// side, while a global operation, which locks the profile exclusively, keeps them all out.
void begin(db::Connection& db, const FunctionRequest& r)
{
    lockProfile(db, r.profile, db::LockMode::Shared);
    lockFunction(db, r.profile, r.name);
}

} // namespace

// A positive revision starts the copy from that stored revision, and otherwise it starts from the
// current standard row. In both cases the result is a new development row with status "C" held by
// the user.
bool functionCheckOut(db::Connection& db, const FunctionRequest& r, qint16 revision, ScmState& state,
                      const QDateTime& now)
{
    db::WriteTransaction tx(db);
    begin(db, r);
    if (!developmentVrc(db, r, state))
        return false;
    {
        db::Rows rows = db.query(QStringLiteral("select stat from zqlib100") + kFunctionWhere,
                                 functionKey(r, state.development));
        // A copy already checked out must not be overwritten, since it may hold unfinished edits.
        // The message depends on what was asked for: an old revision or the current function.
        if (rows.next() && !rows.isNull(0) && vb::UCase(rows.value(0).toString()) == QLatin1String("C")) {
            if (revision > 0)
                state.errDescription =
                    QStringLiteral("Corresponding Main Function is in Checked out status.") + kCrLf +
                    QStringLiteral("First Checkin that function !");
            else if (revision == 0)
                state.errDescription = QStringLiteral("Function is already in Checked out status.") + kCrLf +
                                       QStringLiteral("CheckOut Operation not possible!");
            return false;
        }
    }
    // Filled in this fixed order by both branches, because the insert below takes the first four
    // by position and the comment separately.
    QVariantList copy; // dsca, lurn, ldat, fdef, comt
    if (revision > 0) {
        {
            db::Rows rows = db.query(QStringLiteral("select usrn, cdat, fdef, comt from zqlib105") +
                                         kFunctionWhere + QStringLiteral(" and revi = ?"),
                                     functionKey(r, r.standard) + QVariantList{revision});
            if (!rows.next()) {
                state.errDescription = QStringLiteral("Standard VRC info for this revision does not exist !");
                return false;
            }
            // The revision supplies no description, so dsca starts empty. Its author and date
            // become lurn and ldat, which makes the copy show who wrote that revision and when.
            copy = {QStringLiteral(""), rows.value(0), rows.value(1), textOrEmpty(rows.value(2)),
                    textOrEmpty(rows.value(3))};
        }
    } else {
        {
            db::Rows rows = db.query(QStringLiteral("select dsca, fdef, comt from zqlib100") + kFunctionWhere,
                                     functionKey(r, r.standard));
            if (!rows.next()) {
                state.errDescription = QStringLiteral("Standard VRC does not exist !");
                return false;
            }
            // The copy of the current row keeps its description but starts with an empty lurn and
            // the present time as ldat.
            copy = {rows.value(0), QStringLiteral(""), dateTimeText(now), textOrEmpty(rows.value(1)),
                    textOrEmpty(rows.value(2))};
        }
    }
    // Marks the standard row with the holder too; its text and status stay untouched until the
    // check-in.
    db.exec(QStringLiteral("update zqlib100 set curn = ?") + kFunctionWhere,
            QVariantList{r.user} + functionKey(r, r.standard));
    // The five key values, four entries of the copy, the user and the comment fill the eleven
    // placeholders; the status is the literal 'C'.
    db.exec(
        QStringLiteral(
            "insert into zqlib100 (mprf, vers, rele, cust, fnam, dsca, lurn, ldat, fdef, curn, stat, comt) "
            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'C', ?)"),
        functionKey(r, state.development) + copy.mid(0, 4) + QVariantList{r.user, copy[4]});
    tx.commit();
    return true;
}

// Discards the development copy and frees the standard row. All checks run before the first write:
// the profile exists and is under revision control, the copy is checked out, and the user is its
// holder.
bool functionUndoCheckOut(db::Connection& db, const FunctionRequest& r, ScmState& state)
{
    db::WriteTransaction tx(db);
    begin(db, r);
    bool developmentBranch = false;
    {
        db::Rows rows = db.query(QStringLiteral("select scme from zqmap100 where mprf = ?"), {r.profile});
        if (!rows.next()) {
            state.errDescription = QStringLiteral("Migration Profile does not exist.Operation cancelled !");
            return false;
        }
        // Read as every other operation reads it ("y" and " Y " count as "Y"): the copy under the
        // development VRC is the one a check-out of such a profile made.
        developmentBranch = schema::underRevisionControl(text(rows, 0));
    }
    if (!developmentVrc(db, r, state))
        return false;
    const Vrc& where = developmentBranch ? state.development : r.standard;
    {
        db::Rows rows = db.query(QStringLiteral("select curn, stat from zqlib100") + kFunctionWhere,
                                 functionKey(r, where));
        if (!rows.next()) {
            state.errDescription = QStringLiteral("No Checkout information present!");
            return false;
        }
        if (!checkedOutStatus(logText(rows.value(1)))) {
            state.errDescription =
                QStringLiteral("Can not perform Undo Check Out operation. First checkout the function");
            return false;
        }
        if (!sameUser(logText(rows.value(0)), r.user)) {
            state.errDescription = QStringLiteral("Function checked out by another user") + kCrLf +
                                   QStringLiteral("so can not be undo checked out!");
            return false;
        }
    }
    if (developmentBranch)
        db.exec(QStringLiteral("delete from zqlib100") + kFunctionWhere, functionKey(r, state.development));
    // Clearing the holder is enough to restore the standard row, because the check-out changed
    // nothing else in it.
    db.exec(QStringLiteral("update zqlib100 set curn = ''") + kFunctionWhere, functionKey(r, r.standard));
    tx.commit();
    return true;
}

// Writes the development text twice, as a new revision and as the current standard row, and then
// deletes the development copy. Only the user who holds the copy may do this.
bool functionCheckIn(db::Connection& db, const FunctionRequest& r, const QString& isid, const QString& rinf,
                     ScmState& state, const QDateTime& now)
{
    db::WriteTransaction tx(db);
    begin(db, r);
    if (!developmentVrc(db, r, state))
        return false;
    QVariant body, comment;
    QString status;
    {
        db::Rows rows =
            db.query(QStringLiteral("select curn, stat, fdef, comt from zqlib100") + kFunctionWhere,
                     functionKey(r, state.development));
        if (!rows.next()) {
            state.errDescription = QStringLiteral("No Checkout information present!");
            return false;
        }
        if (!checkedOutStatus(logText(rows.value(1)))) {
            state.errDescription =
                QStringLiteral("Can not perform Check In operation. First checkout the function");
            return false;
        }
        if (!sameUser(logText(rows.value(0)), r.user)) {
            state.errDescription =
                QStringLiteral("Function checked out by another user , so can not be checked in.");
            return false;
        }
        // Kept as read, since the status written to the standard row below depends on it.
        status = logText(rows.value(1));
        body = textOrEmpty(rows.value(2));
        comment = textOrEmpty(rows.value(3));
    }
    // Revisions are counted per function under the standard VRC. The function lock taken in begin
    // keeps a second check-in from reading the same maximum.
    const QVariant max = db.scalar(QStringLiteral("select max(revi) from zqlib105") + kFunctionWhere,
                                   functionKey(r, r.standard));
    // Without revisions max gives NULL and the first number is 1; after a highest revision of 7
    // the next is 8. Gaps are not refilled.
    const qint16 revision =
        max.isNull() ? qint16(1) : addInt16(toInt16(max.toLongLong()), 1, QStringLiteral("Func_Check_In"));
    // The date is stored to the minute here, whereas the standard row gets its time from
    // dateTimeText.
    db.exec(
        QStringLiteral(
            "insert into zqlib105 (mprf, vers, rele, cust, fnam, revi, rinf, isid, cdat, pexp, usrn, fdef, "
            "comt) values (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"),
        functionKey(r, r.standard) + QVariantList{revision, rinf, isid,
                                                  now.toString(QStringLiteral("yyyy-MM-dd HH:mm")), r.user,
                                                  body, comment});
    // The status "C" belongs to the checked-out state, so it becomes "M"; a copy with status "X"
    // passes that status on. The description is not in the list, so the standard row keeps its own
    // even when the copy came from an old revision with an empty one.
    const qint64 updated = db.exec(
        QStringLiteral("update zqlib100 set lurn = ?, ldat = ?, stat = ?, fdef = ?, curn = '', comt = ?") +
            kFunctionWhere,
        QVariantList{r.user, dateTimeText(now), status == QLatin1String("C") ? QStringLiteral("M") : status,
                     body, comment} +
            functionKey(r, r.standard));
    // A missing standard row shows up only as zero updated rows. Throwing here leaves the
    // transaction uncommitted, so the revision row inserted above goes too. The number and text
    // are those of the ADO error for a missing current record.
    if (updated == 0)
        throw QorxError(
            3021, QStringLiteral("Func_Check_In"),
            QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested "
                           "operation requires a current record."));
    // The last use of the development row; with it gone, the function can be checked out again.
    db.exec(QStringLiteral("delete from zqlib100") + kFunctionWhere, functionKey(r, state.development));
    tx.commit();
    return true;
}

// Returns true when nothing is checked out. A given user is looked up across all profiles and the
// profile argument is ignored; with an empty user the profile's development VRC is searched
// instead. Only component headers count, not library functions.
bool checkCheckOut(db::Connection& db, qint16 profile, const QString& user, ScmState& state)
{
    if (!user.isEmpty()) {
        // Holders are stored in lower case; callers give them in any case.
        if (db.query(QStringLiteral("select tcpac from zqmap120 where logn = ?"), {user.toLower()}).next()) {
            state.errDescription = QStringLiteral("Some components are checked out under this User.");
            return false;
        }
        return true;
    }
    Vrc development;
    {
        // Only the first row in VRC order is used when the profile has several development VRCs.
        db::Rows rows = db.query(QStringLiteral("select dver, drel, dcus from zqmap105 where mprf = ? "
                                                "order by vers, rele, cust"),
                                 {profile});
        // Without a development VRC there is nowhere for a checked-out copy to be, so the answer
        // is true and the state keeps its old VRC.
        if (!rows.next())
            return true;
        development = {logText(rows.value(0)), logText(rows.value(1)), logText(rows.value(2))};
    }
    state.development = development;
    // One header under the development VRC is enough; who holds it doesn't matter here.
    if (db.query(QStringLiteral("select tcpac from zqmap120") + kVrcWhere,
                 QVariantList{profile} + vrcParams(development))
            .next()) {
        state.errDescription = QStringLiteral("Some components are checked out under this Profile.");
        return false;
    }
    return true;
}

} // namespace qorx::scm
