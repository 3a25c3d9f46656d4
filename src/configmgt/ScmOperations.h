#pragma once

// The operations of source configuration management as plain functions on a connection. Each
// runs as one write transaction (joining one the caller has open) after the locks of ScmLocks.h:
// a refusal (thrown as Refusal) or an error (thrown as QorxError) leaves the repository as it was.
// The component QorxSConfigMgt turns both into its error properties.

#include "ScmTypes.h"

#include <QDateTime>

namespace qorx::scm {

// What outlives one call on the component: the members the operations set.
struct ScmState
{
    Vrc development;    // of the last profile whose development VRC was read
    Vrc checkInVrc;     // the profile VRC of the last check-in
    QString lockHolder; // lower-cased holder of the last lock another user held
    double errorNumber = 0;
    QString errDescription;
    QStringList logFiles; // SCM log files written by the last global operation
};

// A mapping object or M-script of a profile, as the host names it.
struct ObjectRequest
{
    qint16 profile = 0;
    Vrc standard; // the profile's own VRC
    QString tcpac, tcmod, tflno;
    QString user;
    QString children; // M-script: comma-separated table codes
    bool mscript = false;
};

// Copies the object (or a stored revision of it) into the development VRC and locks it for the
// user.
void checkOut(db::Connection& db, const ObjectRequest& request, qint16 revision, ScmState& state,
              const QDateTime& now);

// Checks the object in as its next revision. `type` empty is a direct check-in; "G" (global)
// skips the lock-owner test and adds the report of every table to `logLines`.
void checkIn(db::Connection& db, const ObjectRequest& request, const QString& rinf, const QString& isid,
             const QString& type, ScmState& state, const QDateTime& now, QStringList* logLines = nullptr);

// Throws the development copy of the object (each listed table of an M-script) away.
void undoCheckOut(db::Connection& db, const ObjectRequest& request, ScmState& state);

// Checks in, or discards, every checked-out object of a profile, each in a transaction of its
// own, and logs it. False (with the state's error members set) when an object failed; the objects
// handled before it stay done.
bool globalCheckIn(db::Connection& db, qint16 profile, const Vrc& standard, const QString& user,
                   const QString& rinf, const QString& path, const QString& isid, ScmState& state,
                   const QDateTime& now);
bool globalUndoCheckOut(db::Connection& db, qint16 profile, const Vrc& standard, const QString& user,
                        const QString& path, ScmState& state, const QDateTime& now);

// Deletes every revision row of the profile's VRC after writing it to a "DR" log (and the objects
// checked out at the time to a "CO" log). False when there was none.
bool deleteRevisions(db::Connection& db, qint16 profile, const Vrc& standard, const QString& user,
                     const QString& path, ScmState& state, const QDateTime& now);

// True when nothing is checked out by the user (when given) or in the profile.
bool checkCheckOut(db::Connection& db, qint16 profile, const QString& user, ScmState& state);

// Library functions: refusals return False with their message; errors are thrown to the caller.
struct FunctionRequest
{
    qint16 profile = 0;
    Vrc standard;
    QString name;
    QString user;
};
bool functionCheckOut(db::Connection& db, const FunctionRequest& request, qint16 revision, ScmState& state,
                      const QDateTime& now);
bool functionUndoCheckOut(db::Connection& db, const FunctionRequest& request, ScmState& state);
bool functionCheckIn(db::Connection& db, const FunctionRequest& request, const QString& isid,
                     const QString& rinf, ScmState& state, const QDateTime& now);

} // namespace qorx::scm
