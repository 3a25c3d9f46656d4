#include "DatabaseInternal.h"
#include "SqliteText.h"

#include <QAtomicInteger>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVarLengthArray>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <utility>

namespace qorx::db {

// ---------------------------------------------------------------------------------------------
// PostgreSQL row bytes
//
// Qt's PostgreSQL driver fetches a forward-only result one row at a time, each row a result of
// its own, and makes every value a variant through a chain of calls before the gateway widens its
// integers. Texts and whole numbers, nearly every value the repository holds, are read here from
// the bytes of the row the driver holds, into what the driver and the gateway would have made of
// them together; every other type, and an empty text, still goes through the driver.

namespace {

// Type numbers of the server's catalogue (pg_type), fixed since its first releases.
constexpr Oid kBoolOid = 16;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kTextOid = 25;
constexpr Oid kBpcharOid = 1042;
constexpr Oid kVarcharOid = 1043;

bool isTextType(Oid type)
{
    return type == kTextOid || type == kVarcharOid || type == kBpcharOid;
}

bool isWholeNumberType(Oid type)
{
    return type == kInt4Oid || type == kInt8Oid || type == kInt2Oid;
}

// The driver's result of the query's current row, when it holds that one row alone.
PGresult* currentPgRow(const QSqlQuery& query)
{
    const QVariant handle = query.result()->handle();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGresult*") != 0 && qstrcmp(handle.typeName(), "pg_result*") != 0))
        return nullptr;
    PGresult* row = *static_cast<PGresult* const*>(handle.constData());
    return row && PQntuples(row) == 1 ? row : nullptr;
}

// A text read as SQLite reads its own (through UTF-16): U+FFFE and U+FFFF, which the server keeps
// but XML does not allow, become the replacement character U+FFFD, so that a stored text reads
// the same on both engines.
void readAsSqliteReadsIt(QString& text)
{
    const qsizetype n = text.size();
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < n; ++i)
        if (in[i] >= 0xFFFE) {
            char16_t* out = reinterpret_cast<char16_t*>(text.data());
            for (qsizetype k = i; k < n; ++k)
                if (out[k] >= 0xFFFE)
                    out[k] = 0xFFFD;
            return;
        }
}

// The server sends text in the connection's encoding, UTF-8 as the driver sets it; ASCII, most of
// what is stored, reads the same as Latin-1 without decoding.
QString pgText(const char* bytes, int size)
{
    if (isAsciiText(bytes, size))
        return QString::fromLatin1(bytes, size);
    QString text = QString::fromUtf8(bytes, size);
    readAsSqliteReadsIt(text);
    return text;
}

// A whole number as the server writes it (digits after an optional minus); false for anything
// else, which the driver then reads.
bool pgWholeNumber(const char* bytes, int size, qlonglong& number)
{
    const auto [end, error] = std::from_chars(bytes, bytes + size, number);
    return error == std::errc() && end == bytes + size && size > 0;
}

} // namespace

bool Connection::Impl::readsPgRowBytes() const
{
    if (!pgRowBytesLooked) {
        pgRowBytesLooked = true;
        pgRowBytes = info.engine == Engine::PostgreSQL && qEnvironmentVariable("QORX_DB_DIRECT") != QLatin1String("0");
    }
    return pgRowBytes;
}

// ---------------------------------------------------------------------------------------------
// PostgreSQL statements below the driver
//
// For a prepared statement the driver sends "EXECUTE name (values)" as a simple query: every
// value written into the text with its quotes escaped, and the server parsing that text and
// evaluating each value as an expression before it binds them, for every run. The extended
// protocol sends the values as texts to the statement the session prepared once, which the
// server reads as it reads the driver's quoted values. Rows still come one at a time, as the
// driver reads them, so a long result never sits in memory whole.

namespace {

QAtomicInteger<quint64> g_pgStatementNames;

// The driver's texts of an error (its driver text and the session's message with the SQLSTATE),
// so that a failure reads the same whichever way the statement went.
QSqlError pgError(const char* driverText, pg_conn* session, const PGresult* result)
{
    QString message = QString::fromUtf8(PQerrorMessage(session));
    QString code;
    if (result) {
        code = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        message += QStringLiteral("(%1)").arg(code);
    }
    return QSqlError(QStringLiteral("QPSQL: ") + QLatin1String(driverText), message, QSqlError::StatementError,
                     code);
}

bool isAsciiWordCharacter(QChar ch)
{
    return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'_';
}

// The text with its "?" marks numbered ("$1", "$2" ...) outside quotes, as the driver numbers
// them; null when it holds a mark the driver reads as a named one (":name"), so that the driver
// keeps such a text.
QByteArray numberedMarks(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    QChar closingQuote;
    int count = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = sql.at(i);
        if (!closingQuote.isNull()) {
            if (ch == closingQuote)
                closingQuote = QChar();
        } else if (ch == u'?') {
            out += QLatin1Char('$') + QString::number(++count);
            continue;
        } else if (ch == u':' && (i == 0 || sql.at(i - 1) != u':') && i + 1 < n &&
                   isAsciiWordCharacter(sql.at(i + 1))) {
            return {};
        } else if (ch == u'\'' || ch == u'"' || ch == u'`') {
            closingQuote = ch;
        }
        out += ch;
    }
    return out.toUtf8();
}

// A value as the text the server reads for its parameter, as the driver would have written it
// into its EXECUTE (a NULL: no text); false for a value the driver writes otherwise.
bool pgParameterText(const QVariant& value, QByteArray& text, bool& null)
{
    null = false;
    if (!value.isValid() || value.isNull()) {
        null = true;
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString& s = *static_cast<const QString*>(value.constData());
        if (s.isNull()) {
            null = true;
            return true;
        }
        // A text holding NUL cannot travel as a parameter's text.
        if (s.contains(QChar(u'\0')))
            return false;
        text = s.toUtf8();
        return true;
    }
    case QMetaType::Bool:
        text = value.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
        return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
        text = QByteArray::number(value.toLongLong());
        return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        text = QByteArray::number(value.toULongLong());
        return true;
    default:
        return false;
    }
}

} // namespace

// The BEGIN and the kept statement's run in one simple query, one round trip: the run's values
// written into its EXECUTE as the driver writes them (texts as quoted literals), the statement
// itself prepared already. Returns with the BEGIN's answer read; throws as beginSnapshot would.
void Connection::Impl::sendWithBegin(const QString& begin, const QByteArray& name,
                                     const QVarLengthArray<const char*, 16>& values) const
{
    PGconn* session = pgHandle();
    QByteArray text = begin.toUtf8() + "; EXECUTE " + name;
    for (qsizetype i = 0; i < values.size(); ++i) {
        text += i == 0 ? " (" : ", ";
        if (!values[i]) {
            text += "NULL";
            continue;
        }
        char* literal = PQescapeLiteral(session, values[i], strlen(values[i]));
        if (!literal) {
            inTransaction = false;
            failWith(QStringLiteral("Cannot begin a transaction"), pgError("Unable to send query", session, nullptr));
        }
        text += literal;
        PQfreemem(literal);
    }
    if (!values.isEmpty())
        text += ')';
    if (!PQsendQuery(session, text.constData())) {
        inTransaction = false;
        failWith(QStringLiteral("Cannot begin a transaction"), pgError("Unable to send query", session, nullptr));
    }
    PQsetSingleRowMode(session);
    PGresult* begun = PQgetResult(session);
    if (PQresultStatus(begun) != PGRES_COMMAND_OK) {
        const QSqlError e = pgError("Unable to begin transaction", session, begun);
        PQclear(begun);
        discardAnswers(session);
        inTransaction = false;
        failWith(QStringLiteral("Cannot begin a transaction"), e);
    }
    PQclear(begun);
}

pg_conn* postgresHandleOf(const QSqlDatabase& db)
{
    // The driver registers the handle under the name of the C type behind the typedef.
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (v.isValid() && (qstrcmp(v.typeName(), "PGconn*") == 0 || qstrcmp(v.typeName(), "pg_conn*") == 0))
        return *static_cast<PGconn* const*>(v.constData());
    return nullptr;
}

void discardAnswers(pg_conn* session)
{
    while (PGresult* rest = PQgetResult(session))
        PQclear(rest);
}

pg_conn* Connection::Impl::pgHandle() const
{
    if (!pgLooked) {
        pgLooked = true;
        pg = postgresHandleOf(db());
    }
    return pg;
}

void Connection::Impl::deallocateRetiredPg() const
{
    std::vector<QByteArray> names;
    names.swap(cache->retiredPgNames);
    PGconn* session = pgHandle();
    if (!session || PQstatus(session) != CONNECTION_OK)
        return;
    ++cache->pgWire;
    for (const QByteArray& name : names)
        PQclear(PQexec(session, ("DEALLOCATE " + name).constData()));
}

std::optional<Rows> Connection::Impl::queryBelowDriver(const QString& sql, const QVariantList& params,
                                                       bool& hooked) const
{
    hooked = false;
    StatementCache::PgPrepared* kept = cache->pgPrepared(sql);
    if (kept && kept->name.isEmpty())
        return std::nullopt;
    // The last rows read through the driver still live: the driver may give up whatever the
    // session answers when they end.
    if (!cache->pgDriverRows.expired())
        return std::nullopt;
    PGconn* session = pgHandle();
    if (!session)
        return std::nullopt;
    QVarLengthArray<QByteArray, 16> texts(params.size());
    QVarLengthArray<const char*, 16> values(params.size());
    for (qsizetype i = 0; i < params.size(); ++i) {
        bool null = false;
        if (!pgParameterText(params[i], texts[i], null))
            return std::nullopt;
        values[i] = null ? nullptr : texts[i].constData();
    }

    // A BEGIN not sent yet goes in this query's round trip (and first, should the driver run it).
    QString begin = std::exchange(pendingBegin, QString());
    try {
        beforeStatement(sql);
    } catch (...) {
        pendingBegin = begin;
        throw;
    }
    hooked = true;
    pendingBegin = begin;
    if (!inTransaction)
        releaseRetired();
    // Rows still being read below the driver give up their rest, as the driver's do.
    if (PQtransactionStatus(session) == PQTRANS_ACTIVE)
        discardAnswers(session);
    ++cache->pgWire;
    cache->pgDirectOpen = 0;

    if (!kept) {
        StatementCache::PgPrepared prepared;
        const QByteArray text = numberedMarks(sql);
        if (!text.isNull()) {
            const QByteArray name = "qorx_" + QByteArray::number(++g_pgStatementNames);
            PGresult* made = PQprepare(session, name.constData(), text.constData(), 0, nullptr);
            if (PQresultStatus(made) != PGRES_COMMAND_OK) {
                const QSqlError e = pgError("Unable to prepare statement", session, made);
                PQclear(made);
                failWith(QStringLiteral("Cannot prepare the statement \"%1\"").arg(sql.simplified()), e);
            }
            PQclear(made);
            PGresult* shape = PQdescribePrepared(session, name.constData());
            bool below = PQresultStatus(shape) == PGRES_COMMAND_OK && PQnfields(shape) > 0;
            for (int c = 0; below && c < PQnfields(shape); ++c) {
                const Oid type = PQftype(shape, c);
                below = isTextType(type) || isWholeNumberType(type) || type == kBoolOid;
                prepared.columns << QString::fromUtf8(PQfname(shape, c));
            }
            PQclear(shape);
            if (below)
                prepared.name = name;
            else
                PQclear(PQexec(session, ("DEALLOCATE " + name).constData()));
        }
        kept = &cache->keepPgPrepared(sql, std::move(prepared));
        if (kept->name.isEmpty())
            return std::nullopt;
    }

    begin = std::exchange(pendingBegin, QString());
    if (begin.isEmpty()) {
        if (!PQsendQueryPrepared(session, kept->name.constData(), int(values.size()), values.data(), nullptr,
                                 nullptr, 0))
            failWith(QStringLiteral("The statement \"%1\" failed").arg(sql.simplified()),
                     pgError("Unable to send query", session, nullptr));
        PQsetSingleRowMode(session);
    } else {
        sendWithBegin(begin, kept->name, values);
    }
    PGresult* first = PQgetResult(session);
    const ExecStatusType status = first ? PQresultStatus(first) : PGRES_FATAL_ERROR;
    if (status == PGRES_SINGLE_TUPLE) {
        cache->pgDirectOpen = cache->pgWire;
        return Rows(session, first, kept->columns, cache, cache->pgWire);
    }
    const QSqlError e = status == PGRES_TUPLES_OK ? QSqlError() : pgError("Unable to create query", session, first);
    PQclear(first);
    discardAnswers(session);
    if (status != PGRES_TUPLES_OK)
        failWith(QStringLiteral("The statement \"%1\" failed").arg(sql.simplified()), e);
    return Rows(session, nullptr, kept->columns, cache, cache->pgWire);
}

// ---------------------------------------------------------------------------------------------
// Statement

Statement::Statement(Connection& connection, QString sql, std::unique_ptr<QSqlQuery> query,
                     std::shared_ptr<SqliteStatement> sqlite)
    : m_connection(&connection), m_sql(std::move(sql)), m_query(std::move(query)), m_sqlite(std::move(sqlite))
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
    if (m_sqlite) {
        QSqlError error;
        if (!m_sqlite->bind(params, error) || !m_sqlite->start(error))
            impl.failWith(QStringLiteral("The statement \"%1\" failed").arg(m_sql.simplified()), error);
        const qint64 n = sqlite3_changes(sqlite3_db_handle(m_sqlite->handle()));
        m_sqlite->reset();
        return n;
    }
    for (int i = 0; i < params.size(); ++i)
        m_query->bindValue(i, bindable(params[i]));
    if (!m_query->exec())
        impl.failWith(QStringLiteral("The statement \"%1\" failed").arg(m_sql.simplified()), m_query->lastError());
    const qint64 n = m_query->numRowsAffected();
    m_query->finish();
    return n < 0 ? 0 : n;
}

// ---------------------------------------------------------------------------------------------
// Rows

Rows::Rows(std::unique_ptr<QSqlQuery> query, bool readRowBytes)
    : m_query(std::move(query)), m_readRowBytes(readRowBytes)
{
}
Rows::Rows(std::unique_ptr<QSqlQuery> query, QString sql, std::weak_ptr<StatementCache> home, bool readRowBytes)
    : m_query(std::move(query)), m_sql(std::move(sql)), m_home(std::move(home)), m_readRowBytes(readRowBytes)
{
}
Rows::Rows(std::shared_ptr<SqliteStatement> statement, QString sql, std::weak_ptr<StatementCache> home)
    : m_sqlite(std::move(statement)), m_sql(std::move(sql)), m_home(std::move(home))
{
}
Rows::Rows(pg_conn* session, pg_result* first, QStringList columns, std::weak_ptr<StatementCache> home,
           quint64 wire)
    : m_home(std::move(home)), m_columns(std::move(columns)), m_haveColumns(true), m_readRowBytes(true),
      m_pgRow(first), m_pgSession(first ? session : nullptr), m_pgWire(wire), m_pgFirstWaiting(first != nullptr)
{
}
Rows::Rows(Rows&& other) noexcept
    : m_query(std::move(other.m_query)), m_sqlite(std::move(other.m_sqlite)), m_sql(std::move(other.m_sql)),
      m_home(std::move(other.m_home)), m_columns(std::move(other.m_columns)), m_haveColumns(other.m_haveColumns),
      m_readRowBytes(other.m_readRowBytes), m_pgRow(std::exchange(other.m_pgRow, nullptr)),
      m_pgSession(std::exchange(other.m_pgSession, nullptr)), m_pgWire(other.m_pgWire),
      m_pgFirstWaiting(std::exchange(other.m_pgFirstWaiting, false)), m_pgDriverRows(std::move(other.m_pgDriverRows))
{
}

Rows& Rows::operator=(Rows&& other) noexcept
{
    if (this != &other) {
        giveBack();
        m_query = std::move(other.m_query);
        m_sqlite = std::move(other.m_sqlite);
        m_columns = std::move(other.m_columns);
        m_haveColumns = other.m_haveColumns;
        m_sql = std::move(other.m_sql);
        m_home = std::move(other.m_home);
        m_readRowBytes = other.m_readRowBytes;
        m_pgRow = std::exchange(other.m_pgRow, nullptr);
        m_pgSession = std::exchange(other.m_pgSession, nullptr);
        m_pgWire = other.m_pgWire;
        m_pgFirstWaiting = std::exchange(other.m_pgFirstWaiting, false);
        m_pgDriverRows = std::move(other.m_pgDriverRows);
    }
    return *this;
}

Rows::~Rows()
{
    giveBack();
}

void Rows::giveBack()
{
    if (m_pgSession) {
        PQclear(m_pgRow);
        m_pgRow = nullptr;
        // The session answers the next statement only once this one's answer is read out.
        if (const std::shared_ptr<StatementCache> home = m_home.lock(); home && home->pgWire == m_pgWire) {
            discardAnswers(m_pgSession);
            home->pgDirectOpen = 0;
        }
        m_pgSession = nullptr;
        return;
    }
    m_pgRow = nullptr;
    m_pgDriverRows.reset();
    if (m_sqlite) {
        if (const std::shared_ptr<StatementCache> home = m_home.lock())
            home->giveSqlite(m_sql, std::move(m_sqlite));
        m_sqlite.reset();
        return;
    }
    if (!m_query)
        return;
    if (const std::shared_ptr<StatementCache> home = m_home.lock())
        home->give(m_sql, std::move(m_query));
    m_query.reset();
}

bool Rows::next()
{
    if (m_sqlite)
        return m_sqlite->next();
    if (m_pgSession)
        return nextBelowDriver();
    m_pgRow = nullptr;
    if (!m_query || !m_query->next())
        return false;
    if (m_readRowBytes)
        m_pgRow = currentPgRow(*m_query);
    return true;
}

bool Rows::nextBelowDriver()
{
    if (m_pgFirstWaiting) {
        m_pgFirstWaiting = false;
        return true;
    }
    PQclear(m_pgRow);
    m_pgRow = nullptr;
    const std::shared_ptr<StatementCache> home = m_home.lock();
    if (!home || home->pgWire != m_pgWire) {
        // The connection closed, or another statement was sent since, which gave up the rest of
        // these rows as the driver gives up the rows of its statement.
        m_pgSession = nullptr;
        return false;
    }
    PGresult* row = PQgetResult(m_pgSession);
    const ExecStatusType status = row ? PQresultStatus(row) : PGRES_TUPLES_OK;
    if (status == PGRES_SINGLE_TUPLE) {
        m_pgRow = row;
        return true;
    }
    // A row the server could not give (a broken connection, a value it failed to compute) is an
    // error, not the end of the rows.
    const QString error = status == PGRES_TUPLES_OK ? QString() : QString::fromUtf8(PQresultErrorMessage(row));
    PQclear(row);
    discardAnswers(m_pgSession);
    home->pgDirectOpen = 0;
    m_pgSession = nullptr;
    if (status != PGRES_TUPLES_OK)
        fail(QStringLiteral("The rows of the statement could not be read: %1").arg(error.trimmed()));
    return false;
}

const QStringList& Rows::columnNames() const
{
    if (!m_haveColumns && m_sqlite) {
        // The driver's record names a column as SQLite does, without double quotes.
        const int count = m_sqlite->columnCount();
        for (int i = 0; i < count; ++i) {
            const void* name = sqlite3_column_name16(m_sqlite->handle(), i);
            m_columns << QString(reinterpret_cast<const QChar*>(name)).remove(QLatin1Char('"'));
        }
        m_haveColumns = true;
    }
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
    if (m_sqlite) {
        if (column < 0 || column >= m_sqlite->columnCount())
            fail(QStringLiteral("The result has no column %1").arg(column));
        return m_sqlite->value(column);
    }
    if (m_pgRow) {
        if (column < 0 || column >= PQnfields(m_pgRow))
            fail(QStringLiteral("The result has no column %1").arg(column));
        const Oid type = PQftype(m_pgRow, column);
        if (isTextType(type) || isWholeNumberType(type) || type == kBoolOid) {
            if (PQgetisnull(m_pgRow, 0, column))
                return QVariant();
            const char* bytes = PQgetvalue(m_pgRow, 0, column);
            const int size = PQgetlength(m_pgRow, 0, column);
            qlonglong number = 0;
            if (type == kBoolOid)
                return QVariant(bytes[0] == 't');
            if (isWholeNumberType(type) && pgWholeNumber(bytes, size, number))
                return QVariant(number);
            if (isTextType(type) && size > 0)
                return QVariant(pgText(bytes, size));
            // Below the driver nothing else reads the row: an empty text as the driver makes it.
            if (m_pgSession && isTextType(type))
                return QVariant(QString::fromUtf8(bytes, size));
            if (m_pgSession)
                fail(QStringLiteral("The column %1 holds no whole number: %2")
                         .arg(column)
                         .arg(QString::fromUtf8(bytes, size)));
        }
    }
    if (!m_query || column < 0 || column >= columnNames().size())
        fail(QStringLiteral("The result has no column %1").arg(column));
    QVariant v = normalise(m_query->value(column));
    if (v.typeId() == QMetaType::QString && m_query->driver() &&
        m_query->driver()->dbmsType() == QSqlDriver::PostgreSQL) {
        QString text = std::move(*static_cast<QString*>(v.data()));
        readAsSqliteReadsIt(text);
        return QVariant(std::move(text));
    }
    return v;
}

QVariant Rows::value(const QString& column) const
{
    const QStringList& names = columnNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(column, Qt::CaseInsensitive) == 0)
            return m_sqlite ? m_sqlite->value(i) : value(i);
    fail(QStringLiteral("The result has no column '%1'").arg(column));
}

bool Rows::isNull(int column) const
{
    if (m_sqlite) {
        if (column < 0 || column >= m_sqlite->columnCount())
            fail(QStringLiteral("The result has no column %1").arg(column));
        return m_sqlite->isNull(column);
    }
    return value(column).isNull();
}

bool Rows::isNull(const QString& column) const
{
    return value(column).isNull();
}

QString Rows::text(int column) const
{
    if (m_sqlite) {
        if (column < 0 || column >= m_sqlite->columnCount())
            fail(QStringLiteral("The result has no column %1").arg(column));
        return m_sqlite->text(column);
    }
    if (m_pgRow && column >= 0 && column < PQnfields(m_pgRow)) {
        const Oid type = PQftype(m_pgRow, column);
        if (isTextType(type) || isWholeNumberType(type)) {
            if (PQgetisnull(m_pgRow, 0, column))
                return QString();
            // The server writes a whole number as its shortest digits, as QString::number would.
            const int size = PQgetlength(m_pgRow, 0, column);
            if (size > 0)
                return pgText(PQgetvalue(m_pgRow, 0, column), size);
        }
    }
    // A text is taken out of its variant instead of being copied from it.
    QVariant v = value(column);
    if (v.typeId() == QMetaType::QString)
        return std::move(*static_cast<QString*>(v.data()));
    return v.toString();
}

bool Rows::appendText(int column, QString& out) const
{
    if (m_sqlite) {
        if (column < 0 || column >= m_sqlite->columnCount())
            fail(QStringLiteral("The result has no column %1").arg(column));
        return m_sqlite->appendText(column, out);
    }
    if (m_pgRow && column >= 0 && column < PQnfields(m_pgRow)) {
        const Oid type = PQftype(m_pgRow, column);
        if (isTextType(type) || isWholeNumberType(type)) {
            if (PQgetisnull(m_pgRow, 0, column))
                return false;
            const char* bytes = PQgetvalue(m_pgRow, 0, column);
            const int size = PQgetlength(m_pgRow, 0, column);
            if (isAsciiText(bytes, size))
                out.append(QLatin1StringView(bytes, size));
            else
                out.append(pgText(bytes, size));
            return true;
        }
    }
    const QVariant v = value(column);
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString)
        out.append(*static_cast<const QString*>(v.constData()));
    else
        out.append(v.toString());
    return true;
}

Rows::Cell Rows::cell(int column, QString& text, qlonglong& number) const
{
    if (m_sqlite) {
        if (column < 0 || column >= m_sqlite->columnCount())
            fail(QStringLiteral("The result has no column %1").arg(column));
        sqlite3_stmt* statement = m_sqlite->handle();
        if (!m_sqlite->atRow() || !statement)
            return Cell::Null;
        // The value read through one call of the statement (each takes and leaves the connection's
        // lock); a connection and its rows serve one thread at a time, so the value needs no lock
        // of its own.
        sqlite3_value* value = sqlite3_column_value(statement, column);
        switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            return Cell::Null;
        case SQLITE_INTEGER:
            number = sqlite3_value_int64(value);
            return Cell::Integer;
        case SQLITE_TEXT: {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
            const int size = sqlite3_value_bytes(value);
            // The held text is kept when the bytes are ASCII and the same units, told in one pass;
            // a null text is no empty one: it is replaced, never kept.
            if (bytes && !text.isNull() && text.size() == size) {
                const auto* held = reinterpret_cast<const char16_t*>(text.constData());
                int i = 0;
                while (i < size && uchar(bytes[i]) < 0x80 && held[i] == uchar(bytes[i]))
                    ++i;
                if (i == size)
                    return Cell::Text;
            }
            if (bytes && isAsciiText(bytes, size)) {
                text = QString::fromLatin1(bytes, size);
                return Cell::Text;
            }
            QString read = sqliteColumnText(statement, column);
            if (text.isNull() || read != text)
                text = std::move(read);
            return Cell::Text;
        }
        default:
            return Cell::Other;
        }
    }
    const QVariant v = value(column);
    if (v.isNull())
        return Cell::Null;
    if (v.typeId() == QMetaType::LongLong) {
        number = *static_cast<const qlonglong*>(v.constData());
        return Cell::Integer;
    }
    if (v.typeId() != QMetaType::QString)
        return Cell::Other;
    const QString& read = *static_cast<const QString*>(v.constData());
    if (text.isNull() || read.isNull() || read != text)
        text = read;
    return Cell::Text;
}

int Rows::columnCount() const
{
    if (m_sqlite)
        return m_sqlite->columnCount();
    return columnNames().size();
}

QString Rows::columnName(int column) const
{
    return columnNames().value(column);
}

QString Rows::declaredType(int column) const
{
    if (m_sqlite) {
        if (column < 0 || column >= m_sqlite->columnCount())
            return {};
        const char* type = sqlite3_column_decltype(m_sqlite->handle(), column);
        return type ? QString::fromUtf8(type).toUpper() : QString();
    }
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

} // namespace qorx::db
