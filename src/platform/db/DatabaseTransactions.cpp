/*
 * Keeps a per-thread limit on how long a statement waits for a lock, and turns a lock not got in
 * time into an error that names who may hold it. Thread-local values link the parts: a LockWait
 * sets the limit, applyLockWait sends it to a session when it differs from the last one sent, and
 * failBusy records the failure where LockWait and BusyWatch can see it. On top of that come
 * transactions and named locks, which are PostgreSQL advisory locks and do nothing on SQLite. The
 * two transaction guards roll back in their destructors unless commit succeeded.
 */
#include "DatabaseInternal.h"

#include "BusyText.h"

#include <QCryptographicHash>

#include <QtEndian>

#include <algorithm>
#include <limits>

namespace qorx::db {

// ---------------------------------------------------------------------------------------------
// Lock waits

namespace {

// -1 means that no LockWait is in force on this thread, and a session then uses its own wait.
thread_local int t_lockWait = -1;
// Never reset: a watcher saves the count and later compares, so watchers can nest without
// disturbing one another.
thread_local quint64 t_locksNotGot = 0;
thread_local QString t_lastHolder;
thread_local int t_lastWaitMs = 0;

} // namespace

// Seconds become whole milliseconds, rounded to the nearest: "0.5" gives 500. "0" and "0.0004"
// would both come to 0 and are raised to 1.
int defaultLockWaitMs()
{
    const QString given = qEnvironmentVariable("QORX_LOCK_TIMEOUT").trimmed();
    if (given.isEmpty())
        return DefaultLockWaitMs;
    bool ok = false;
    const double seconds = given.toDouble(&ok);
    // Written as a negation so that a NaN is refused too, since it fails the comparison. An
    // infinity passes and is cut to the largest int below.
    if (!ok || !(seconds >= 0))
        fail(QStringLiteral("$QORX_LOCK_TIMEOUT gives how many seconds a statement waits for a lock another "
                            "program holds on the repository: a number such as 30 or 0.5, not '%1'")
                 .arg(given));
    // PostgreSQL reads a lock_timeout of 0 as no limit.
    return std::max(1, int(std::min(seconds * 1000.0 + 0.5, double(std::numeric_limits<int>::max()))));
}

// Only the thread's value changes here; a session learns of it at its next applyLockWait. The
// previous value is kept so that nested guards restore each other, which needs them to end in
// reverse order on the thread that made them.
LockWait::LockWait(int milliseconds) : m_previous(t_lockWait), m_ranOutBefore(t_locksNotGot)
{
    // PostgreSQL reads a lock_timeout of 0 as no limit.
    t_lockWait = std::max(1, milliseconds);
}

LockWait::~LockWait()
{
    t_lockWait = m_previous;
}

// Counts failures anywhere on this thread since the guard was made, whichever connection they
// happened on.
bool LockWait::ranOut() const
{
    return t_locksNotGot != m_ranOutBefore;
}

int LockWait::current()
{
    return t_lockWait;
}

BusyWatch::BusyWatch() : m_before(t_locksNotGot) {}

bool BusyWatch::busy() const
{
    return t_locksNotGot != m_before;
}

// Without the test, the holder of a failure from before this watch would be reported.
QString BusyWatch::holder() const
{
    return busy() ? t_lastHolder : QString();
}

int BusyWatch::waitedMs() const
{
    return busy() ? t_lastWaitMs : 0;
}

namespace {

// The other sessions of the database that hold a lock a writer waits for: a table locked against
// writers, a row or transaction (every transaction that wrote holds its own), an advisory lock.
// The engine tells whom a waiting session waits for only while it waits; once the wait has run out
// these are the ones it can have been.
const QString kLockHoldersSql = QStringLiteral(
    "select a.pid, a.application_name, a.usename, host(a.client_addr), "
    "cast(extract(epoch from now() - a.xact_start) as integer) "
    "from pg_stat_activity a "
    "where a.datname = current_database() and a.pid <> pg_backend_pid() and a.pid <> ? "
    "and exists (select 1 from pg_locks l where l.pid = a.pid and l.granted "
    "and (l.locktype in ('advisory', 'transactionid', 'tuple') or (l.locktype = 'relation' "
    "and l.mode in ('ShareLock', 'ShareRowExclusiveLock', 'ExclusiveLock', 'AccessExclusiveLock')))) "
    "order by a.xact_start, a.pid");

// The look-up opens a connection and runs a query, which can itself fail on a lock and come back
// here through failBusy. The flag ends that recursion at the first level.
thread_local bool t_lookingUpHolders = false;

// Who holds the lock a statement of `info`'s database gave up on, asked on a session of its own:
// the failing one is in a failed transaction, and only another can still ask.
QString postgresLockHolders(const ConnectionInfo& info, int sessionProcess)
{
    if (t_lookingUpHolders)
        return QStringLiteral("another session holds its lock");
    // Clears the flag on every way out, exceptions included; left set, it would stop later
    // look-ups on this thread.
    struct LookingUp
    {
        LookingUp() { t_lookingUpHolders = true; }
        ~LookingUp() { t_lookingUpHolders = false; }
    } lookingUp;
    QStringList holders;
    QString failure;
    try {
        ConnectionInfo own = info;
        own.keys.insert(QStringLiteral("pooling"), QStringLiteral("false"));
        const std::shared_ptr<Connection> asking = Connection::open(own);
        asking->setStatementHook({});
        // The failing session is left out by its process number, as it may still hold locks of its
        // own; the asking session leaves itself out in the SQL.
        Rows rows = asking->queryWhole(kLockHoldersSql, {sessionProcess});
        while (rows.next()) {
            QStringList about;
            if (const QString app = rows.text(1); !app.isEmpty())
                about << QStringLiteral("application \"%1\"").arg(app);
            if (const QString user = rows.text(2); !user.isEmpty())
                about << QStringLiteral("user %1").arg(user);
            if (const QString client = rows.text(3); !client.isEmpty())
                about << QStringLiteral("client %1").arg(client);
            // The age is null for a session with no open transaction, such as one that holds just
            // a session-wide advisory lock.
            if (!rows.isNull(4))
                about << QStringLiteral("in a transaction for %1")
                             .arg(secondsText(rows.value(4).toInt() * 1000));
            holders << QStringLiteral("process %1").arg(rows.value(0).toLongLong()) +
                           (about.isEmpty()
                                ? QString()
                                : QStringLiteral(" (") + about.join(QStringLiteral(", ")) + QLatin1Char(')'));
        }
    } catch (const QorxError& e) {
        // A failed look-up must not hide the busy error that led to it, so its reason becomes part
        // of the text instead.
        failure = e.description();
    }
    if (!failure.isEmpty())
        return QStringLiteral("another session holds its lock (which one could not be asked: %1)")
            .arg(failure);
    if (holders.isEmpty())
        return QStringLiteral("another session held its lock and has let it go since");
    if (holders.size() == 1)
        return holders.first() + QStringLiteral(" holds its lock");
    return QStringLiteral("one of these sessions holds its lock: ") + holders.join(QStringLiteral("; "));
}

} // namespace

void failBusy(const ConnectionInfo& info, const QString& what, const QString& engineText, int sessionProcess)
{
    // This is the configured limit, not a measured time; a LockWait on this thread goes before the
    // default.
    const int waited = LockWait::current() >= 0 ? LockWait::current() : defaultLockWaitMs();
    const QString holder =
        info.engine == Engine::SQLite
            ? QStringLiteral("another connection holds its lock (SQLite does not tell which program)")
            : postgresLockHolders(info, sessionProcess);
    // Noted before fail throws, and after the look-up, so that a busy failure inside the look-up
    // cannot leave its own holder as the last one.
    noteLockNotGot(holder, waited);
    fail(QStringLiteral(
             "The repository is busy: %1; a statement waited %2 for it ($QORX_LOCK_TIMEOUT sets how "
             "long); try again later (%3: %4) [%5]")
             .arg(holder, secondsText(waited), what, engineText, info.redacted()));
}

// 55P03 is PostgreSQL's lock_not_available, the state it reports when lock_timeout runs out.
bool isLockNotGot(Engine engine, const QSqlError& e)
{
    return engine == Engine::SQLite ? isSqliteBusy(e) : e.nativeErrorCode() == QLatin1String("55P03");
}

void noteLockNotGot(const QString& holder, int waitedMs)
{
    ++t_locksNotGot;
    t_lastHolder = holder;
    t_lastWaitMs = waitedMs;
}

// lockWait remembers what was last asked for, -1 for the session's own wait, so an unchanged wait
// costs no statement. Under a LockWait of 2000 the session is sent 2000 once; after the guard
// ends, the next call finds -1 and sends ownLockWait.
void Connection::Impl::applyLockWait()
{
    const int wanted = LockWait::current();
    if (wanted == lockWait)
        return;
    // The texts carry our own numbers only.
    const int wait = wanted < 0 ? ownLockWait : wanted;
    const QString sql = info.engine == Engine::SQLite ? QStringLiteral("PRAGMA busy_timeout = %1").arg(wait)
                                                      : QStringLiteral("SET lock_timeout = %1").arg(wait);
    backend->exec(sql, {}, false);
    // Set only after the statement went through, so a failed one is sent again next time.
    lockWait = wanted;
}

// ---------------------------------------------------------------------------------------------
// Transactions and locks

void Connection::begin()
{
    if (m_impl->backend->inTransaction())
        fail(QStringLiteral("A transaction is already open on this connection [%1]").arg(m_impl->info.redacted()));
    // Sent ahead of BEGIN because PostgreSQL undoes a SET when its transaction rolls back, and
    // lockWait would then no longer match the session.
    m_impl->applyLockWait();
    const QString sql = QStringLiteral("BEGIN");
    m_impl->beforeStatement(sql);
    m_impl->backend->begin(BeginKind::Deferred, sql);
}

// On SQLite, BEGIN IMMEDIATE takes the write lock at once, so the wait for another writer happens
// here and not at the first write, when work has already been done. PostgreSQL locks rows as they
// are written, so a plain BEGIN will do.
void Connection::beginWrite()
{
    if (m_impl->info.engine != Engine::SQLite) {
        begin();
        return;
    }
    if (m_impl->backend->inTransaction())
        fail(QStringLiteral("A transaction is already open on this connection [%1]")
                 .arg(m_impl->info.redacted()));
    m_impl->applyLockWait();
    const QString sql = QStringLiteral("BEGIN IMMEDIATE");
    m_impl->beforeStatement(sql);
    m_impl->backend->begin(BeginKind::Write, sql);
}

// On PostgreSQL all reads of the transaction see one state and writes are refused. Other engines
// get a plain BEGIN, which does not refuse writes.
void Connection::beginSnapshot()
{
    if (m_impl->info.engine != Engine::PostgreSQL) {
        begin();
        return;
    }
    if (m_impl->backend->inTransaction())
        fail(QStringLiteral("A transaction is already open on this connection [%1]").arg(m_impl->info.redacted()));
    // The snapshot's isolation comes with its BEGIN, one round trip instead of two.
    const QString sql = QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    m_impl->beforeStatement(sql);
    m_impl->backend->begin(BeginKind::Snapshot, sql);
}

void Connection::commit()
{
    if (!m_impl->backend->inTransaction())
        fail(QStringLiteral("No transaction is open to commit [%1]").arg(m_impl->info.redacted()));
    m_impl->beforeStatement(QStringLiteral("COMMIT"));
    m_impl->backend->commit();
}

void Connection::rollback()
{
    // Nothing open is no error here, unlike in commit, so a guard can call this after the
    // transaction has already ended.
    if (!m_impl->backend->inTransaction())
        return;
    QSqlError error;
    if (!m_impl->backend->rollback(error))
        m_impl->backend->failWith(QStringLiteral("Cannot roll back the transaction"), error);
}

bool Connection::inTransaction() const
{
    return m_impl->backend->inTransaction();
}

// The first eight bytes of the key's SHA-1 as a signed number: a digest starting 00 00 00 00 00 00
// 01 02 gives 258. Programs exclude each other only if they derive the same number, so the formula
// must not change between them. Two keys with the same number would share one lock.
qint64 Connection::lockNumber(const QString& key)
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1);
    return qFromBigEndian<qint64>(digest.constData());
}

// PostgreSQL frees this lock when the transaction ends; there is no call to unlock it. Outside a
// transaction it would be gone as soon as the statement finished, hence the check.
void Connection::lock(const QString& key, LockMode mode)
{
    if (!inTransaction())
        fail(QStringLiteral("The lock on '%1' needs an open transaction [%2]").arg(key, m_impl->info.redacted()));
    // No lock is taken here, and the mode makes no difference.
    if (m_impl->info.engine == Engine::SQLite)
        return;
    exec(mode == LockMode::Exclusive ? QStringLiteral("select pg_advisory_xact_lock(?)")
                                     : QStringLiteral("select pg_advisory_xact_lock_shared(?)"),
         {lockNumber(key)});
}

// Answers at once instead of waiting: false means another session holds the lock in a conflicting
// mode. On SQLite the answer is true without asking.
bool Connection::tryLock(const QString& key, LockMode mode)
{
    if (!inTransaction())
        fail(QStringLiteral("The lock on '%1' needs an open transaction [%2]")
                 .arg(key, m_impl->info.redacted()));
    if (m_impl->info.engine == Engine::SQLite)
        return true;
    return scalar(mode == LockMode::Exclusive ? QStringLiteral("select pg_try_advisory_xact_lock(?)")
                                              : QStringLiteral("select pg_try_advisory_xact_lock_shared(?)"),
                  {lockNumber(key)})
        .toBool();
}

// This lock belongs to the session and outlives commit and rollback. PostgreSQL counts repeated
// takes by one session, so each true needs its own unlockSession.
bool Connection::tryLockSession(const QString& key)
{
    if (m_impl->info.engine == Engine::SQLite)
        return true;
    const bool got = scalar(QStringLiteral("select pg_try_advisory_lock(?)"), {lockNumber(key)}).toBool();
    if (got)
        ++m_impl->sessionLocks;
    return got;
}

void Connection::unlockSession(const QString& key)
{
    // The count covers all keys together, so it shows that some session lock is held, not that
    // this key is.
    if (m_impl->info.engine == Engine::SQLite || m_impl->sessionLocks == 0)
        return;
    // Counted down before the statement, so a failed unlock is not counted as held either.
    --m_impl->sessionLocks;
    try {
        m_impl->backend->exec(QStringLiteral("select pg_advisory_unlock(?)"), {lockNumber(key)}, true);
    } catch (const QorxError&) {
        // Ending the session gives the lock back.
        m_impl->broken = true;
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Connection& connection) : m_connection(connection)
{
    // If this throws, the object was never made and its destructor does not run, so no rollback is
    // tried.
    m_connection.begin();
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    try {
        m_connection.rollback();
    } catch (const QorxError&) {
        // A destructor must not throw; the connection is left without a transaction either way.
    }
}

void Transaction::commit()
{
    // A commit that fails before it is sent leaves the transaction open for the destructor; one
    // that the engine refuses has been rolled back by Connection::commit.
    m_connection.commit();
    // Reached only when the commit did not throw; otherwise the destructor still tries to roll
    // back.
    m_done = true;
}

// ---------------------------------------------------------------------------------------------
// WriteTransaction

WriteTransaction::WriteTransaction(Connection& connection) : m_connection(connection)
{
    // With a transaction already open this guard joins it, and the one who began it decides when
    // it is committed.
    m_joined = m_connection.inTransaction();
    if (!m_joined)
        m_connection.beginWrite();
}

WriteTransaction::~WriteTransaction()
{
    if (m_done)
        return;
    try {
        // This also holds for a joined transaction: leaving without commit rolls back the outer
        // one's work too, and its later commit then fails because no transaction is open.
        m_connection.rollback();
    } catch (const QorxError&) {
        // A destructor must not throw; the connection is left without a transaction either way.
    }
}

void WriteTransaction::commit()
{
    // A joined guard sends nothing; its commit just keeps the destructor from rolling back.
    if (!m_joined)
        m_connection.commit();
    m_done = true;
}

} // namespace qorx::db
