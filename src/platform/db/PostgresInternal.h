#pragma once

// Private to the files of the PostgreSQL back end (PostgresBackend.cpp: the session, its statements
// and their results; PostgresCopy.cpp: COPY out of and into the session).

#include "DatabaseInternal.h"
#include "PostgresValues.h"

#include <libpq-fe.h>

#include <deque>
#include <optional>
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

// SQLSTATE in_failed_sql_transaction: "current transaction is aborted, commands ignored until end
// of transaction block".
constexpr const char* kInFailedTransaction = "25P02";

// The error of a failed step with the words Qt's driver used for it, the session's message and
// its SQLSTATE, so that a failure reads as it always read.
QSqlError pgError(const char* driverText, pg_conn* session, const PGresult* result,
                  QSqlError::ErrorType type = QSqlError::StatementError);

bool failed(const PGresult* result);

class PostgresBackend;

class PgCursor final : public Cursor
{
public:
    PgCursor(PostgresBackend& backend, const QString& sql, PGresult* first, bool kept);
    // Rows of a COPY ... TO STDOUT that the session is sending, with the columns of `shape` (the
    // query's description, which the cursor shares). `kept`: the description is a kept statement's.
    PgCursor(PostgresBackend& backend, const QString& sql, std::shared_ptr<PGresult> shape, bool kept);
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
            pgCells(m_fields, m_shape.get(), from, out, m_columns, repeatedTexts());
        else
            pgCells(m_row, m_index, from, out, m_columns, repeatedTexts());
    }

    qsizetype listCells(int column, std::vector<Rows::CellValue>& out) const override;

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
    const PGresult* columns() const { return m_copy ? m_shape.get() : m_row; }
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
    std::shared_ptr<PGresult> m_shape;
    char* m_line = nullptr;
    std::vector<PgField> m_fields;
    QByteArray m_unescaped;
    // What drain() found: rows left, the end, or a failure.
    std::optional<Step> m_drained;
    QSqlError m_drainError;
    // How each column reads as a cell: every result of the statement has the same columns.
    mutable std::vector<PgColumn> m_columns;
    // Room for a list's element that was written with escapes, kept from row to row.
    mutable QByteArray m_listUnescaped;
    // By column: the list read last, its bytes as the server wrote them, and where its cells went.
    struct LastList
    {
        QByteArray bytes;
        const std::vector<Rows::CellValue>* out = nullptr;
        const Rows::CellValue* cells = nullptr;
        qsizetype count = -1;
    };
    mutable std::vector<LastList> m_lastLists;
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
    ~PostgresBackend() override
    {
        detachAll();
        dropAhead();
    }

    PGconn* handle() const { return m_session; }
    int sessionProcess() const override { return PQbackendPID(m_session); }

    qint64 exec(const QString& sql, const QVariantList& params, bool keep) override;
    std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params, bool keep,
                                  bool whole) override;
    std::unique_ptr<Cursor> queryInBatches(const QString& sql, const QVariantList& params,
                                           bool keep) override;
    bool sendAhead(const std::vector<Connection::WholeQuery>& queries) override;
    std::unique_ptr<PreparedRun> prepare(const QString& sql) override;

    void begin(BeginKind kind, const QString& sql) override;
    void commit() override;
    bool rollback(QSqlError& error) override;

    void forgetKept() override;
    bool endForReuse() override;
    bool aliveForReuse() override;
    void close(bool) override { detachAll(); }

    PGconn* sessionForCopy();
    void dropKept(const QString& sql);
    // The columns of the kept statement of `sql` (prepared now when new), described once for
    // every run of it; null when the statement cache is full. Throws when the server refuses it.
    std::shared_ptr<PGresult> keptShape(const QString& sql);
    void retire(QByteArray name) { m_retired.push_back(std::move(name)); }
    void ended(PgCursor& cursor);
    void givenUp(PgCursor& cursor);
    void discardAnswers();
    std::optional<QSqlError> readOutAnswers();
    QSqlError statementError(const char* driverText, const PGresult* result,
                             QSqlError::ErrorType type = QSqlError::StatementError);
    const std::optional<QSqlError>& abortCause() const { return m_abortCause; }
    void parameters(const QString& sql, const QVariantList& params, PgParameters& values) const;
    PGresult* send(const QString& sql, const QVariantList& params, bool keep, bool singleRow = true);
    qint64 finish(const QString& sql, PGresult* first, bool keep, const QString& what);
    void readyToSend();
    PGresult* simple(const QByteArray& sql);
    PGresult* simple(const QString& sql) { return simple(sql.toUtf8()); }
    PGresult* simple(const char* sql) { return simple(QByteArray::fromRawData(sql, qstrlen(sql))); }
    void prepareNamed(const QString& sql, const QByteArray& name);

protected:
    void settleWire() override;

private:
    const QByteArray* keptName(const QString& sql);
    void afterRun(const QString& sql, bool keep);
    bool probe();
    void noteUnseenFailure(const std::optional<QSqlError>& failure);

    // A query sent ahead (Connection::sendAhead), and once read off the wire its whole answer or
    // why it failed.
    struct Ahead
    {
        QString sql;
        QVariantList params;
        bool read = false;
        PGresult* answer = nullptr;
        std::optional<QSqlError> failure;
    };
    // The rows of the next query sent ahead when it is this one (read off the wire now if they
    // are still on it); null when it is not. Throws its failure as running it would.
    std::unique_ptr<Cursor> takeAhead(const QString& sql, const QVariantList& params, bool keep);
    void readAhead(Ahead& ahead);
    // Every answer still on the wire read and kept, and the session out of pipeline mode: another
    // statement is about to go.
    void settleAhead();
    // Answers nobody asked for let go.
    void dropAhead();

    PGconn* m_session;
    std::unordered_map<QString, QByteArray> m_kept;
    // The descriptions of kept statements that COPY read (keptShape), dropped with them.
    std::unordered_map<QString, std::shared_ptr<PGresult>> m_shapes;
    // Names given up, deallocated once no transaction is open.
    std::vector<QByteArray> m_retired;
    PgCursor* m_active = nullptr;
    bool m_unread = false;
    bool m_rollbackUnread = false;
    // The failure that aborted the transaction unseen (see noteUnseenFailure).
    std::optional<QSqlError> m_abortCause;
    // Queries sent ahead in the order sent, the answers read off the wire first; while any is on
    // the wire the session is in pipeline mode.
    std::deque<Ahead> m_ahead;
    bool m_pipeline = false;
    // The first failure in the pipeline, which the server skipped every query after for.
    std::optional<QSqlError> m_pipelineFailure;
};

// Inline for the rows' sake: each row of a COPY asks for its session.
inline PostgresBackend& PgCursor::session() const
{
    return *static_cast<PostgresBackend*>(backend());
}

} // namespace qorx::db
