#include "DatabaseInternal.h"
#include "SqliteText.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QTime>
#include <QUuid>

#include <sqlite3.h>

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace qorx::db {

// ---------------------------------------------------------------------------------------------
// SQLite: statements prepared, bound and stepped on the handle of the connection Qt opened
//
// A value is converted only when it is read, into the very variant Qt's driver would have made;
// errors carry the engine's message with the driver's words for the step that failed.

namespace {

// The handle may only be used here when the driver calls the same SQLite library as this one: a
// driver with a copy of SQLite of its own keeps its own locks and memory. The driver object's
// table of virtual functions lies in the driver's plugin, and that plugin's view of sqlite3_step
// (its own copy, or the library it depends on) must be ours.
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

QSqlError sqliteError(sqlite3* handle, const char* driverText, QSqlError::ErrorType type, int code)
{
    const void* message = handle ? sqlite3_errmsg16(handle) : nullptr;
    return QSqlError(QString::fromLatin1(driverText),
                     message ? QString(reinterpret_cast<const QChar*>(message)) : QString(), type,
                     QString::number(code));
}

// Enough for every statement text of one operation; a connection that runs more texts than this
// keeps the first ones (preparing the rest for each run).
constexpr size_t kMaxKept = 256;

// One prepared statement on the handle.
class SqliteStatement
{
public:
    explicit SqliteStatement(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    ~SqliteStatement() { finalize(); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    sqlite3_stmt* handle() const { return m_stmt; }
    // Finalized before its connection closes, even while rows still hold it.
    void finalize()
    {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_bound.clear();
        m_utf8.clear();
        m_firstWaiting = m_atRow = false;
    }
    // Ready for the next run: the result given up, values released.
    void reset()
    {
        if (m_stmt) {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        }
        m_bound.clear();
        m_utf8.clear();
        m_firstWaiting = m_atRow = false;
    }

    // Binds the values as the Qt driver binds them; false with `error` set when one is refused.
    bool bind(const QVariantList& params, QSqlError& error);
    // Runs the statement up to its first row; false with `error` set when it fails.
    bool start(QSqlError& error);
    // The next row (the first one, which start() reached, first), the end, or a failure.
    Step step(QSqlError& error);
    // Whether a row is left: one reached but not given, or the next one.
    Step rest(QSqlError& error);
    bool atRow() const { return m_atRow; }

    int columnCount() const { return m_stmt ? sqlite3_column_count(m_stmt) : 0; }
    QVariant value(int column) const;
    QString text(int column) const;
    bool appendText(int column, QString& out) const;
    bool isNull(int column) const
    {
        return !m_atRow || !m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
    }

    // Whether the statement goes back to the cache when done.
    bool kept = true;
    // Whether the cache holds it under its text (it then stays there while lent out, so that
    // giving it back needs no second look-up), and whether it is lent out now.
    bool inCache = false;
    bool lent = false;

private:
    Step stepped(int rc, QSqlError& error);
    sqlite3_stmt* m_stmt = nullptr;
    // Values bound by address stay here while the statement may read them.
    QVariantList m_bound;
    // The ASCII texts bound, in the same bytes in UTF-8, one after another.
    std::string m_utf8;
    bool m_firstWaiting = false; // the first row was stepped to by start() and not yet read
    bool m_atRow = false;
};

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
    qsizetype room = 0;
    for (const QVariant& v : std::as_const(m_bound))
        if (v.typeId() == QMetaType::QString)
            room += static_cast<const QString*>(v.constData())->size();
    m_utf8.clear();
    m_utf8.reserve(size_t(room));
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
                // ASCII goes as the same bytes in UTF-8, which SQLite keeps and compares as they
                // are; from UTF-16 it would make a copy of its own of each value for every run.
                if (isAsciiText(*text)) {
                    // The room was made for all of them: the bytes bound before stay where they are.
                    const size_t from = m_utf8.size();
                    for (const QChar c : *text)
                        m_utf8.push_back(char(c.unicode()));
                    rc = sqlite3_bind_text(m_stmt, at, m_utf8.data() + from, int(text->size()), SQLITE_STATIC);
                } else {
                    rc = sqlite3_bind_text16(m_stmt, at, text->utf16(), int(text->size() * sizeof(QChar)),
                                             SQLITE_STATIC);
                }
                break;
            }
            }
        }
        if (rc != SQLITE_OK) {
            error = sqliteError(sqlite3_db_handle(m_stmt), "Unable to bind parameters",
                                QSqlError::StatementError, rc);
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
    const Step first = stepped(sqlite3_step(m_stmt), error);
    m_firstWaiting = first == Step::Row;
    m_atRow = false;
    return first != Step::Failed;
}

// The result of one sqlite3_step: a failure is the statement's error, told by its reset.
Step SqliteStatement::stepped(int rc, QSqlError& error)
{
    if (rc == SQLITE_ROW) {
        m_atRow = true;
        return Step::Row;
    }
    m_atRow = false;
    if (rc == SQLITE_DONE)
        return Step::End;
    sqlite3* handle = sqlite3_db_handle(m_stmt);
    if (rc == SQLITE_ERROR || rc == SQLITE_CONSTRAINT) {
        const int code = sqlite3_reset(m_stmt);
        error = sqliteError(handle, "Unable to fetch row", QSqlError::ConnectionError, code);
    } else {
        error = sqliteError(handle, "Unable to fetch row", QSqlError::ConnectionError, rc);
        sqlite3_reset(m_stmt);
    }
    return Step::Failed;
}

Step SqliteStatement::step(QSqlError& error)
{
    if (m_firstWaiting) {
        m_firstWaiting = false;
        m_atRow = true;
        return Step::Row;
    }
    if (!m_atRow || !m_stmt)
        return Step::End;
    return stepped(sqlite3_step(m_stmt), error);
}

Step SqliteStatement::rest(QSqlError& error)
{
    if (m_firstWaiting)
        return Step::Row;
    if (!m_atRow || !m_stmt)
        return Step::End;
    return stepped(sqlite3_step(m_stmt), error);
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
// The back end

class SqliteBackend;

class SqliteCursor final : public Cursor
{
public:
    SqliteCursor(SqliteBackend& backend, const QString& sql, std::shared_ptr<SqliteStatement> statement);
    ~SqliteCursor() override { SqliteCursor::release(); }

    int columnCount() const override { return m_columns; }
    QString columnName(int column) const override
    {
        // Named as the driver names a column: as SQLite does, without double quotes.
        const void* name = m_statement ? sqlite3_column_name16(m_statement->handle(), column) : nullptr;
        return name ? QString(reinterpret_cast<const QChar*>(name)).remove(QLatin1Char('"')) : QString();
    }
    QString declaredType(int column) const override
    {
        const char* type = m_statement ? sqlite3_column_decltype(m_statement->handle(), column) : nullptr;
        return type ? QString::fromUtf8(type).toUpper() : QString();
    }
    QVariant value(int column) const override
    {
        return m_statement ? m_statement->value(column) : QVariant();
    }
    bool isNull(int column) const override { return !m_statement || m_statement->isNull(column); }
    QString text(int column) const override { return m_statement ? m_statement->text(column) : QString(); }
    bool appendText(int column, QString& out) const override
    {
        return m_statement && m_statement->appendText(column, out);
    }
    using Cursor::cell;
    Rows::Cell cell(int column, QByteArrayView& utf8, qlonglong& number) const override;
    void cells(int from, std::span<Rows::CellValue> out) const override;

protected:
    Step fetch(QSqlError& error) override { return m_statement ? m_statement->step(error) : Step::End; }
    Step rest(QSqlError& error) override { return m_statement ? m_statement->rest(error) : Step::End; }
    void release() override;
    void dropStatement() override
    {
        if (m_statement)
            m_statement->kept = false;
    }

private:
    sqlite3_stmt* current() const
    {
        return m_statement && m_statement->atRow() ? m_statement->handle() : nullptr;
    }
    std::shared_ptr<SqliteStatement> m_statement;
    int m_columns;
};

class SqlitePrepared final : public PreparedRun
{
public:
    SqlitePrepared(SqliteBackend& backend, QString sql, std::shared_ptr<SqliteStatement> statement)
        : m_backend(backend), m_sql(std::move(sql)), m_statement(std::move(statement))
    {
    }
    qint64 exec(const QVariantList& params) override;

private:
    SqliteBackend& m_backend;
    QString m_sql;
    std::shared_ptr<SqliteStatement> m_statement;
};

class SqliteBackend final : public Backend
{
public:
    SqliteBackend(const ConnectionInfo& info, sqlite3* handle) : Backend(info), m_handle(handle) {}
    ~SqliteBackend() override { SqliteBackend::close(true); }

    sqlite3* handle() const { return m_handle; }

    qint64 exec(const QString& sql, const QVariantList& params, bool keep) override
    {
        sending();
        std::shared_ptr<SqliteStatement> s = run(sql, params, keep);
        const qint64 n = sqlite3_changes(m_handle);
        giveBack(sql, std::move(s));
        return n;
    }

    std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params, bool keep, bool) override
    {
        sending();
        return std::make_unique<SqliteCursor>(*this, sql, run(sql, params, keep));
    }

    std::unique_ptr<PreparedRun> prepare(const QString& sql) override
    {
        return std::make_unique<SqlitePrepared>(*this, sql, prepareStatement(sql, unpreparedStatement(sql)));
    }

    void begin(BeginKind kind, const QString& sql) override
    {
        QSqlError error;
        const bool write = kind == BeginKind::Write;
        if (!transaction(sql, write ? "Unable to fetch row" : "Unable to begin transaction",
                         write ? QSqlError::ConnectionError : QSqlError::TransactionError, error))
            failWith(write ? QStringLiteral("Cannot begin a write transaction")
                           : QStringLiteral("Cannot begin a transaction"),
                     error);
        m_inTransaction = true;
    }

    void commit() override
    {
        QSqlError error;
        const bool committed = transaction(QStringLiteral("COMMIT"), "Unable to commit transaction",
                                           QSqlError::TransactionError, error);
        if (!committed) {
            QSqlError ignored;
            rollback(ignored);
        }
        m_inTransaction = false;
        if (!committed)
            failWith(QStringLiteral("Cannot commit the transaction"), error);
    }

    bool rollback(QSqlError& error) override
    {
        m_inTransaction = false;
        return transaction(QStringLiteral("ROLLBACK"), "Unable to rollback transaction",
                           QSqlError::TransactionError, error);
    }

    // Those lent out now are no longer kept when they come back.
    void forgetKept() override
    {
        for (auto& [sql, s] : m_kept)
            s->inCache = s->lent = false;
        m_kept.clear();
    }

    // A transaction opened by statement text (exec("BEGIN"), a SAVEPOINT outside a transaction)
    // is the engine's alone: kept, it would take the next user's writes with it when the kept
    // connection closes. Only the engine knows, so it is asked.
    bool endForReuse() override
    {
        detachAll();
        QSqlError ignored;
        if (m_inTransaction && !rollback(ignored))
            return false;
        return m_handle && sqlite3_get_autocommit(m_handle) != 0;
    }

    // An SQLite file has no server that could end it: an open handle is alive.
    bool aliveForReuse() override { return m_handle != nullptr; }

    // SQLite refuses to close a handle with a statement left: every one made is finalized.
    void close(bool) override
    {
        detachAll();
        for (const auto& w : m_live)
            if (const auto s = w.lock())
                s->finalize();
        m_live.clear();
        forgetKept();
        m_handle = nullptr;
    }

    void giveBack(const QString& sql, std::shared_ptr<SqliteStatement> s)
    {
        s->reset();
        if (s->inCache) {
            if (s->kept && s->handle()) {
                s->lent = false;
                return;
            }
            drop(sql, s);
            return;
        }
        // A second one of the same text is not moved in, and goes when `s` does.
        if (s->kept && s->handle() && m_kept.size() < kMaxKept) {
            const auto [it, added] = m_kept.try_emplace(sql, std::move(s));
            if (added)
                it->second->inCache = true;
        }
    }

    [[noreturn]] void failRun(const QString& sql, const QSqlError& error)
    {
        failWith(failedStatement(sql), error);
    }

private:
    // Runs a statement up to its first row; throws naming the statement. Kept statements are
    // taken from the cache (one held by live rows is not shared: the text gets another); one
    // that changes the schema gives the kept ones up.
    std::shared_ptr<SqliteStatement> run(const QString& sql, const QVariantList& params, bool keep)
    {
        // As through the driver: a statement without values is prepared for its one run, and its
        // failure to prepare is the statement's failure.
        std::shared_ptr<SqliteStatement> s = keep ? take(sql) : nullptr;
        if (!s) {
            s = prepareStatement(sql, keep ? unpreparedStatement(sql) : failedStatement(sql));
            s->kept = keep;
        }
        QSqlError error;
        if (!s->bind(params, error) || !s->start(error)) {
            drop(sql, s);
            failRun(sql, error);
        }
        if (!keep && changesSchema(sql))
            forgetKept();
        return s;
    }

    std::shared_ptr<SqliteStatement> prepareStatement(const QString& sql, const QString& what)
    {
        sqlite3_stmt* stmt = nullptr;
        const void* tail = nullptr;
        const int rc =
            sqlite3_prepare16_v2(m_handle, sql.utf16(), int(sql.size() * sizeof(QChar)), &stmt, &tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            failWith(what,
                     sqliteError(m_handle, "Unable to execute statement", QSqlError::StatementError, rc));
        }
        if (tail) {
            const auto* rest = static_cast<const QChar*>(tail);
            if (!QStringView(rest, sql.constData() + sql.size() - rest).trimmed().isEmpty()) {
                sqlite3_finalize(stmt);
                failWith(what, sqliteError(m_handle, "Unable to execute multiple statements at a time",
                                           QSqlError::StatementError, SQLITE_MISUSE));
            }
        }
        return adopt(stmt);
    }

    // BEGIN, COMMIT and ROLLBACK as kept statements; false with `error` worded as the driver words it.
    bool transaction(const QString& sql, const char* driverText, QSqlError::ErrorType type, QSqlError& error)
    {
        sending();
        std::shared_ptr<SqliteStatement> s = take(sql);
        if (!s) {
            sqlite3_stmt* stmt = nullptr;
            const int rc =
                sqlite3_prepare16_v2(m_handle, sql.utf16(), int(sql.size() * sizeof(QChar)), &stmt, nullptr);
            if (rc != SQLITE_OK) {
                sqlite3_finalize(stmt);
                error = sqliteError(m_handle, driverText, type, rc);
                return false;
            }
            s = adopt(stmt);
        }
        const int rc = sqlite3_step(s->handle());
        const bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
        if (!ok)
            error = sqliteError(m_handle, driverText, type, rc);
        giveBack(sql, std::move(s));
        return ok;
    }

    // The kept statement of this text when it is not lent out already (null: prepare one).
    std::shared_ptr<SqliteStatement> take(const QString& sql)
    {
        const auto it = m_kept.find(sql);
        if (it == m_kept.end() || it->second->lent)
            return nullptr;
        it->second->lent = true;
        return it->second;
    }

    // A statement whose run failed is not kept: the next run of its text prepares it again.
    void drop(const QString& sql, const std::shared_ptr<SqliteStatement>& s)
    {
        s->kept = false;
        if (s->inCache) {
            s->inCache = s->lent = false;
            m_kept.erase(sql);
        }
    }

    // Every statement made on the handle is known here, so that all are finalized before the
    // connection closes.
    std::shared_ptr<SqliteStatement> adopt(sqlite3_stmt* stmt)
    {
        auto s = std::make_shared<SqliteStatement>(stmt);
        if (m_live.size() >= m_livePruneAt) {
            std::erase_if(m_live, [](const std::weak_ptr<SqliteStatement>& w) { return w.expired(); });
            m_livePruneAt = std::max<size_t>(64, m_live.size() * 2);
        }
        m_live.push_back(s);
        return s;
    }

    sqlite3* m_handle;
    std::unordered_map<QString, std::shared_ptr<SqliteStatement>> m_kept;
    std::vector<std::weak_ptr<SqliteStatement>> m_live;
    size_t m_livePruneAt = 64;
};

SqliteCursor::SqliteCursor(SqliteBackend& backend, const QString& sql,
                           std::shared_ptr<SqliteStatement> statement)
    : Cursor(backend, sql), m_statement(std::move(statement)), m_columns(m_statement->columnCount())
{
}

void SqliteCursor::release()
{
    if (m_statement && backend())
        static_cast<SqliteBackend*>(backend())->giveBack(sql(), std::move(m_statement));
    m_statement.reset();
}

Rows::Cell cellOf(sqlite3_stmt* statement, int column, QByteArrayView& utf8, qlonglong& number)
{
    // The value read through one call of the statement (each takes and leaves the connection's
    // lock); a connection and its rows serve one thread at a time, so the value needs no lock of
    // its own.
    sqlite3_value* value = sqlite3_column_value(statement, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return Rows::Cell::Null;
    case SQLITE_INTEGER:
        number = sqlite3_value_int64(value);
        return Rows::Cell::Integer;
    case SQLITE_TEXT: {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
        utf8 = bytes ? QByteArrayView(bytes, sqlite3_value_bytes(value)) : QByteArrayView("", 0);
        return Rows::Cell::Text;
    }
    default:
        return Rows::Cell::Other;
    }
}

Rows::Cell SqliteCursor::cell(int column, QByteArrayView& utf8, qlonglong& number) const
{
    sqlite3_stmt* statement = current();
    return statement ? cellOf(statement, column, utf8, number) : Rows::Cell::Null;
}

void SqliteCursor::cells(int from, std::span<Rows::CellValue> out) const
{
    // The row is looked up once for all its columns.
    sqlite3_stmt* statement = current();
    for (Rows::CellValue& v : out) {
        const int column = from++;
        QByteArrayView bytes;
        v.kind = statement ? cellOf(statement, column, bytes, v.number) : Rows::Cell::Null;
        if (v.kind == Rows::Cell::Text)
            fillTextCell(v, column, bytes, repeatedTexts(), [&] { return text(column); });
    }
}

qint64 SqlitePrepared::exec(const QVariantList& params)
{
    m_backend.sending();
    QSqlError error;
    if (!m_statement->bind(params, error) || !m_statement->start(error))
        m_backend.failRun(m_sql, error);
    const qint64 n = sqlite3_changes(m_backend.handle());
    m_statement->reset();
    return n;
}

} // namespace

QString sqliteColumnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    if (text && isAsciiText(text, size))
        return QString::fromLatin1(text, size);
    // SQLite's own UTF-16 takes a byte that continues no character (0x80 to 0xBF) for the
    // character of that code: bytes stored that are not UTF-8 would read as other characters, C1
    // controls among them, that no reader could tell from stored ones. They read as U+FFFD, as
    // SQLite reads every other sequence that is not UTF-8 (U+FFFE and U+FFFF too).
    if (text && !QByteArrayView(text, size).isValidUtf8()) {
        QString decoded = QString::fromUtf8(text, size);
        for (QChar& c : decoded)
            if (c.unicode() >= 0xFFFE)
                c = QChar(0xFFFD);
        return decoded;
    }
    const void* wide = sqlite3_column_text16(statement, column);
    return QString(reinterpret_cast<const QChar*>(wide),
                   sqlite3_column_bytes16(statement, column) / qsizetype(sizeof(QChar)));
}

std::shared_ptr<Backend> sqliteBackend(const ConnectionInfo& info, const QSqlDatabase& db)
{
    const QSqlDriver* driver = db.driver();
    const QVariant handle = driver ? driver->handle() : QVariant();
    sqlite3* h = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                     ? *static_cast<sqlite3* const*>(handle.constData())
                     : nullptr;
    static const bool shared = driverSharesOurSqlite(driver);
    if (!h || !shared)
        fail(QStringLiteral(
                 "The SQLite driver of Qt gives no handle of the SQLite library the gateway uses [%1]")
                 .arg(info.redacted()));
    return std::make_shared<SqliteBackend>(info, h);
}

sqlite3* Connection::sqliteHandle() const
{
    return m_impl->info.engine == Engine::SQLite
               ? static_cast<SqliteBackend*>(m_impl->backend.get())->handle()
               : nullptr;
}

} // namespace qorx::db
