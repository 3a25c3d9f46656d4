#include "DatabaseInternal.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFile>
#include <QMutex>

#include <deque>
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
    // The session, with its prepared statements: the next user of the session runs them without
    // preparing them again.
    std::shared_ptr<Backend> backend;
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

// Closes a kept connection (it holds no transaction), whose session the server may have ended
// meanwhile (a dropped database, a restart).
void discard(const QString& name, const std::shared_ptr<Backend>& backend)
{
    closeConnection(name, backend, false);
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
QString takeIdle(const PoolKey& key, std::shared_ptr<Backend>& backend)
{
    for (;;) {
        QString name;
        {
            IdlePool& pool = idlePool();
            QMutexLocker lock(&pool.mutex);
            for (auto it = pool.idle.rbegin(); it != pool.idle.rend(); ++it) {
                if (it->key == key && it->thread == threadToken()) {
                    name = it->name;
                    backend = std::move(it->backend);
                    pool.idle.erase(std::next(it).base());
                    break;
                }
            }
        }
        if (name.isEmpty())
            return {};
        bool alive = false;
        {
            const QSqlDatabase db = QSqlDatabase::database(name, false);
            alive = db.isOpen() && backend && backend->aliveForReuse();
        }
        if (alive)
            return name;
        closeConnection(name, backend, false);
        backend.reset();
    }
}

void keepIdle(const PoolKey& key, const QString& name, std::shared_ptr<Backend> backend)
{
    QString evicted;
    std::shared_ptr<Backend> evictedBackend;
    {
        IdlePool& pool = idlePool();
        QMutexLocker lock(&pool.mutex);
        pool.idle.push_back({key, name, threadToken(), std::move(backend)});
        if (pool.idle.size() > IdlePool::kMaxIdle) {
            // The oldest may belong to another thread; it is only closed from its own.
            for (auto it = pool.idle.begin(); it != pool.idle.end(); ++it) {
                if (it->thread == threadToken()) {
                    evicted = it->name;
                    evictedBackend = std::move(it->backend);
                    pool.idle.erase(it);
                    break;
                }
            }
        }
    }
    if (!evicted.isEmpty())
        discard(evicted, evictedBackend);
}

void closeConnection(const QString& name, const std::shared_ptr<Backend>& backend, bool alive)
{
    if (backend) {
        if (alive && backend->inTransaction()) {
            QSqlError ignored;
            backend->rollback(ignored);
        }
        backend->close(alive);
    }
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void releaseIdleConnections()
{
    std::vector<std::pair<QString, std::shared_ptr<Backend>>> names;
    {
        IdlePool& pool = idlePool();
        QMutexLocker lock(&pool.mutex);
        for (auto it = pool.idle.begin(); it != pool.idle.end();) {
            if (it->thread == threadToken()) {
                names.emplace_back(it->name, std::move(it->backend));
                it = pool.idle.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& [name, backend] : names)
        discard(name, backend);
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
