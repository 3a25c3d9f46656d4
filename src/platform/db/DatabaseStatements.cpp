#include "DatabaseInternal.h"

#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

namespace qorx::db {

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

Rows::Rows(std::unique_ptr<QSqlQuery> query) : m_query(std::move(query)) {}
Rows::Rows(std::unique_ptr<QSqlQuery> query, QString sql, std::weak_ptr<StatementCache> home)
    : m_query(std::move(query)), m_sql(std::move(sql)), m_home(std::move(home))
{
}
Rows::Rows(std::shared_ptr<SqliteStatement> statement, QString sql, std::weak_ptr<StatementCache> home)
    : m_sqlite(std::move(statement)), m_sql(std::move(sql)), m_home(std::move(home))
{
}
Rows::Rows(Rows&&) noexcept = default;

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
    }
    return *this;
}

Rows::~Rows()
{
    giveBack();
}

void Rows::giveBack()
{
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
    return m_query && m_query->next();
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
    if (!m_query || column < 0 || column >= columnNames().size())
        fail(QStringLiteral("The result has no column %1").arg(column));
    return normalise(m_query->value(column));
}

QVariant Rows::value(const QString& column) const
{
    const QStringList& names = columnNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(column, Qt::CaseInsensitive) == 0)
            return m_sqlite ? m_sqlite->value(i) : normalise(m_query->value(i));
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
    // A text is taken out of its variant instead of being copied from it.
    QVariant v = value(column);
    if (v.typeId() == QMetaType::QString)
        return std::move(*static_cast<QString*>(v.data()));
    return v.toString();
}

void Rows::appendText(int column, QString& out) const
{
    if (m_sqlite) {
        if (column < 0 || column >= m_sqlite->columnCount())
            fail(QStringLiteral("The result has no column %1").arg(column));
        m_sqlite->appendText(column, out);
        return;
    }
    const QVariant v = value(column);
    if (v.typeId() == QMetaType::QString)
        out.append(*static_cast<const QString*>(v.constData()));
    else
        out.append(v.toString());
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
