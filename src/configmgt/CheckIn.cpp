/*
 * Ends a check-out: the work on the development copy is either carried into the standard VRC as a
 * new revision or thrown away. Both entry points open one write transaction, lock the profile and
 * then the tables, and go through the tables one at a time, comparing the holder in the
 * development header with the user. The rows themselves are moved or deleted by the functions of
 * ComponentCheckin.h. The commit is the last step, so a refusal at a later table is thrown before
 * the work on the earlier ones is committed.
 */
#include "ComponentCheckin.h"
#include "ScmOperations.h"

#include "QorxError.h"
#include "ScmLocks.h"
#include "db/Database.h"

namespace qorx::scm {

namespace {

QString joined(const db::Rows& rows, int first)
{
    return logText(rows.value(first)) + logText(rows.value(first + 1)) + logText(rows.value(first + 2));
}

// The M-script's tables as its structure lists them over every VRC of the profile: the children
// of the base that has the given table as a child. Empty when it is nobody's child.
QStringList structureMembers(db::Connection& db, const ObjectRequest& r)
{
    QList<QVariantList> bases;
    {
        // The query has no VRC condition, so distinct is what folds one base listed in several
        // VRCs into a single row; the size tested below then counts different bases.
        db::Rows rows =
            db.query(QStringLiteral("select distinct bpac, bmod, bflno from zqmap170 where mprf = ? and "
                                    "cpac = ? and cmod = ? and cflno = ?"),
                     QVariantList{r.profile} + codeParams({r.tcpac, r.tcmod, r.tflno}));
        while (rows.next())
            bases << QVariantList{rows.value(0), rows.value(1), rows.value(2)};
    }
    if (bases.isEmpty())
        return {};
    if (bases.size() > 1)
        throw QorxError(db::DatabaseError, QStringLiteral("Check_In"),
                        QStringLiteral("The table %1 is a child of more than one M-script base in profile %2")
                            .arg(r.tcpac + r.tcmod + r.tflno)
                            .arg(r.profile));
    QStringList members;
    db::Rows rows =
        db.query(QStringLiteral("select distinct cpac, cmod, cflno from zqmap170 where mprf = ? and "
                                "bpac = ? and bmod = ? and bflno = ? order by cpac, cmod, cflno"),
                 QVariantList{r.profile} + bases.first());
    while (rows.next())
        members << joined(rows, 0);
    return members;
}

// Revisions a table got while it was an ordinary object do not count for the M-script.
void deleteOrdinaryRevisions(db::Connection& db, qint16 profile, const TableCode& code)
{
    const QString table = QStringLiteral(" where mprf = ? and tcpac = ? and tcmod = ? and tflno = ?");
    const QVariantList params = QVariantList{profile} + codeParams(code);
    const QString ordinary =
        QStringLiteral(" and revi in (select revi from zqmap125") + table + QStringLiteral(" and isms = 0)");
    // The zqmap125 rows go last, since the subselect reads the ordinary revision numbers from
    // them. The condition stands twice in each statement, in the delete and in the subselect,
    // hence params + params.
    for (const char* t : {"zqmap110", "zqmap135", "zqmap145", "zqmap165"})
        db.exec(QStringLiteral("delete from ") + QString::fromLatin1(t) + table + ordinary, params + params);
    db.exec(QStringLiteral("delete from zqmap125") + table + QStringLiteral(" and isms = 0"), params);
}

// No value means there is no development header, which checkIn and undoCheckOut take as not
// checked out.
std::optional<QString> developmentHolder(db::Connection& db, const Component& c)
{
    db::Rows rows = db.query(QStringLiteral("select logn from zqmap120") + kObjectWhere, c.developmentKey());
    if (!rows.next())
        return std::nullopt;
    return logText(rows.value(0));
}

bool hasHeader(db::Connection& db, const QVariantList& key)
{
    return db.query(QStringLiteral("select tcpac from zqmap120") + kObjectWhere, key).next();
}

QList<TableCode> codesOf(const QStringList& list)
{
    QList<TableCode> codes;
    for (const QString& code : list)
        codes << TableCode::cut(code);
    return codes;
}

[[noreturn]] void noMembers(const char* operation)
{
    throw QorxError(err::InvalidCall, QString::fromLatin1(operation),
                    QStringLiteral("Invalid procedure call or argument: the M-script has no member tables"));
}

} // namespace

void checkIn(db::Connection& db, const ObjectRequest& r, const QString& rinf, const QString& isid,
             const QString& type, ScmState& state, const QDateTime& now, QStringList* logLines)
{
    const QString mode = type.isEmpty() ? QStringLiteral("C") : type;
    state.checkInVrc = r.standard;
    db::WriteTransaction tx(db);
    lockProfile(db, r.profile, db::LockMode::Shared);
    if (!readDevelopmentVrc(db, r.profile, r.standard, state.development))
        throw Refusal{QStringLiteral("Development VRC does not exists.")};

    QStringList list;
    // A first check-in leaves 1 to the initial revision and takes 2 for itself; with a highest
    // stored revision of 7 the new one is 8.
    qint16 highest = 1;
    bool previous = false;
    if (r.mscript) {
        const QStringList members = structureMembers(db, r);
        // The request's own list counts only when the structure gives no members. The loop below
        // runs over members, so with the request's list previous stays false.
        list = members.isEmpty() ? splitList(r.children) : members;
        if (list.isEmpty())
            noMembers("Check_In");
        lockComponents(db, r.profile, codesOf(list));
        for (const QString& code : members) {
            // Must come before highestRevision, or the revisions dropped here would still raise
            // the number.
            deleteOrdinaryRevisions(db, r.profile, TableCode::cut(code));
            if (const auto max = highestRevision(db, r.profile, r.standard, TableCode::cut(code))) {
                previous = true;
                // The members share one revision number: if their highest are 3 and 5, each is
                // checked in as 6.
                highest = std::max(highest, *max);
            }
        }
    } else {
        list = QStringList{r.tcpac + r.tcmod + r.tflno};
        lockComponents(db, r.profile, {TableCode{r.tcpac, r.tcmod, r.tflno}});
        if (const auto max =
                highestRevision(db, r.profile, r.standard, TableCode{r.tcpac, r.tcmod, r.tflno})) {
            previous = true;
            highest = *max;
        }
    }
    const qint16 revision = addInt16(highest, 1, QStringLiteral("Check_In"));

    // Matters for a first check-in only: whether at least one of the tables has a standard header
    // decides which VRC the initial revisions are taken from.
    bool standardCopy = false;
    if (!previous)
        for (const QString& code : list)
            standardCopy =
                standardCopy || hasHeader(db, objectParams(r.profile, r.standard, TableCode::cut(code)));

    for (const QString& code : list) {
        const Component c{r.profile, r.standard, state.development, TableCode::cut(code)};
        ComponentCheckin ci{c, r.user, rinf, isid, revision, r.mscript};
        LogContext log{mode == QLatin1String("G") ? logLines : nullptr, QString()};
        const std::optional<QString> holder = developmentHolder(db, c);
        // A member of an M-script may lack a development copy and still gets the common revision.
        // checkinFunctions then treats the missing text as a deletion in the standard VRC.
        if (!holder) {
            if (!r.mscript)
                throw Refusal{QStringLiteral("Component has not been checked out.")};
            ci.mscript = true;
            checkinComponent(db, ci, now, log);
            continue;
        }
        // Mode G may check in a table that somebody else holds; it is also the one mode that
        // passes log lines on.
        if (mode != QLatin1String("G") && *holder != r.user)
            throw holderRefusal(db, *holder, QStringLiteral("Component has been checked out by : "),
                                state.lockHolder);
        log.lockedBy = *holder;
        // The state before the change is stored first, because checkinComponent changes the
        // standard rows. Without any standard header the development copy itself becomes the
        // initial revision; otherwise the standard rows do, and a table without a standard header
        // gets none.
        if (!previous) {
            if (!standardCopy)
                createInitialRevision(db, c, state.development, isid, r.user, highest, now, log);
            else if (hasHeader(db, c.standardKey()))
                createInitialRevision(db, c, r.standard, isid, r.user, highest, now, log);
        }
        checkinComponent(db, ci, now, log);
    }
    tx.commit();
}

void undoCheckOut(db::Connection& db, const ObjectRequest& r, ScmState& state)
{
    db::WriteTransaction tx(db);
    lockProfile(db, r.profile, db::LockMode::Shared);
    if (!readDevelopmentVrc(db, r.profile, r.standard, state.development))
        throw Refusal{QStringLiteral("Development VRC does not exist.")};
    const QStringList list = splitList(r.mscript ? r.children : r.tcpac + r.tcmod + r.tflno);
    if (list.isEmpty())
        noMembers("Undo_Check_Out");
    lockComponents(db, r.profile, codesOf(list));
    for (const QString& code : list) {
        const Component c{r.profile, r.standard, state.development, TableCode::cut(code)};
        const std::optional<QString> holder = developmentHolder(db, c);
        if (!holder)
            throw Refusal{QStringLiteral("Component has not been checked out. ")};
        if (*holder != r.user)
            throw holderRefusal(db, *holder, QStringLiteral("Component has been checked out by :"),
                                state.lockHolder);
        removeCheckoutCopy(db, c, LogContext{});
        // removeCheckoutCopy leaves the structure rows alone. The list does not mark which table
        // is the base, so each one is tried as such.
        if (r.mscript)
            db.exec(QStringLiteral("delete from zqmap170") + kVrcWhere +
                        QStringLiteral(" and bpac = ? and bmod = ? and bflno = ?"),
                    QVariantList{r.profile} + vrcParams(state.development) + codeParams(c.code));
    }
    tx.commit();
}

} // namespace qorx::scm
