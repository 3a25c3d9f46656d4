#include "DatabaseInternal.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QTime>
#include <QUuid>

namespace qorx::db {

namespace {

const QString kSource = QStringLiteral("qorx::db");

QAtomicInteger<quint64> g_connectionCounter;

// The program's name as a value of a libpq connection option: letters, digits, ".", "_" and "-".
QString programName()
{
    QString name;
    for (const QChar ch : QCoreApplication::applicationName())
        if (ch.isLetterOrNumber() || ch == QLatin1Char('.') || ch == QLatin1Char('_') ||
            ch == QLatin1Char('-'))
            if (ch.unicode() < 128)
                name += ch;
    return name.isEmpty() ? QStringLiteral("qorx") : name;
}

thread_local StatementHook t_hookOfNewConnections;

// Where the password that the server refused came from, in the order libpq takes one: the
// connection string (which the host fills from $QORX_REPO_PASSWORD or an import's source from
// $QORX_SOURCE_PASSWORD when it gives none), then PGPASSWORD, then the password file.
QString passwordSource(const ConnectionInfo& info)
{
    if (!info.password.isEmpty()) {
        for (const char* variable : {"QORX_REPO_PASSWORD", "QORX_SOURCE_PASSWORD"})
            if (qEnvironmentVariable(variable) == info.password)
                return QLatin1Char('$') + QLatin1String(variable);
        return QStringLiteral("the connection string");
    }
    if (!qEnvironmentVariable("PGPASSWORD").isEmpty())
        return QStringLiteral("PGPASSWORD");
    const QString file = qEnvironmentVariable("PGPASSFILE");
    return file.isEmpty() ? QStringLiteral("~/.pgpass")
                          : QStringLiteral("the password file %1 (PGPASSFILE)").arg(file);
}

} // namespace

// A failure may name a data source that holds a password of its own.
[[noreturn]] void fail(const QString& description)
{
    throw QorxError(DatabaseError, kSource, maskPasswords(description));
}

// Messages of the engine pass through here so that a password can never reach a log.
QString scrub(const QString& message, const ConnectionInfo& info)
{
    QString m = message.trimmed();
    if (info.password.size() >= 3)
        m.replace(info.password, QStringLiteral("****"));
    // A user name that carries its password ("user:password") is named by the engine whole.
    if (const qsizetype colon = info.userId.indexOf(QLatin1Char(':'));
        colon >= 0 && colon + 1 < info.userId.size())
        m.replace(info.userId, info.userId.left(colon + 1) + QStringLiteral("****"));
    return maskPasswords(m);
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

namespace {

QAtomicInteger<quint64> g_missingTables;
QBasicMutex g_missingTableMutex;
QString g_missingTable;
ConnectionInfo g_missingTableDatabase;

// The table an engine says is not there: SQLite "no such table: [schema.]name", PostgreSQL
// undefined_table (42P01) 'relation "[schema.]name" does not exist'. Empty for any other error.
QString missingTableOf(Engine engine, const QSqlError& e)
{
    static const QRegularExpression sqlite(QStringLiteral("no such table: (?:\\w+\\.)?(\\w+)"));
    static const QRegularExpression postgres(QStringLiteral("relation \"(?:[^\"]+\\.)?([^\"]+)\" does not exist"));
    if (engine == Engine::PostgreSQL && e.nativeErrorCode() != QLatin1String("42P01"))
        return {};
    const QRegularExpressionMatch m = (engine == Engine::SQLite ? sqlite : postgres).match(engineMessage(e));
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

} // namespace

MissingTableWatch::MissingTableWatch() : m_before(g_missingTables.loadAcquire()) {}

bool MissingTableWatch::missing() const
{
    return g_missingTables.loadAcquire() != m_before;
}

QString MissingTableWatch::table() const
{
    const QMutexLocker lock(&g_missingTableMutex);
    return missing() ? g_missingTable : QString();
}

ConnectionInfo MissingTableWatch::database() const
{
    const QMutexLocker lock(&g_missingTableMutex);
    return missing() ? g_missingTableDatabase : ConnectionInfo{};
}

void failWith(const ConnectionInfo& info, const QString& what, const QSqlError& e, int sessionProcess)
{
    if (const QString table = missingTableOf(info.engine, e); !table.isEmpty()) {
        const QMutexLocker lock(&g_missingTableMutex);
        g_missingTable = table;
        g_missingTableDatabase = info;
        g_missingTables.fetchAndAddRelease(1);
    }
    if (isLockNotGot(info.engine, e))
        failBusy(info, what, scrub(engineMessage(e), info), sessionProcess);
    fail(QStringLiteral("%1: %2 [%3]").arg(what, scrub(engineMessage(e), info), info.redacted()));
}

// A NULL as Qt's driver sends one, for every write path alike.
bool boundAsNull(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime*>(v.constData())->isValid();
    case QMetaType::QDate:
        return static_cast<const QDate*>(v.constData())->isNull();
    case QMetaType::QTime:
        return !static_cast<const QTime*>(v.constData())->isValid();
    case QMetaType::QUuid:
        return static_cast<const QUuid*>(v.constData())->isNull();
    default:
        return false;
    }
}

QString failedStatement(const QString& sql)
{
    return QStringLiteral("The statement \"%1\" failed").arg(sql.simplified());
}

QString unpreparedStatement(const QString& sql)
{
    return QStringLiteral("Cannot prepare the statement \"%1\"").arg(sql.simplified());
}

Backend& backendOf(Connection& connection)
{
    return *connection.m_impl->backend;
}

// ---------------------------------------------------------------------------------------------
// Connection

Connection::Connection() : m_impl(std::make_unique<Impl>()) {}

Connection::~Connection()
{
    if (!m_impl || !m_impl->backend) {
        if (m_impl && !m_impl->name.isEmpty())
            QSqlDatabase::removeDatabase(m_impl->name);
        return;
    }
    bool keep = false;
    {
        const QSqlDatabase db = QSqlDatabase::database(m_impl->name, false);
        keep = db.isOpen() && m_impl->sessionLocks == 0 && !m_impl->broken && m_impl->lockWait < 0 &&
               !m_impl->poolKey.isEmpty() &&
               stillSameFile(m_impl->info, m_impl->poolKey) && m_impl->backend->endForReuse();
    }
    // With no handle of ours left: keeping it may close another kept connection, or this one.
    if (keep) {
        keepIdle(m_impl->poolKey, m_impl->name, std::move(m_impl->backend));
        return;
    }
    closeConnection(m_impl->name, m_impl->backend, true);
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
                 .arg(maskPasswords(info.dataSource)));
    const int lockWait = defaultLockWaitMs();
    std::shared_ptr<Connection> c(new Connection());
    c->m_impl->info = info;
    c->m_impl->ownLockWait = lockWait;
    if (pooled && (found || info.engine != Engine::SQLite)) {
        c->m_impl->poolKey = db::poolKey(info, found ? &file : nullptr);
        c->m_impl->poolKey.lockWait = lockWait;
    }
    if (!c->m_impl->poolKey.isEmpty()) {
        std::shared_ptr<Backend> backend;
        const QString reused = takeIdle(c->m_impl->poolKey, backend);
        if (!reused.isEmpty()) {
            c->m_impl->name = reused;
            c->m_impl->backend = std::move(backend);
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
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(lockWait) +
                                 (readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
        } else {
            db.setHostName(info.host());
            db.setPort(info.port());
            db.setDatabaseName(info.initialCatalog);
            db.setUserName(info.userId);
            db.setPassword(info.password);
            // The program's name shows in the server's list of sessions (unless PGAPPNAME names
            // another), so that one who finds the repository locked learns which program holds it.
            db.setConnectOptions(
                QStringLiteral("connect_timeout=10;fallback_application_name='%1'").arg(programName()));
        }
        ok = db.open();
        if (!ok)
            error = db.lastError();
        else
            c->m_impl->backend =
                info.engine == Engine::SQLite ? sqliteBackend(info, db) : postgresBackend(info, db);
    }
    if (!ok) {
        const QString what = info.engine == Engine::SQLite
                                 ? QStringLiteral("Cannot open the SQLite repository '%1'").arg(maskPasswords(info.dataSource))
                                 : QStringLiteral("Cannot connect to the PostgreSQL repository '%1' on %2:%3")
                                       .arg(info.initialCatalog, info.host())
                                       .arg(info.port());
        // The server's words name no place a password comes from.
        if (info.engine == Engine::PostgreSQL &&
            error.text().contains(QLatin1String("password authentication failed"), Qt::CaseInsensitive))
            failWith(info,
                     what + QStringLiteral(": the server refused the password of user %1 taken from %2")
                                .arg(info.userId.isEmpty() ? QStringLiteral("(the default)") : info.userId,
                                     passwordSource(info)),
                     error);
        if (info.engine == Engine::PostgreSQL && info.password.isEmpty() &&
            error.text().contains(QLatin1String("password"), Qt::CaseInsensitive))
            failWith(info,
                     what + QStringLiteral(" without a password: set $QORX_REPO_PASSWORD (an import's source: "
                                           "$QORX_SOURCE_PASSWORD), PGPASSWORD or a line in ~/.pgpass"),
                     error);
        failWith(info, what, error);
    }
    if (info.engine == Engine::PostgreSQL) {
        // Notices ("relation already exists, skipping") are not errors and must not reach stderr.
        // The wait for another's lock is set in the same round trip, the bound of this thread's
        // LockWait where there is one; the text holds our own number.
        const int bound = LockWait::current();
        c->m_impl->backend->exec(QStringLiteral("select set_config('client_min_messages', 'warning', false), "
                                                "set_config('lock_timeout', '%1', false)")
                                     .arg(bound < 0 ? lockWait : bound),
                                 {}, false);
        c->m_impl->lockWait = bound;
        if (readOnly)
            c->exec(QStringLiteral("SET default_transaction_read_only = on"));
    }
    if (info.engine == Engine::SQLite) {
        // LIKE matches letter case and text orders by character code, as on PostgreSQL (its text
        // columns are COLLATE "C"; BINARY is SQLite's default collation already), so that a
        // statement finds the same rows in the same order on both engines: exports write rows in
        // key order, and the dictionary comparison merges two row sets in it.
        c->exec(QStringLiteral("PRAGMA case_sensitive_like = ON"));
    }
    // From here on every statement is prepared; the settings above are utility statements.
    c->m_impl->readOnly = readOnly;
    c->m_impl->backend->readOnly = readOnly;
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
    return QSqlDatabase::database(m_impl->name, false);
}

qint64 Connection::exec(const QString& sql, const QVariantList& params)
{
    m_impl->beforeStatement(sql);
    return m_impl->backend->exec(sql, params, m_impl->keeps(params));
}

Rows Connection::query(const QString& sql, const QVariantList& params)
{
    m_impl->beforeStatement(sql);
    return Rows(m_impl->backend->query(sql, params, m_impl->keeps(params), false));
}

Rows Connection::queryWhole(const QString& sql, const QVariantList& params)
{
    m_impl->beforeStatement(sql);
    return Rows(m_impl->backend->query(sql, params, m_impl->keeps(params), true));
}

bool Connection::sendAhead(const std::vector<WholeQuery>& queries)
{
    // An answer read ahead of a write of the same transaction would miss it: only a read-only
    // snapshot takes queries ahead.
    if (m_impl->hook || !m_impl->backend->inSnapshot())
        return false;
    for (const WholeQuery& q : queries)
        if (!m_impl->keeps(q.params))
            return false;
    return m_impl->backend->sendAhead(queries);
}

Rows Connection::queryInBatches(const QString& sql, const QVariantList& params)
{
    m_impl->beforeStatement(sql);
    return Rows(m_impl->backend->queryInBatches(sql, params, m_impl->keeps(params)));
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
    return Statement(*this, sql, m_impl->backend->prepare(sql));
}

void Connection::setStatementHook(StatementHook hook)
{
    m_impl->hook = std::move(hook);
}

bool Connection::hasStatementHook() const
{
    return bool(m_impl->hook);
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
                            // What information_schema.tables lists, read from the catalogue it is a view
                            // of: the view took tens of milliseconds to plan in every session.
                            : QStringLiteral(
                                  "select count(*) from pg_catalog.pg_class c join pg_catalog.pg_namespace n "
                                  "on n.oid = c.relnamespace where n.nspname = current_schema() "
                                  "and c.relname = lower(?) and c.relkind in ('r', 'v', 'f', 'p') "
                                  "and (pg_catalog.pg_has_role(c.relowner, 'USAGE') "
                                  "or pg_catalog.has_table_privilege(c.oid, "
                                  "'SELECT, INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER') "
                                  "or pg_catalog.has_any_column_privilege(c.oid, 'SELECT, INSERT, UPDATE, REFERENCES'))");
    Rows rows = const_cast<Connection*>(this)->query(sql, {table});
    return rows.next() && rows.value(0).toLongLong() > 0;
}

QStringList Connection::columns(const QString& table) const
{
    const QString sql = m_impl->info.engine == Engine::SQLite
                            ? QStringLiteral("select name from pragma_table_info(?) order by cid")
                            // What information_schema.columns lists, from the catalogue (see tableExists).
                            : QStringLiteral(
                                  "select a.attname from pg_catalog.pg_attribute a "
                                  "join pg_catalog.pg_class c on c.oid = a.attrelid "
                                  "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                                  "where n.nspname = current_schema() and c.relname = lower(?) "
                                  "and c.relkind in ('r', 'v', 'f', 'p') and a.attnum > 0 and not a.attisdropped "
                                  "and (pg_catalog.pg_has_role(c.relowner, 'USAGE') "
                                  "or pg_catalog.has_column_privilege(c.oid, a.attnum, "
                                  "'SELECT, INSERT, UPDATE, REFERENCES')) "
                                  "order by a.attnum");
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
