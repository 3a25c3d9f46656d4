#include "DatabaseInternal.h"

#include <QCryptographicHash>

#include <libpq-fe.h>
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
    if (info.engine == Engine::SQLite) {
        const int milliseconds = wanted < 0 ? SqliteBusyTimeoutMs : wanted;
        if (sqlite3* handle = sqliteHandle()) {
            sqlite3_busy_timeout(handle, milliseconds);
        } else {
            QSqlQuery q(db());
            if (!q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds)))
                failWith(QStringLiteral("Cannot set how long a statement waits for a lock"), q.lastError());
        }
    } else {
        ++cache->pgWire;
        QSqlQuery q(db());
        if (!q.exec(wanted < 0 ? QStringLiteral("SET lock_timeout = DEFAULT")
                               : QStringLiteral("SET lock_timeout = %1").arg(wanted)))
            failWith(QStringLiteral("Cannot set how long a statement waits for a lock"), q.lastError());
    }
    lockWait = wanted;
}

// ---------------------------------------------------------------------------------------------
// Transactions and locks

void Connection::begin()
{
    if (m_impl->inTransaction)
        fail(QStringLiteral("A transaction is already open on this connection [%1]").arg(m_impl->info.redacted()));
    m_impl->applyLockWait();
    const QString sql = QStringLiteral("BEGIN");
    m_impl->beforeStatement(sql);
    if (m_impl->runsOnSqlite()) {
        QSqlError error;
        if (!m_impl->transactionOnSqlite(sql, "Unable to begin transaction", QSqlError::TransactionError, error))
            m_impl->failWith(QStringLiteral("Cannot begin a transaction"), error);
        m_impl->inTransaction = true;
        return;
    }
    QSqlDatabase db = m_impl->db();
    if (!db.transaction())
        m_impl->failWith(QStringLiteral("Cannot begin a transaction"), db.lastError());
    m_impl->inTransaction = true;
}

void Connection::beginWrite()
{
    if (m_impl->info.engine != Engine::SQLite) {
        begin();
        return;
    }
    if (m_impl->inTransaction)
        fail(QStringLiteral("A transaction is already open on this connection [%1]").arg(m_impl->info.redacted()));
    m_impl->applyLockWait();
    // The driver's own transaction() sends a deferred BEGIN; the driver keeps no state of its
    // own, so its commit() and rollback() end this transaction as well.
    const QString sql = QStringLiteral("BEGIN IMMEDIATE");
    m_impl->beforeStatement(sql);
    if (m_impl->runsOnSqlite()) {
        QSqlError error;
        if (!m_impl->transactionOnSqlite(sql, "Unable to fetch row", QSqlError::ConnectionError, error))
            m_impl->failWith(QStringLiteral("Cannot begin a write transaction"), error);
        m_impl->inTransaction = true;
        return;
    }
    QSqlQuery q(m_impl->db());
    if (!q.exec(sql))
        m_impl->failWith(QStringLiteral("Cannot begin a write transaction"), q.lastError());
    m_impl->inTransaction = true;
}

void Connection::beginSnapshot()
{
    if (m_impl->info.engine != Engine::PostgreSQL) {
        begin();
        return;
    }
    if (m_impl->inTransaction)
        fail(QStringLiteral("A transaction is already open on this connection [%1]").arg(m_impl->info.redacted()));
    // The snapshot's isolation comes with its BEGIN, one round trip instead of two. The driver
    // keeps no transaction state of its own, so its commit() and rollback() end it as well.
    const QString sql = QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    m_impl->beforeStatement(sql);
    // Read below the driver, the BEGIN travels with the first query, in its round trip: the
    // snapshot is taken at a transaction's first query either way.
    if (m_impl->readsPgRowBytes() && m_impl->pgHandle()) {
        m_impl->pendingBegin = sql;
        m_impl->inTransaction = true;
        return;
    }
    QSqlQuery q(m_impl->db());
    if (!q.exec(sql))
        m_impl->failWith(QStringLiteral("Cannot begin a transaction"), q.lastError());
    m_impl->inTransaction = true;
}

void Connection::commit()
{
    if (!m_impl->inTransaction)
        fail(QStringLiteral("No transaction is open to commit [%1]").arg(m_impl->info.redacted()));
    const QString sql = QStringLiteral("COMMIT");
    if (!m_impl->pendingBegin.isEmpty()) {
        // Nothing was sent since the BEGIN, which therefore need not go either.
        const QString begin = std::exchange(m_impl->pendingBegin, QString());
        try {
            m_impl->beforeStatement(sql);
        } catch (...) {
            m_impl->pendingBegin = begin;
            throw;
        }
        m_impl->inTransaction = false;
        m_impl->releaseRetired();
        return;
    }
    m_impl->beforeStatement(sql);
    if (m_impl->runsOnSqlite()) {
        QSqlError error;
        if (!m_impl->transactionOnSqlite(sql, "Unable to commit transaction", QSqlError::TransactionError, error)) {
            QSqlError ignored;
            m_impl->rollbackNow(ignored);
            m_impl->inTransaction = false;
            m_impl->failWith(QStringLiteral("Cannot commit the transaction"), error);
        }
        m_impl->inTransaction = false;
        m_impl->releaseRetired();
        return;
    }
    QSqlDatabase db = m_impl->db();
    if (!db.commit()) {
        const QSqlError e = db.lastError();
        db.rollback();
        m_impl->inTransaction = false;
        m_impl->failWith(QStringLiteral("Cannot commit the transaction"), e);
    }
    m_impl->inTransaction = false;
    m_impl->releaseRetired();
}

void Connection::Impl::sendBegin() const
{
    const QString sql = std::exchange(pendingBegin, QString());
    ++cache->pgWire;
    QSqlQuery q(db());
    if (!q.exec(sql)) {
        inTransaction = false;
        failWith(QStringLiteral("Cannot begin a transaction"), q.lastError());
    }
}

bool Connection::Impl::rollbackUnawaited() const
{
    PGconn* session = readsPgRowBytes() && pendingBegin.isEmpty() ? pgHandle() : nullptr;
    if (!session) {
        QSqlError ignored;
        return rollbackNow(ignored);
    }
    ++cache->pgWire;
    // Rows still being read give up their rest first, as before any statement.
    if (PQtransactionStatus(session) == PQTRANS_ACTIVE)
        discardAnswers(session);
    const PGTransactionStatusType status = PQtransactionStatus(session);
    if (status != PQTRANS_INTRANS && status != PQTRANS_INERROR) {
        QSqlError ignored;
        return rollbackNow(ignored);
    }
    if (!PQsendQuery(session, "ROLLBACK"))
        return false;
    inTransaction = false;
    cache->pgRollbackUnread = true;
    return true;
}

void Connection::rollback()
{
    if (!m_impl->inTransaction)
        return;
    m_impl->inTransaction = false;
    QSqlError error;
    const bool rolledBack = m_impl->rollbackNow(error);
    m_impl->releaseRetired();
    if (!rolledBack)
        m_impl->failWith(QStringLiteral("Cannot roll back the transaction"), error);
}

bool Connection::Impl::rollbackNow(QSqlError& error) const
{
    ++cache->pgWire;
    // A BEGIN not sent began nothing to end.
    if (!pendingBegin.isEmpty()) {
        pendingBegin.clear();
        return true;
    }
    if (runsOnSqlite())
        return transactionOnSqlite(QStringLiteral("ROLLBACK"), "Unable to rollback transaction",
                                   QSqlError::TransactionError, error);
    QSqlDatabase handle = db();
    if (handle.rollback())
        return true;
    error = handle.lastError();
    return false;
}

bool Connection::inTransaction() const
{
    return m_impl->inTransaction;
}

qint64 Connection::lockNumber(const QString& key)
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1);
    return qFromBigEndian<qint64>(digest.constData());
}

void Connection::lock(const QString& key, LockMode mode)
{
    if (!m_impl->inTransaction)
        fail(QStringLiteral("The lock on '%1' needs an open transaction [%2]").arg(key, m_impl->info.redacted()));
    if (m_impl->info.engine == Engine::SQLite)
        return;
    exec(mode == LockMode::Exclusive ? QStringLiteral("select pg_advisory_xact_lock(?)")
                                     : QStringLiteral("select pg_advisory_xact_lock_shared(?)"),
         {lockNumber(key)});
}

bool Connection::tryLock(const QString& key, LockMode mode)
{
    if (!m_impl->inTransaction)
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
        bool cached = false;
        const QString sql = QStringLiteral("select pg_advisory_unlock(?)");
        m_impl->giveBack(sql, m_impl->run(sql, {lockNumber(key)}, cached, false), cached);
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
