#include "DatabaseInternal.h"

#include <QAtomicInteger>
#include <QFile>

namespace qorx::db {

namespace {

const QString kSource = QStringLiteral("qorx::db");

QAtomicInteger<quint64> g_connectionCounter;

thread_local StatementHook t_hookOfNewConnections;

} // namespace

[[noreturn]] void fail(const QString& description)
{
    throw QorxError(DatabaseError, kSource, description);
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

// QVariant types that every caller can rely on, whatever the engine returns. Taken and given
// back by value: every other type is moved through, not copied, once for every value read.
QVariant normalise(QVariant v)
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

// ---------------------------------------------------------------------------------------------
// Connection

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
            QSqlError ignored;
            const bool keepable = m_impl->sessionLocks == 0 && !m_impl->broken && m_impl->lockWait < 0 &&
                                  !m_impl->poolKey.isEmpty() && stillSameFile(m_impl->info, m_impl->poolKey);
            if (m_impl->inTransaction)
                clean = keepable ? m_impl->rollbackUnawaited() : m_impl->rollbackNow(ignored);
            m_impl->releaseRetired();
            keep = clean && keepable;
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
    // Components open the same repository for every read and save: the last string's reading is
    // kept for the next open on this thread (a reading, never a row).
    struct LastParsed
    {
        QString text;
        ConnectionInfo info;
    };
    thread_local LastParsed last;
    if (last.text.isNull() || last.text != connectionString) {
        ConnectionInfo info = ConnectionInfo::parse(connectionString);
        last.info = std::move(info);
        last.text = connectionString;
    }
    return open(last.info, mode);
}

std::shared_ptr<Connection> Connection::open(const ConnectionInfo& info, OpenMode mode)
{
    return Impl::openWith(info, false,
                          info.engine == Engine::SQLite && mode == OpenMode::Existing &&
                              info.dataSource != QLatin1String(":memory:"));
}

std::shared_ptr<Connection> Connection::openReadOnly(const ConnectionInfo& info)
{
    return openConnection(info, true);
}

std::shared_ptr<Connection> Connection::openConnection(const ConnectionInfo& info, bool readOnly)
{
    return Impl::openWith(info, readOnly, false);
}

std::shared_ptr<Connection> Connection::Impl::openWith(const ConnectionInfo& info, bool readOnly, bool mustExist)
{
    // One look at the SQLite file serves both the check that it exists and the key it is kept under.
    const bool pooled = !readOnly && poolingEnabled(info);
    struct stat file = {};
    bool found = false;
    if (info.engine == Engine::SQLite && (mustExist || pooled))
        found = ::stat(QFile::encodeName(info.dataSource).constData(), &file) == 0;
    if (mustExist && !(found && S_ISREG(file.st_mode)))
        fail(QStringLiteral("The SQLite database '%1' does not exist (only 'qorx init' creates a repository)")
                 .arg(info.dataSource));
    std::shared_ptr<Connection> c(new Connection());
    c->m_impl->info = info;
    if (pooled && (found || info.engine != Engine::SQLite))
        c->m_impl->poolKey = db::poolKey(info, found ? &file : nullptr);
    if (!c->m_impl->poolKey.isEmpty()) {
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
        // Only now: Qt's own closing of its connections, set up by its first connection, must come
        // after ours, which finalizes the statements SQLite would otherwise not close with.
        if (!c->m_impl->poolKey.isEmpty())
            closeIdleAtExit();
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
    // Whoever sends through the driver's connection finds the transaction begun.
    m_impl->sendPendingBegin();
    return m_impl->db();
}

qint64 Connection::exec(const QString& sql, const QVariantList& params)
{
    if (m_impl->runsOnSqlite()) {
        std::shared_ptr<SqliteStatement> s = m_impl->runSqlite(sql, params);
        const qint64 n = sqlite3_changes(m_impl->sqlite);
        m_impl->cache->giveSqlite(sql, std::move(s));
        return n;
    }
    bool cached = false;
    auto q = m_impl->run(sql, params, cached);
    const qint64 n = q->numRowsAffected();
    m_impl->giveBack(sql, std::move(q), cached);
    return n < 0 ? 0 : n;
}

Rows Connection::query(const QString& sql, const QVariantList& params)
{
    if (m_impl->runsOnSqlite())
        return Rows(m_impl->runSqlite(sql, params), sql, m_impl->cache);
    const bool rowBytes = m_impl->readsPgRowBytes();
    bool hooked = false;
    if (rowBytes && !params.isEmpty())
        if (std::optional<Rows> rows = m_impl->queryBelowDriver(sql, params, hooked))
            return std::move(*rows);
    bool cached = false;
    auto q = m_impl->run(sql, params, cached, !hooked);
    Rows rows = cached ? Rows(std::move(q), sql, m_impl->cache, rowBytes) : Rows(std::move(q), rowBytes);
    if (rowBytes) {
        rows.m_pgDriverRows = std::make_shared<char>();
        m_impl->cache->pgDriverRows = rows.m_pgDriverRows;
    }
    return rows;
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
    if (m_impl->sqliteHandle())
        return Statement(*this, sql, nullptr,
                         m_impl->prepareSqlite(sql, QStringLiteral("Cannot prepare the statement \"%1\"")
                                                        .arg(sql.simplified())));
    m_impl->sendPendingBegin();
    auto q = std::make_unique<QSqlQuery>(m_impl->db());
    q->setForwardOnly(true);
    if (!q->prepare(sql))
        m_impl->failWith(QStringLiteral("Cannot prepare the statement \"%1\"").arg(sql.simplified()), q->lastError());
    return Statement(*this, sql, std::move(q));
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

} // namespace qorx::db
