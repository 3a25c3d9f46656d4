#include "Database.h"

#include "QorxError.h"

#include <QAtomicInteger>
#include <QCryptographicHash>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtEndian>
#include <QMutex>
#include <QThread>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <deque>
#include <sys/stat.h>
#include <unordered_map>

namespace qorx::db {

namespace {

const QString kSource = QStringLiteral("qorx::db");

[[noreturn]] void fail(const QString& description)
{
    throw QorxError(DatabaseError, kSource, description);
}

// Splits "a=1;b='x;y'" into key/value pairs. Values may be quoted with ' or " so that they can
// hold a ';'; a doubled quote inside a quoted value stands for one quote.
QList<QPair<QString, QString>> splitPairs(const QString& text)
{
    QList<QPair<QString, QString>> pairs;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const int eq = text.indexOf(QLatin1Char('='), i);
        const int semi = text.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            const QString rest = text.mid(i, semi < 0 ? -1 : semi - i).trimmed();
            if (!rest.isEmpty())
                fail(QStringLiteral("Malformed connection string: '%1' is not a key=value pair").arg(rest));
            i = semi < 0 ? n : semi + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        if (key.isEmpty())
            fail(QStringLiteral("Malformed connection string: a value has no key"));
        int j = eq + 1;
        while (j < n && text.at(j) == QLatin1Char(' '))
            ++j;
        QString value;
        if (j < n && (text.at(j) == QLatin1Char('\'') || text.at(j) == QLatin1Char('"'))) {
            const QChar quote = text.at(j++);
            bool closed = false;
            while (j < n) {
                if (text.at(j) == quote) {
                    if (j + 1 < n && text.at(j + 1) == quote) {
                        value += quote;
                        j += 2;
                        continue;
                    }
                    ++j;
                    closed = true;
                    break;
                }
                value += text.at(j++);
            }
            if (!closed)
                fail(QStringLiteral("Malformed connection string: the value of '%1' has no closing quote").arg(key));
            const int next = text.indexOf(QLatin1Char(';'), j);
            if (!text.mid(j, next < 0 ? -1 : next - j).trimmed().isEmpty())
                fail(QStringLiteral("Malformed connection string: text after the quoted value of '%1'").arg(key));
            i = next < 0 ? n : next + 1;
        } else {
            const int next = text.indexOf(QLatin1Char(';'), j);
            value = text.mid(j, next < 0 ? -1 : next - j).trimmed();
            i = next < 0 ? n : next + 1;
        }
        pairs.append({key, value});
    }
    return pairs;
}

QString quoteIfNeeded(const QString& value)
{
    if (!value.contains(QLatin1Char(';')) && !value.startsWith(QLatin1Char('\'')) &&
        !value.startsWith(QLatin1Char('"')) && value.trimmed() == value)
        return value;
    return quotedConnectionValue(value);
}

Engine engineOfProvider(const QString& provider)
{
    const QString p = provider.trimmed().toLower();
    if (p == QLatin1String("sqlite") || p == QLatin1String("qsqlite") || p == QLatin1String("sqlite3"))
        return Engine::SQLite;
    if (p == QLatin1String("postgresql") || p == QLatin1String("postgres") || p == QLatin1String("pgsql") ||
        p == QLatin1String("qpsql"))
        return Engine::PostgreSQL;
    fail(QStringLiteral("Unknown provider '%1': use Provider=SQLite or Provider=PostgreSQL").arg(provider));
}

// Messages of the engine pass through here so that a password can never reach a log.
QString scrub(const QString& message, const ConnectionInfo& info)
{
    QString m = message.trimmed();
    if (info.password.size() >= 3)
        m.replace(info.password, QStringLiteral("****"));
    return m;
}

QString engineMessage(const QSqlError& e)
{
    QString db = e.databaseText().trimmed();
    const QString drv = e.driverText().trimmed();
    if (db.isEmpty())
        return drv;
    if (drv.isEmpty() || db.contains(drv))
        return db;
    return drv + QStringLiteral(": ") + db;
}

// QVariant types that every caller can rely on, whatever the engine returns.
QVariant normalise(const QVariant& v)
{
    if (v.isNull())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QVariant(v.toLongLong());
    default:
        return v;
    }
}

QVariant bindable(const QVariant& v)
{
    // PostgreSQL will not put a Boolean into an integer column; both engines take 0/1.
    if (v.typeId() == QMetaType::Bool)
        return QVariant(v.toBool() ? 1 : 0);
    return v;
}

QAtomicInteger<quint64> g_connectionCounter;

thread_local StatementHook t_hookOfNewConnections;

// SQLITE_BUSY and its extended codes (BUSY_RECOVERY, BUSY_SNAPSHOT, BUSY_TIMEOUT): another
// connection holds the lock this one needs.
bool isSqliteBusy(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    if (ok)
        return (code & 0xff) == 5;
    return engineMessage(e).contains(QLatin1String("database is locked"));
}

} // namespace

QString quotedConnectionValue(const QString& value)
{
    QString q = value;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// ---------------------------------------------------------------------------------------------
// ConnectionInfo

// "host", "host:port" or, as SQL Server writes it, "host,port".
static int portSeparator(const QString& ds)
{
    const qsizetype comma = ds.lastIndexOf(QLatin1Char(','));
    if (comma > 0)
        return int(comma);
    if (ds.startsWith(QLatin1Char('[')))
        return ds.contains(QLatin1String("]:")) ? int(ds.indexOf(QLatin1String("]:")) + 1) : -1;
    const qsizetype colon = ds.lastIndexOf(QLatin1Char(':'));
    return colon > 0 && ds.count(QLatin1Char(':')) == 1 ? int(colon) : -1;
}

QString ConnectionInfo::host() const
{
    const QString ds = dataSource.trimmed();
    const int sep = portSeparator(ds);
    QString h = sep > 0 ? ds.left(sep) : ds;
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    return h.isEmpty() ? QStringLiteral("localhost") : h;
}

int ConnectionInfo::port() const
{
    const QString explicitPort = keys.value(QStringLiteral("port"));
    if (!explicitPort.isEmpty()) {
        bool ok = false;
        const int p = explicitPort.toInt(&ok);
        if (ok)
            return p;
    }
    const QString ds = dataSource.trimmed();
    const int sep = portSeparator(ds);
    if (sep > 0) {
        bool ok = false;
        const int p = ds.mid(sep + 1).trimmed().toInt(&ok);
        if (ok)
            return p;
    }
    return 5432;
}

ConnectionInfo ConnectionInfo::parse(const QString& connectionString)
{
    const QString text = connectionString.trimmed();
    if (text.isEmpty())
        fail(QStringLiteral("The connection string is empty"));
    ConnectionInfo info;
    if (!text.contains(QLatin1Char('='))) {
        info.engine = Engine::SQLite;
        info.provider = QStringLiteral("SQLite");
        info.dataSource = text;
        info.keys.insert(QStringLiteral("provider"), info.provider);
        info.keys.insert(QStringLiteral("data source"), text);
        return info;
    }
    for (const auto& [key, value] : splitPairs(text))
        info.keys.insert(key.toLower(), value);

    auto pick = [&](std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const auto it = info.keys.constFind(QLatin1String(n));
            if (it != info.keys.constEnd())
                return it.value();
        }
        return QString();
    };
    info.provider = pick({"provider", "driver"});
    info.engine = info.provider.isEmpty() ? Engine::SQLite : engineOfProvider(info.provider);
    if (info.provider.isEmpty())
        info.provider = QStringLiteral("SQLite");
    info.dataSource = pick({"data source", "server", "host", "datasource"});
    info.initialCatalog = pick({"initial catalog", "database", "dbname"});
    info.userId = pick({"user id", "uid", "user", "username"});
    info.password = pick({"password", "pwd"});
    if (info.dataSource.isEmpty() && info.engine == Engine::SQLite)
        fail(QStringLiteral("The connection string names no Data Source (the SQLite file)"));
    if (info.engine == Engine::PostgreSQL && info.initialCatalog.isEmpty())
        fail(QStringLiteral("The connection string names no Initial Catalog (the PostgreSQL database)"));
    return info;
}

QString ConnectionInfo::withDefaultPassword(const QString& connectionString, const QString& password)
{
    if (password.isEmpty() || !connectionString.contains(QLatin1Char('=')))
        return connectionString;
    const ConnectionInfo info = parse(connectionString);
    if (info.keys.contains(QStringLiteral("password")) || info.keys.contains(QStringLiteral("pwd")))
        return connectionString;
    QString text = connectionString.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text + QStringLiteral(";Password=") + quoteIfNeeded(password);
}

QString ConnectionInfo::toString() const
{
    QStringList parts;
    parts << QStringLiteral("Provider=") + (engine == Engine::SQLite ? QStringLiteral("SQLite")
                                                                     : QStringLiteral("PostgreSQL"));
    parts << QStringLiteral("Data Source=") + quoteIfNeeded(dataSource);
    if (!initialCatalog.isEmpty())
        parts << QStringLiteral("Initial Catalog=") + quoteIfNeeded(initialCatalog);
    if (!userId.isEmpty())
        parts << QStringLiteral("User ID=") + quoteIfNeeded(userId);
    if (!password.isEmpty())
        parts << QStringLiteral("Password=") + quoteIfNeeded(password);
    if (keys.contains(QStringLiteral("port")))
        parts << QStringLiteral("Port=") + keys.value(QStringLiteral("port"));
    return parts.join(QLatin1Char(';'));
}

QString ConnectionInfo::redacted() const
{
    ConnectionInfo copy = *this;
    if (!copy.password.isEmpty())
        copy.password = QStringLiteral("****");
    return copy.toString();
}

// ---------------------------------------------------------------------------------------------
// Statement cache

// The prepared statements of one connection, by SQL text. Shared with the Rows it hands out, so
// that a query goes back when its rows are done, or is simply destroyed when the connection has
// gone first.
class StatementCache
{
public:
    // Enough for every statement text of one operation; a connection that runs more texts than
    // this keeps the first ones (re-preparing the rest, as without a cache).
    static constexpr size_t kMaxKept = 256;

    std::unique_ptr<QSqlQuery> take(const QString& sql)
    {
        const auto it = m_kept.find(sql);
        if (it == m_kept.end())
            return nullptr;
        std::unique_ptr<QSqlQuery> q = std::move(it->second);
        m_kept.erase(it);
        return q;
    }

    // Keeps a query that ran well, its result given up; a second one of the same text (or one more
    // than the cache keeps) is released with the retired ones.
    void give(const QString& sql, std::unique_ptr<QSqlQuery> q)
    {
        q->finish();
        if (m_kept.size() < kMaxKept && !m_kept.contains(sql))
            m_kept.emplace(sql, std::move(q));
        else
            retired.push_back(std::move(q));
    }

    void clear()
    {
        m_kept.clear();
        retired.clear();
    }

    bool holdsAny() const { return !m_kept.empty() || !retired.empty(); }

    // Forgets every statement without releasing it, for a session that no longer exists.
    void abandon()
    {
        for (auto& [sql, q] : m_kept)
            (void)q.release();
        for (auto& q : retired)
            (void)q.release();
        m_kept.clear();
        retired.clear();
    }

    // Every kept statement is given up (released with the retired ones).
    void retireKept()
    {
        for (auto& [sql, q] : m_kept)
            retired.push_back(std::move(q));
        m_kept.clear();
    }

    // Prepared statements given up inside a transaction. PostgreSQL cannot deallocate them while
    // a failed statement has aborted the transaction, so they go once it has ended.
    std::vector<std::unique_ptr<QSqlQuery>> retired;

private:
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_kept;
};

// ---------------------------------------------------------------------------------------------
// Idle connections
//
// Components open a connection per read or save, as the original did; on PostgreSQL an open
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
    QString key;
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

bool poolingEnabled(const ConnectionInfo& info)
{
    const QString pooling = info.keys.value(QStringLiteral("pooling")).trimmed().toLower();
    if (info.engine == Engine::SQLite && info.dataSource.trimmed() == QLatin1String(":memory:"))
        return false;
    return qEnvironmentVariable("QORX_DB_POOL") != QStringLiteral("0") && pooling != QStringLiteral("false") &&
           pooling != QStringLiteral("no") && pooling != QStringLiteral("0");
}

// The key a connection is kept under: its connection string and, for SQLite, the identity of the
// file at its path now; empty when the SQLite file cannot be found.
QString poolKey(const ConnectionInfo& info)
{
    if (info.engine != Engine::SQLite)
        return info.toString();
    struct stat st = {};
    if (::stat(QFile::encodeName(info.dataSource).constData(), &st) != 0)
        return {};
    return info.toString() + QStringLiteral("|%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
}

void releaseIdleAtExit();

// The application's end closes what is kept (once a QCoreApplication exists).
void closeIdleAtExit()
{
    static const bool registered = [] {
        qAddPostRoutine(releaseIdleAtExit);
        return true;
    }();
    Q_UNUSED(registered);
}

// Closes a kept connection. Its statements go first (a kept query refers to its connection):
// on a live session each is deallocated; a session that the server has ended (a dropped database,
// a restart) took its statements with it, and deallocating them would only print a warning for
// each, so they and the connection's name are left behind, closed.
void discard(const QString& name, const std::shared_ptr<StatementCache>& cache)
{
    bool alive = true;
    if (cache && cache->holdsAny()) {
        // While the application object is being destroyed Qt no longer hands out the connection
        // (it is not the calling thread's any more); its statements are still freed then, as the
        // connection itself is with Qt's list of connections.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid()) {
            QSqlQuery probe(db);
            alive = db.isOpen() && probe.exec(QStringLiteral("select 1"));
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

// The name of a live idle connection for this key on this thread, taken out of the pool, with
// its statements.
QString takeIdle(const QString& key, std::shared_ptr<StatementCache>& cache)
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
        // The server may have ended the session meanwhile (a dropped database, a restart).
        bool alive = false;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen()) {
                QSqlQuery probe(db);
                alive = probe.exec(QStringLiteral("select 1"));
            }
        }
        if (alive)
            return name;
        discard(name, cache);
        cache.reset();
    }
}

void keepIdle(const QString& key, const QString& name, std::shared_ptr<StatementCache> cache)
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

} // namespace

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

// ---------------------------------------------------------------------------------------------
// Connection

struct Connection::Impl
{
    ConnectionInfo info;
    QString name;
    bool inTransaction = false;
    int sessionLocks = 0; // PostgreSQL advisory locks held by the session
    QString poolKey;      // kept for reuse under this key when closed; empty: never kept
    bool broken = false;  // a session lock could not be given back: close, never reuse
    bool readOnly = false;
    // Mutable: reading the catalogue (tableExists, columns) sends statements too.
    mutable StatementHook hook;
    mutable quint64 statements = 0;
    // Kept prepared statements and those given up inside a transaction.
    std::shared_ptr<StatementCache> cache = std::make_shared<StatementCache>();

    void releaseRetired() const { cache->retired.clear(); }

    // A statement that failed inside a transaction waits for its end to be released.
    [[noreturn]] void failWith(const QString& what, std::unique_ptr<QSqlQuery>& q) const
    {
        const QSqlError e = q->lastError();
        if (inTransaction)
            cache->retired.push_back(std::move(q));
        failWith(what, e);
    }

    // A query that ran well goes back to the cache when it was prepared for it.
    void giveBack(const QString& sql, std::unique_ptr<QSqlQuery> q, bool cached) const
    {
        if (cached)
            cache->give(sql, std::move(q));
        else if (inTransaction)
            cache->retired.push_back(std::move(q));
    }

    QSqlDatabase db() const { return QSqlDatabase::database(name, false); }

    void beforeStatement(const QString& sql) const
    {
        ++statements;
        if (hook)
            hook(sql);
    }

    [[noreturn]] void failWith(const QString& what, const QSqlError& e) const
    {
        if (info.engine == Engine::SQLite && isSqliteBusy(e))
            fail(QStringLiteral("The repository is busy: another connection is writing to it (a write waits for "
                                "it at most %1 seconds); try again later (%2: %3) [%4]")
                     .arg(SqliteBusyTimeoutMs / 1000)
                     .arg(what, scrub(engineMessage(e), info), info.redacted()));
        fail(QStringLiteral("%1: %2 [%3]").arg(what, scrub(engineMessage(e), info), info.redacted()));
    }

    // Runs a statement; `cached` tells whether the query is a kept prepared one, to be given back.
    std::unique_ptr<QSqlQuery> run(const QString& sql, const QVariantList& params, bool& cached,
                                   bool hooked = true) const
    {
        if (hooked)
            beforeStatement(sql);
        if (!inTransaction)
            releaseRetired();
        cached = false;
        if (params.isEmpty() && !readOnly) {
            auto q = std::make_unique<QSqlQuery>(db());
            q->setForwardOnly(true);
            // PostgreSQL cannot PREPARE utility statements (DDL, SET, SAVEPOINT ...).
            if (!q->exec(sql))
                failWith(QStringLiteral("The statement \"%1\" failed").arg(sql.simplified()), q->lastError());
            // A kept plan of a table whose columns changed would fail ("cached plan must not
            // change result type") or read the old columns.
            if (changesSchema(sql))
                dropKept();
            return q;
        }
        std::unique_ptr<QSqlQuery> q = cache->take(sql);
        if (!q) {
            q = std::make_unique<QSqlQuery>(db());
            q->setForwardOnly(true);
            if (!q->prepare(sql))
                failWith(QStringLiteral("Cannot prepare the statement \"%1\"").arg(sql.simplified()), q);
        }
        for (qsizetype i = 0; i < params.size(); ++i)
            q->bindValue(int(i), bindable(params[i]));
        if (!q->exec())
            failWith(QStringLiteral("The statement \"%1\" failed").arg(sql.simplified()), q);
        cached = true;
        return q;
    }

    static bool changesSchema(const QString& sql)
    {
        const QStringView head = QStringView(sql).trimmed().left(6);
        return head.compare(QLatin1String("create"), Qt::CaseInsensitive) == 0 ||
               head.left(5).compare(QLatin1String("alter"), Qt::CaseInsensitive) == 0 ||
               head.left(4).compare(QLatin1String("drop"), Qt::CaseInsensitive) == 0;
    }

    void dropKept() const { cache->retireKept(); }
};

Connection::Connection() : m_impl(std::make_unique<Impl>()) {}

Connection::~Connection()
{
    if (!m_impl)
        return;
    bool keep = false;
    {
        QSqlDatabase db = m_impl->db();
        if (db.isOpen()) {
            bool clean = true;
            if (m_impl->inTransaction)
                clean = db.rollback();
            m_impl->releaseRetired();
            keep = clean && m_impl->sessionLocks == 0 && !m_impl->broken && !m_impl->poolKey.isEmpty() &&
                   poolKey(m_impl->info) == m_impl->poolKey;
            if (!keep) {
                m_impl->cache->clear();
                db.close();
            }
        }
    }
    // With no handle of ours left: keeping it may close another kept connection, or this one.
    if (keep) {
        keepIdle(m_impl->poolKey, m_impl->name, std::move(m_impl->cache));
        return;
    }
    if (m_impl->cache)
        m_impl->cache->clear();
    QSqlDatabase::removeDatabase(m_impl->name);
}

std::shared_ptr<Connection> Connection::open(const QString& connectionString, OpenMode mode)
{
    return open(ConnectionInfo::parse(connectionString), mode);
}

std::shared_ptr<Connection> Connection::open(const ConnectionInfo& info, OpenMode mode)
{
    if (info.engine == Engine::SQLite && mode == OpenMode::Existing && info.dataSource != QLatin1String(":memory:") &&
        !QFileInfo(info.dataSource).isFile())
        fail(QStringLiteral("The SQLite database '%1' does not exist (only 'qorx init' creates a repository)")
                 .arg(info.dataSource));
    return openConnection(info, false);
}

std::shared_ptr<Connection> Connection::openReadOnly(const ConnectionInfo& info)
{
    return openConnection(info, true);
}

std::shared_ptr<Connection> Connection::openConnection(const ConnectionInfo& info, bool readOnly)
{
    std::shared_ptr<Connection> c(new Connection());
    c->m_impl->info = info;
    if (!readOnly && poolingEnabled(info))
        c->m_impl->poolKey = poolKey(info);
    if (!c->m_impl->poolKey.isEmpty()) {
        closeIdleAtExit();
        std::shared_ptr<StatementCache> cache;
        const QString reused = takeIdle(c->m_impl->poolKey, cache);
        if (!reused.isEmpty()) {
            c->m_impl->name = reused;
            if (cache)
                c->m_impl->cache = std::move(cache);
            c->m_impl->hook = t_hookOfNewConnections;
            return c;
        }
    }
    c->m_impl->name = QStringLiteral("qorx-db-%1").arg(++g_connectionCounter);
    const QString driver = info.engine == Engine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver))
        fail(QStringLiteral("The database driver %1 is not installed [%2]").arg(driver, info.redacted()));
    bool ok = false;
    QSqlError error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, c->m_impl->name);
        if (info.engine == Engine::SQLite) {
            db.setDatabaseName(info.dataSource);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SqliteBusyTimeoutMs) +
                                 (readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
        } else {
            db.setHostName(info.host());
            db.setPort(info.port());
            db.setDatabaseName(info.initialCatalog);
            db.setUserName(info.userId);
            db.setPassword(info.password);
            db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        }
        ok = db.open();
        if (!ok)
            error = db.lastError();
    }
    if (!ok) {
        const QString what = info.engine == Engine::SQLite
                                 ? QStringLiteral("Cannot open the SQLite repository '%1'").arg(info.dataSource)
                                 : QStringLiteral("Cannot connect to the PostgreSQL repository '%1' on %2:%3")
                                       .arg(info.initialCatalog, info.host())
                                       .arg(info.port());
        c->m_impl->failWith(what, error);
    }
    if (info.engine == Engine::PostgreSQL) {
        // Notices ("relation already exists, skipping") are not errors and must not reach stderr.
        c->exec(QStringLiteral("SET client_min_messages = warning"));
        if (readOnly)
            c->exec(QStringLiteral("SET default_transaction_read_only = on"));
    }
    if (info.engine == Engine::SQLite) {
        // Positional loads and the comparisons of the Parts expect case-sensitive LIKE and
        // ordinal text order; BINARY is SQLite's default collation already.
        c->exec(QStringLiteral("PRAGMA case_sensitive_like = ON"));
    }
    // From here on every statement is prepared; the settings above are utility statements.
    c->m_impl->readOnly = readOnly;
    c->m_impl->hook = t_hookOfNewConnections;
    c->m_impl->statements = 0;
    return c;
}

Engine Connection::engine() const
{
    return m_impl->info.engine;
}

bool Connection::isReadOnly() const
{
    return m_impl->readOnly;
}

const ConnectionInfo& Connection::info() const
{
    return m_impl->info;
}

QSqlDatabase Connection::database() const
{
    return m_impl->db();
}

qint64 Connection::exec(const QString& sql, const QVariantList& params)
{
    bool cached = false;
    auto q = m_impl->run(sql, params, cached);
    const qint64 n = q->numRowsAffected();
    m_impl->giveBack(sql, std::move(q), cached);
    return n < 0 ? 0 : n;
}

Rows Connection::query(const QString& sql, const QVariantList& params)
{
    bool cached = false;
    auto q = m_impl->run(sql, params, cached);
    if (!cached)
        return Rows(std::move(q));
    return Rows(std::move(q), sql, m_impl->cache);
}

QVariant Connection::scalar(const QString& sql, const QVariantList& params)
{
    Rows rows = query(sql, params);
    if (!rows.next())
        return QVariant();
    return rows.value(0);
}

Statement Connection::prepare(const QString& sql)
{
    auto q = std::make_unique<QSqlQuery>(m_impl->db());
    q->setForwardOnly(true);
    if (!q->prepare(sql))
        m_impl->failWith(QStringLiteral("Cannot prepare the statement \"%1\"").arg(sql.simplified()), q->lastError());
    return Statement(*this, sql, std::move(q));
}

Statement::Statement(Connection& connection, QString sql, std::unique_ptr<QSqlQuery> query)
    : m_connection(&connection), m_sql(std::move(sql)), m_query(std::move(query))
{
}

Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;

Statement::~Statement()
{
    if (m_query && m_connection && m_connection->m_impl->inTransaction)
        m_connection->m_impl->cache->retired.push_back(std::move(m_query));
}

qint64 Statement::exec(const QVariantList& params)
{
    const Connection::Impl& impl = *m_connection->m_impl;
    impl.beforeStatement(m_sql);
    for (int i = 0; i < params.size(); ++i)
        m_query->bindValue(i, bindable(params[i]));
    if (!m_query->exec())
        impl.failWith(QStringLiteral("The statement \"%1\" failed").arg(m_sql.simplified()), m_query->lastError());
    const qint64 n = m_query->numRowsAffected();
    m_query->finish();
    return n < 0 ? 0 : n;
}

void Connection::begin()
{
    if (m_impl->inTransaction)
        fail(QStringLiteral("A transaction is already open on this connection [%1]").arg(m_impl->info.redacted()));
    m_impl->beforeStatement(QStringLiteral("BEGIN"));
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
    // The driver's own transaction() sends a deferred BEGIN; the driver keeps no state of its
    // own, so its commit() and rollback() end this transaction as well.
    const QString sql = QStringLiteral("BEGIN IMMEDIATE");
    m_impl->beforeStatement(sql);
    QSqlQuery q(m_impl->db());
    if (!q.exec(sql))
        m_impl->failWith(QStringLiteral("Cannot begin a write transaction"), q.lastError());
    m_impl->inTransaction = true;
}

void Connection::beginSnapshot()
{
    begin();
    if (m_impl->info.engine == Engine::PostgreSQL)
        exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
}

void Connection::commit()
{
    if (!m_impl->inTransaction)
        fail(QStringLiteral("No transaction is open to commit [%1]").arg(m_impl->info.redacted()));
    m_impl->beforeStatement(QStringLiteral("COMMIT"));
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

void Connection::rollback()
{
    if (!m_impl->inTransaction)
        return;
    QSqlDatabase db = m_impl->db();
    m_impl->inTransaction = false;
    const bool rolledBack = db.rollback();
    m_impl->releaseRetired();
    if (!rolledBack)
        m_impl->failWith(QStringLiteral("Cannot roll back the transaction"), db.lastError());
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

void Connection::setStatementHook(StatementHook hook)
{
    m_impl->hook = std::move(hook);
}

quint64 Connection::statementCount() const
{
    return m_impl->statements;
}

void Connection::setStatementHookOfNewConnections(StatementHook hook)
{
    t_hookOfNewConnections = std::move(hook);
}

bool Connection::tableExists(const QString& table) const
{
    const QString sql = m_impl->info.engine == Engine::SQLite
                            ? QStringLiteral("select count(*) from sqlite_master where type in ('table', 'view') "
                                             "and lower(name) = lower(?)")
                            : QStringLiteral("select count(*) from information_schema.tables "
                                             "where table_schema = current_schema() and table_name = lower(?)");
    Rows rows = const_cast<Connection*>(this)->query(sql, {table});
    return rows.next() && rows.value(0).toLongLong() > 0;
}

QStringList Connection::columns(const QString& table) const
{
    const QString sql = m_impl->info.engine == Engine::SQLite
                            ? QStringLiteral("select name from pragma_table_info(?) order by cid")
                            : QStringLiteral("select column_name from information_schema.columns "
                                             "where table_schema = current_schema() and table_name = lower(?) "
                                             "order by ordinal_position");
    Connection& self = *const_cast<Connection*>(this);
    QStringList names;
    {
        Rows q = self.query(sql, {m_impl->info.engine == Engine::SQLite ? table.toLower() : table});
        while (q.next())
            names << q.value(0).toString();
    }
    if (names.isEmpty() && m_impl->info.engine == Engine::SQLite) {
        // pragma_table_info matches the name exactly; fall back to the stored spelling.
        Rows n = self.query(
            QStringLiteral("select name from sqlite_master where type = 'table' and lower(name) = lower(?)"), {table});
        if (n.next()) {
            const QString stored = n.value(0).toString();
            Rows c = self.query(QStringLiteral("select name from pragma_table_info(?) order by cid"), {stored});
            while (c.next())
                names << c.value(0).toString();
        }
    }
    return names;
}

// ---------------------------------------------------------------------------------------------
// Rows

Rows::Rows(std::unique_ptr<QSqlQuery> query) : m_query(std::move(query)) {}
Rows::Rows(std::unique_ptr<QSqlQuery> query, QString sql, std::weak_ptr<StatementCache> home)
    : m_query(std::move(query)), m_sql(std::move(sql)), m_home(std::move(home))
{
}
Rows::Rows(Rows&&) noexcept = default;

Rows& Rows::operator=(Rows&& other) noexcept
{
    if (this != &other) {
        giveBack();
        m_query = std::move(other.m_query);
        m_columns = std::move(other.m_columns);
        m_haveColumns = other.m_haveColumns;
        m_sql = std::move(other.m_sql);
        m_home = std::move(other.m_home);
    }
    return *this;
}

Rows::~Rows()
{
    giveBack();
}

void Rows::giveBack()
{
    if (!m_query)
        return;
    if (const std::shared_ptr<StatementCache> home = m_home.lock())
        home->give(m_sql, std::move(m_query));
    m_query.reset();
}

bool Rows::next()
{
    return m_query && m_query->next();
}

const QStringList& Rows::columnNames() const
{
    if (!m_haveColumns && m_query) {
        const QSqlRecord rec = m_query->record();
        for (int i = 0; i < rec.count(); ++i)
            m_columns << rec.fieldName(i);
        m_haveColumns = true;
    }
    return m_columns;
}

QVariant Rows::value(int column) const
{
    if (!m_query || column < 0 || column >= columnNames().size())
        fail(QStringLiteral("The result has no column %1").arg(column));
    return normalise(m_query->value(column));
}

QVariant Rows::value(const QString& column) const
{
    const QStringList& names = columnNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(column, Qt::CaseInsensitive) == 0)
            return normalise(m_query->value(i));
    fail(QStringLiteral("The result has no column '%1'").arg(column));
}

bool Rows::isNull(int column) const
{
    return value(column).isNull();
}

bool Rows::isNull(const QString& column) const
{
    return value(column).isNull();
}

int Rows::columnCount() const
{
    return columnNames().size();
}

QString Rows::columnName(int column) const
{
    return columnNames().value(column);
}

QString Rows::declaredType(int column) const
{
    if (!m_query || column < 0 || column >= columnNames().size())
        return {};
    // SQLite keeps the declared type with the statement only; the driver's record reports
    // every column it does not know as text.
    const QVariant handle = m_query->result()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0) {
        sqlite3_stmt* stmt = *static_cast<sqlite3_stmt* const*>(handle.constData());
        const char* type = stmt ? sqlite3_column_decltype(stmt, column) : nullptr;
        return type ? QString::fromUtf8(type).toUpper() : QString();
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// BatchInsert

namespace {

// PostgreSQL takes at most 65,535 parameters in a statement; far fewer rows already make the
// round trip a small part of a batch.
constexpr int kMaxBatchRows = 500;
constexpr int kMaxBatchValues = 20000;
// A COPY is one round trip whatever its size; this bounds the memory of the rows held.
constexpr int kMaxCopyRows = 2000;

// Whether COPY's text format carries the value exactly as a bound parameter would store it.
bool copyable(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// One value in COPY's text format: \N for NULL, backslash, tab, line feed and carriage return
// escaped.
void appendCopyValue(QByteArray& out, const QVariant& v)
{
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QByteArray text = v.toString().toUtf8();
        for (const char ch : text) {
            switch (ch) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += ch;
            }
        }
        return;
    }
    case QMetaType::Bool:
        out += v.toBool() ? "1" : "0";
        return;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        out += QByteArray::number(v.toULongLong());
        return;
    default:
        out += QByteArray::number(v.toLongLong());
        return;
    }
}

} // namespace

BatchInsert::BatchInsert(Connection& connection, const QString& table, const QStringList& columns)
    : m_connection(connection),
      m_head(QStringLiteral("insert into ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
             QStringLiteral(") values ")),
      m_columns(int(columns.size()))
{
    QStringList marks;
    for (int i = 0; i < m_columns; ++i)
        marks << QStringLiteral("?");
    m_marks = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    m_single = m_head + m_marks;
    if (connection.engine() == Engine::PostgreSQL) {
        m_copy = !connection.isReadOnly();
        m_copySql = QStringLiteral("COPY ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                    QStringLiteral(") FROM STDIN");
        m_rowsPerBatch = m_copy ? kMaxCopyRows
                                : std::max(1, std::min(kMaxBatchRows, kMaxBatchValues / std::max(1, m_columns)));
    }
}

BatchInsert::~BatchInsert() = default;

QString BatchInsert::sqlFor(int rows) const
{
    QString sql = m_head;
    sql.reserve(m_head.size() + rows * (m_marks.size() + 2));
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            sql += QStringLiteral(", ");
        sql += m_marks;
    }
    return sql;
}

void BatchInsert::add(const QVariantList& values)
{
    m_refusedRow = -1;
    if (values.size() != m_columns)
        fail(QStringLiteral("%1 values for the %2 columns of \"%3\"").arg(values.size()).arg(m_columns).arg(m_head));
    if (m_rowsPerBatch == 1) {
        m_connection.exec(m_single, values);
        return;
    }
    if (m_copy && !std::all_of(values.begin(), values.end(), copyable)) {
        // From here on multi-row inserts bind every value as the driver does.
        flush();
        m_copy = false;
        m_rowsPerBatch = std::max(1, std::min(kMaxBatchRows, kMaxBatchValues / std::max(1, m_columns)));
    }
    if (m_copy) {
        for (int c = 0; c < m_columns; ++c) {
            if (c > 0)
                m_copyData += '\t';
            appendCopyValue(m_copyData, values[c]);
        }
        m_copyData += '\n';
    } else {
        m_values += values;
    }
    if (++m_pending == m_rowsPerBatch)
        flush();
}

void BatchInsert::flushCopy()
{
    const Connection::Impl& impl = *m_connection.m_impl;
    const int rows = m_pending;
    QByteArray data;
    data.swap(m_copyData);
    m_pending = 0;
    impl.beforeStatement(m_copySql);
    const QVariant handle = impl.db().driver()->handle();
    // The driver registers the handle under the name of the C type behind the typedef.
    const bool known = handle.isValid() && (qstrcmp(handle.typeName(), "PGconn*") == 0 ||
                                            qstrcmp(handle.typeName(), "pg_conn*") == 0);
    PGconn* pg = known ? *static_cast<PGconn* const*>(handle.constData()) : nullptr;
    if (!pg)
        fail(QStringLiteral("The connection gives no PostgreSQL handle for \"%1\" [%2]")
                 .arg(m_copySql, impl.info.redacted()));
    QString message;
    QString sqlState;
    PGresult* res = PQexec(pg, m_copySql.toUtf8().constData());
    if (PQresultStatus(res) != PGRES_COPY_IN) {
        message = QString::fromUtf8(PQresultErrorMessage(res));
        sqlState = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_SQLSTATE));
        PQclear(res);
    } else {
        PQclear(res);
        const bool sent = PQputCopyData(pg, data.constData(), int(data.size())) == 1;
        PQputCopyEnd(pg, sent ? nullptr : "the rows could not be sent");
        while ((res = PQgetResult(pg))) {
            if (PQresultStatus(res) != PGRES_COMMAND_OK && message.isEmpty()) {
                message = QString::fromUtf8(PQresultErrorMessage(res));
                sqlState = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_SQLSTATE));
                // "COPY t, line 3[, column c: ...]" names the refused row.
                static const QRegularExpression line(QStringLiteral("COPY \\w+, line (\\d+)"));
                const QRegularExpressionMatch m =
                    line.match(QString::fromUtf8(PQresultErrorField(res, PG_DIAG_CONTEXT)));
                if (m.hasMatch() && m.captured(1).toInt() >= 1 && m.captured(1).toInt() <= rows)
                    m_refusedRow = m.captured(1).toInt() - 1;
            }
            PQclear(res);
        }
    }
    if (!message.isEmpty())
        impl.failWith(QStringLiteral("The statement \"%1\" failed").arg(m_copySql),
                      QSqlError(QStringLiteral("QPSQL: Unable to copy the rows"), message.trimmed(),
                                QSqlError::StatementError, sqlState));
}

void BatchInsert::flush()
{
    if (m_pending == 0)
        return;
    m_refusedRow = -1;
    if (m_copy) {
        flushCopy();
        return;
    }
    const int rows = m_pending;
    QVariantList values;
    values.swap(m_values);
    m_pending = 0;
    // Full batches share one statement text, so the connection prepares it once.
    const QString sql = sqlFor(rows);
    if (!m_connection.inTransaction() || rows == 1) {
        m_connection.exec(sql, values);
        return;
    }
    // Inside a transaction a savepoint lets a refused batch be tried again row by row, only to
    // find the row that the engine refuses; the batch's failure stands either way.
    const QString savepoint = QStringLiteral("qorx_batch");
    m_connection.exec(QStringLiteral("SAVEPOINT ") + savepoint);
    try {
        m_connection.exec(sql, values);
    } catch (const QorxError& batchError) {
        m_connection.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
        for (int r = 0; r < rows; ++r) {
            m_refusedRow = r;
            m_connection.exec(m_single, values.mid(qsizetype(r) * m_columns, m_columns));
        }
        m_refusedRow = -1;
        throw batchError;
    }
    m_connection.exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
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

// ---------------------------------------------------------------------------------------------
// Dialect

QString Dialect::concat(Engine, const QStringList& parts)
{
    return QLatin1Char('(') + parts.join(QStringLiteral(" || ")) + QLatin1Char(')');
}

QString Dialect::orderByText(Engine e, const QString& column)
{
    return e == Engine::PostgreSQL ? column + QStringLiteral(" COLLATE \"C\"") : column;
}

QString Dialect::jsonTexts(Engine e, const QString& alias)
{
    return e == Engine::PostgreSQL
               ? QStringLiteral("json_array_elements_text(cast(? as json)) ") + alias + QStringLiteral("(value)")
               : QStringLiteral("json_each(?) ") + alias;
}

QString Dialect::jsonArray(const QStringList& values)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}

QString Dialect::upsertIgnore(Engine)
{
    return QStringLiteral("ON CONFLICT DO NOTHING");
}

} // namespace qorx::db
