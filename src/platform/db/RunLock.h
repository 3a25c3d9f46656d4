#pragma once

// A lock on one piece of work in the repository (the load of one application's dictionary) that
// holds for a whole run: across several transactions and while other processes (the bulk-copy
// program) write. A row of the table qorx_runs names the run and its holder and records how far
// it got, so that the next run can undo what a killed one left half done.
//
// - PostgreSQL: a session-level advisory lock decides who runs; the server gives it back when the
//   holder's session ends, so a row found by the lock's new holder is always one a dead run left.
// - SQLite: the row itself is the lock. It is written and committed before the run's long work,
//   since a write transaction held open would keep the bulk-copy program out. A row whose holder
//   process is gone (same host: no such process, a different boot, a reused process number) is
//   taken over; a row held by another host is respected, as there is no way to tell from here.

#include "db/Database.h"

#include <QString>

namespace qorx::db {

// Who holds, or held, a run.
struct RunHolder
{
    QString owner; // user name
    QString host;
    qint64 pid = 0;
    QString since; // start of the run, ISO 8601 UTC

    // "user on host, process 1234, since 2024-05-01T10:00:00Z"
    QString text() const;
};

// What an earlier run left when it ended without finishing.
struct LeftRun
{
    bool found = false;
    QString phase;  // the last phase it recorded
    QString detail; // what it recorded with the phase
    RunHolder holder;
};

class RunLock
{
public:
    // The phases a run records. A run starts Reading (nothing in the repository changed yet);
    // Loading means its rows are in flux and must be undone if it does not finish; Abandoned is a
    // Loading run that ended in this process without finishing (its undo failed too).
    static inline const QString Reading = QStringLiteral("reading");
    static inline const QString Loading = QStringLiteral("loading");
    static inline const QString Abandoned = QStringLiteral("abandoned");

    RunLock(Connection& connection, const QString& key);
    // Releases the lock when it is held; see release().
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the lock and records the run with `detail` (what a later run needs to clean up after
    // this one). False when another live run holds it (holder() says who). Throws QorxError when
    // the repository fails. After a true, leftOver() tells what a dead earlier run left.
    bool tryAcquire(const QString& detail = {});
    // For work that reads or changes what the runs of this key change but fits in one write
    // transaction of the caller (open on the connection): true when no live run holds the key,
    // and then none can start until that transaction ends. PostgreSQL: a transaction-level
    // advisory lock on the key, which a run's session-level one excludes and is excluded by;
    // Shared holds (work that only reads) do not exclude each other, an Exclusive one excludes
    // every other hold. SQLite: the caller's write transaction keeps a new run from writing its
    // row (and other writers out). False when a run or another hold has the key (holder() says
    // who, when it is a run). After a true, leftOver() tells what a run that died left; its row
    // stays for the next run. Writes nothing; held() stays false.
    bool tryHoldForTransaction(LockMode mode = LockMode::Exclusive);
    // After a true tryHoldForTransaction that found a dead run's row: deletes that row, inside
    // the caller's write transaction (for work that ends the dead run itself).
    void forgetLeftOver();
    bool held() const { return m_held; }
    const RunHolder& holder() const { return m_holder; }
    const LeftRun& leftOver() const { return m_left; }

    // Records this run's phase, inside the caller's write transaction when one is open (so that
    // it commits with the change it describes).
    void mark(const QString& phase, const QString& detail = {});
    const QString& phase() const { return m_phase; }
    // Deletes this run's row, inside the caller's write transaction when one is open: the run
    // is complete. Release then only gives the lock back.
    void finish();

    // Gives the lock back. A run that is still Loading keeps its row (marked Abandoned when that
    // can be written) so that the next run undoes it; otherwise the row goes. Never throws.
    void release();

    // The table's name and its creation, for tests and tools that look at runs.
    static QString tableName();

private:
    void ensureTable();
    // The key's row, when the table and the row exist; `process` gets its process identity.
    bool readRow(LeftRun& row, QString* process);
    bool holderAlive(const RunHolder& holder, const QString& process) const;
    QString registryKey() const;

    Connection& m_connection;
    QString m_key;
    bool m_held = false;
    bool m_sessionLocked = false;
    bool m_finished = false;
    QString m_phase;
    RunHolder m_holder;
    LeftRun m_left;
};

} // namespace qorx::db
