#pragma once

// Private to the files that implement Database.h: one back end per engine behind Connection,
// each on the engine's own client library with a statement cache of its own, and the one cursor
// that Rows holds. Qt SQL opens and closes the engine's connection (and the pool keeps it); no
// statement goes through its driver.
//
// The reading contract lives here, once for every engine: rows end only at their end. An engine
// error while rows are read throws with the engine's message; rows that still had rows to give
// when another statement went out on their session throw; a kept statement whose run fails is
// dropped from its cache; NULL is one thing on every write path (boundAsNull).

#include "Database.h"

#include "QorxError.h"

#include <QSqlDatabase>
#include <QSqlError>

#include <sys/stat.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace qorx::db {

[[noreturn]] void fail(const QString& description);

// Messages of the engine pass through here so that a password can never reach a log.
QString scrub(const QString& message, const ConnectionInfo& info);

// The engine's message with the words of the step that failed ("Unable to fetch row: ...").
QString engineMessage(const QSqlError& e);

bool isSqliteBusy(const QSqlError& e);

// "what: the engine's message [the connection, its password masked]"; a lock that another
// connection held too long is told as a busy repository, with who held it where the engine tells
// (`sessionProcess`: the failing PostgreSQL session's own process, which is not the holder).
[[noreturn]] void failWith(const ConnectionInfo& info, const QString& what, const QSqlError& e,
                           int sessionProcess = 0);

// Whether the engine's error is a statement that gave up waiting for another connection's lock:
// SQLite's busy error, PostgreSQL's lock_not_available (55P03).
bool isLockNotGot(Engine engine, const QSqlError& e);

// Fails with the busy repository: who held the lock a statement of `info` gave up on (on
// PostgreSQL asked on a session of its own), how long it waited, and what failed.
[[noreturn]] void failBusy(const ConnectionInfo& info, const QString& what, const QString& engineText,
                           int sessionProcess);

// Counts, for LockWait and BusyWatch, a statement of this thread that gave up waiting for another
// connection's lock, with who held it and how long the statement waited.
void noteLockNotGot(const QString& holder, int waitedMs);

// The values every write path stores as NULL (a single statement, a prepared one, a batch, a
// COPY, a multi-row insert, a bulk insert): an empty variant and the null form of every type
// that has one, a null text among them. Any other value, an empty text included, is a value.
bool boundAsNull(const QVariant& v);

QString failedStatement(const QString& sql);
QString unpreparedStatement(const QString& sql);

// ---------------------------------------------------------------------------------------------
// The cursor

class Backend;

// How one interrupted read of rows came out: a row (there were rows left), the end, or a failure.
enum class Step { Row, End, Failed };

// `text` made the text of `bytes` when they are ASCII, its storage kept when it holds that text
// already; false, with `text` untouched, for other bytes, which the engine's own reading of text
// must decode.
bool takeAsciiText(QByteArrayView bytes, QString& text);
// `text` made `read`, its storage kept when it holds that text already.
void keepOrTake(QString& text, QString&& read);

// The ASCII texts one cursor read (Rows::shareRepeatedTexts), each once, looked up by their
// bytes: a text read again shares the storage of its first reading instead of taking a new one,
// which costs far more to make and, in rows that are kept, to free. Bounded: past the bound a
// new text is read as if there were none kept.
class RepeatedTexts
{
public:
    // The kept text of `bytes`, read from `column`: the same column's text of the row before
    // without a look-up, else the one found by its bytes; a new ASCII text is kept from now on.
    // Null for a text beyond ASCII, and for a new one past the bound. A kept text stays where it
    // is while these texts last.
    const QString* keep(int column, QByteArrayView bytes);
    // The same for the element at `place` of a list read from `column`: first the text the list
    // before held at that place, without a look-up. The lists of one column often hold the same
    // text at the same place (the flags of a batch's tables' fields, and more where tables share
    // a layout).
    const QString* keepAt(int column, size_t place, QByteArrayView bytes);
    // As takeAsciiText, with `text` the kept text of `bytes` when there is one.
    bool take(int column, QByteArrayView bytes, QString& text);
    // The kept texts, for a holder that outlives the cursor (Rows::sharedTexts).
    std::shared_ptr<const void> held() const { return m_texts; }

private:
    static constexpr qsizetype MaxKept = 4096;
    // Open addressing by the bytes' hash, never more than half full; a null text is a free slot.
    struct Slot
    {
        const QString* text = nullptr;
        size_t hash = 0;     // of its bytes, to tell most other texts without comparing them
        quint64 leading = 0; // its first eight bytes
    };
    std::vector<Slot> m_slots;
    // The kept texts, never moved; shared with the holders of cells that point at them.
    std::shared_ptr<std::deque<QString>> m_texts = std::make_shared<std::deque<QString>>();
    // By column: the text it gave last, with its first word and its size (-1 before any).
    struct Last
    {
        const QString* text = nullptr;
        quint64 leading = 0;
        qsizetype size = -1;
    };
    std::vector<Last> m_lastIn;
    // By column and place in its lists: the text kept there last.
    std::vector<std::vector<Last>> m_placed;
};

// A Text cell of Rows::cells() from `column`'s bytes: pointed at the text `repeated` keeps, when
// it keeps one; else read into the cell's own text, by `decode` (the engine's own reading) where
// the bytes are not ASCII. `place`: the element's place in a list (Rows::listCells), or -1.
template <typename Decode>
void fillTextCell(Rows::CellValue& v, int column, QByteArrayView bytes, RepeatedTexts* repeated,
                  Decode decode, qsizetype place = -1)
{
    if (repeated &&
        (v.kept = place < 0 ? repeated->keep(column, bytes) : repeated->keepAt(column, size_t(place), bytes)))
        return;
    v.kept = nullptr;
    if (!takeAsciiText(bytes, v.text))
        keepOrTake(v.text, decode());
}

// The rows of one statement, read forward. The rules of when rows end and when a failure counts
// are here; each engine's cursor only steps its statement and reads its values.
class Cursor
{
public:
    Cursor(Backend& backend, QString sql);
    virtual ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // To the next row: false at the end only. Throws QorxError for an engine error while the rows
    // are read, for rows that were overtaken by another statement on their session, and for rows
    // whose connection ended before they did.
    bool next();
    const QString& sql() const { return m_sql; }
    // The index of a column named so without regard to case; -1 when there is none.
    int columnIndex(const QString& name) const;

    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual QString declaredType(int column) const = 0;
    // The current row's values (the column is in range; no current row reads as NULL).
    virtual QVariant value(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    virtual QString text(int column) const = 0;
    virtual bool appendText(int column, QString& out) const = 0;
    // A text as its UTF-8 bytes (valid until the rows move on).
    virtual Rows::Cell cell(int column, QByteArrayView& utf8, qlonglong& number) const = 0;
    // The same with a text into `text`, which keeps its storage when it holds that text already.
    Rows::Cell cell(int column, QString& text, qlonglong& number) const;
    // Rows::cells (the columns are in range).
    virtual void cells(int from, std::span<Rows::CellValue> out) const;
    // Rows::listCells: an engine without lists reads none.
    virtual qsizetype listCells(int /*column*/, std::vector<Rows::CellValue>& /*out*/) const { return -1; }
    // Rows::shareRepeatedTexts.
    void shareRepeatedTexts();
    // Rows::sharedTexts.
    std::shared_ptr<const void> sharedTexts() const { return m_repeated ? m_repeated->held() : nullptr; }

    // The session ends its use of these rows (the connection closes or goes back to the pool):
    // whatever they still had is told now, and the rows read no further.
    void detach();

protected:
    // The engine's next row, or its end, or its failure (`error` set).
    virtual Step fetch(QSqlError& error) = 0;
    // After another statement went out on the session, or before the session ends its use of the
    // rows: whether rows were left (the current one, once given, is no longer left).
    virtual Step rest(QSqlError& error) = 0;
    // The engine's hold on the statement is given up (the rows read no further).
    virtual void release() {}
    // The failure of a kept statement's run: its cache drops it.
    virtual void dropStatement() {}

    Backend* backend() const { return m_backend; }
    // The text of a column whose value is the text `bytes` into `text`, as cell() reads it.
    void takeText(int column, QByteArrayView bytes, QString& text) const;
    // The texts read so far, for a cursor that reads its cells by other means than takeText; null
    // unless a reader asked for them to be shared.
    RepeatedTexts* repeatedTexts() const { return m_repeated.get(); }

private:
    friend class Backend;
    bool settle(Step step, const QSqlError& error, const QString& why);
    void breakWith(const QString& why, const QSqlError* error);

    enum class State { Reading, Ended, Broken };
    Backend* m_backend;
    QString m_sql;
    quint64 m_sent; // the session's count of statements sent when these rows began
    State m_state = State::Reading;
    std::optional<QorxError> m_broken;
    QSqlError m_stepError;
    // The columns' names, read once for readers that ask by name.
    mutable QStringList m_names;
    mutable bool m_named = false;
    // The texts read so far, once a reader asked for them to be shared.
    std::unique_ptr<RepeatedTexts> m_repeated;
    // The cursors of one session, linked for the session's end.
    Cursor* m_prev = nullptr;
    Cursor* m_nextOfSession = nullptr;
};

// ---------------------------------------------------------------------------------------------
// A back end: one session of one engine

// A statement prepared once for many runs (Connection::prepare).
class PreparedRun
{
public:
    virtual ~PreparedRun() = default;
    virtual qint64 exec(const QVariantList& params) = 0;
};

enum class BeginKind { Deferred, Write, Snapshot };

class Backend
{
public:
    explicit Backend(const ConnectionInfo& info) : m_info(info) {}
    virtual ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    const ConnectionInfo& info() const { return m_info; }
    // Set once the connection's own settings ran: from then on every statement of a read-only
    // connection is kept (prepared as one statement, so text spliced into it cannot add another).
    bool readOnly = false;

    // `keep`: the statement is prepared once and kept under its text for later runs.
    virtual qint64 exec(const QString& sql, const QVariantList& params, bool keep) = 0;
    // `whole`: the engine may send all the rows in one answer (see Connection::queryWhole).
    virtual std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params, bool keep,
                                          bool whole) = 0;
    // Connection::sendAhead, for kept statements inside a transaction; where the engine cannot
    // take queries ahead, nothing (each runs when asked for): false.
    virtual bool sendAhead(const std::vector<Connection::WholeQuery>& /*queries*/) { return false; }
    // Connection::queryInBatches; where the engine has no batches, the rows of query.
    virtual std::unique_ptr<Cursor> queryInBatches(const QString& sql, const QVariantList& params, bool keep)
    {
        return query(sql, params, keep, false);
    }
    virtual std::unique_ptr<PreparedRun> prepare(const QString& sql) = 0;

    virtual void begin(BeginKind kind, const QString& sql) = 0;
    // Ends the transaction either way; throws when the engine did not commit it.
    virtual void commit() = 0;
    // False with `error` set when the engine refused; the transaction is over either way.
    virtual bool rollback(QSqlError& error) = 0;
    bool inTransaction() const { return m_inTransaction; }
    // Inside a transaction begun by beginSnapshot (BeginKind::Snapshot), where the engine reads one
    // state throughout and nothing is written.
    bool inSnapshot() const { return m_inTransaction && m_snapshot; }

    // Every kept statement is given up (the schema changed under them).
    virtual void forgetKept() = 0;

    // For a connection going back to the pool: its transaction ended (on PostgreSQL the ROLLBACK
    // may be left for the next user to read); false when it cannot be kept.
    virtual bool endForReuse() = 0;
    // For a connection taken out of the pool: whether its session is still usable.
    virtual bool aliveForReuse() = 0;
    // Before Qt closes the connection: every statement let go. `alive`: the session still exists.
    virtual void close(bool alive) = 0;

    // The statements sent on the session so far; rows that began at another count were overtaken.
    quint64 sent() const { return m_sent; }
    // Before anything goes out on the session: the engine's rows still being read are settled.
    void sending();

    [[noreturn]] void failWith(const QString& what, const QSqlError& e) const
    {
        db::failWith(m_info, what, e, sessionProcess());
    }
    // The engine's process that serves the session (PostgreSQL); 0 where there is none.
    virtual int sessionProcess() const { return 0; }

protected:
    void attach(Cursor& cursor);
    // Every cursor of the session ends its use of it.
    void detachAll();
    // Rows the engine is still sending are read out here (PostgreSQL).
    virtual void settleWire() {}
    bool m_inTransaction = false;
    bool m_snapshot = false; // the transaction's kind, where the back end tells it (PostgreSQL)

private:
    friend class Cursor;
    void unlink(Cursor& cursor);
    ConnectionInfo m_info;
    quint64 m_sent = 0;
    Cursor* m_cursors = nullptr;
};

// The back end beneath a connection, for the bulk loads of this folder.
Backend& backendOf(Connection& connection);

// One COPY ... FROM STDIN on a PostgreSQL back end's session (whatever the session still sent
// for earlier rows is read out first). The rows go in the format COPY reads, in chunks of any
// size; end() tells how it went.
class PgCopyIn
{
public:
    PgCopyIn(Backend& backend, const QString& sql);
    ~PgCopyIn();
    PgCopyIn(const PgCopyIn&) = delete;
    PgCopyIn& operator=(const PgCopyIn&) = delete;

    // False once the copy failed (it did not start, or a chunk could not be sent).
    bool put(const char* data, qsizetype size);
    // Ends the copy: true when the engine stored every row; otherwise the failure's message,
    // SQLSTATE and context ("COPY t, line 3 ...") are set.
    bool end();

    qint64 rows = 0;
    QString message;
    QString sqlState;
    QString context;

private:
    void failedWith(const pg_result* result);
    pg_conn* m_session;
    bool m_copying = false;
    bool m_ended = false;
};

// Whether a statement changes the schema, so that kept plans of it may read old columns.
bool changesSchema(const QString& sql);

// The back ends on the handles of a connection Qt opened; each throws QorxError when the driver
// gives no handle the back end can use.
std::shared_ptr<Backend> sqliteBackend(const ConnectionInfo& info, const QSqlDatabase& db);
std::shared_ptr<Backend> postgresBackend(const ConnectionInfo& info, const QSqlDatabase& db);

// ---------------------------------------------------------------------------------------------
// Idle connections (DatabasePool.cpp): each is described where it is defined.

bool poolingEnabled(const ConnectionInfo& info);

// What a connection is kept under: its connection string and, for SQLite, the identity of its
// file (device and inode). An empty text: never kept.
struct PoolKey
{
    QString text;
    quint64 device = 0;
    quint64 inode = 0;
    int lockWait = 0; // the session's own wait for another's lock, set when it opened

    bool isEmpty() const { return text.isEmpty(); }
    bool operator==(const PoolKey& other) const
    {
        return inode == other.inode && device == other.device && lockWait == other.lockWait &&
               text == other.text;
    }
};

// `file` is the SQLite file's stat taken for this open (null: taken here).
PoolKey poolKey(const ConnectionInfo& info, const struct stat* file = nullptr);

// Whether the file at an SQLite connection's path is still the one its key names.
bool stillSameFile(const ConnectionInfo& info, const PoolKey& key);

void closeIdleAtExit();

QString takeIdle(const PoolKey& key, std::shared_ptr<Backend>& backend);

void keepIdle(const PoolKey& key, const QString& name, std::shared_ptr<Backend> backend);

// Lets go of a connection's session and of Qt's connection under `name`.
void closeConnection(const QString& name, const std::shared_ptr<Backend>& backend, bool alive);

// ---------------------------------------------------------------------------------------------
// Connection

struct Connection::Impl
{
    // Opens a connection, or takes a kept one; `mustExist`: an SQLite file that is not there is
    // refused rather than created.
    static std::shared_ptr<Connection> openWith(const ConnectionInfo& info, bool readOnly, bool mustExist);

    ConnectionInfo info;
    QString name;    // of Qt's connection, which owns the session
    PoolKey poolKey; // kept for reuse under this key when closed; empty: never kept
    int lockWait = -1; // the LockWait bound set on the engine's session; -1: its own wait
    int ownLockWait = DefaultLockWaitMs; // the session's own wait, set when it opened
    bool readOnly = false;
    bool broken = false;  // a session lock could not be given back: close, never reuse
    int sessionLocks = 0; // PostgreSQL advisory locks held by the session
    StatementHook hook;
    quint64 statements = 0;
    std::shared_ptr<Backend> backend;

    void beforeStatement(const QString& sql)
    {
        ++statements;
        if (hook)
            hook(sql);
        // A statement outside a transaction (a read above all) waits for a lock as long as a
        // transaction begun now would.
        if (!backend->inTransaction())
            applyLockWait();
    }
    // Statements with values, and every statement of a read-only connection, are kept.
    bool keeps(const QVariantList& params) const { return readOnly || !params.isEmpty(); }

    // Sets the session's lock wait to this thread's LockWait, where it differs.
    void applyLockWait();
};

} // namespace qorx::db
