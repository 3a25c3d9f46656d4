#include "DatabaseInternal.h"
#include "SqliteText.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QTime>
#include <QUuid>

#include <cstring>
#include <dlfcn.h>

namespace qorx::db {

// ---------------------------------------------------------------------------------------------
// The handle beneath the driver

namespace {

// The driver's handle may only be used here when the driver calls the same SQLite library as
// this one: a driver with a copy of SQLite of its own keeps its own locks and memory. The driver
// object's table of virtual functions lies in the driver's plugin, and that plugin's view of
// sqlite3_step (its own copy, or the library it depends on) must be ours.
bool driverSharesOurSqlite(const QSqlDriver* driver)
{
    Dl_info where = {};
    if (!driver || !dladdr(*reinterpret_cast<void* const*>(driver), &where) || !where.dli_fname)
        return false;
    void* plugin = dlopen(where.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!plugin)
        return false;
    const void* step = dlsym(plugin, "sqlite3_step");
    dlclose(plugin);
    return step == reinterpret_cast<const void*>(&sqlite3_step);
}

} // namespace

sqlite3* sqliteHandleOf(const QSqlDatabase& db)
{
    if (qEnvironmentVariable("QORX_DB_DIRECT") == QLatin1String("0"))
        return nullptr;
    const QSqlDriver* driver = db.driver();
    if (!driver || !db.isOpen())
        return nullptr;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    static const bool shared = driverSharesOurSqlite(driver);
    return shared ? *static_cast<sqlite3* const*>(handle.constData()) : nullptr;
}

QSqlError sqliteError(sqlite3* handle, const char* driverText, QSqlError::ErrorType type, int code)
{
    const void* message = handle ? sqlite3_errmsg16(handle) : nullptr;
    return QSqlError(QString::fromLatin1(driverText),
                     message ? QString(reinterpret_cast<const QChar*>(message)) : QString(), type,
                     QString::number(code));
}

// ---------------------------------------------------------------------------------------------
// SqliteStatement

void SqliteStatement::finalize()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_bound.clear();
    m_firstWaiting = m_atRow = false;
}

void SqliteStatement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    m_bound.clear();
    m_firstWaiting = m_atRow = false;
}

namespace {

// A value the driver sends as NULL: an empty variant, and the null forms of the types that have
// one.
bool boundAsNull(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime*>(v.constData())->isValid();
    case QMetaType::QDate:
        return static_cast<const QDate*>(v.constData())->isNull();
    case QMetaType::QTime:
        return !static_cast<const QTime*>(v.constData())->isValid();
    case QMetaType::QUuid:
        return static_cast<const QUuid*>(v.constData())->isNull();
    default:
        return false;
    }
}

} // namespace

bool SqliteStatement::bind(const QVariantList& params, QSqlError& error)
{
    if (sqlite3_bind_parameter_count(m_stmt) != params.size()) {
        error = QSqlError(QStringLiteral("Parameter count mismatch"), QString(), QSqlError::StatementError);
        return false;
    }
    // Values bound by address are first made what is sent, then bound: a change to the list
    // after an address was taken could move the values.
    m_bound = params;
    for (qsizetype i = 0; i < m_bound.size(); ++i) {
        const QVariant& v = std::as_const(m_bound)[i];
        if (boundAsNull(v))
            continue;
        switch (v.typeId()) {
        case QMetaType::QByteArray:
        case QMetaType::QString:
        case QMetaType::Int:
        case QMetaType::Bool:
        case QMetaType::Double:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            break;
        case QMetaType::QDateTime:
            m_bound[i] = v.toDateTime().toString(Qt::ISODateWithMs);
            break;
        case QMetaType::QTime:
            m_bound[i] = v.toTime().toString(u"hh:mm:ss.zzz");
            break;
        default:
            m_bound[i] = v.toString();
            break;
        }
    }
    for (qsizetype i = 0; i < m_bound.size(); ++i) {
        const QVariant& v = std::as_const(m_bound)[i];
        const int at = int(i) + 1;
        int rc = SQLITE_OK;
        if (boundAsNull(v)) {
            rc = sqlite3_bind_null(m_stmt, at);
        } else {
            switch (v.typeId()) {
            case QMetaType::QByteArray: {
                const auto* bytes = static_cast<const QByteArray*>(v.constData());
                rc = sqlite3_bind_blob(m_stmt, at, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
                break;
            }
            case QMetaType::Int:
            case QMetaType::Bool:
                rc = sqlite3_bind_int(m_stmt, at, v.toInt());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_stmt, at, v.toDouble());
                break;
            case QMetaType::UInt:
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(m_stmt, at, v.toLongLong());
                break;
            default: { // text, and every other type made text above
                const auto* text = static_cast<const QString*>(v.constData());
                rc = sqlite3_bind_text16(m_stmt, at, text->utf16(), int(text->size() * sizeof(QChar)),
                                         SQLITE_STATIC);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) {
            error = sqliteError(sqlite3_db_handle(m_stmt), "Unable to bind parameters", QSqlError::StatementError, rc);
            reset();
            return false;
        }
    }
    return true;
}

bool SqliteStatement::start(QSqlError& error)
{
    m_firstWaiting = m_atRow = false;
    if (!m_stmt) {
        error = QSqlError(QStringLiteral("Unable to fetch row"), QStringLiteral("No query"),
                          QSqlError::ConnectionError);
        return false;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_firstWaiting = true;
        return true;
    }
    if (rc == SQLITE_DONE)
        return true;
    sqlite3* handle = sqlite3_db_handle(m_stmt);
    if (rc == SQLITE_ERROR || rc == SQLITE_CONSTRAINT) {
        // The statement's own error is told by the reset.
        const int code = sqlite3_reset(m_stmt);
        error = sqliteError(handle, "Unable to fetch row", QSqlError::ConnectionError, code);
    } else {
        error = sqliteError(handle, "Unable to fetch row", QSqlError::ConnectionError, rc);
        sqlite3_reset(m_stmt);
    }
    return false;
}

bool sqliteStepOn(sqlite3_stmt* statement, bool& firstWaiting, bool& atRow)
{
    if (firstWaiting) {
        firstWaiting = false;
        atRow = true;
        return true;
    }
    if (!atRow || !statement)
        return false;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW)
        return true;
    atRow = false;
    if (rc != SQLITE_DONE)
        sqlite3_reset(statement);
    return false;
}

bool SqliteStatement::next()
{
    return sqliteStepOn(m_stmt, m_firstWaiting, m_atRow);
}

QString sqliteColumnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    if (text && isAsciiText(text, size))
        return QString::fromLatin1(text, size);
    const void* wide = sqlite3_column_text16(statement, column);
    return QString(reinterpret_cast<const QChar*>(wide),
                   sqlite3_column_bytes16(statement, column) / qsizetype(sizeof(QChar)));
}

QVariant SqliteStatement::value(int column) const
{
    if (!m_atRow || !m_stmt)
        return QVariant();
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB: {
        const char* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, column)));
    }
    default:
        return QVariant(sqliteColumnText(m_stmt, column));
    }
}

QString SqliteStatement::text(int column) const
{
    if (!m_atRow || !m_stmt)
        return QString();
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return QString();
    case SQLITE_TEXT:
        return sqliteColumnText(m_stmt, column);
    default:
        return value(column).toString();
    }
}

bool SqliteStatement::appendText(int column, QString& out) const
{
    if (!m_atRow || !m_stmt)
        return false;
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return false;
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        const int size = sqlite3_column_bytes(m_stmt, column);
        if (text && isAsciiText(text, size))
            out.append(QLatin1StringView(text, size));
        else
            out.append(sqliteColumnText(m_stmt, column));
        return true;
    }
    default:
        out.append(value(column).toString());
        return true;
    }
}

// ---------------------------------------------------------------------------------------------
// Connection::Impl

sqlite3* Connection::Impl::sqliteHandle() const
{
    if (!sqliteLooked) {
        sqliteLooked = true;
        if (info.engine == Engine::SQLite)
            sqlite = sqliteHandleOf(db());
    }
    return sqlite;
}

sqlite3* Connection::sqliteHandle() const
{
    return m_impl->sqliteHandle();
}

std::shared_ptr<SqliteStatement> Connection::Impl::prepareSqlite(const QString& sql, const QString& what) const
{
    sqlite3_stmt* stmt = nullptr;
    const void* tail = nullptr;
    const int rc = sqlite3_prepare16_v2(sqlite, sql.utf16(), int(sql.size() * sizeof(QChar)), &stmt, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        failWith(what, sqliteError(sqlite, "Unable to execute statement", QSqlError::StatementError, rc));
    }
    if (tail) {
        const auto* rest = static_cast<const QChar*>(tail);
        if (!QStringView(rest, sql.constData() + sql.size() - rest).trimmed().isEmpty()) {
            sqlite3_finalize(stmt);
            failWith(what, sqliteError(sqlite, "Unable to execute multiple statements at a time",
                                       QSqlError::StatementError, SQLITE_MISUSE));
        }
    }
    return cache->adoptSqlite(stmt);
}

bool Connection::Impl::transactionOnSqlite(const QString& sql, const char* driverText, QSqlError::ErrorType type,
                                           QSqlError& error) const
{
    std::shared_ptr<SqliteStatement> s = cache->takeSqlite(sql);
    if (!s) {
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare16_v2(sqlite, sql.utf16(), int(sql.size() * sizeof(QChar)), &stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            error = sqliteError(sqlite, driverText, type, rc);
            return false;
        }
        s = cache->adoptSqlite(stmt);
    }
    const int rc = sqlite3_step(s->handle());
    const bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    if (!ok)
        error = sqliteError(sqlite, driverText, type, rc);
    cache->giveSqlite(sql, std::move(s));
    return ok;
}

std::shared_ptr<SqliteStatement> Connection::Impl::runSqlite(const QString& sql, const QVariantList& params,
                                                             bool hooked) const
{
    if (hooked)
        beforeStatement(sql);
    if (!inTransaction)
        releaseRetired();
    const QString failed = QStringLiteral("The statement \"%1\" failed");
    // As through the driver: a statement without values is prepared for its one run, and its
    // failure to prepare is the statement's failure.
    const bool keep = !(params.isEmpty() && !readOnly);
    std::shared_ptr<SqliteStatement> s = keep ? cache->takeSqlite(sql) : nullptr;
    if (!s) {
        s = prepareSqlite(sql, (keep ? QStringLiteral("Cannot prepare the statement \"%1\"") : failed)
                                   .arg(sql.simplified()));
        s->kept = keep;
    }
    QSqlError error;
    if (!s->bind(params, error) || !s->start(error)) {
        cache->dropSqlite(sql, s);
        failWith(failed.arg(sql.simplified()), error);
    }
    if (!keep && changesSchema(sql))
        dropKept();
    return s;
}

} // namespace qorx::db
