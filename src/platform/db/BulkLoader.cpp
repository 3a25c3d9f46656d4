/*
 * Writes rows into a table by column position, from a delimited file or from a callback, and
 * undoes the rows of a call that fails. bulkLoad goes through the file twice with one FileLines:
 * the first pass counts the values of each line and reports the wrong ones; the second, reached
 * only when none was wrong, splits the lines again and sends them to the engine. The second pass
 * repeats the count because the file may have changed in between. insertRows takes its values from
 * the caller and needs no splitting. The SQLite paths work on the raw handle inside a savepoint.
 */
#include "BulkLoader.h"

#include "DatabaseInternal.h"
#include "QorxError.h"
#include "SqliteText.h"

#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace qorx::db {

namespace {

const QString kSource = QStringLiteral("qorx::db::bulkLoad");

// The values of one line as views into the file's bytes (Latin-1, as written).
struct Field
{
    // Points into the line it was split from, so a field must be used before forEach goes on to
    // the next line.
    const char* data;
    qsizetype size;
};

// A Latin-1 code is also the Unicode code point, so a byte from 0x80 up becomes two bytes: 0xE9
// gives 0xC3 0xA9.
void appendUtf8(std::string& out, const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        // Where char is signed, 0xE9 would be negative without the cast and pass the test below as
        // ASCII.
        const auto c = static_cast<unsigned char>(p[i]);
        if (c < 0x80) {
            out.push_back(char(c));
        } else {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
}

// With an empty path the file stays closed and write() does nothing, so callers need not ask
// whether an error file was named.
class ErrorFile
{
public:
    explicit ErrorFile(const QString& path) : m_file(path)
    {
        if (!path.isEmpty() && !m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw QorxError(DatabaseError, kSource,
                            QStringLiteral("Cannot create the error file '%1': %2").arg(path, m_file.errorString()));
    }
    void write(const QString& message, const QByteArray& line = {})
    {
        if (!m_file.isOpen())
            return;
        m_file.write(QStringLiteral("#@ %1 @#\r\n").arg(message).toLatin1());
        // The default argument is a null array and means that no line was given; a rejected line
        // that is empty is not null and is still written, as an empty line.
        if (!line.isNull()) {
            m_file.write(line);
            m_file.write("\r\n");
        }
        // Each entry leaves Qt's buffer at once, so the file shows it even if the process ends
        // abruptly later.
        m_file.flush();
    }

private:
    QFile m_file;
};

// One line of the file, without its line break.
struct Line
{
    qsizetype number; // from 1
    const char* data;
    qsizetype size;
};

// The lines of a bulk-load file, read in blocks into one buffer that the reading keeps: a file
// mapped whole would count in the process's memory with every page read, so that loading a large
// dictionary would take as much memory as its files hold.
class FileLines
{
public:
    explicit FileLines(const QString& path) : m_file(path)
    {
        // A failure to open is kept, not thrown: the caller asks isOpen() and reports it with
        // errorString().
        m_open = m_file.open(QIODevice::ReadOnly);
        // A pipe or a device cannot be read twice: what it gives is kept for the second reading.
        if (m_open && m_file.isSequential())
            m_whole = m_file.readAll();
    }
    bool isOpen() const { return m_open; }
    QString errorString() const { return m_file.errorString(); }

    // Calls f for every line from the start of the file: a line ends at LF, a CR before the LF is
    // dropped, and a last line without a line break counts too. Each line is valid during its
    // call only.
    template <typename F> void forEach(F&& f)
    {
        if (m_file.isSequential()) {
            forEachIn(m_whole, f);
            return;
        }
        // Every call starts again at the first byte, which is what allows the counting pass and
        // the loading pass over one object.
        if (!m_file.seek(0))
            throw failed();
        constexpr qsizetype Block = 1 << 18;
        // The buffer starts at 262144 bytes and keeps the size it has grown to for the next
        // reading.
        if (m_buffer.size() < Block)
            m_buffer.resize(Block);
        // The bytes from begin up to end are read but not yet handed out; end is also where the
        // next block is put.
        qsizetype begin = 0;
        qsizetype end = 0;
        qsizetype scanned = 0; // bytes from `begin` on known to hold no LF
        qsizetype number = 0;
        bool atEnd = false;
        const auto line = [&](qsizetype from, qsizetype to) {
            const char* p = m_buffer.constData();
            // One CR at most is dropped: a line of "A", CR, CR before its LF keeps the first CR.
            qsizetype len = to - from;
            if (len > 0 && p[from + len - 1] == '\r')
                --len;
            f(Line{++number, p + from, len});
        };
        // Each round hands out one line or, when no LF is left in the buffer, reads another block.
        for (;;) {
            const char* p = m_buffer.constData();
            // The search skips the bytes already known to hold no LF, so a line that spans many
            // blocks is not searched from its start after each read.
            if (const void* nl = std::memchr(p + begin + scanned, '\n', size_t(end - begin - scanned))) {
                const qsizetype at = static_cast<const char*>(nl) - p;
                line(begin, at);
                begin = at + 1;
                scanned = 0;
                continue;
            }
            if (atEnd) {
                // Bytes are left here only when the last line has no line break. A file that ends
                // with LF leaves begin equal to end and yields no extra empty line.
                if (begin < end)
                    line(begin, end);
                return;
            }
            // The line begun stays, moved to the front; a line longer than the room left grows it.
            const qsizetype kept = end - begin;
            // The old and new places may overlap, hence memmove. It has to come before the resize,
            // which can move the buffer and leave p pointing at freed memory.
            if (begin > 0 && kept > 0)
                std::memmove(m_buffer.data(), p + begin, size_t(kept));
            begin = 0;
            end = kept;
            scanned = kept;
            // With 262144 bytes and 200000 of them kept, 62144 are free, less than half a block,
            // so the buffer doubles to 524288.
            if (m_buffer.size() - end < Block / 2)
                m_buffer.resize(std::max(m_buffer.size() * 2, end + Block));
            const qint64 got = m_file.read(m_buffer.data() + end, m_buffer.size() - end);
            if (got < 0)
                throw failed();
            // Nothing read means the end of the file; the loop runs once more to hand out what is
            // left.
            atEnd = got == 0;
            end += qsizetype(got);
        }
    }

private:
    // Must cut lines by the same rules as the block reading in forEach; an empty array gives no
    // line at all.
    template <typename F> static void forEachIn(const QByteArray& bytes, F& f)
    {
        const char* p = bytes.constData();
        const qsizetype n = bytes.size();
        qsizetype start = 0;
        qsizetype number = 0;
        while (start < n) {
            const void* nl = std::memchr(p + start, '\n', size_t(n - start));
            const qsizetype end = nl ? static_cast<const char*>(nl) - p : n;
            qsizetype len = end - start;
            if (len > 0 && p[start + len - 1] == '\r')
                --len;
            f(Line{++number, p + start, len});
            // Without an LF, end is n, so start becomes n + 1 and the loop stops.
            start = end + 1;
        }
    }

    QorxError failed() const
    {
        return QorxError(DatabaseError, kSource,
                         QStringLiteral("Cannot read the bulk-load file '%1': %2").arg(m_file.fileName(),
                                                                                       m_file.errorString()));
    }

    QFile m_file;
    bool m_open = false;
    QByteArray m_buffer;
    QByteArray m_whole;
};

// Splits a line into `out`; returns the number of values.
int splitFields(const Line& line, const QByteArray& sep, bool oracle, std::vector<Field>& out)
{
    // There is one value more than there are separators: "A|" split at "|" gives "A" and an empty
    // value, and an empty line gives one empty value.
    out.clear();
    const char* p = line.data;
    qsizetype len = line.size;
    // The mark is "|" whatever the separator is, and only one is removed: "A||" becomes "A|" and
    // so still has an empty second value.
    if (oracle && len > 0 && p[len - 1] == '|')
        --len;
    // Without a separator the whole line is one value; the code below needs a first byte to search
    // for.
    if (sep.isEmpty()) {
        out.push_back({p, len});
        return 1;
    }
    const qsizetype s = sep.size();
    qsizetype start = 0;
    if (s == 1) {
        // The common case, a separator of one character: each value's end found by memchr.
        const char ch = sep[0];
        // After a separator at the very end, start equals len, the search covers zero bytes, and
        // the empty last value is added below.
        while (const void* at = std::memchr(p + start, ch, size_t(len - start))) {
            const qsizetype i = static_cast<const char*>(at) - p;
            out.push_back({p + start, i - start});
            start = i + 1;
        }
        out.push_back({p + start, len - start});
        return int(out.size());
    }
    // A match moves past the whole separator, so matches do not overlap: "a|||b" split at "||"
    // gives "a" and "|b".
    for (qsizetype i = 0; i + s <= len;) {
        if (p[i] == sep[0] && (s == 1 || memcmp(p + i, sep.constData(), size_t(s)) == 0)) {
            out.push_back({p + start, i - start});
            i += s;
            start = i;
        } else {
            ++i;
        }
    }
    out.push_back({p + start, len - start});
    return int(out.size());
}

// A line whose values the first reading counted right and the load finds otherwise: the file was
// written to while it was loaded.
QorxError changedWhileLoading(const QString& file, qsizetype line)
{
    return QorxError(DatabaseError, kSource,
                     QStringLiteral("The bulk-load file '%1' changed while it was loaded (line %2); nothing was "
                                    "loaded")
                         .arg(file)
                         .arg(line));
}

// The connection's SQLite handle, for statements of the bulk paths' own: rows still being read
// on the connection count them as statements sent after theirs.
sqlite3* sqliteForBulk(Connection& connection)
{
    backendOf(connection).sending();
    return connection.sqliteHandle();
}

// Runs one prepared insert for all lines. A savepoint works both inside a transaction of the
// caller and without one; in the second case releasing it commits.
qint64 loadSqlite(Connection& connection, const QString& table, int columns, FileLines& lines,
                  const QByteArray& sep, bool oracle, const QString& file)
{
    sqlite3* db = sqliteForBulk(connection);
    // Reads the handle's latest error message, so the error must be built before abandon() runs
    // further statements.
    auto fail = [&](const QString& what) -> QorxError {
        return QorxError(DatabaseError, kSource,
                         QStringLiteral("%1 while loading '%2' into %3: %4")
                             .arg(what, file, table, QString::fromUtf8(sqlite3_errmsg(db))));
    };
    QStringList marks;
    for (int i = 0; i < columns; ++i)
        marks << QStringLiteral("?");
    // The table name is not quoted here; bulkLoad has checked that it is a plain identifier. Three
    // columns give "VALUES (?,?,?)".
    const QByteArray sql = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(QLatin1Char(','))).toUtf8();
    if (sqlite3_exec(db, "SAVEPOINT qorx_bulk_load", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw fail(QStringLiteral("Cannot start the load"));
    sqlite3_stmt* stmt = nullptr;
    // The statement is finalized first so that it is no longer active during the rollback.
    // ROLLBACK TO undoes the rows but leaves the savepoint open, and RELEASE then removes it.
    auto abandon = [&] {
        if (stmt)
            sqlite3_finalize(stmt);
        sqlite3_exec(db, "ROLLBACK TO SAVEPOINT qorx_bulk_load", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "RELEASE SAVEPOINT qorx_bulk_load", nullptr, nullptr, nullptr);
    };
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        QorxError e = fail(QStringLiteral("Cannot prepare the insert"));
        abandon();
        throw e;
    }
    std::vector<Field> fields;
    std::string scratch;
    qint64 loaded = 0;
    // Both hold the number of the offending line; lines count from 1, so 0 means none.
    qsizetype refused = 0;
    qsizetype changed = 0;
    try {
        lines.forEach([&](const Line& line) {
            // forEach has no early stop, so the lines after a failure are read and passed over.
            if (refused || changed)
                return;
            // Also ensures that the loop below finds a field for every column.
            if (splitFields(line, sep, oracle, fields) != columns) {
                changed = line.number;
                return;
            }
            for (int c = 0; c < columns; ++c) {
                const Field& f = fields[size_t(c)];
                if (f.size == 0) {
                    sqlite3_bind_null(stmt, c + 1);
                } else if (isAsciiText(f.data, f.size)) {
                    // SQLite reads these bytes in place; they stay valid until the step because
                    // the line lives through this call.
                    sqlite3_bind_text(stmt, c + 1, f.data, int(f.size), SQLITE_STATIC);
                } else {
                    scratch.clear();
                    appendUtf8(scratch, f.data, f.size);
                    // SQLite has to copy here, since the next non-ASCII value of the same row
                    // overwrites scratch.
                    sqlite3_bind_text(stmt, c + 1, scratch.data(), int(scratch.size()), SQLITE_TRANSIENT);
                }
            }
            // Nothing more is done with the handle after a refusal, so its message is still there
            // when fail() reads it after the loop.
            if (sqlite3_step(stmt) != SQLITE_DONE) {
                refused = line.number;
                return;
            }
            // Makes the statement ready to run again. A reset keeps the old bindings, but each row
            // binds every parameter anew.
            sqlite3_reset(stmt);
            ++loaded;
        });
    } catch (...) {
        // Reached when reading the file fails midway; the rows inserted so far are undone.
        abandon();
        throw;
    }
    if (changed) {
        abandon();
        throw changedWhileLoading(file, changed);
    }
    if (refused) {
        QorxError e = fail(QStringLiteral("Line %1 was refused").arg(refused));
        abandon();
        throw e;
    }
    sqlite3_finalize(stmt);
    // Keeps abandon() from finalizing the statement a second time if the release fails.
    stmt = nullptr;
    if (sqlite3_exec(db, "RELEASE SAVEPOINT qorx_bulk_load", nullptr, nullptr, nullptr) != SQLITE_OK) {
        QorxError e = fail(QStringLiteral("Cannot commit the load"));
        abandon();
        throw e;
    }
    return loaded;
}

// COPY text format: tab between values, \N for NULL, backslash escapes; the server's client
// encoding is UTF-8, so the file's single-byte codes are sent as their UTF-8 characters.
void appendCopyValue(std::string& out, const char* p, qsizetype n)
{
    qsizetype i = 0;
    // Each round copies a plain run and then one special byte: for "a", tab, "b" it appends "a",
    // then backslash and "t", then "b".
    while (i < n) {
        // The bytes that go as they are, appended as one run.
        qsizetype j = i;
        for (; j < n; ++j) {
            const auto c = static_cast<unsigned char>(p[j]);
            if (c >= 0x80 || c == '\\' || c == '\t' || c == '\n' || c == '\r')
                break;
        }
        out.append(p + i, size_t(j - i));
        if (j == n)
            return;
        const auto c = static_cast<unsigned char>(p[j]);
        switch (c) {
        // Doubling keeps a value that really is backslash and "N" from being read as NULL. An
        // unescaped tab or line feed would likewise start a new value or row.
        case '\\': out.append("\\\\"); break;
        case '\t': out.append("\\t"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        default:
            // Only bytes from 0x80 up get here; they take the same two-byte form as in appendUtf8.
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
        i = j + 1;
    }
}

// Turns the lines into COPY text and sends it in pieces of about a mebibyte. Without a transaction
// of the caller, COPY is a single statement and undoes itself on failure, so only the nested case
// needs a savepoint.
qint64 loadPostgres(Connection& connection, const QString& table, int columns, FileLines& lines,
                    const QByteArray& sep, bool oracle, const QString& file)
{
    const bool nested = connection.inTransaction();
    // Inside the caller's transaction a failed COPY would spoil the whole transaction.
    if (nested)
        connection.exec(QStringLiteral("SAVEPOINT qorx_bulk_load"));
    // Unlike its namesake in loadSqlite, this also rolls back, so it is called only after the copy
    // has ended.
    auto fail = [&](const QString& message) {
        if (nested)
            connection.exec(QStringLiteral("ROLLBACK TO SAVEPOINT qorx_bulk_load"));
        return QorxError(DatabaseError, kSource,
                         QStringLiteral("Loading '%1' into %2 failed: %3").arg(file, table, message));
    };
    // Held in an optional so that reset() can destroy it early, before the connection is used for
    // the rollback.
    std::optional<PgCopyIn> copy(std::in_place, backendOf(connection),
                                 QStringLiteral("COPY %1 FROM STDIN").arg(table));
    std::vector<Field> fields;
    std::string buffer;
    buffer.reserve(1 << 20);
    // Turns false when a line has changed, which also sets `changed`, or when put() reports
    // failure; in the second case end() and the message tell the outcome.
    bool sending = true;
    qsizetype changed = 0;
    try {
        lines.forEach([&](const Line& line) {
            if (!sending)
                return;
            if (splitFields(line, sep, oracle, fields) != columns) {
                changed = line.number;
                sending = false;
                return;
            }
            // The values "A", empty and "C" go out as A, tab, \N, tab, C and a line feed.
            for (int c = 0; c < columns; ++c) {
                if (c > 0)
                    buffer.push_back('\t');
                const Field& f = fields[size_t(c)];
                if (f.size == 0)
                    buffer.append("\\N");
                else
                    appendCopyValue(buffer, f.data, f.size);
            }
            buffer.push_back('\n');
            // Tested after a whole row, so each piece ends at a row boundary and may exceed
            // 1048576 bytes by part of a row.
            if (buffer.size() >= (1 << 20)) {
                sending = copy->put(buffer.data(), qsizetype(buffer.size()));
                buffer.clear();
            }
        });
    } catch (...) {
        // The copy is given up before the savepoint is rolled back to.
        copy.reset();
        if (nested)
            connection.exec(QStringLiteral("ROLLBACK TO SAVEPOINT qorx_bulk_load"));
        throw;
    }
    if (changed) {
        copy.reset();
        if (nested)
            connection.exec(QStringLiteral("ROLLBACK TO SAVEPOINT qorx_bulk_load"));
        throw changedWhileLoading(file, changed);
    }
    // Sends the rows that did not fill a piece. The result is not looked at because end() is asked
    // next.
    if (sending && !buffer.empty())
        copy->put(buffer.data(), qsizetype(buffer.size()));
    if (!copy->end())
        throw fail(copy->message);
    if (nested)
        connection.exec(QStringLiteral("RELEASE SAVEPOINT qorx_bulk_load"));
    return copy->rows;
}

} // namespace

BulkLoadResult bulkLoad(Connection& connection, const QString& table, const QString& file,
                        const BulkLoadOptions& options)
{
    // Created before any check, so that the refusals below can be written to it.
    ErrorFile errors(options.errorFile);
    // Logs the message and returns the error for the caller to throw, so file and exception say
    // the same.
    auto refuse = [&](const QString& message) {
        errors.write(message);
        return QorxError(DatabaseError, kSource, message);
    };

    // The table name goes into SQL text, so it must be a plain identifier and an existing table.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(table).hasMatch())
        throw refuse(QStringLiteral("'%1' is not a table name").arg(table));
    // This count is what every line of the file is measured against.
    const int columns = int(connection.columns(table).size());
    if (columns == 0)
        throw refuse(QStringLiteral("The table %1 does not exist in the repository").arg(table));

    FileLines lines(file);
    if (!lines.isOpen())
        throw refuse(QStringLiteral("Cannot open the bulk-load file '%1': %2").arg(file, lines.errorString()));

    // The file's bytes are compared as they are, so the separator must be in the file's encoding.
    const QByteArray sep = options.separator.toLatin1();
    BulkLoadResult result;
    std::vector<Field> fields;
    qsizetype firstBad = 0;
    qsizetype lineCount = 0;
    // Goes on after a bad line so that the error file lists them all. With three columns, "A|B"
    // split at "|" is reported as 2 values.
    lines.forEach([&](const Line& line) {
        ++lineCount;
        const int n = splitFields(line, sep, options.oracleTerminator, fields);
        if (n != columns) {
            ++result.rowsRejected;
            if (!firstBad)
                firstBad = line.number;
            errors.write(QStringLiteral("Row %1: %2 values where %3 has %4 columns")
                             .arg(line.number)
                             .arg(n)
                             .arg(table)
                             .arg(columns),
                         QByteArray(line.data, line.size));
        }
    });
    // Not sent through refuse(): the error file already has an entry for each rejected line.
    if (result.rowsRejected > 0)
        throw QorxError(DatabaseError, kSource,
                        QStringLiteral("%1 of %2 lines of '%3' do not have the %4 values of %5 (first: line %6); "
                                       "nothing was loaded")
                            .arg(result.rowsRejected)
                            .arg(lineCount)
                            .arg(file)
                            .arg(columns)
                            .arg(table)
                            .arg(firstBad));
    try {
        result.rowsLoaded = connection.engine() == Engine::SQLite
                                ? loadSqlite(connection, table, columns, lines, sep, options.oracleTerminator, file)
                                : loadPostgres(connection, table, columns, lines, sep, options.oracleTerminator, file);
    } catch (const QorxError& e) {
        // Failures of the second pass are logged here, then rethrown unchanged.
        errors.write(e.description());
        throw;
    }
    return result;
}

namespace {

// A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
QString quotedIdentifier(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString insertStatement(const QString& table, int columns)
{
    QStringList marks;
    for (int i = 0; i < columns; ++i)
        marks << QStringLiteral("?");
    // PostgreSQL does not fold a quoted name to lower case, so the caller must spell the table as
    // it is stored.
    return QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quotedIdentifier(table), marks.join(QLatin1Char(',')));
}

// Follows the savepoint pattern of loadSqlite. nextRow runs while the savepoint is open, so
// anything it writes on this connection is undone with the rows on failure.
qint64 insertSqliteRows(Connection& connection, const QString& table, int columns,
                        const std::function<bool(QVariantList&)>& nextRow)
{
    sqlite3* db = sqliteForBulk(connection);
    auto fail = [&](const QString& what) {
        return QorxError(DatabaseError, kSource,
                         QStringLiteral("%1 into %2: %3").arg(what, table, QString::fromUtf8(sqlite3_errmsg(db))));
    };
    if (sqlite3_exec(db, "SAVEPOINT qorx_insert_rows", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw fail(QStringLiteral("Cannot start the insert"));
    sqlite3_stmt* stmt = nullptr;
    auto abandon = [&] {
        if (stmt)
            sqlite3_finalize(stmt);
        sqlite3_exec(db, "ROLLBACK TO SAVEPOINT qorx_insert_rows", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "RELEASE SAVEPOINT qorx_insert_rows", nullptr, nullptr, nullptr);
    };
    const QByteArray sql = insertStatement(table, columns).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        QorxError e = fail(QStringLiteral("Cannot prepare the insert"));
        abandon();
        throw e;
    }
    qint64 inserted = 0;
    QVariantList values;
    try {
        for (;;) {
            // nextRow starts with an empty list, so no value of the row before can remain.
            values.clear();
            if (!nextRow(values))
                break;
            for (int c = 0; c < columns; ++c) {
                // A row with too few values is filled up with NULL; values beyond the column count
                // are ignored.
                const QVariant& v = c < values.size() ? values[c] : QVariant();
                // A null string becomes NULL, while one that is empty but not null is stored as
                // empty text, unlike an empty value in bulkLoad.
                if (boundAsNull(v)) {
                    sqlite3_bind_null(stmt, c + 1);
                    continue;
                }
                switch (v.typeId()) {
                case QMetaType::Int:
                case QMetaType::LongLong:
                case QMetaType::Bool: sqlite3_bind_int64(stmt, c + 1, v.toLongLong()); break;
                case QMetaType::Double: sqlite3_bind_double(stmt, c + 1, v.toDouble()); break;
                default: {
                    const QByteArray text = v.toString().toUtf8();
                    // SQLite must copy, because text is destroyed before the statement is stepped.
                    sqlite3_bind_text(stmt, c + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                }
                }
            }
            // The error is built before the handler below calls abandon(), while the handle still
            // has its message. After four inserted rows it names row 5.
            if (sqlite3_step(stmt) != SQLITE_DONE)
                throw fail(QStringLiteral("Row %1 was refused").arg(inserted + 1));
            sqlite3_reset(stmt);
            ++inserted;
        }
    } catch (...) {
        abandon();
        throw;
    }
    sqlite3_finalize(stmt);
    stmt = nullptr;
    if (sqlite3_exec(db, "RELEASE SAVEPOINT qorx_insert_rows", nullptr, nullptr, nullptr) != SQLITE_OK) {
        QorxError e = fail(QStringLiteral("Cannot commit the insert"));
        abandon();
        throw e;
    }
    return inserted;
}

} // namespace

qint64 insertRows(Connection& connection, const QString& table, int columns,
                  const std::function<bool(QVariantList& values)>& nextRow)
{
    if (connection.engine() == Engine::SQLite)
        return insertSqliteRows(connection, table, columns, nextRow);
    // A transaction begun here is also ended here; one that the caller has open only gets a
    // savepoint.
    const bool own = !connection.inTransaction();
    if (own)
        connection.begin();
    else
        connection.exec(QStringLiteral("SAVEPOINT qorx_insert_rows"));
    qint64 inserted = 0;
    try {
        const QString sql = insertStatement(table, columns);
        QVariantList values;
        for (;;) {
            values.clear();
            if (!nextRow(values))
                break;
            // Fills a short row with nulls so that each "?" of the statement has a value.
            while (values.size() < columns)
                values << QVariant();
            connection.exec(sql, values);
            ++inserted;
        }
    } catch (...) {
        // Going back to the savepoint keeps the caller's earlier work and leaves its transaction
        // usable.
        if (own)
            connection.rollback();
        else
            connection.exec(QStringLiteral("ROLLBACK TO SAVEPOINT qorx_insert_rows"));
        throw;
    }
    // Inside the caller's transaction the rows become lasting only when the caller commits.
    if (own)
        connection.commit();
    else
        connection.exec(QStringLiteral("RELEASE SAVEPOINT qorx_insert_rows"));
    return inserted;
}

} // namespace qorx::db
