#include "PostgresInternal.h"

#include <QAtomicInteger>
#include <QSqlDriver>
#include <QVarLengthArray>

#include <poll.h>

#include <cstring>

namespace qorx::db {

namespace {

QAtomicInteger<quint64> g_statementNames;

// Enough for every statement text of one operation; texts beyond it run unnamed.
constexpr size_t kMaxKept = 256;

} // namespace

QSqlError pgError(const char* driverText, pg_conn* session, const PGresult* result, QSqlError::ErrorType type)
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

qint64 PostgresBackend::exec(const QString& sql, const QVariantList& params, bool keep)
{
    readyToSend();
    PGresult* first = send(sql, params, keep);
    const qint64 n = finish(sql, first, keep, failedStatement(sql));
    afterRun(sql, keep);
    return n;
}

std::unique_ptr<Cursor> PostgresBackend::query(const QString& sql, const QVariantList& params, bool keep,
                                               bool whole)
{
    if (whole && !m_ahead.empty())
        if (std::unique_ptr<Cursor> taken = takeAhead(sql, params, keep))
            return taken;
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

// The queries go in one pipeline, under the names they were kept by, with one synchronisation
// point after the last: the server runs them one after another and sends their answers as it
// goes, while this session is left to its caller until one of them is asked for. Where anything
// stands in the way (a query not kept yet, a value no parameter carries, a libpq without
// pipelines) nothing is sent and each query runs when asked for, failing there if it fails.
bool PostgresBackend::sendAhead(const std::vector<Connection::WholeQuery>& queries)
{
    readyToSend();
    dropAhead();
    if (queries.empty())
        return false;
    std::vector<PgParameters> values(queries.size());
    std::vector<const QByteArray*> names(queries.size());
    for (size_t i = 0; i < queries.size(); ++i) {
        const auto kept = m_kept.find(queries[i].sql);
        QString refused;
        if (kept == m_kept.end() || !pgParameters(queries[i].params, values[i], refused))
            return false;
        names[i] = &kept->second;
    }
    try {
        if (!PQenterPipelineMode(m_session))
            return false;
    } catch (const QorxError&) {
        return false; // a libpq before pipelines
    }
    m_pipeline = true;
    // A synchronisation point first: libpq keeps the single-row mode of the statement before for
    // the first query of a pipeline, and sets it back at the next query of its queue.
    const bool leading = PQpipelineSync(m_session);
    for (size_t i = 0; leading && i < queries.size(); ++i) {
        if (!PQsendQueryPrepared(m_session, names[i]->constData(), int(values[i].pointers.size()),
                                 values[i].pointers.data(), nullptr, nullptr, 0))
            break;
        Ahead& sent = m_ahead.emplace_back();
        sent.sql = queries[i].sql;
        sent.params = queries[i].params;
    }
    if (m_ahead.size() < queries.size() || !PQpipelineSync(m_session)) {
        // The session failed under the sending: what went is read out, and each query runs (and
        // fails as the session does) when asked for.
        settleAhead();
        dropAhead();
        return false;
    }
    return true;
}

std::unique_ptr<Cursor> PostgresBackend::takeAhead(const QString& sql, const QVariantList& params, bool keep)
{
    Ahead& next = m_ahead.front();
    if (next.sql != sql || next.params != params)
        return nullptr;
    if (!next.read)
        readAhead(next);
    Ahead taken = std::move(next);
    m_ahead.pop_front();
    // Answers are read in the order sent: once the last is read, the pipeline is done with.
    if (m_ahead.empty() || m_ahead.back().read)
        settleAhead();
    if (taken.failure) {
        if (keep)
            dropKept(sql);
        failWith(failedStatement(sql), *taken.failure);
    }
    afterRun(sql, keep);
    return std::make_unique<PgCursor>(*this, sql, std::exchange(taken.answer, nullptr), keep);
}

// A query's answers end with a null result. One that failed is a failure, and every query after it
// in the pipeline is skipped by the server (PGRES_PIPELINE_ABORTED): each of those is told the
// failure that skipped it, as a statement after a failure in the transaction would be.
void PostgresBackend::readAhead(Ahead& ahead)
{
    ahead.read = true;
    while (PGresult* r = PQgetResult(m_session)) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_PIPELINE_SYNC) {
            // The leading synchronisation point (see sendAhead).
        } else if (status == PGRES_PIPELINE_ABORTED || failed(r)) {
            // In a transaction that an earlier failure nobody asked for aborted, that failure.
            if (!m_pipelineFailure)
                m_pipelineFailure = statementError("Unable to create query", r);
            if (!ahead.failure)
                ahead.failure = m_pipelineFailure;
        } else if (!ahead.answer) {
            ahead.answer = std::exchange(r, nullptr);
        }
        PQclear(r);
    }
    if (!ahead.answer && !ahead.failure)
        ahead.failure = pgError("Unable to create query", m_session, nullptr);
    if (ahead.failure && ahead.answer)
        PQclear(std::exchange(ahead.answer, nullptr));
}

void PostgresBackend::settleAhead()
{
    if (!m_pipeline)
        return;
    for (Ahead& a : m_ahead)
        if (!a.read)
            readAhead(a);
    // Then the synchronisation point, after which the session leaves pipeline mode.
    while (PGresult* r = PQgetResult(m_session)) {
        const bool synchronised = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (synchronised)
            break;
    }
    PQexitPipelineMode(m_session);
    m_pipeline = false;
    m_pipelineFailure.reset();
    // A failure nobody has asked for yet aborted the transaction: the commit tells it.
    for (const Ahead& a : m_ahead)
        if (a.failure) {
            noteUnseenFailure(a.failure);
            break;
        }
}

void PostgresBackend::dropAhead()
{
    for (Ahead& a : m_ahead)
        PQclear(a.answer);
    m_ahead.clear();
}

std::unique_ptr<PreparedRun> PostgresBackend::prepare(const QString& sql)
{
    readyToSend();
    const QByteArray name = "qorx_" + QByteArray::number(++g_statementNames);
    prepareNamed(sql, name);
    return std::make_unique<PgPrepared>(*this, sql, name);
}

void PostgresBackend::begin(BeginKind kind, const QString& sql)
{
    readyToSend();
    dropAhead();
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
    m_snapshot = kind == BeginKind::Snapshot;
    m_abortCause.reset();
}

void PostgresBackend::commit()
{
    readyToSend();
    dropAhead();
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

bool PostgresBackend::rollback(QSqlError& error)
{
    readyToSend();
    dropAhead();
    m_inTransaction = false;
    m_abortCause.reset();
    PGresult* r = simple("ROLLBACK");
    const bool ok = !failed(r);
    if (!ok)
        error = pgError("Could not rollback transaction", m_session, r, QSqlError::TransactionError);
    PQclear(r);
    return ok;
}

void PostgresBackend::forgetKept()
{
    for (auto& [sql, name] : m_kept)
        m_retired.push_back(std::move(name));
    m_kept.clear();
    m_shapes.clear();
}

// The ROLLBACK of a session going back to the pool is sent and its answer left for the next
// user (the server ends the transaction as it reads it).
bool PostgresBackend::endForReuse()
{
    detachAll();
    settleWire();
    dropAhead();
    if (!m_inTransaction)
        return PQstatus(m_session) == CONNECTION_OK && PQtransactionStatus(m_session) == PQTRANS_IDLE;
    m_inTransaction = false;
    m_abortCause.reset();
    if (!PQsendQueryParams(m_session, "ROLLBACK", 0, nullptr, nullptr, nullptr, nullptr, 0))
        return false;
    m_rollbackUnread = true;
    return true;
}

// For a COPY on the session: whatever the session still sends is read out first.
PGconn* PostgresBackend::sessionForCopy()
{
    readyToSend();
    return m_session;
}

void PostgresBackend::dropKept(const QString& sql)
{
    m_shapes.erase(sql);
    const auto it = m_kept.find(sql);
    if (it == m_kept.end())
        return;
    m_retired.push_back(std::move(it->second));
    m_kept.erase(it);
}

void PostgresBackend::ended(PgCursor& cursor)
{
    if (m_active == &cursor)
        m_active = nullptr;
}

// Rows given up while the session still sends them: their answers are read before the next
// statement goes. A COPY's rest is read out now (its answers cannot be read as a statement's).
void PostgresBackend::givenUp(PgCursor& cursor)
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

void PostgresBackend::discardAnswers()
{
    while (PGresult* rest = PQgetResult(m_session))
        PQclear(rest);
}

// The answers still due read out; the first failure among them.
std::optional<QSqlError> PostgresBackend::readOutAnswers()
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
QSqlError PostgresBackend::statementError(const char* driverText, const PGresult* result,
                                          QSqlError::ErrorType type)
{
    if (m_abortCause && result &&
        qstrcmp(PQresultErrorField(result, PG_DIAG_SQLSTATE), kInFailedTransaction) == 0)
        return *m_abortCause;
    // Any other failure is told to its caller: from now on it is what ended the transaction.
    if (failed(result))
        m_abortCause.reset();
    return pgError(driverText, m_session, result, type);
}

// The texts of `params` for `sql`; throws, naming the statement, for a value no parameter can
// carry.
void PostgresBackend::parameters(const QString& sql, const QVariantList& params, PgParameters& values) const
{
    QString refused;
    if (!pgParameters(params, values, refused))
        fail(QStringLiteral("%1: %2 [%3]").arg(failedStatement(sql), refused, info().redacted()));
}

// Sends a statement and reads its first answer, in single-row mode unless `singleRow` is false
// (then the answer holds all the rows). Kept statements run under their name, prepared at their
// first run; the others are sent unnamed with their values.
PGresult* PostgresBackend::send(const QString& sql, const QVariantList& params, bool keep, bool singleRow)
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
qint64 PostgresBackend::finish(const QString& sql, PGresult* first, bool keep, const QString& what)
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
void PostgresBackend::readyToSend()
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
PGresult* PostgresBackend::simple(const QByteArray& sql)
{
    if (!PQsendQueryParams(m_session, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
        return nullptr;
    PGresult* answer = PQgetResult(m_session);
    discardAnswers();
    return answer;
}

void PostgresBackend::settleWire()
{
    settleAhead();
    if (m_active) {
        PgCursor* active = std::exchange(m_active, nullptr);
        active->drain();
        noteUnseenFailure(active->drainFailure());
    }
    if (std::exchange(m_unread, false))
        noteUnseenFailure(readOutAnswers());
}

// The name of the kept statement of this text, prepared now when it is new; null when the
// cache is full (the text then runs unnamed).
const QByteArray* PostgresBackend::keptName(const QString& sql)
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

void PostgresBackend::afterRun(const QString& sql, bool keep)
{
    // A kept plan of a table whose columns changed would fail ("cached plan must not change
    // result type") or read the old columns.
    if (!keep && changesSchema(sql))
        forgetKept();
}

bool PostgresBackend::probe()
{
    readyToSend();
    PGresult* r = simple("select 1");
    const bool alive = r && PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
    return alive;
}

// Rows given up inside a transaction whose unread rest failed: the failure that aborted it,
// which its next statements and its commit tell.
void PostgresBackend::noteUnseenFailure(const std::optional<QSqlError>& failure)
{
    if (failure && PQtransactionStatus(m_session) == PQTRANS_INERROR)
        m_abortCause = failure;
}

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

namespace {

// A message the server sends outside any statement: FATAL or PANIC announces the session's end
// (an ordinary notice while a ROLLBACK is answered is dropped).
void noteSessionEnd(void* rolledBack, const PGresult* message)
{
    const char* severity = PQresultErrorField(message, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity && (qstrcmp(severity, "FATAL") == 0 || qstrcmp(severity, "PANIC") == 0))
        *static_cast<bool*>(rolledBack) = false;
}

} // namespace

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

PgCursor::~PgCursor()
{
    if (m_active && backend())
        session().givenUp(*this);
    PQclear(m_row);
    PQfreemem(m_line);
}

qsizetype PgCursor::listCells(int column, std::vector<Rows::CellValue>& out) const
{
    if (!m_atRow || m_copy)
        return -1;
    const PgField field = pgField(m_row, m_index, column);
    if (size_t(column) >= m_lastLists.size())
        m_lastLists.resize(size_t(column) + 1);
    LastList& last = m_lastLists[size_t(column)];
    // A column's lists often repeat from row to row (the flags of tables of one field count, all
    // of a layout shared by tables alike): a list the same as the one before, read into the same
    // cells, is left there rather than read again; another costs a comparison of its bytes.
    if (!field.null && last.count >= 0 && last.out == &out && last.cells == out.data() &&
        qsizetype(out.size()) >= last.count && last.bytes.size() == field.size &&
        std::memcmp(last.bytes.constData(), field.bytes, size_t(field.size)) == 0)
        return last.count;
    last.count = pgListCells(PQftype(m_row, column), column, field, out, m_listUnescaped, repeatedTexts());
    if (last.count < 0)
        return last.count;
    last.bytes.resize(field.size);
    std::memcpy(last.bytes.data(), field.bytes, size_t(field.size));
    last.out = &out;
    last.cells = out.data();
    return last.count;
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

} // namespace qorx::db
