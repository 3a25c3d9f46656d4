#pragma once

// The one data gateway every component goes through (SQLite and PostgreSQL). Every value is
// bound; SQL text holds only our own identifiers. Errors are QorxError with the engine's message
// (never a password). Rows end only at their end: an engine error while they are read throws, and
// so do rows overtaken by another statement on their connection, on both engines alike.
//
// Threads: a Connection and the Rows it gave serve one thread at a time. A caller that hands them
// to another thread orders every use with a mutex of its own (one statement and the reading of its
// rows under one holding), as the XML generators do when they read a run's next batch on a second
// thread. What belongs to a thread stays with it: a LockWait bounds the statements of the thread
// that made it, each thread has its own pool of idle connections and its own hook for new
// connections, and begin, commit and rollback are sent from the thread that opened the connection.

#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <span>
#include <vector>

class QSqlDatabase;
struct sqlite3;

namespace qorx::db {

enum class Engine { SQLite, PostgreSQL };

// Advisory locks: many holders of a shared lock, or one holder of an exclusive one.
enum class LockMode { Exclusive, Shared };

// How long a statement waits for a lock that another connection holds before it gives up and
// reports the repository as busy, unless $QORX_LOCK_TIMEOUT gives it in seconds.
inline constexpr int DefaultLockWaitMs = 30000;

// That wait in milliseconds, the same on both engines (SQLite's busy timeout, PostgreSQL's
// lock_timeout), taken when a connection opens: $QORX_LOCK_TIMEOUT seconds (a decimal number; 0
// gives up at once), else DefaultLockWaitMs. Throws QorxError (DatabaseError) for a value that is
// no such number.
int defaultLockWaitMs();

// A bound, while it lives, on how long this thread's statements wait for a lock that another
// connection holds: for a program that keeps its window going and tries again rather than wait
// defaultLockWaitMs(). It holds for each transaction begun
// and each statement run outside a transaction on this thread meanwhile, on any connection
// (SQLite's busy timeout, PostgreSQL's lock_timeout);
// a connection whose bound it changed is not kept for reuse. ranOut() tells whether a statement of
// this thread gave up waiting for a lock since the LockWait began.
class LockWait
{
public:
    explicit LockWait(int milliseconds);
    ~LockWait();
    LockWait(const LockWait&) = delete;
    LockWait& operator=(const LockWait&) = delete;
    bool ranOut() const;
    // The bound in force on this thread; -1 without a LockWait.
    static int current();

private:
    int m_previous;
    quint64 m_ranOutBefore;
};

// Tells, for a program that reports a failure, whether a statement of this thread gave up waiting
// for a lock that another connection holds since the watch began: the repository was busy.
class BusyWatch
{
public:
    BusyWatch();
    bool busy() const;
    // Who held the lock at the last statement that gave up: on PostgreSQL the other sessions of the
    // database that held locks a writer waits for, each with its process, application, user,
    // client address and how long its transaction had been open; on SQLite, which cannot tell,
    // words that say so.
    QString holder() const;
    // How long that statement waited, in milliseconds.
    int waitedMs() const;

private:
    quint64 m_before;
};

// Called with the SQL text before a connection sends a statement (BEGIN and COMMIT included).
// A hook that throws QorxError makes that statement fail unsent; tests use it to fail the k-th
// statement of an operation. ROLLBACK is not passed to it: it is how a failure is undone.
using StatementHook = std::function<void(const QString& sql)>;

// Error number of a database failure raised through QorxError ("unspecified error", the number
// scripts and error records test for); the description carries the engine's message.
inline constexpr long DatabaseError = -2147467259;

// "Provider=SQLite;Data Source=/path/repo.db" or
// "Provider=PostgreSQL;Data Source=host[:port];Initial Catalog=db;User ID=u;Password=p".
// Keys are matched without regard to case; a bare path (no '=') means SQLite.
struct ConnectionInfo
{
    Engine engine = Engine::SQLite;
    QString provider;
    QString dataSource;     // file path (SQLite) or host[:port]
    QString initialCatalog; // database name (PostgreSQL)
    QString userId;
    QString password;
    QMap<QString, QString> keys; // every key, lower-cased, as given

    QString host() const;
    int port() const; // 5432 when not given

    // Throws QorxError for an unknown provider or a malformed string.
    static ConnectionInfo parse(const QString& connectionString);
    // The connection string with "Password=`password`" added when it is a key=value string that
    // gives no password and `password` is not empty; otherwise unchanged. A password can so come
    // from the environment rather than from a command line that every user sees. Throws QorxError
    // for a malformed string.
    static QString withDefaultPassword(const QString& connectionString, const QString& password);
    // The connection string with the password replaced by "****", for logs and errors.
    QString redacted() const;
    QString toString() const;
};

// The text with the value of every key=value pair whose key names a password ("Password", "PWD",
// "passwd", "DatabasePassword" ..., in any letter case) shown as "****": pairs of a connection
// string (separated by ';', a value may hold blanks or be quoted) and libpq-style pairs
// (separated by blanks), also where they stand inside an error text. For every text that may
// show a connection: logs and errors.
QString maskPasswords(const QString& text);

// A connection-string value between double quotes (an inner one doubled), so that it may hold
// ";", quotes and blanks at either end; ConnectionInfo::parse gives it back unchanged.
QString quotedConnectionValue(const QString& value);

class Rows;
class Statement;
class Backend;
class Cursor;
class PreparedRun;
class PgCopyIn;

// Tells, for a program that reports a failure, whether a statement since the watch began (on any
// thread) failed because its database has no table of the name it used, which table and on which
// database: a repository option that names a database that is no repository shows this way.
class MissingTableWatch
{
public:
    MissingTableWatch();
    bool missing() const;
    // The table's name as the statement gave it, in lower case.
    QString table() const;
    // The database the statement ran on.
    ConnectionInfo database() const;

private:
    quint64 m_before;
};

// Closes the idle connections (PostgreSQL sessions, SQLite files) this thread keeps for reuse. A
// database can only be renamed, dropped without force or used as a template when nobody is
// connected to it. A connection string with "Pooling=false" never keeps its connection.
void releaseIdleConnections();

// Whether opening an SQLite file that does not exist creates it. Only the creation of a
// repository (and of a test's own database) does: any other open of a mistyped path would leave
// an empty file behind and answer as if the database held nothing.
enum class OpenMode { Existing, CreateIfMissing };

class Connection
{
public:
    // Opens a new connection; throws QorxError (unreachable server, wrong password, an SQLite
    // file that does not exist ...) naming what failed, without the password.
    static std::shared_ptr<Connection> open(const QString& connectionString, OpenMode mode = OpenMode::Existing);
    static std::shared_ptr<Connection> open(const ConnectionInfo& info, OpenMode mode = OpenMode::Existing);
    // Opens a connection that only reads: an SQLite file must exist and is neither created nor
    // written; a PostgreSQL session refuses writes. Every statement goes to the engine as one
    // prepared statement, so text spliced into a query cannot append statements of its own.
    // Never pooled.
    static std::shared_ptr<Connection> openReadOnly(const ConnectionInfo& info);
    ~Connection();

    Engine engine() const;
    bool isReadOnly() const;
    const ConnectionInfo& info() const;
    // Qt's connection, which opened the engine's session and closes it; for its native handle.
    // The gateway sends nothing through Qt's driver, and nothing sent through it is bound by the
    // gateway's rules (its statement hook, its cursors, its statement cache).
    QSqlDatabase database() const;
    // The connection's SQLite handle (for functions and tables of its own, such as the text
    // driver's); null on PostgreSQL.
    sqlite3* sqliteHandle() const;

    // Statements with parameters (every statement of a read-only connection) are prepared once per
    // connection and kept under their SQL text: running the same text again binds and runs the
    // kept statement, so the engine does not parse and plan it again. Only statements are kept,
    // never rows: every run reads the repository afresh. A statement held by live Rows is not
    // shared; the same text run meanwhile gets a statement of its own.
    //
    // Runs a statement with positional "?" parameters; returns the number of rows affected.
    qint64 exec(const QString& sql, const QVariantList& params = {});
    // Runs a query; the rows are read forward only, one at a time as the engine gives them (a
    // long result never sits in memory whole). Another statement sent on the connection before
    // the rows reached their end makes their next read throw, unless no row was left to read.
    Rows query(const QString& sql, const QVariantList& params = {});
    // The same rows for a long read inside a transaction, such as the export's reads of whole
    // tables: PostgreSQL sends them all at once as a COPY of the query to the client (as pg_dump
    // reads a table), without waiting to be asked, and each row is read where the session received
    // it, so that a row costs neither a result of its own nor a round trip, and only the row read
    // is held. The values go into the query as literals that libpq quotes (a COPY takes none beside
    // it); each row's texts are what the query's own result would hold. A query with values is
    // described (its columns' names and types) once per connection, as its statement is kept, so
    // that each later run costs the one round trip of its COPY. A failure while the rows
    // are read throws as query's rows do, after the rows before it. Outside a transaction, and on
    // SQLite, the same as query.
    Rows queryInBatches(const QString& sql, const QVariantList& params = {});
    // The same for a result the caller knows to be small (bounded by what it asked for): PostgreSQL
    // sends its rows in one answer, which costs the client far less than an answer per row; the
    // rows are read as query's are, under the same rules. SQLite reads as query does.
    Rows queryWhole(const QString& sql, const QVariantList& params = {});
    // Queries whose whole answers the caller asks for next by queryWhole, with the same texts and
    // values and in this order: inside a snapshot (beginSnapshot), PostgreSQL is sent them now, so
    // that the engine works on them while the caller does something else, and queryWhole takes
    // each answer (or its failure) where the query would have run. They read what they would read
    // when asked for: a snapshot sees no other commit and writes nothing. Statements in between
    // run as ever. Each query runs when asked for instead in any other transaction (begin,
    // beginWrite: an answer sent ahead would miss a write of the transaction made before it is
    // asked for), outside a transaction, on SQLite, under a statement hook (which sees each
    // statement when it is asked for), and when one of them has no values or has not run on this
    // connection before (its prepared statement goes first, alone). Answers not asked for are
    // dropped by the next sendAhead and when the transaction ends; a failure among them aborted
    // the transaction, and what runs next in it (the commit too) is told that failure. True when
    // they were sent.
    struct WholeQuery
    {
        QString sql;
        QVariantList params;
    };
    bool sendAhead(const std::vector<WholeQuery>& queries);
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // A statement with positional "?" parameters, prepared once for many runs (one insert per
    // row of a long file). It must not outlive the connection; given up inside a transaction, it
    // is released when the transaction ends.
    Statement prepare(const QString& sql);

    // A transaction that only reads, or whose writes cannot meet another writer's: SQLite takes
    // its write lock at the first write and fails at once ("database is locked") when another
    // connection committed since this one's first read. Writers use beginWrite (WriteTransaction).
    void begin();
    // A transaction that writes: BEGIN IMMEDIATE on SQLite, which takes the write lock at once
    // (waiting up to defaultLockWaitMs() for another writer), BEGIN on PostgreSQL.
    void beginWrite();
    // A transaction that only reads and sees one state of the repository throughout, whatever
    // others commit meanwhile: REPEATABLE READ on PostgreSQL; on SQLite (a write-ahead-log
    // repository) the state of its first read.
    void beginSnapshot();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Serialises users of one object until the transaction ends: a transaction-scoped advisory
    // lock on PostgreSQL, keyed by a stable 64-bit hash of `key`, waiting for other holders;
    // nothing on SQLite, where a write transaction already excludes every other writer. Throws
    // QorxError when no transaction is open.
    void lock(const QString& key, LockMode mode = LockMode::Exclusive);
    // The same lock without the wait: false at once when another session holds the key in a mode
    // that excludes `mode`, at transaction or at session level (pg_try_advisory_xact_lock and its
    // _shared form). True on SQLite.
    bool tryLock(const QString& key, LockMode mode = LockMode::Exclusive);
    // The advisory-lock number of a key (the first 8 bytes of its SHA-1, big-endian).
    static qint64 lockNumber(const QString& key);

    // A lock on `key` that this session holds across transactions until unlockSession, or until
    // the session ends (the process dies): pg_try_advisory_lock on PostgreSQL, for work that spans
    // transactions and other processes, such as a load through the bulk-copy program. Returns
    // false at once when another session holds it. SQLite has no such lock: always true there
    // (RunLock keeps a row instead). A connection that holds one is never kept for reuse.
    bool tryLockSession(const QString& key);
    // Gives the lock back. Like ROLLBACK it is not passed to the statement hook: it is how work
    // ends, whatever happened. When it fails the session is closed instead of being kept.
    void unlockSession(const QString& key);

    // The hook of this connection (replaces an earlier one; an empty function removes it) and
    // the number of statements passed to it so far. Statements that open a session (encoding,
    // notices) come before the hook and are not counted.
    void setStatementHook(StatementHook hook);
    bool hasStatementHook() const;
    quint64 statementCount() const;
    // The hook that every connection opened afterwards on this thread starts with, for tests of
    // components that open their own connection; an empty function ends it.
    static void setStatementHookOfNewConnections(StatementHook hook);

    bool tableExists(const QString& table) const;
    QStringList columns(const QString& table) const;

private:
    Connection();
    static std::shared_ptr<Connection> openConnection(const ConnectionInfo& info, bool readOnly);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    friend class Statement;
    friend class BatchInsert;
    friend Backend& backendOf(Connection& connection);
};

// A forward-only result. A NULL reads as a null QVariant (isNull()); text columns come back as
// QString, integer columns as qlonglong, blobs as QByteArray.
//
// next() is false at the end of the rows only. It throws QorxError, with the engine's message,
// when the engine fails while the rows are read (a damaged page, a value that fails to compute, a
// session the server ended), when another statement was sent on the connection while rows were
// left to read, and when the connection was closed while rows were left. The rows of a statement
// the caller stops reading are simply given up.
class Rows
{
public:
    Rows(Rows&&) noexcept;
    Rows& operator=(Rows&&) noexcept;
    ~Rows();

    bool next();
    QVariant value(int column) const;
    QVariant value(const QString& column) const; // by name, without regard to case
    bool isNull(int column) const;
    bool isNull(const QString& column) const;
    // The column as text without a QVariant on the way, for readers that build documents from
    // every value of every row: NULL is the empty text, any other value reads as
    // value(column).toString() would read it.
    QString text(int column) const;
    // The same text appended to `out`, without a text of its own where the engine's bytes allow;
    // false, with nothing appended, for NULL: one reading tells the text and its null-ness.
    bool appendText(int column, QString& out) const;
    // What one reading of a column by its value's own type gives.
    enum class Cell { Null, Text, Integer, Other };
    // The column read once, for readers that keep the values of many rows: a text into `text`,
    // which is left as it is (its storage still shared) when it already holds that text, such as
    // the same column's text of the row before; a whole number into `number`. Other (a real, a
    // blob, a date, a boolean ...) reads nothing: value(column) gives it.
    Cell cell(int column, QString& text, qlonglong& number) const;
    // The same with a text given as the engine holds it, its UTF-8 bytes, valid until the rows
    // move on: for readers that copy every value into values of their own.
    Cell cell(int column, QByteArrayView& utf8, qlonglong& number) const;
    // One column's reading by cells().
    struct CellValue
    {
        Cell kind = Cell::Null;
        QString text;
        qlonglong number = 0;
        // A text the rows share (shareRepeatedTexts): the text as the rows keep it, valid while
        // they last, with `text` left as it was; null for a text read into `text`.
        const QString* kept = nullptr;
        // The text of a Text cell, wherever it was read to.
        const QString& textValue() const { return kept ? *kept : text; }
    };
    // The current row's columns from `from` on, one for each element of `out`, each read as
    // cell(column, text, number) reads it into the element (whose text keeps its storage when it
    // holds that text already): the whole row in one call, for readers of every value of many
    // rows. Throws QorxError when the row has fewer columns.
    void cells(int from, std::span<CellValue> out) const;
    // A column whose value is a list of texts or of whole numbers (on PostgreSQL a one-dimensional
    // array of them), read into the first elements of `out` (grown as needed), one cell for each
    // of its elements, each as cells() reads a value of the elements' type: for readers that ask
    // for many rows as one row of lists, which costs the client far less than a row each. The
    // number of elements; -1, with `out` in any state, where the value is no such list (NULL,
    // another type, an engine without lists). `out` is the reader's own for the column, changed
    // by nothing else between the calls: a list the same as the column's list before, read into
    // the same `out`, may be left there as it was read, not read again.
    qsizetype listCells(int column, std::vector<CellValue>& out) const;
    // From now on a text that these rows gave before, in any column, is given again in the
    // storage of that reading (within a bound), not in storage of its own: for readers that keep
    // the values of many rows, whose texts mostly repeat from row to row. cells() then points an
    // element at the text the rows keep (CellValue::kept) instead of assigning it, which would
    // count one more holder of the text and one fewer of the one before. An engine whose cursor
    // reads its cells by other means gives each text as before.
    void shareRepeatedTexts();
    // The texts the rows share, held for as long as the holder wants: a CellValue::kept text
    // stays where it is while the holder lasts, also after the rows are gone, so that a reader
    // that keeps the values of many rows points at those texts rather than holding each again.
    // Null before shareRepeatedTexts, and for an engine whose cursor gives each text as before.
    std::shared_ptr<const void> sharedTexts() const;
    int columnCount() const;
    QString columnName(int column) const;
    // SQLite: the type the column was declared with ("DATE", "TIMESTAMP" ...), upper-cased; empty
    // for an expression. SQLite returns dates as text, so readers that need dates look here.
    // PostgreSQL returns typed values and gives the empty text.
    QString declaredType(int column) const;

private:
    friend class Connection;
    explicit Rows(std::unique_ptr<Cursor> cursor);
    void checkColumn(int column) const;
    std::unique_ptr<Cursor> m_cursor;
};

// A prepared statement of one connection: the engine parses it once, and every run sends only
// the values. Each run passes the connection's statement hook and counts as a statement.
class Statement
{
public:
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    ~Statement();

    // Runs the statement with these values; returns the number of rows affected.
    qint64 exec(const QVariantList& params);

private:
    friend class Connection;
    Statement(Connection& connection, QString sql, std::unique_ptr<PreparedRun> run);
    Connection* m_connection;
    QString m_sql;
    std::unique_ptr<PreparedRun> m_run;
};

// Inserts many rows into one table of our own schema. SQLite, an embedded engine with no round
// trip to save, runs one prepared insert per row. PostgreSQL sends the rows in batches: rows of
// texts, whole numbers and NULLs as one COPY ... FROM STDIN on the connection's own handle, other
// rows as one multi-row INSERT (inside a transaction within a savepoint). A value stores the same
// whichever way it goes: a null text is NULL, an empty one is empty. Every statement sent passes
// the connection's statement hook (a COPY as "COPY table (columns) FROM STDIN"). A failed batch
// throws; the caller's transaction undoes the rest, as for any failed statement.
class BatchInsert
{
public:
    BatchInsert(Connection& connection, const QString& table, const QStringList& columns);
    ~BatchInsert();
    BatchInsert(const BatchInsert&) = delete;
    BatchInsert& operator=(const BatchInsert&) = delete;

    // Adds a row (one value per column). Throws QorxError when the row, or on PostgreSQL the batch
    // that it completes, is refused; the rows of that batch are then given up.
    void add(const QVariantList& values);
    // Sends the rows still held; throws as add does. Rows not flushed when the object goes are
    // dropped: only a failed load leaves any.
    void flush();
    // Rows added but not yet sent.
    int pending() const { return m_pending; }
    // After add or flush threw: which of the rows that were pending the engine refused (0 for the
    // first), or -1 when no one row is known to be at fault. A refused batch inside a transaction
    // is tried again row by row, within a savepoint, to find it.
    int refusedRow() const { return m_refusedRow; }
    int rowsPerBatch() const { return m_rowsPerBatch; }
    // PostgreSQL: a batch's COPY starts with its first rows and takes the others as they are
    // added, so that the engine stores rows while the caller makes the next ones, instead of
    // waiting for the whole batch. The caller then sends no other statement on the connection
    // until flush() or the object's end, which gives up a copy not flushed.
    void sendAsAdded();

private:
    QString sqlFor(int rows) const;
    void flushCopy();
    void sendPiece();
    void addOnSqlite(const QVariantList& values);
    Connection& m_connection;
    QString m_head; // "insert into t (a, b) values "
    QString m_marks; // "(?, ?)"
    QString m_single; // the insert of one row
    int m_columns = 0;
    int m_rowsPerBatch = 1;
    int m_pending = 0;
    int m_refusedRow = -1;
    QVariantList m_values;
    // PostgreSQL: rows go by COPY while every value is one COPY's text format carries as it is.
    bool m_copy = false;
    QString m_copySql;
    QByteArray m_copyData;
    // The batch's copy while its rows are sent as they are added.
    bool m_sendAsAdded = false;
    std::unique_ptr<PgCopyIn> m_openCopy;
    // SQLite: the one-row insert, held from the first row to the last.
    std::unique_ptr<PreparedRun> m_oneRow;
};

// RAII transaction: rolls back on destruction unless committed. Refuses a connection that has
// a transaction open already.
class Transaction
{
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& m_connection;
    bool m_done = false;
};

// RAII write transaction (Connection::beginWrite): rolls back on destruction unless committed.
// On a connection whose transaction is open already it joins that one: its commit leaves the
// committing to the outer transaction, and its destruction without a commit rolls back the
// whole outer transaction, so that half an operation can never be committed by its caller (the
// outer commit then fails).
class WriteTransaction
{
public:
    explicit WriteTransaction(Connection& connection);
    ~WriteTransaction();
    void commit();
    bool joined() const { return m_joined; }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

private:
    Connection& m_connection;
    bool m_joined = false;
    bool m_done = false;
};

// The differences between the two engines that SQL text must respect.
struct Dialect
{
    static QString concat(Engine e, const QStringList& parts);       // a || b on both
    static QString orderByText(Engine e, const QString& column);     // column COLLATE "C" on PostgreSQL
    static QString upsertIgnore(Engine e);                           // for INSERT ... ON CONFLICT DO NOTHING
    // A row source with one text column `value` per element of a JSON array of texts bound to its
    // one "?": a list of any length in one statement, which an "or" chain or an "in" list of
    // single values cannot carry (SQLite limits both). Use as "... from " + jsonTexts(e, "j").
    static QString jsonTexts(Engine e, const QString& alias);
    // The JSON array text of a list, to bind for jsonTexts.
    static QString jsonArray(const QStringList& values);
};

} // namespace qorx::db
