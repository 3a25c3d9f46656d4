#include "DatabaseInternal.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFile>
#include <QMutex>

#include <QSqlDriver>

#include <libpq-fe.h>

#include <deque>
#include <poll.h>
#include <sys/stat.h>

namespace qorx::db {

// ---------------------------------------------------------------------------------------------
// Idle connections
//
// Components open a connection per read or save, as their members are called; on PostgreSQL an open
// costs a login and a new server process (tens of milliseconds) while a query costs a fraction
// of one, so closed connections are kept briefly for the next open of the same connection string
// on the same thread. An SQLite open is cheap, but its first statement reads and parses the
// whole schema, which costs more than a mapping object's reads; an SQLite connection is kept
// under the identity of its file (device and inode), so that a file replaced under the same path
// is opened afresh (the kept connection holds the old file open, so its inode cannot be reused).
// Kept connections hold no transaction and no lock. The application closes them when it ends, so
// SQLite folds its write-ahead log back into the file as before. QORX_DB_POOL=0 turns pooling
// off.

namespace {

struct IdleConnection
{
    PoolKey key;
    QString name;
    quint64 thread; // threadToken() of the thread that opened it
    // The session's prepared statements stay with it: the next user of the session runs them
    // without preparing them again.
    std::shared_ptr<StatementCache> cache;
};

struct IdlePool
{
    static constexpr size_t kMaxIdle = 8;
    QMutex mutex;
    std::deque<IdleConnection> idle; // most recently returned last
};

// A connection belongs to the thread that opened it. The system reuses the ids of ended threads,
// so the pool tells threads apart by a number of its own, and a thread's kept connections are
// closed when it ends (thread-local objects go before Qt's own connection list).
QAtomicInteger<quint64> g_threadTokens;

struct ThreadIdle
{
    quint64 token = ++g_threadTokens;
    ~ThreadIdle();
};

thread_local ThreadIdle t_threadIdle;

quint64 threadToken()
{
    return t_threadIdle.token;
}

// Never destroyed: Qt's own connection list may be gone by the time static destructors run.
IdlePool& idlePool()
{
    static IdlePool* pool = new IdlePool;
    return *pool;
}

void releaseIdleAtExit();

// Whether a kept PostgreSQL session is still open, asked of the server with a round trip.
bool probedAlive(const QSqlDatabase& db)
{
    QSqlQuery probe(db);
    return probe.exec(QStringLiteral("select 1"));
}

// A message the server sends outside any statement: FATAL or PANIC announces the session's end
// (an ordinary notice while a ROLLBACK is answered is dropped).
void noteSessionEnd(void* rolledBack, const PGresult* message)
{
    const char* severity = PQresultErrorField(message, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity && (qstrcmp(severity, "FATAL") == 0 || qstrcmp(severity, "PANIC") == 0))
        *static_cast<bool*>(rolledBack) = false;
}

// Whether a kept PostgreSQL session is still open, mostly without a round trip: a session the
// server ends (a dropped database, a restart, a terminated backend) gets a last message and its
// socket closed, so a kept session whose socket has nothing to read is open, and every other
// one is asked as before.
bool postgresSessionAlive(const QSqlDatabase& db, StatementCache* cache)
{
    PGconn* pg = postgresHandleOf(db);
    // The ROLLBACK its last user sent without waiting is answered first; a session that could
    // not end its transaction is not handed out, nor one whose end the server announced in the
    // same read (which leaves nothing for the check below to see).
    if (pg && cache && std::exchange(cache->pgRollbackUnread, false)) {
        bool rolledBack = true;
        const PQnoticeReceiver previous = PQsetNoticeReceiver(pg, noteSessionEnd, &rolledBack);
        while (PGresult* answer = PQgetResult(pg)) {
            rolledBack = rolledBack && PQresultStatus(answer) == PGRES_COMMAND_OK;
            PQclear(answer);
        }
        PQsetNoticeReceiver(pg, previous, nullptr);
        if (!rolledBack)
            return false;
    }
    if (!pg || PQstatus(pg) != CONNECTION_OK || PQtransactionStatus(pg) != PQTRANS_IDLE)
        return probedAlive(db);
    pollfd socket{PQsocket(pg), POLLIN, 0};
    if (socket.fd < 0 || poll(&socket, 1, 0) != 0)
        return probedAlive(db);
    return true;
}

// Closes a kept connection. Its statements go first (a kept query refers to its connection):
// on a live session each is deallocated; a session that the server has ended (a dropped database,
// a restart) took its statements with it, and deallocating them would only print a warning for
// each, so they and the connection's name are left behind, closed. An SQLite file has no server
// that could end it: an open one is live without a statement to ask (every command ends here).
void discard(const QString& name, const std::shared_ptr<StatementCache>& cache)
{
    bool alive = true;
    if (cache && cache->holdsAny()) {
        // While the application object is being destroyed Qt no longer hands out the connection
        // (it is not the calling thread's any more); its statements are still freed then, as the
        // connection itself is with Qt's list of connections.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid()) {
            if (db.driverName() == QLatin1String("QSQLITE")) {
                alive = db.isOpen();
            } else {
                QSqlQuery probe(db);
                alive = db.isOpen() && probe.exec(QStringLiteral("select 1"));
            }
        }
    }
    if (cache) {
        if (alive)
            cache->clear();
        else
            cache->abandon();
    }
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
    if (alive)
        QSqlDatabase::removeDatabase(name);
}

} // namespace

bool poolingEnabled(const ConnectionInfo& info)
{
    const QString pooling = info.keys.value(QStringLiteral("pooling")).trimmed().toLower();
    if (info.engine == Engine::SQLite && info.dataSource.trimmed() == QLatin1String(":memory:"))
        return false;
    return qEnvironmentVariable("QORX_DB_POOL") != QStringLiteral("0") && pooling != QStringLiteral("false") &&
           pooling != QStringLiteral("no") && pooling != QStringLiteral("0");
}

// The key a connection is kept under: for SQLite with the identity of the file at its path now;
// empty when the SQLite file cannot be found. Built once per open; the close only compares the
// file's identity again.
namespace {

// The connection string a connection is kept under, written again only when it differs from the
// last one this thread wrote.
QString keyText(const ConnectionInfo& info)
{
    struct LastWritten
    {
        ConnectionInfo info;
        QString text;
    };
    thread_local LastWritten last;
    const QString port = QStringLiteral("port");
    if (last.text.isEmpty() || last.info.engine != info.engine || last.info.dataSource != info.dataSource ||
        last.info.initialCatalog != info.initialCatalog || last.info.userId != info.userId ||
        last.info.password != info.password || last.info.keys.contains(port) != info.keys.contains(port) ||
        last.info.keys.value(port) != info.keys.value(port)) {
        last.text = info.toString();
        last.info = info;
    }
    return last.text;
}

} // namespace

PoolKey poolKey(const ConnectionInfo& info, const struct stat* file)
{
    if (info.engine != Engine::SQLite)
        return {keyText(info)};
    struct stat st = {};
    if (!file) {
        if (::stat(QFile::encodeName(info.dataSource).constData(), &st) != 0)
            return {};
        file = &st;
    }
    return {keyText(info), quint64(file->st_dev), quint64(file->st_ino)};
}

bool stillSameFile(const ConnectionInfo& info, const PoolKey& key)
{
    if (info.engine != Engine::SQLite)
        return true;
    struct stat st = {};
    return ::stat(QFile::encodeName(info.dataSource).constData(), &st) == 0 && quint64(st.st_dev) == key.device &&
           quint64(st.st_ino) == key.inode;
}

// The application's end closes what is kept (once a QCoreApplication exists).
void closeIdleAtExit()
{
    static const bool registered = [] {
        qAddPostRoutine(releaseIdleAtExit);
        return true;
    }();
    Q_UNUSED(registered);
}

// The name of a live idle connection for this key on this thread, taken out of the pool, with
// its statements.
QString takeIdle(const PoolKey& key, std::shared_ptr<StatementCache>& cache)
{
    for (;;) {
        QString name;
        {
            IdlePool& pool = idlePool();
            QMutexLocker lock(&pool.mutex);
            for (auto it = pool.idle.rbegin(); it != pool.idle.rend(); ++it) {
                if (it->key == key && it->thread == threadToken()) {
                    name = it->name;
                    cache = it->cache;
                    pool.idle.erase(std::next(it).base());
                    break;
                }
            }
        }
        if (name.isEmpty())
            return {};
        // The server may have ended the session meanwhile (a dropped database, a restart). An
        // SQLite file has no server to end it: an open handle is alive.
        bool alive = false;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen()) {
                if (db.driverName() == QLatin1String("QSQLITE")) {
                    alive = true;
                } else {
                    alive = postgresSessionAlive(db, cache.get());
                }
            }
        }
        if (alive)
            return name;
        discard(name, cache);
        cache.reset();
    }
}

void keepIdle(const PoolKey& key, const QString& name, std::shared_ptr<StatementCache> cache)
{
    QString evicted;
    std::shared_ptr<StatementCache> evictedCache;
    {
        IdlePool& pool = idlePool();
        QMutexLocker lock(&pool.mutex);
        pool.idle.push_back({key, name, threadToken(), std::move(cache)});
        if (pool.idle.size() > IdlePool::kMaxIdle) {
            // The oldest may belong to another thread; it is only closed from its own.
            for (auto it = pool.idle.begin(); it != pool.idle.end(); ++it) {
                if (it->thread == threadToken()) {
                    evicted = it->name;
                    evictedCache = it->cache;
                    pool.idle.erase(it);
                    break;
                }
            }
        }
    }
    if (!evicted.isEmpty())
        discard(evicted, evictedCache);
}

void releaseIdleConnections()
{
    std::vector<std::pair<QString, std::shared_ptr<StatementCache>>> names;
    {
        IdlePool& pool = idlePool();
        QMutexLocker lock(&pool.mutex);
        for (auto it = pool.idle.begin(); it != pool.idle.end();) {
            if (it->thread == threadToken()) {
                names.emplace_back(it->name, it->cache);
                it = pool.idle.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& [name, cache] : names)
        discard(name, cache);
}

namespace {

void releaseIdleAtExit()
{
    releaseIdleConnections();
}

ThreadIdle::~ThreadIdle()
{
    releaseIdleConnections();
}

} // namespace

} // namespace qorx::db
