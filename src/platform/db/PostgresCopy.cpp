#include "PostgresInternal.h"

namespace qorx::db {

// ---------------------------------------------------------------------------------------------
// COPY out of the session (the rows of a long read inside a transaction) and into it (a bulk load).

// The rows of the query as one COPY ... TO STDOUT in the text format: the server sends every
// row without waiting to be asked, as it does for pg_dump, and each row's texts are what a
// result would hold. COPY takes no values beside it: each goes into the query as a literal
// quoted by libpq, typed by the query as a value sent beside it would be. The query's columns
// (names and types) come from its description: a kept statement is described once for all its
// runs, so that a run costs the one round trip of its COPY; any other query is described anew.
// One row is read at once, so that a statement that fails at once reads as it does in single-row
// mode; then the others. Sent by the extended protocol, which takes one statement only, so a
// read-only session stays read-only.
std::unique_ptr<Cursor> PostgresBackend::queryInBatches(const QString& sql, const QVariantList& params,
                                                        bool keep)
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
    std::shared_ptr<PGresult> shape = keep ? keptShape(sql) : nullptr;
    const bool described = shape != nullptr;
    if (!described) {
        PGresult* prepared = PQprepare(m_session, "", text.constData(), 0, nullptr);
        if (!failed(prepared)) {
            PQclear(prepared);
            prepared = PQdescribePrepared(m_session, "");
        }
        shape.reset(prepared, PQclear);
    }
    PGresult* started = nullptr;
    if (!failed(shape.get()) && PQsendQueryParams(m_session, ("COPY (" + text + ") TO STDOUT").constData(), 0,
                                                  nullptr, nullptr, nullptr, nullptr, 0))
        started = PQgetResult(m_session);
    if (failed(shape.get()) || !started || PQresultStatus(started) != PGRES_COPY_OUT) {
        const QSqlError e =
            statementError("Unable to create query", failed(shape.get()) ? shape.get() : started);
        PQclear(started);
        discardAnswers();
        if (described)
            dropKept(sql);
        failWith(failedStatement(sql), e);
    }
    PQclear(started);
    auto cursor = std::make_unique<PgCursor>(*this, sql, std::move(shape), described);
    m_active = cursor.get();
    QSqlError error;
    if (!cursor->readFirstRow(error)) {
        if (described)
            dropKept(sql);
        failWith(failedStatement(sql), error);
    }
    return cursor;
}

std::shared_ptr<PGresult> PostgresBackend::keptShape(const QString& sql)
{
    if (const auto it = m_shapes.find(sql); it != m_shapes.end())
        return it->second;
    const QByteArray* name = keptName(sql);
    if (!name)
        return nullptr;
    std::shared_ptr<PGresult> shape(PQdescribePrepared(m_session, name->constData()), PQclear);
    if (failed(shape.get())) {
        const QSqlError e = statementError("Unable to create query", shape.get());
        dropKept(sql);
        failWith(failedStatement(sql), e);
    }
    m_shapes.emplace(sql, shape);
    return shape;
}

PgCursor::PgCursor(PostgresBackend& backend, const QString& sql, std::shared_ptr<PGresult> shape, bool kept)
    : Cursor(backend, sql), m_row(nullptr), m_firstWaiting(false), m_active(true), m_kept(kept),
      m_copy(true), m_shape(std::move(shape)), m_fields(size_t(PQnfields(m_shape.get())))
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
