#include "DatabaseInternal.h"

#include <QCryptographicHash>

#include <QtEndian>

namespace qorx::db {

// ---------------------------------------------------------------------------------------------
// Lock waits

namespace {

thread_local int t_lockWait = -1;
thread_local quint64 t_locksNotGot = 0;

} // namespace

LockWait::LockWait(int milliseconds) : m_previous(t_lockWait), m_ranOutBefore(t_locksNotGot)
{
    // PostgreSQL reads a lock_timeout of 0 as no limit.
    t_lockWait = std::max(1, milliseconds);
}

LockWait::~LockWait()
{
    t_lockWait = m_previous;
}

bool LockWait::ranOut() const
{
    return t_locksNotGot != m_ranOutBefore;
}

int LockWait::current()
{
    return t_lockWait;
}

void noteLockNotGot(Engine engine, const QSqlError& e)
{
    if (engine == Engine::SQLite ? isSqliteBusy(e) : e.nativeErrorCode() == QLatin1String("55P03"))
        ++t_locksNotGot;
}

void Connection::Impl::applyLockWait()
{
    const int wanted = LockWait::current();
    if (wanted == lockWait)
        return;
    // The texts carry our own numbers only.
    const QString sql =
        info.engine == Engine::SQLite
            ? QStringLiteral("PRAGMA busy_timeout = %1").arg(wanted < 0 ? SqliteBusyTimeoutMs : wanted)
            : (wanted < 0 ? QStringLiteral("SET lock_timeout = DEFAULT")
                          : QStringLiteral("SET lock_timeout = %1").arg(wanted));
    backend->exec(sql, {}, false);
    lockWait = wanted;
}

// ---------------------------------------------------------------------------------------------
// Transactions and locks

void Connection::begin()
{
    if (m_impl->backend->inTransaction())
        fail(QStringLiteral("A transaction is already open on this connection [%1]").arg(m_impl->info.redacted()));
    m_impl->applyLockWait();
    const QString sql = QStringLiteral("BEGIN");
    m_impl->beforeStatement(sql);
    m_impl->backend->begin(BeginKind::Deferred, sql);
}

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

qint64 Connection::lockNumber(const QString& key)
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1);
    return qFromBigEndian<qint64>(digest.constData());
}

void Connection::lock(const QString& key, LockMode mode)
{
    if (!inTransaction())
        fail(QStringLiteral("The lock on '%1' needs an open transaction [%2]").arg(key, m_impl->info.redacted()));
    if (m_impl->info.engine == Engine::SQLite)
        return;
    exec(mode == LockMode::Exclusive ? QStringLiteral("select pg_advisory_xact_lock(?)")
                                     : QStringLiteral("select pg_advisory_xact_lock_shared(?)"),
         {lockNumber(key)});
}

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
    if (m_impl->info.engine == Engine::SQLite || m_impl->sessionLocks == 0)
        return;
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
    m_done = true;
}

// ---------------------------------------------------------------------------------------------
// WriteTransaction

WriteTransaction::WriteTransaction(Connection& connection) : m_connection(connection)
{
    m_joined = m_connection.inTransaction();
    if (!m_joined)
        m_connection.beginWrite();
}

WriteTransaction::~WriteTransaction()
{
    if (m_done)
        return;
    try {
        m_connection.rollback();
    } catch (const QorxError&) {
        // A destructor must not throw; the connection is left without a transaction either way.
    }
}

void WriteTransaction::commit()
{
    if (!m_joined)
        m_connection.commit();
    m_done = true;
}

} // namespace qorx::db
