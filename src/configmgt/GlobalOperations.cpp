/*
 * Takes the objects checked out under a profile one after another and either checks them in or
 * throws their development copies away. Both entry points hand their per-object work to walk,
 * which lists the development headers, opens one log file and gives each object its own
 * transaction. Inside it the profile is locked, the header is looked up again, the work runs and
 * the commit follows; only then are the collected log lines written. Results travel back through
 * the shared ScmState: the log path, the development VRC of the object last handled and the error
 * of a failed one.
 */
#include "ComponentCheckin.h"
#include "ScmLog.h"
#include "ScmOperations.h"

#include "QorxError.h"
#include "ScmLocks.h"
#include "Vb.h"
#include "db/Database.h"

#include <functional>
#include <vector>

namespace qorx::scm {

namespace {

// Thrown before a log file is opened, so a profile with nothing to do leaves no log behind.
const QString kNothingCheckedOut = QStringLiteral("No components are checked out against this Profile.");

struct CheckedOut
{
    // Comes from the mprf column of the zqmap105 row and is the profile number used for locks and
    // keys later on.
    qint16 profile;
    Vrc development;
    TableCode code;
    // True for a non-zero isms; NULL and 0 both give false.
    bool mscript;
};

// The development headers of the profile's VRC, in table-code order.
std::vector<CheckedOut> checkedOutObjects(db::Connection& db, qint16 profile, const Vrc& standard)
{
    std::vector<CheckedOut> out;
    // The VRC rows are read to the end and their result set is closed by the inner scope before
    // the header queries start on the same connection.
    std::vector<std::pair<qint16, Vrc>> vrcs;
    {
        db::Rows rows = db.query(QStringLiteral("select mprf, dver, drel, dcus from zqmap105") + kVrcWhere,
                                 QVariantList{profile} + vrcParams(standard));
        while (rows.next())
            vrcs.emplace_back(toInt16(rows.value(0).toLongLong(), QStringLiteral("zqmap105")),
                              Vrc{logText(rows.value(1)), logText(rows.value(2)), logText(rows.value(3))});
    }
    for (const auto& [rowProfile, development] : vrcs) {
        db::Rows rows = db.query(QStringLiteral("select tcpac, tcmod, tflno, isms from zqmap120") +
                                     kVrcWhere + QStringLiteral(" order by tcpac, tcmod, tflno"),
                                 QVariantList{rowProfile} + vrcParams(development));
        while (rows.next())
            out.push_back({rowProfile, development,
                           TableCode{logText(rows.value(0)), logText(rows.value(1)), logText(rows.value(2))},
                           !rows.isNull(3) && rows.value(3).toLongLong() != 0});
    }
    return out;
}

// The list was read before any lock was held, so an object may have lost its development header
// since. Asking again under the profile lock makes the answer hold for the rest of the
// transaction.
bool stillCheckedOut(db::Connection& db, const CheckedOut& o, const Vrc& standard)
{
    return db
        .query(QStringLiteral("select tcpac from zqmap120") + kObjectWhere,
               Component{o.profile, standard, o.development, o.code}.developmentKey())
        .next();
}

// Runs `work` on each checked-out object in a transaction of its own and writes its log lines
// once it has committed. A failing object ends the walk: its error goes into the state and the
// log, and the function returns False.
bool walk(db::Connection& db, qint16 profile, const Vrc& standard, const QString& user, const QString& path,
          LogKind kind, const QString& endBanner, ScmState& state, const QDateTime& now,
          const std::function<void(const CheckedOut&, QStringList&)>& work)
{
    // Cleared first, so that a refusal below doesn't leave the paths of an earlier run in the
    // state.
    state.logFiles.clear();
    const std::vector<CheckedOut> objects = checkedOutObjects(db, profile, standard);
    if (objects.empty())
        throw Refusal{kNothingCheckedOut};
    std::unique_ptr<ScmLogFile> log = ScmLogFile::open(path, kind, user, now);
    state.logFiles << log->path();
    for (const CheckedOut& o : objects) {
        state.development = o.development;
        // Fresh for each object: the work only fills this list, and lines of a transaction that
        // rolls back are dropped with it.
        QStringList lines;
        bool failed = false;
        try {
            db::WriteTransaction tx(db);
            // The profile to itself for the moment: an M-script's check-in takes tables whose
            // locks could not be taken here in their order.
            lockProfile(db, o.profile, db::LockMode::Exclusive);
            // The check-in of an M-script takes its other tables with it.
            if (!stillCheckedOut(db, o, standard))
                continue;
            // The work must not commit itself; its changes and the object's lock end with the
            // commit below.
            work(o, lines);
            tx.commit();
        } catch (const Refusal& r) {
            state.errDescription = r.message;
            failed = true;
        } catch (const QorxError& e) {
            state.errorNumber = static_cast<double>(e.number());
            state.errDescription = e.description();
            failed = true;
        }
        if (failed) {
            // What the failed object began was rolled back, so its lines are not written.
            log->write({QStringLiteral("Errors Occured while Global Operation"),
                        vb::CStr(state.errorNumber) + QLatin1Char('-') + state.errDescription, QString(),
                        endBanner});
            log->close();
            // Objects before the failed one stay committed. With three objects and a failure in
            // the second, the first is done, the second is as it was and the third is never tried.
            return false;
        }
        log->write(lines);
    }
    log->write({QString(), endBanner});
    log->close();
    return true;
}

} // namespace

bool globalCheckIn(db::Connection& db, qint16 profile, const Vrc& standard, const QString& user,
                   const QString& rinf, const QString& path, const QString& isid, ScmState& state,
                   const QDateTime& now)
{
    const bool done = walk(db, profile, standard, user, path, LogKind::GlobalCheckIn,
                           QStringLiteral("***********End of Log Report for Global Check In **************"),
                           state, now, [&](const CheckedOut& o, QStringList& lines) {
                               // The flag comes from the list read at the start, while the
                               // development VRC is not part of the request.
                               const ObjectRequest r{o.profile,   standard, o.code.pac, o.code.mod,
                                                     o.code.flno, user,     QString(),  o.mscript};
                               checkIn(db, r, rinf, isid, QStringLiteral("G"), state, now, &lines);
                           });
    // The caller gets a general text here; the object's own message stands in the log, and
    // errorNumber is left as walk set it.
    if (!done)
        state.errDescription = QStringLiteral(
            "Errors occured while performing global check in operation. Refer to log file for more details.");
    return done;
}

bool globalUndoCheckOut(db::Connection& db, qint16 profile, const Vrc& standard, const QString& user,
                        const QString& path, ScmState& state, const QDateTime& now)
{
    return walk(db, profile, standard, user, path, LogKind::GlobalUndo,
                QStringLiteral("******************End of Log Report for Global Undo Check Out *********"),
                state, now, [&](const CheckedOut& o, QStringList& lines) {
                    const Component c{o.profile, standard, o.development, o.code};
                    QString holder;
                    {
                        // The holder has to be read first, because removeCheckoutCopy deletes the
                        // header that stores it and the log needs the name.
                        db::Rows rows = db.query(QStringLiteral("select logn from zqmap120") + kObjectWhere,
                                                 c.developmentKey());
                        if (rows.next())
                            holder = logText(rows.value(0));
                    }
                    removeCheckoutCopy(db, c, LogContext{&lines, holder});
                    // Drops the structure row in which this object is the child, under the
                    // development VRC only; the standard row stays.
                    db.exec(QStringLiteral("delete from zqmap170") + kVrcWhere +
                                QStringLiteral(" and cpac = ? and cmod = ? and cflno = ?"),
                            QVariantList{o.profile} + vrcParams(o.development) + codeParams(o.code));
                });
}

} // namespace qorx::scm
