#include "DatabaseInternal.h"
#include "SqliteText.h"

#include <QSqlRecord>
#include <QSqlResult>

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

// The server sends text in the connection's encoding, UTF-8 as the driver sets it; ASCII, most of
// what is stored, reads the same as Latin-1 without decoding.
QString pgText(const char* bytes, int size)
{
    if (isAsciiText(bytes, size))
        return QString::fromLatin1(bytes, size);
    return QString::fromUtf8(bytes, size);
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
Rows::Rows(Rows&& other) noexcept
    : m_query(std::move(other.m_query)), m_sqlite(std::move(other.m_sqlite)), m_sql(std::move(other.m_sql)),
      m_home(std::move(other.m_home)), m_columns(std::move(other.m_columns)), m_haveColumns(other.m_haveColumns),
      m_readRowBytes(other.m_readRowBytes), m_pgRow(std::exchange(other.m_pgRow, nullptr))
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
    }
    return *this;
}

Rows::~Rows()
{
    giveBack();
}

void Rows::giveBack()
{
    m_pgRow = nullptr;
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
    m_pgRow = nullptr;
    if (!m_query || !m_query->next())
        return false;
    if (m_readRowBytes)
        m_pgRow = currentPgRow(*m_query);
    return true;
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
        }
    }
    if (!m_query || column < 0 || column >= columnNames().size())
        fail(QStringLiteral("The result has no column %1").arg(column));
    return normalise(m_query->value(column));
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
                out.append(QString::fromUtf8(bytes, size));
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
