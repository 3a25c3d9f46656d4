#include "DatabaseInternal.h"
#include "PostgresValues.h"

#include <QAtomicInteger>
#include <QSqlDriver>
#include <QVarLengthArray>

#include <libpq-fe.h>

#include <poll.h>
#include <unordered_map>
#include <vector>

namespace qorx::db {

// ---------------------------------------------------------------------------------------------
// PostgreSQL: every statement on the session Qt opened, by libpq's extended protocol in single-row
// mode (BEGIN and COMMIT included). Values travel as texts beside the statement, never written
// into it; rows come one at a time, so a long result never sits in memory whole. A statement with
// values is prepared once per session under a name of its own and kept under its text. A long
// read inside a transaction comes whole instead, as pg_dump reads a table: one COPY of the query to
// the client, its rows read one by one where they arrive.

namespace {

QAtomicInteger<quint64> g_statementNames;

// Enough for every statement text of one operation; texts beyond it run unnamed.
constexpr size_t kMaxKept = 256;

// SQLSTATE in_failed_sql_transaction: "current transaction is aborted, commands ignored until end
// of transaction block".
constexpr const char* kInFailedTransaction = "25P02";

// The error of a failed step with the words Qt's driver used for it, the session's message and
// its SQLSTATE, so that a failure reads as it always read.
QSqlError pgError(const char* driverText, pg_conn* session, const PGresult* result,
                  QSqlError::ErrorType type = QSqlError::StatementError)
{
    QString message = QString::fromUtf8(PQerrorMessage(session));
    QString code;
    if (result) {
        code = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        message += QStringLiteral("(%1)").arg(code);
    }
    return QSqlError(QStringLiteral("QPSQL: ") + QLatin1String(driverText), message, type, code);
}

bool failed(const PGresult* result)
{
    switch (result ? PQresultStatus(result) : PGRES_FATAL_ERROR) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
    case PGRES_SINGLE_TUPLE:
    case PGRES_EMPTY_QUERY:
        return false;
    default:
        return true;
    }
}

class PostgresBackend;

class PgCursor final : public Cursor
{
public:
    PgCursor(PostgresBackend& backend, const QString& sql, PGresult* first, bool kept);
    // Rows of a COPY ... TO STDOUT that the session is sending, with the columns of `shape` (the
    // query's description, which the cursor takes).
    PgCursor(PostgresBackend& backend, const QString& sql, PGresult* shape);
    ~PgCursor() override;

    int columnCount() const override { return columns() ? PQnfields(columns()) : 0; }
    QString columnName(int column) const override { return QString::fromUtf8(PQfname(columns(), column)); }
    QString declaredType(int) const override { return {}; }
    QVariant value(int column) const override
    {
        return m_atRow ? pgValue(PQftype(columns(), column), field(column)) : QVariant();
    }
    bool isNull(int column) const override { return !m_atRow || field(column).null; }
    QString text(int column) const override
    {
        return m_atRow ? pgCellText(PQftype(columns(), column), field(column)) : QString();
    }
    bool appendText(int column, QString& out) const override
    {
        return m_atRow && pgAppendText(PQftype(columns(), column), field(column), out);
    }
    using Cursor::cell;
    Rows::Cell cell(int column, QByteArrayView& utf8, qlonglong& number) const override
    {
        return m_atRow ? pgCell(PQftype(columns(), column), field(column), utf8, number) : Rows::Cell::Null;
    }
    void cells(int from, std::span<Rows::CellValue> out) const override
    {
        if (!m_atRow) {
            for (Rows::CellValue& v : out)
                v.kind = Rows::Cell::Null;
            return;
        }
        if (m_copy)
            pgCells(m_fields, m_shape, from, out, m_columns);
        else
            pgCells(m_row, m_index, from, out, m_columns);
    }

    // Reads out what the session still sends for these rows: another statement is about to go.
    void drain();
    bool active() const { return m_active; }
    bool copying() const { return m_copy; }
    // The first row of the copy read: false, with `error` set, when it failed.
    bool readFirstRow(QSqlError& error);
    // What drain() found when the rows failed.
    std::optional<QSqlError> drainFailure() const
    {
        return m_drained == Step::Failed ? std::optional<QSqlError>(m_drainError) : std::nullopt;
    }

protected:
    Step fetch(QSqlError& error) override;
    Step rest(QSqlError& error) override;
    void dropStatement() override;

private:
    PostgresBackend& session() const;
    // The copy's next row made the current one; once the copy ends, how it ended.
    Step copyRow(QSqlError& error);
    // Rows of a whole answer after the current one.
    bool batchRowsLeft() const { return m_atRow && !m_copy && m_index + 1 < PQntuples(m_row); }
    // What names and types the columns.
    const PGresult* columns() const { return m_copy ? m_shape : m_row; }
    // A value of the current row.
    PgField field(int column) const
    {
        return m_copy ? m_fields.at(size_t(column)) : pgField(m_row, m_index, column);
    }
    // The current row's result (one row of single-row mode, or a whole answer), or the result that ended
    // the rows, which still names their columns.
    PGresult* m_row;
    int m_index = 0;
    int m_wholeRows = 0; // the rows of a whole answer
    bool m_atRow = false;
    bool m_firstWaiting;
    bool m_active; // the session still sends answers for these rows
    bool m_kept;
    // A COPY's rows: their columns, the current row as the session gave it and its values in it
    // (or, unescaped, in room of their own).
    bool m_copy = false;
    PGresult* m_shape = nullptr;
    char* m_line = nullptr;
    std::vector<PgField> m_fields;
    QByteArray m_unescaped;
    // What drain() found: rows left, the end, or a failure.
    std::optional<Step> m_drained;
    QSqlError m_drainError;
    // How each column reads as a cell: every result of the statement has the same columns.
    mutable std::vector<PgColumn> m_columns;
};

class PgPrepared final : public PreparedRun
{
public:
    PgPrepared(PostgresBackend& backend, QString sql, QByteArray name)
        : m_backend(backend), m_sql(std::move(sql)), m_name(std::move(name))
    {
    }
    ~PgPrepared() override;
    qint64 exec(const QVariantList& params) override;

private:
    PostgresBackend& m_backend;
    QString m_sql;
    QByteArray m_name;
};

class PostgresBackend final : public Backend
{
public:
    PostgresBackend(const ConnectionInfo& info, PGconn* session) : Backend(info), m_session(session) {}
    ~PostgresBackend() override { detachAll(); }

    PGconn* handle() const { return m_session; }
    int sessionProcess() const override { return PQbackendPID(m_session); }

    qint64 exec(const QString& sql, const QVariantList& params, bool keep) override
    {
        readyToSend();
        PGresult* first = send(sql, params, keep);
        const qint64 n = finish(sql, first, keep, failedStatement(sql));
        afterRun(sql, keep);
        return n;
    }

    std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params, bool keep,
                                  bool whole) override
    {
        readyToSend();
        PGresult* first = send(sql, params, keep, !whole);
        const ExecStatusType status = first ? PQresultStatus(first) : PGRES_FATAL_ERROR;
        if (status == PGRES_SINGLE_TUPLE) {
            auto cursor = std::make_unique<PgCursor>(*this, sql, first, keep);
            m_active = cursor.get();
            return cursor;
        }
        if (failed(first)) {
            const QSqlError e = statementError("Unable to create query", first);
            PQclear(first);
            discardAnswers();
            if (keep)
                dropKept(sql);
            failWith(failedStatement(sql), e);
        }
        discardAnswers();
        afterRun(sql, keep);
        return std::make_unique<PgCursor>(*this, sql, first, keep);
    }

    // The rows of the query as one COPY ... TO STDOUT in the text format: the server sends every
    // row without waiting to be asked, as it does for pg_dump, and each row's texts are what a
    // result would hold. COPY takes no values beside it: each goes into the query as a literal
    // quoted by libpq, typed by the query as a value sent beside it would be. The query is described
    // first, for its columns' names and types. One row is read at once, so that a statement that
    // fails at once reads as it does in single-row mode; then the others. Sent by the extended
    // protocol, which takes one statement only, so a read-only session stays read-only.
    std::unique_ptr<Cursor> queryInBatches(const QString& sql, const QVariantList& params, bool keep) override
    {
        // Outside a transaction the rows are the statement's own, as every other query's.
        if (!m_inTransaction)
            return query(sql, params, keep, false);
        readyToSend();
        PgParameters values;
        parameters(sql, params, values);
        std::optional<QSqlError> unquoted;
        const QByteArray text = params.isEmpty() ? sql.toUtf8() : replacedMarks(sql, [&](int number) {
            const char* value = values.pointers[number - 1];
            if (!value)
                return QStringLiteral("NULL");
            char* quoted = PQescapeLiteral(m_session, value, qstrlen(value));
            if (!quoted) {
                unquoted = pgError("Unable to create query", m_session, nullptr);
                return QString();
            }
            const QString literal = QString::fromUtf8(quoted);
            PQfreemem(quoted);
            return literal;
        });
        if (unquoted)
            failWith(failedStatement(sql), *unquoted);
        PGresult* shape = PQprepare(m_session, "", text.constData(), 0, nullptr);
        if (!failed(shape)) {
            PQclear(shape);
            shape = PQdescribePrepared(m_session, "");
        }
        PGresult* started = nullptr;
        if (!failed(shape) && PQsendQueryParams(m_session, ("COPY (" + text + ") TO STDOUT").constData(), 0,
                                                nullptr, nullptr, nullptr, nullptr, 0))
            started = PQgetResult(m_session);
        if (failed(shape) || !started || PQresultStatus(started) != PGRES_COPY_OUT) {
            const QSqlError e = statementError("Unable to create query", failed(shape) ? shape : started);
            PQclear(shape);
            PQclear(started);
            discardAnswers();
            failWith(failedStatement(sql), e);
        }
        PQclear(started);
        auto cursor = std::make_unique<PgCursor>(*this, sql, shape);
        m_active = cursor.get();
        QSqlError error;
        if (!cursor->readFirstRow(error))
            failWith(failedStatement(sql), error);
        return cursor;
    }

    std::unique_ptr<PreparedRun> prepare(const QString& sql) override
    {
        readyToSend();
        const QByteArray name = "qorx_" + QByteArray::number(++g_statementNames);
        prepareNamed(sql, name);
        return std::make_unique<PgPrepared>(*this, sql, name);
    }

    void begin(BeginKind kind, const QString& sql) override
    {
        readyToSend();
        PGresult* r = simple(sql);
        if (failed(r)) {
            const QSqlError e = kind == BeginKind::Snapshot ? statementError("Unable to create query", r)
                                                            : statementError("Could not begin transaction", r,
                                                                             QSqlError::TransactionError);
            PQclear(r);
            failWith(QStringLiteral("Cannot begin a transaction"), e);
        }
        PQclear(r);
        m_inTransaction = true;
        m_abortCause.reset();
    }

    void commit() override
    {
        readyToSend();
        PGresult* r = simple("COMMIT");
        // A transaction that a failed statement aborted answers its COMMIT with a ROLLBACK.
        const bool rolledBack = !failed(r) && qstrcmp(PQcmdStatus(r), "ROLLBACK") == 0;
        if (failed(r) || rolledBack) {
            QSqlError e = statementError("Could not commit transaction", r, QSqlError::TransactionError);
            // The failure that aborted the transaction unseen (rows given up) is what the commit
            // tells; a failure its caller was told of is named in general words.
            if (rolledBack)
                e = m_abortCause ? *m_abortCause
                                 : QSqlError(e.driverText(),
                                             QStringLiteral("a statement of the transaction failed, so the "
                                                            "engine rolled it back"),
                                             QSqlError::TransactionError);
            PQclear(r);
            // A ROLLBACK answer ended the transaction already.
            if (rolledBack) {
                m_inTransaction = false;
                m_abortCause.reset();
            } else {
                QSqlError ignored;
                rollback(ignored);
            }
            failWith(QStringLiteral("Cannot commit the transaction"), e);
        }
        PQclear(r);
        m_inTransaction = false;
        m_abortCause.reset();
    }

    bool rollback(QSqlError& error) override
    {
        readyToSend();
        m_inTransaction = false;
        m_abortCause.reset();
        PGresult* r = simple("ROLLBACK");
        const bool ok = !failed(r);
        if (!ok)
            error = pgError("Could not rollback transaction", m_session, r, QSqlError::TransactionError);
        PQclear(r);
        return ok;
    }

    void forgetKept() override
    {
        for (auto& [sql, name] : m_kept)
            m_retired.push_back(std::move(name));
        m_kept.clear();
    }

    // The ROLLBACK of a session going back to the pool is sent and its answer left for the next
    // user (the server ends the transaction as it reads it).
    bool endForReuse() override
    {
        detachAll();
        settleWire();
        if (!m_inTransaction)
            return PQstatus(m_session) == CONNECTION_OK && PQtransactionStatus(m_session) == PQTRANS_IDLE;
        m_inTransaction = false;
        m_abortCause.reset();
        if (!PQsendQueryParams(m_session, "ROLLBACK", 0, nullptr, nullptr, nullptr, nullptr, 0))
            return false;
        m_rollbackUnread = true;
        return true;
    }

    bool aliveForReuse() override;

    void close(bool) override { detachAll(); }

    // For a COPY on the session: whatever the session still sends is read out first.
    PGconn* sessionForCopy()
    {
        readyToSend();
        return m_session;
    }

    void dropKept(const QString& sql)
    {
        const auto it = m_kept.find(sql);
        if (it == m_kept.end())
            return;
        m_retired.push_back(std::move(it->second));
        m_kept.erase(it);
    }

    void retire(QByteArray name) { m_retired.push_back(std::move(name)); }

    void ended(PgCursor& cursor)
    {
        if (m_active == &cursor)
            m_active = nullptr;
    }

    // Rows given up while the session still sends them: their answers are read before the next
    // statement goes. A COPY's rest is read out now (its answers cannot be read as a statement's).
    void givenUp(PgCursor& cursor)
    {
        if (m_active != &cursor)
            return;
        m_active = nullptr;
        if (cursor.copying()) {
            cursor.drain();
            noteUnseenFailure(cursor.drainFailure());
        } else {
            m_unread = true;
        }
    }

    void discardAnswers()
    {
        while (PGresult* rest = PQgetResult(m_session))
            PQclear(rest);
    }

    // The answers still due read out; the first failure among them.
    std::optional<QSqlError> readOutAnswers()
    {
        std::optional<QSqlError> failure;
        while (PGresult* rest = PQgetResult(m_session)) {
            if (failed(rest) && !failure)
                failure = pgError("Unable to get result", m_session, rest);
            PQclear(rest);
        }
        return failure;
    }

    // The error of a statement that failed, as its caller is told: in a transaction that a
    // failure nobody read aborted (the rest of rows given up), the engine answers every statement
    // with "current transaction is aborted"; the caller is told the failure itself.
    QSqlError statementError(const char* driverText, const PGresult* result,
                             QSqlError::ErrorType type = QSqlError::StatementError)
    {
        if (m_abortCause && result &&
            qstrcmp(PQresultErrorField(result, PG_DIAG_SQLSTATE), kInFailedTransaction) == 0)
            return *m_abortCause;
        // Any other failure is told to its caller: from now on it is what ended the transaction.
        if (failed(result))
            m_abortCause.reset();
        return pgError(driverText, m_session, result, type);
    }

    const std::optional<QSqlError>& abortCause() const { return m_abortCause; }

    // The texts of `params` for `sql`; throws, naming the statement, for a value no parameter can
    // carry.
    void parameters(const QString& sql, const QVariantList& params, PgParameters& values) const
    {
        QString refused;
        if (!pgParameters(params, values, refused))
            fail(QStringLiteral("%1: %2 [%3]").arg(failedStatement(sql), refused, info().redacted()));
    }

    // Sends a statement and reads its first answer, in single-row mode unless `singleRow` is false
    // (then the answer holds all the rows). Kept statements run under their name, prepared at their
    // first run; the others are sent unnamed with their values.
    PGresult* send(const QString& sql, const QVariantList& params, bool keep, bool singleRow = true)
    {
        PgParameters values;
        parameters(sql, params, values);
        const QByteArray* name = keep ? keptName(sql) : nullptr;
        int sent = 0;
        if (name) {
            sent = PQsendQueryPrepared(m_session, name->constData(), int(values.pointers.size()),
                                       values.pointers.data(), nullptr, nullptr, 0);
        } else {
            const QByteArray text = params.isEmpty() ? sql.toUtf8() : numberedMarks(sql);
            sent = PQsendQueryParams(m_session, text.constData(), int(values.pointers.size()), nullptr,
                                     values.pointers.data(), nullptr, nullptr, 0);
        }
        if (!sent)
            failWith(failedStatement(sql), pgError("Unable to send query", m_session, nullptr));
        if (singleRow)
            PQsetSingleRowMode(m_session);
        return PQgetResult(m_session);
    }

    // Reads the rest of a statement's answers; the rows it affected. Throws `what` when it failed.
    qint64 finish(const QString& sql, PGresult* first, bool keep, const QString& what)
    {
        qint64 affected = 0;
        std::optional<QSqlError> error;
        for (PGresult* r = first; r; r = PQgetResult(m_session)) {
            if (failed(r)) {
                if (!error)
                    error = statementError("Unable to create query", r);
            } else if (PQresultStatus(r) != PGRES_SINGLE_TUPLE) {
                affected = QByteArray(PQcmdTuples(r)).toLongLong();
            }
            PQclear(r);
        }
        if (!first && !error)
            error = pgError("Unable to create query", m_session, nullptr);
        if (error) {
            if (keep)
                dropKept(sql);
            failWith(what, *error);
        }
        return affected;
    }

    // Before a statement goes: rows still being sent are settled, and names given up are
    // deallocated once no transaction is open (an aborted one would refuse it).
    void readyToSend()
    {
        sending();
        if (!m_inTransaction && !m_retired.empty()) {
            std::vector<QByteArray> names;
            names.swap(m_retired);
            for (const QByteArray& name : names)
                PQclear(simple("DEALLOCATE " + name));
        }
    }

    // A statement without values, its answer read whole.
    PGresult* simple(const QByteArray& sql)
    {
        if (!PQsendQueryParams(m_session, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
            return nullptr;
        PGresult* answer = PQgetResult(m_session);
        discardAnswers();
        return answer;
    }
    PGresult* simple(const QString& sql) { return simple(sql.toUtf8()); }
    PGresult* simple(const char* sql) { return simple(QByteArray::fromRawData(sql, qstrlen(sql))); }

    void prepareNamed(const QString& sql, const QByteArray& name);

protected:
    void settleWire() override
    {
        if (m_active) {
            PgCursor* active = std::exchange(m_active, nullptr);
            active->drain();
            noteUnseenFailure(active->drainFailure());
        }
        if (std::exchange(m_unread, false))
            noteUnseenFailure(readOutAnswers());
    }

private:
    // The name of the kept statement of this text, prepared now when it is new; null when the
    // cache is full (the text then runs unnamed).
    const QByteArray* keptName(const QString& sql)
    {
        const auto it = m_kept.find(sql);
        if (it != m_kept.end())
            return &it->second;
        if (m_kept.size() >= kMaxKept)
            return nullptr;
        const QByteArray name = "qorx_" + QByteArray::number(++g_statementNames);
        prepareNamed(sql, name);
        return &m_kept.emplace(sql, name).first->second;
    }

    void afterRun(const QString& sql, bool keep)
    {
        // A kept plan of a table whose columns changed would fail ("cached plan must not change
        // result type") or read the old columns.
        if (!keep && changesSchema(sql))
            forgetKept();
    }

    bool probe()
    {
        readyToSend();
        PGresult* r = simple("select 1");
        const bool alive = r && PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        return alive;
    }

    PGconn* m_session;
    std::unordered_map<QString, QByteArray> m_kept;
    // Names given up, deallocated once no transaction is open.
    std::vector<QByteArray> m_retired;
    // Rows given up inside a transaction whose unread rest failed: the failure that aborted it,
    // which its next statements and its commit tell.
    void noteUnseenFailure(const std::optional<QSqlError>& failure)
    {
        if (failure && PQtransactionStatus(m_session) == PQTRANS_INERROR)
            m_abortCause = failure;
    }

    PgCursor* m_active = nullptr;
    bool m_unread = false;
    bool m_rollbackUnread = false;
    std::optional<QSqlError> m_abortCause;
};

// A read-only connection prepares through SQL's PREPARE, which takes only a query or a data
// change, never a utility statement (COMMIT, SET ...) that could undo its read-only transaction.
void PostgresBackend::prepareNamed(const QString& sql, const QByteArray& name)
{
    PGresult* made = nullptr;
    const QByteArray text = numberedMarks(sql);
    if (readOnly)
        made = simple("PREPARE " + name + " AS " + text);
    else
        made = PQprepare(m_session, name.constData(), text.constData(), 0, nullptr);
    if (failed(made)) {
        const QSqlError e = statementError("Unable to prepare statement", made);
        PQclear(made);
        failWith(unpreparedStatement(sql), e);
    }
    PQclear(made);
}

// A message the server sends outside any statement: FATAL or PANIC announces the session's end
// (an ordinary notice while a ROLLBACK is answered is dropped).
void noteSessionEnd(void* rolledBack, const PGresult* message)
{
    const char* severity = PQresultErrorField(message, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity && (qstrcmp(severity, "FATAL") == 0 || qstrcmp(severity, "PANIC") == 0))
        *static_cast<bool*>(rolledBack) = false;
}

// A kept session is handed out again without a round trip when it is idle, its status is good
// and its socket has nothing waiting (a session the server ends gets a last message and its socket
// closed); otherwise it is asked with "select 1". The ROLLBACK its last user sent without waiting
// is answered first; a session that could not end its transaction is not handed out, nor one whose
// end the server announced in the same read.
bool PostgresBackend::aliveForReuse()
{
    if (std::exchange(m_rollbackUnread, false)) {
        bool rolledBack = true;
        const PQnoticeReceiver previous = PQsetNoticeReceiver(m_session, noteSessionEnd, &rolledBack);
        while (PGresult* answer = PQgetResult(m_session)) {
            rolledBack = rolledBack && PQresultStatus(answer) == PGRES_COMMAND_OK;
            PQclear(answer);
        }
        PQsetNoticeReceiver(m_session, previous, nullptr);
        if (!rolledBack)
            return false;
    }
    if (PQstatus(m_session) != CONNECTION_OK || PQtransactionStatus(m_session) != PQTRANS_IDLE)
        return probe();
    pollfd socket{PQsocket(m_session), POLLIN, 0};
    if (socket.fd < 0 || poll(&socket, 1, 0) != 0)
        return probe();
    return true;
}

PgCursor::PgCursor(PostgresBackend& backend, const QString& sql, PGresult* first, bool kept)
    : Cursor(backend, sql), m_row(first), m_firstWaiting(PQresultStatus(first) == PGRES_SINGLE_TUPLE),
      m_active(m_firstWaiting), m_kept(kept)
{
    if (PQresultStatus(first) == PGRES_TUPLES_OK) {
        m_wholeRows = PQntuples(first);
        m_index = -1;
    }
}

PgCursor::PgCursor(PostgresBackend& backend, const QString& sql, PGresult* shape)
    : Cursor(backend, sql), m_row(nullptr), m_firstWaiting(false), m_active(true), m_kept(false),
      m_copy(true), m_shape(shape), m_fields(size_t(PQnfields(shape)))
{
}

bool PgCursor::readFirstRow(QSqlError& error)
{
    switch (copyRow(error)) {
    case Step::Row:
        // Given by the first next().
        m_atRow = false;
        m_firstWaiting = true;
        return true;
    case Step::End:
        return true;
    case Step::Failed:
        // Told as a statement that fails at once is told in single-row mode.
        error = QSqlError(QStringLiteral("QPSQL: Unable to create query"), error.databaseText(), error.type(),
                          error.nativeErrorCode());
        return false;
    }
    return false;
}

Step PgCursor::copyRow(QSqlError& error)
{
    PGconn* s = session().handle();
    PQfreemem(std::exchange(m_line, nullptr));
    m_atRow = false;
    int got = PQgetCopyData(s, &m_line, 0);
    const bool fits = got < 0 || pgCopyRow(m_line, got, m_fields, m_unescaped);
    if (got >= 0 && fits) {
        m_atRow = true;
        return Step::Row;
    }
    PQfreemem(std::exchange(m_line, nullptr));
    m_active = false;
    session().ended(*this);
    // A row that does not fit leaves the rest of the copy to read out before its end.
    for (char* line = nullptr; !fits && got >= 0; PQfreemem(std::exchange(line, nullptr)))
        got = PQgetCopyData(s, &line, 0);
    // The copy's own end tells how it went: a row the server could not give (a value it failed to
    // compute, a session it ended) fails the rows, not ends them.
    PGresult* last = PQgetResult(s);
    Step step = Step::End;
    if (!fits || got == -2 || failed(last)) {
        error = fits ? pgError("Unable to get result", s, last)
                     : QSqlError(QStringLiteral("QPSQL: Unable to get result"),
                                 QStringLiteral("a row of the copy does not match its columns"),
                                 QSqlError::StatementError);
        step = Step::Failed;
    }
    PQclear(last);
    session().discardAnswers();
    return step;
}

PgCursor::~PgCursor()
{
    if (m_active && backend())
        session().givenUp(*this);
    PQclear(m_row);
    PQclear(m_shape);
    PQfreemem(m_line);
}

PostgresBackend& PgCursor::session() const
{
    return *static_cast<PostgresBackend*>(backend());
}

Step PgCursor::fetch(QSqlError& error)
{
    if (m_firstWaiting) {
        m_firstWaiting = false;
        m_atRow = true;
        return Step::Row;
    }
    if (batchRowsLeft()) {
        ++m_index;
        return Step::Row;
    }
    m_atRow = false;
    if (!m_active) {
        if (m_drained == Step::Failed) {
            error = m_drainError;
            return Step::Failed;
        }
        // A whole answer: its first row (batchRowsLeft() walks the others), already here.
        if (m_index + 1 < m_wholeRows) {
            ++m_index;
            m_atRow = true;
            return Step::Row;
        }
        return Step::End;
    }
    if (m_copy)
        return copyRow(error);
    PGresult* next = PQgetResult(static_cast<PGconn*>(session().handle()));
    if (next && PQresultStatus(next) == PGRES_SINGLE_TUPLE) {
        PQclear(m_row);
        m_row = next;
        m_atRow = true;
        return Step::Row;
    }
    m_active = false;
    session().ended(*this);
    // A row the server could not give (a value it failed to compute, a session it ended) is an
    // error, not the end of the rows.
    if (failed(next)) {
        error = pgError("Unable to get result", session().handle(), next);
        PQclear(next);
        session().discardAnswers();
        return Step::Failed;
    }
    PQclear(m_row);
    m_row = next;
    session().discardAnswers();
    return Step::End;
}

void PgCursor::drain()
{
    if (!m_active)
        return;
    m_active = false;
    Step found = m_firstWaiting ? Step::Row : Step::End;
    PGconn* s = session().handle();
    if (m_copy) {
        char* line = nullptr;
        int got = 0;
        while ((got = PQgetCopyData(s, &line, 0)) >= 0) {
            PQfreemem(line);
            found = Step::Row;
        }
        if (got == -2) {
            m_drainError = pgError("Unable to get result", s, nullptr);
            found = Step::Failed;
        }
    }
    while (PGresult* r = PQgetResult(s)) {
        if (!failed(r) && PQntuples(r) > 0) {
            found = Step::Row;
        } else if (failed(r) && found != Step::Failed) {
            m_drainError = pgError("Unable to get result", s, r);
            found = Step::Failed;
        }
        PQclear(r);
    }
    m_drained = found;
}

Step PgCursor::rest(QSqlError& error)
{
    if (m_active) {
        session().ended(*this);
        drain();
    }
    if (batchRowsLeft())
        return Step::Row;
    if (m_drained) {
        error = m_drainError;
        return *m_drained;
    }
    return m_firstWaiting || m_index + 1 < m_wholeRows ? Step::Row : Step::End;
}

void PgCursor::dropStatement()
{
    if (m_kept && backend())
        session().dropKept(sql());
}

PgPrepared::~PgPrepared()
{
    m_backend.retire(std::move(m_name));
}

qint64 PgPrepared::exec(const QVariantList& params)
{
    m_backend.readyToSend();
    PgParameters values;
    m_backend.parameters(m_sql, params, values);
    if (!PQsendQueryPrepared(m_backend.handle(), m_name.constData(), int(values.pointers.size()),
                             values.pointers.data(), nullptr, nullptr, 0))
        m_backend.failWith(failedStatement(m_sql),
                           pgError("Unable to send query", m_backend.handle(), nullptr));
    PQsetSingleRowMode(m_backend.handle());
    return m_backend.finish(m_sql, PQgetResult(m_backend.handle()), false, failedStatement(m_sql));
}

} // namespace

std::shared_ptr<Backend> postgresBackend(const ConnectionInfo& info, const QSqlDatabase& db)
{
    // The driver registers the handle under the name of the C type behind the typedef.
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    PGconn* session =
        v.isValid() && (qstrcmp(v.typeName(), "PGconn*") == 0 || qstrcmp(v.typeName(), "pg_conn*") == 0)
            ? *static_cast<PGconn* const*>(v.constData())
            : nullptr;
    if (!session)
        fail(QStringLiteral("The PostgreSQL driver of Qt gives no session handle [%1]").arg(info.redacted()));
    return std::make_shared<PostgresBackend>(info, session);
}

PgCopyIn::PgCopyIn(Backend& backend, const QString& sql)
    : m_session(static_cast<PostgresBackend&>(backend).sessionForCopy())
{
    PGresult* started =
        PQexecParams(m_session, sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    m_copying = PQresultStatus(started) == PGRES_COPY_IN;
    if (!m_copying) {
        failedWith(started);
        m_ended = true;
        const std::optional<QSqlError>& cause = static_cast<PostgresBackend&>(backend).abortCause();
        if (cause && sqlState == QLatin1String(kInFailedTransaction)) {
            message = cause->databaseText();
            sqlState = cause->nativeErrorCode();
            context.clear();
        }
    }
    PQclear(started);
}

PgCopyIn::~PgCopyIn()
{
    if (!m_ended) {
        PQputCopyEnd(m_session, "the copy was given up");
        end();
    }
}

bool PgCopyIn::put(const char* data, qsizetype size)
{
    if (m_copying && PQputCopyData(m_session, data, int(size)) != 1) {
        message = QString::fromUtf8(PQerrorMessage(m_session)).trimmed();
        PQputCopyEnd(m_session, "the rows could not be sent");
        m_copying = false;
    }
    return m_copying;
}

bool PgCopyIn::end()
{
    if (m_ended)
        return message.isEmpty();
    m_ended = true;
    if (m_copying)
        PQputCopyEnd(m_session, nullptr);
    m_copying = false;
    while (PGresult* r = PQgetResult(m_session)) {
        if (PQresultStatus(r) == PGRES_COMMAND_OK)
            rows = QByteArray(PQcmdTuples(r)).toLongLong();
        else
            failedWith(r);
        PQclear(r);
    }
    return message.isEmpty();
}

void PgCopyIn::failedWith(const pg_result* result)
{
    if (!message.isEmpty())
        return;
    message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_session)).trimmed();
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(m_session)).trimmed();
    sqlState = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_SQLSTATE));
    context = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_CONTEXT));
}

} // namespace qorx::db
