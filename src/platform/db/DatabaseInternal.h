#pragma once

// Private to the Database*.cpp files, which implement Database.h between them: the engines'
// messages, a connection's state and kept statements, and the pool of idle connections.

#include "Database.h"

#include "QorxError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVarLengthArray>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qorx::db {

// Errors, engine messages and values (Database.cpp): each is described where it is defined.

[[noreturn]] void fail(const QString& description);

QString scrub(const QString& message, const ConnectionInfo& info);

QString engineMessage(const QSqlError& e);

QVariant normalise(QVariant v);

QVariant bindable(const QVariant& v);

bool isSqliteBusy(const QSqlError& e);

// Counts, for LockWait, a statement of this thread that gave up waiting for another connection's
// lock: SQLite's busy error, PostgreSQL's lock_not_available (55P03).
void noteLockNotGot(Engine engine, const QSqlError& e);

// ---------------------------------------------------------------------------------------------
// Statements on the SQLite handle beneath the Qt connection (DatabaseSqlite.cpp)
//
// Qt's driver copies every value of a row into a list of variants, copies it again for each read,
// and renames every "?" to a numbered name bound through a name lookup. On SQLite the gateway
// prepares and steps its statements on the driver's own handle instead, and converts a value only
// when it is read, into the very variant the driver would have made.

class SqliteStatement
{
public:
    explicit SqliteStatement(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    ~SqliteStatement() { finalize(); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    sqlite3_stmt* handle() const { return m_stmt; }
    // Finalized before its connection closes, even while rows still hold it (they then end).
    void finalize();
    // Ready for the next run: the result given up, values released.
    void reset();

    // Binds the values as the Qt driver binds them; false with `error` set when one is refused.
    bool bind(const QVariantList& params, QSqlError& error);
    // Runs the statement up to its first row; false with `error` set when it fails.
    bool start(QSqlError& error);
    bool next();
    bool atRow() const { return m_atRow; }
    // Whether the statement goes back to the cache when done.
    bool kept = true;
    // Whether the cache holds it under its text (it then stays there while lent out, so that
    // giving it back needs no second look-up), and whether it is lent out now.
    bool inCache = false;
    bool lent = false;
    int columnCount() const { return m_stmt ? sqlite3_column_count(m_stmt) : 0; }
    QVariant value(int column) const;
    QString text(int column) const;
    bool appendText(int column, QString& out) const;
    // Without making the value: what value(column).isNull() tells.
    bool isNull(int column) const
    {
        return !m_atRow || !m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    // Values bound by address stay here while the statement may read them.
    QVariantList m_bound;
    bool m_firstWaiting = false; // the first row was stepped to by start() and not yet read
    bool m_atRow = false;
};

// The SQLite handle of a QSQLITE connection when the driver's handle belongs to the SQLite library
// this library links (else null: statements then go through Qt's driver).
sqlite3* sqliteHandleOf(const QSqlDatabase& db);

// The driver's error for a failure on an SQLite handle, with the driver's own wording.
QSqlError sqliteError(sqlite3* handle, const char* driverText, QSqlError::ErrorType type, int code);

// The libpq session of a QPSQL connection (null for any other driver).
pg_conn* postgresHandleOf(const QSqlDatabase& db);

// Reads and drops every answer the session still owes, so that it takes the next statement.
void discardAnswers(pg_conn* session);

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

    // A taken query leaves its text's place empty rather than erased: giving it back then finds
    // the place with one look-up and without making a node.
    std::unique_ptr<QSqlQuery> take(const QString& sql)
    {
        const auto it = m_kept.find(sql);
        if (it == m_kept.end())
            return nullptr;
        return std::move(it->second);
    }

    // Keeps a query that ran well, its result given up; a second one of the same text (or one more
    // than the cache keeps) is released with the retired ones.
    void give(const QString& sql, std::unique_ptr<QSqlQuery> q)
    {
        q->finish();
        const auto it = m_kept.find(sql);
        if (it != m_kept.end()) {
            if (!it->second) {
                it->second = std::move(q);
                return;
            }
        } else if (m_kept.size() < kMaxKept) {
            m_kept.emplace(sql, std::move(q));
            return;
        }
        retired.push_back(std::move(q));
    }

    // The kept statement of this text when it is not lent out already (null: prepare one).
    std::shared_ptr<SqliteStatement> takeSqlite(const QString& sql)
    {
        const auto it = m_keptSqlite.find(sql);
        if (it == m_keptSqlite.end() || it->second->lent)
            return nullptr;
        it->second->lent = true;
        return it->second;
    }

    // A taken statement that will not be given back (its run failed) is given up.
    void dropSqlite(const QString& sql, const std::shared_ptr<SqliteStatement>& s)
    {
        if (s && s->inCache) {
            s->inCache = s->lent = false;
            m_keptSqlite.erase(sql);
        }
    }

    // Every statement made on the handle is known here, so that all are finalized before the
    // connection closes (SQLite refuses to close a handle with a statement left).
    std::shared_ptr<SqliteStatement> adoptSqlite(sqlite3_stmt* stmt)
    {
        auto s = std::make_shared<SqliteStatement>(stmt);
        if (m_liveSqlite.size() >= m_livePruneAt) {
            std::erase_if(m_liveSqlite, [](const std::weak_ptr<SqliteStatement>& w) { return w.expired(); });
            m_livePruneAt = std::max<size_t>(64, m_liveSqlite.size() * 2);
        }
        m_liveSqlite.push_back(s);
        return s;
    }

    void giveSqlite(const QString& sql, std::shared_ptr<SqliteStatement> s)
    {
        s->reset();
        if (s->inCache) {
            if (s->kept && s->handle()) {
                s->lent = false;
                return;
            }
            dropSqlite(sql, s);
            return;
        }
        // A second one of the same text is not moved in, and goes when `s` does.
        if (s->kept && s->handle() && m_keptSqlite.size() < kMaxKept) {
            const auto [it, added] = m_keptSqlite.try_emplace(sql, std::move(s));
            if (added)
                it->second->inCache = true;
        }
    }

    void clear()
    {
        m_kept.clear();
        retired.clear();
        forgetPgPrepared();
        finalizeSqlite();
    }

    bool holdsAny() const
    {
        return !retired.empty() || !m_liveSqlite.empty() ||
               std::any_of(m_kept.begin(), m_kept.end(), [](const auto& kept) { return kept.second != nullptr; });
    }

    // Forgets every statement without releasing it, for a session that no longer exists. An
    // SQLite handle is never ended by a server, so its statements are finalized still.
    void abandon()
    {
        for (auto& [sql, q] : m_kept)
            (void)q.release();
        for (auto& q : retired)
            (void)q.release();
        m_kept.clear();
        retired.clear();
        forgetPgPrepared();
        finalizeSqlite();
    }

    // Every kept statement is given up (released with the retired ones).
    void retireKept()
    {
        for (auto& [sql, q] : m_kept)
            if (q)
                retired.push_back(std::move(q));
        m_kept.clear();
        for (auto& [sql, p] : m_pgPrepared)
            if (!p.name.isEmpty())
                retiredPgNames.push_back(std::move(p.name));
        m_pgPrepared.clear();
        forgetKeptSqlite();
    }

    // Prepared statements given up inside a transaction. PostgreSQL cannot deallocate them while
    // a failed statement has aborted the transaction, so they go once it has ended.
    std::vector<std::unique_ptr<QSqlQuery>> retired;

    // PostgreSQL statements read below the driver (DatabaseStatements.cpp): prepared once on the
    // session under a name of their own, with the columns they give. A text whose columns are
    // not all texts, whole numbers or booleans, or whose marks the driver reads otherwise, is
    // kept without a name and goes through the driver.
    struct PgPrepared
    {
        QByteArray name;
        QStringList columns;
    };
    PgPrepared* pgPrepared(const QString& sql)
    {
        const auto it = m_pgPrepared.find(sql);
        return it == m_pgPrepared.end() ? nullptr : &it->second;
    }
    PgPrepared& keepPgPrepared(const QString& sql, PgPrepared prepared)
    {
        if (m_pgPrepared.size() >= kMaxKept) {
            forgetPgPreparedNamed();
            m_pgPrepared.clear();
        }
        return m_pgPrepared.insert_or_assign(sql, std::move(prepared)).first->second;
    }
    // Names given up (after a change of the schema), deallocated once no transaction is open.
    std::vector<QByteArray> retiredPgNames;
    // A session answers one statement at a time. Every statement sent for rows to be read counts
    // here, so that rows read below the driver end, without reading on, once another statement
    // was sent after theirs; pgDirectOpen is the count of the rows below the driver that are
    // still being read (0: none).
    quint64 pgWire = 0;
    quint64 pgDirectOpen = 0;
    // A ROLLBACK was sent whose answer the session's next user reads first (DatabasePool.cpp).
    bool pgRollbackUnread = false;
    // The last rows read through the driver, while they live: the driver would give up whatever
    // the session answers when they end, so no statement is read below it meanwhile.
    std::weak_ptr<void> pgDriverRows;

private:
    void forgetPgPrepared()
    {
        m_pgPrepared.clear();
        retiredPgNames.clear();
        ++pgWire;
        pgDirectOpen = 0;
    }

    void forgetPgPreparedNamed()
    {
        for (auto it = m_pgPrepared.begin(); it != m_pgPrepared.end();) {
            if (!it->second.name.isEmpty()) {
                retiredPgNames.push_back(std::move(it->second.name));
                it = m_pgPrepared.erase(it);
            } else {
                ++it;
            }
        }
    }

    void finalizeSqlite()
    {
        for (const auto& w : m_liveSqlite)
            if (const auto s = w.lock())
                s->finalize();
        m_liveSqlite.clear();
        forgetKeptSqlite();
    }

    // Those lent out now are no longer kept when they come back.
    void forgetKeptSqlite()
    {
        for (auto& [sql, s] : m_keptSqlite)
            s->inCache = s->lent = false;
        m_keptSqlite.clear();
    }

    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_kept;
    std::unordered_map<QString, std::shared_ptr<SqliteStatement>> m_keptSqlite;
    std::unordered_map<QString, PgPrepared> m_pgPrepared;
    std::vector<std::weak_ptr<SqliteStatement>> m_liveSqlite;
    size_t m_livePruneAt = 64;
};

// Idle connections (DatabasePool.cpp): each is described where it is defined.

bool poolingEnabled(const ConnectionInfo& info);

// What a connection is kept under: its connection string and, for SQLite, the identity of its
// file (device and inode). An empty text: never kept.
struct PoolKey
{
    QString text;
    quint64 device = 0;
    quint64 inode = 0;

    bool isEmpty() const { return text.isEmpty(); }
    bool operator==(const PoolKey& other) const
    {
        return inode == other.inode && device == other.device && text == other.text;
    }
};

// `file` is the SQLite file's stat taken for this open (null: taken here).
PoolKey poolKey(const ConnectionInfo& info, const struct stat* file = nullptr);

// Whether the file at an SQLite connection's path is still the one its key names.
bool stillSameFile(const ConnectionInfo& info, const PoolKey& key);

void closeIdleAtExit();

QString takeIdle(const PoolKey& key, std::shared_ptr<StatementCache>& cache);

void keepIdle(const PoolKey& key, const QString& name, std::shared_ptr<StatementCache> cache);

// ---------------------------------------------------------------------------------------------
// Connection

struct Connection::Impl
{
    // Opens a connection, or takes a kept one; `mustExist`: an SQLite file that is not there is
    // refused rather than created.
    static std::shared_ptr<Connection> openWith(const ConnectionInfo& info, bool readOnly, bool mustExist);

    ConnectionInfo info;
    QString name;
    mutable bool inTransaction = false; // mutable: a BEGIN sent late may fail
    int sessionLocks = 0; // PostgreSQL advisory locks held by the session
    PoolKey poolKey;      // kept for reuse under this key when closed; empty: never kept
    bool broken = false;  // a session lock could not be given back: close, never reuse
    int lockWait = -1;    // the LockWait bound set on the engine's session; -1: its own wait
    bool readOnly = false;
    // Mutable: reading the catalogue (tableExists, columns) sends statements too.
    mutable StatementHook hook;
    mutable quint64 statements = 0;
    // Kept prepared statements and those given up inside a transaction.
    std::shared_ptr<StatementCache> cache = std::make_shared<StatementCache>();

    // The SQLite handle beneath the connection, looked up at its first statement; null when its
    // statements go through Qt's driver (PostgreSQL, or a driver with an SQLite of its own).
    mutable sqlite3* sqlite = nullptr;
    mutable bool sqliteLooked = false;
    sqlite3* sqliteHandle() const;

    // Whether statements run on the SQLite handle (DatabaseSqlite.cpp).
    bool runsOnSqlite() const { return sqliteHandle() != nullptr; }
    std::shared_ptr<SqliteStatement> prepareSqlite(const QString& sql, const QString& what) const;
    // Runs a statement up to its first row; throws as run does. Those that run would keep are
    // kept under their text; the others (utility statements) are finalized when done, and one
    // that changes the schema gives up the kept ones.
    std::shared_ptr<SqliteStatement> runSqlite(const QString& sql, const QVariantList& params,
                                               bool hooked = true) const;

    // Whether rows of this PostgreSQL connection read their texts and whole numbers from the
    // driver's row bytes (DatabaseStatements.cpp); looked up at the first query.
    mutable bool pgRowBytes = false;
    mutable bool pgRowBytesLooked = false;
    bool readsPgRowBytes() const;

    void releaseRetired() const
    {
        cache->retired.clear();
        if (!cache->retiredPgNames.empty())
            deallocateRetiredPg();
    }
    void deallocateRetiredPg() const;

    // The driver's libpq session beneath a PostgreSQL connection (null elsewhere), looked up once.
    mutable pg_conn* pg = nullptr;
    mutable bool pgLooked = false;
    pg_conn* pgHandle() const;
    // Runs a query with values on the PostgreSQL session below the driver, its rows read one at a
    // time as the driver reads them: the statement prepared once by the extended protocol and its
    // values sent as texts, instead of the driver's EXECUTE with every value written into the
    // text. Nothing (and the driver runs it) where the driver's reading could differ: values
    // other than texts, whole numbers and booleans, columns of other types, rows the driver is
    // still reading. `hooked`: the statement was passed to the hook already.
    std::optional<Rows> queryBelowDriver(const QString& sql, const QVariantList& params, bool& hooked) const;
    void sendWithBegin(const QString& begin, const QByteArray& name,
                       const QVarLengthArray<const char*, 16>& values) const;

    // Runs BEGIN, COMMIT or ROLLBACK on the SQLite handle as a kept statement (the driver prepares
    // each afresh for every transaction); false with `error` set, worded as the driver words it.
    bool transactionOnSqlite(const QString& sql, const char* driverText, QSqlError::ErrorType type,
                             QSqlError& error) const;
    // Ends the open transaction without its changes, on the handle or through the driver.
    bool rollbackNow(QSqlError& error) const;
    // The same for a session about to be kept: on PostgreSQL below the driver the ROLLBACK is
    // sent and its answer left for the session's next user (the server ends the transaction as
    // it reads it); false where it could not be sent.
    bool rollbackUnawaited() const;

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

    // PostgreSQL: the BEGIN of a snapshot read below the driver, passed to the hook but not sent
    // yet; it travels with the first query, or is sent before anything else goes.
    mutable QString pendingBegin;
    void sendPendingBegin() const
    {
        if (!pendingBegin.isEmpty())
            sendBegin();
    }
    void sendBegin() const;

    void beforeStatement(const QString& sql) const
    {
        sendPendingBegin();
        ++statements;
        ++cache->pgWire;
        if (hook)
            hook(sql);
    }

    // Sets the session's lock wait to this thread's LockWait, where it differs.
    void applyLockWait();

    [[noreturn]] void failWith(const QString& what, const QSqlError& e) const
    {
        noteLockNotGot(info.engine, e);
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
        sendPendingBegin();
        if (!inTransaction)
            releaseRetired();
        ++cache->pgWire;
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

} // namespace qorx::db
