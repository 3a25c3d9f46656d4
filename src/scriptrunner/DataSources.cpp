#include "DataSources.h"

#include "QorxError.h"
#include "db/Database.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>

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

// The session refuses writes by default (Connection::openReadOnly), so the transaction it begins
// only reads; the statements of a read-only connection are prepared one by one, and no utility
// statement (COMMIT, SET ...) a query could carry gets through to end it.
void beginReadOnly(db::Connection& c)
{
    c.begin();
}

} // namespace

void allowOnlyReads(db::Connection& connection, const bool* ownWrites)
{
    sqlite3* h = connection.sqliteHandle();
    if (!h || sqlite3_set_authorizer(h, &authorizeReading, const_cast<bool*>(ownWrites)) != SQLITE_OK)
        throw QorxError(db::DatabaseError, kSource, QStringLiteral("The SQLite connection cannot be made read-only"));
}

void beginSourceSnapshot(db::Connection& source)
{
    source.rollback();
    sqlite3* h = source.sqliteHandle();
    if (!h) {
        source.beginSnapshot();
        return;
    }
    // The authorizer refuses BEGIN as a script's statement; this one is ours, and nothing else
    // runs on the connection meanwhile.
    sqlite3_set_authorizer(h, nullptr, nullptr);
    try {
        source.beginSnapshot();
    } catch (...) {
        allowOnlyReads(source);
        throw;
    }
    allowOnlyReads(source);
}

void sizeSourcePages(db::Connection& source, qint64 cacheBytes, qint64 mapBytes)
{
    sqlite3* h = source.sqliteHandle();
    if (!h)
        return;
    const char* file = sqlite3_db_filename(h, "main");
    struct stat st;
    const qint64 size = file && *file && ::stat(file, &st) == 0 ? qint64(st.st_size) : 0;
    // The authorizer refuses pragmas that set a value as a script's statements; these are ours,
    // and nothing else runs on the connection meanwhile.
    sqlite3_set_authorizer(h, nullptr, nullptr);
    try {
        // A negative cache size counts kibibytes; SQLite's own default is 2 MB.
        source.scalar(QStringLiteral("pragma cache_size = %1")
                          .arg(-std::max<qint64>(2048, std::min(cacheBytes, size) >> 10)));
        source.scalar(QStringLiteral("pragma mmap_size = %1").arg(std::max<qint64>(0, std::min(mapBytes, size))));
    } catch (...) {
        allowOnlyReads(source);
        throw;
    }
    allowOnlyReads(source);
}

QString declaredColumnType(db::Connection& source, const QString& table, const QString& column)
{
    sqlite3* h = source.sqliteHandle();
    if (!h)
        return {};
    const qsizetype dot = table.indexOf(QLatin1Char('.'));
    const QByteArray schema = dot < 0 ? QByteArray() : table.left(dot).toUtf8();
    const QByteArray name = (dot < 0 ? table : table.mid(dot + 1)).toUtf8();
    const QByteArray field = column.section(QLatin1Char('.'), -1).toUtf8();
    const char* type = nullptr;
    if (sqlite3_table_column_metadata(h, schema.isEmpty() ? nullptr : schema.constData(), name.constData(),
                                      field.constData(), &type, nullptr, nullptr, nullptr,
                                      nullptr) != SQLITE_OK ||
        !type)
        return {};
    return QString::fromUtf8(type).toUpper();
}

QString databaseIdentity(db::Connection& connection)
{
    if (sqlite3* h = connection.sqliteHandle()) {
        const char* file = sqlite3_db_filename(h, "main");
        struct stat st;
        if (!file || !*file || ::stat(file, &st) != 0)
            return {};
        return QStringLiteral("sqlite:%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
    }
    // The address a client gives names a route to a server, not the server: "localhost" and
    // "127.0.0.1" reach the same one. What the server says of itself does not depend on the route;
    // a standby or a second cluster on the machine has a start moment or port of its own.
    db::Rows rows = connection.query(
        QStringLiteral("select current_database(), current_setting('port'), "
                       "to_char(pg_postmaster_start_time() at time zone 'UTC', 'YYYY-MM-DD HH24:MI:SS.US')"));
    if (!rows.next())
        return {};
    const QString identity =
        QStringLiteral("postgresql:%1:%2:%3")
            .arg(rows.value(1).toString(), rows.value(2).toString(), rows.value(0).toString());
    while (rows.next()) {
    }
    return identity;
}

db::Rows querySource(db::Connection& source, const QString& sql, const QVariantList& params)
{
    try {
        return source.query(sql, params);
    } catch (const QorxError&) {
        if (source.engine() == db::Engine::PostgreSQL) {
            source.rollback();
            beginReadOnly(source);
        }
        throw;
    }
}

db::ConnectionInfo dataSourceInfo(const QString& dsn, const QString& login, const QString& password)
{
    const QString name = dsn.trimmed();
    db::ConnectionInfo info;
    // A connection string, or an address such as postgresql://user@host/database.
    if (name.contains(QLatin1Char('=')) || name.contains(QLatin1String("://"))) {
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
            throw QorxError(
                db::DatabaseError, kSource,
                QStringLiteral("Data source name '%1' not found: it is neither a connection string, "
                               "an existing SQLite file nor host[:port]/database")
                    .arg(db::maskPasswords(name)));
        info.engine = db::Engine::PostgreSQL;
        info.provider = QStringLiteral("PostgreSQL");
        info.dataSource = m.captured(1);
        info.initialCatalog = m.captured(2);
        info.userId = login;
        info.password = password;
    }
    return info;
}

std::shared_ptr<db::Connection> openDataSource(const QString& dsn, const QString& login, const QString& password)
{
    std::shared_ptr<db::Connection> c = db::Connection::openReadOnly(dataSourceInfo(dsn, login, password));
    if (c->engine() == db::Engine::SQLite)
        allowOnlyReads(*c);
    else
        beginReadOnly(*c);
    return c;
}

} // namespace qorx::script
