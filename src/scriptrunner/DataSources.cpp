#include "DataSources.h"

#include "QorxError.h"
#include "db/Database.h"
#include "db/SqliteText.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace qorx::script {

namespace {

const QString kSource = QStringLiteral("Data source");

// Pragmas that only list what the database holds; any other pragma with an argument sets a value.
bool listingPragma(const char* name)
{
    static const char* const listing[] = {"table_info",  "table_xinfo",      "index_list",    "index_info",
                                          "index_xinfo", "foreign_key_list", "database_list", "collation_list"};
    for (const char* l : listing)
        if (name && sqlite3_stricmp(name, l) == 0)
            return true;
    return false;
}

// The read-only flag alone lets VACUUM INTO write a copy anywhere and ATTACH open further files;
// the authorizer refuses at prepare time everything but reading.
int authorizeReading(void* ownWrites, int action, const char* detail1, const char* detail2, const char*, const char*)
{
    if (ownWrites && *static_cast<const bool*>(ownWrites))
        return SQLITE_OK;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    case SQLITE_PRAGMA: return detail2 == nullptr || listingPragma(detail1) ? SQLITE_OK : SQLITE_DENY;
    default: return SQLITE_DENY;
    }
}

// Sent as it stands: PostgreSQL prepares no transaction statements, and the gateway prepares
// every statement of a read-only connection.
void sendUtility(db::Connection& c, const QString& sql)
{
    QSqlQuery q(c.database());
    if (!q.exec(sql))
        throw QorxError(db::DatabaseError, kSource,
                        QStringLiteral("The data source refused \"%1\": %2").arg(sql, q.lastError().text()));
}

void beginReadOnly(db::Connection& c)
{
    sendUtility(c, QStringLiteral("START TRANSACTION READ ONLY"));
}

} // namespace

void allowOnlyReads(db::Connection& connection, const bool* ownWrites)
{
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw QorxError(db::DatabaseError, kSource, QStringLiteral("The SQLite connection gives no native handle"));
    sqlite3* h = *static_cast<sqlite3* const*>(handle.constData());
    if (!h || sqlite3_set_authorizer(h, &authorizeReading, const_cast<bool*>(ownWrites)) != SQLITE_OK)
        throw QorxError(db::DatabaseError, kSource, QStringLiteral("The SQLite connection cannot be made read-only"));
}

db::Rows querySource(db::Connection& source, const QString& sql)
{
    try {
        return source.query(sql);
    } catch (const QorxError&) {
        if (source.engine() == db::Engine::PostgreSQL) {
            sendUtility(source, QStringLiteral("ROLLBACK"));
            beginReadOnly(source);
        }
        throw;
    }
}

std::unique_ptr<SqliteSourceQuery> SqliteSourceQuery::run(db::Connection& source, const QString& sql)
{
    // The gateway's handle only: it is null where the driver has a copy of SQLite of its own.
    sqlite3* h = source.sqliteHandle();
    sqlite3_stmt* stmt = nullptr;
    const void* tail = nullptr;
    if (!h ||
        sqlite3_prepare16_v2(h, sql.utf16(), int(sql.size() * sizeof(QChar)), &stmt, &tail) != SQLITE_OK ||
        !stmt) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    // Text after the statement is refused by the gateway, with its own words.
    const auto* rest = static_cast<const QChar*>(tail);
    if (rest && !QStringView(rest, sql.constData() + sql.size() - rest).trimmed().isEmpty()) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    std::unique_ptr<SqliteSourceQuery> q(new SqliteSourceQuery(stmt));
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE)
        q->m_firstWaiting = false;
    else if (rc != SQLITE_ROW)
        return nullptr;
    return q;
}

SqliteSourceQuery::~SqliteSourceQuery()
{
    sqlite3_finalize(m_stmt);
}

bool SqliteSourceQuery::next()
{
    return db::sqliteStepOn(m_stmt, m_firstWaiting, m_atRow);
}

int SqliteSourceQuery::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SqliteSourceQuery::columnName(int column) const
{
    const void* name = sqlite3_column_name16(m_stmt, column);
    return name ? QString(reinterpret_cast<const QChar*>(name)).remove(QLatin1Char('"')) : QString();
}

QString SqliteSourceQuery::declaredType(int column) const
{
    const char* type = sqlite3_column_decltype(m_stmt, column);
    return type ? QString::fromUtf8(type).toUpper() : QString();
}

std::shared_ptr<db::Connection> openDataSource(const QString& dsn, const QString& login, const QString& password)
{
    const QString name = dsn.trimmed();
    db::ConnectionInfo info;
    if (name.contains(QLatin1Char('='))) {
        info = db::ConnectionInfo::parse(name);
        if (!login.isEmpty())
            info.userId = login;
        if (!password.isEmpty())
            info.password = password;
    } else if (!name.isEmpty() && QFileInfo(name).isFile()) {
        info = db::ConnectionInfo::parse(name);
    } else {
        static const QRegularExpression server(QStringLiteral(R"(^([^/\s]+)/([^/\s]+)$)"));
        const QRegularExpressionMatch m = server.match(name);
        if (!m.hasMatch())
            throw QorxError(db::DatabaseError, kSource,
                            QStringLiteral("Data source name '%1' not found: it is neither a connection string, "
                                           "an existing SQLite file nor host[:port]/database")
                                .arg(name));
        info.engine = db::Engine::PostgreSQL;
        info.provider = QStringLiteral("PostgreSQL");
        info.dataSource = m.captured(1);
        info.initialCatalog = m.captured(2);
        info.userId = login;
        info.password = password;
    }
    std::shared_ptr<db::Connection> c = db::Connection::openReadOnly(info);
    if (c->engine() == db::Engine::SQLite)
        allowOnlyReads(*c);
    else
        beginReadOnly(*c);
    return c;
}

} // namespace qorx::script
