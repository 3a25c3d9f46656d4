#include "DatabaseInternal.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>

namespace qorx::db {

// ---------------------------------------------------------------------------------------------
// BatchInsert

namespace {

// PostgreSQL takes at most 65,535 parameters in a statement; far fewer rows already make the
// round trip a small part of a batch.
constexpr int kMaxBatchRows = 500;
constexpr int kMaxBatchValues = 20000;
// A COPY is one round trip whatever its size; this bounds the memory of the rows held.
constexpr int kMaxCopyRows = 2000;

// Whether COPY's text format carries the value exactly as a bound parameter would store it.
bool copyable(const QVariant& v)
{
    if (boundAsNull(v))
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// COPY's text format escapes backslash, tab, line feed and carriage return. These are ASCII, and
// no byte of a UTF-8 multi-byte sequence is ASCII, so escaping byte by byte after encoding is
// escaping character by character.
inline char* appendEscapedByte(char* out, char ch)
{
    switch (ch) {
    case '\\':
        *out++ = '\\';
        *out++ = '\\';
        break;
    case '\t':
        *out++ = '\\';
        *out++ = 't';
        break;
    case '\n':
        *out++ = '\\';
        *out++ = 'n';
        break;
    case '\r':
        *out++ = '\\';
        *out++ = 'r';
        break;
    default:
        *out++ = ch;
    }
    return out;
}

// A text escaped into the end of `out` in one pass: the ASCII head straight from its UTF-16
// units, the rest (from the first other character on) through Qt's UTF-8 encoder, so that
// characters outside ASCII, unpaired surrogates included, come out as toUtf8() gives them.
void appendCopyText(QByteArray& out, const QString& text)
{
    const qsizetype units = text.size();
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype start = out.size();
    // Each ASCII unit takes at most two bytes, escaped.
    out.resize(start + 2 * units);
    char* dst = out.data() + start;
    qsizetype i = 0;
    for (; i < units && in[i] < 0x80; ++i)
        dst = appendEscapedByte(dst, char(in[i]));
    out.resize(dst - out.constData());
    if (i == units)
        return;
    const QByteArray tail = QStringView(text).mid(i).toUtf8();
    start = out.size();
    out.resize(start + 2 * tail.size());
    dst = out.data() + start;
    for (const char ch : tail)
        dst = appendEscapedByte(dst, ch);
    out.resize(dst - out.constData());
}

template <typename Number>
void appendCopyNumber(QByteArray& out, Number n)
{
    char digits[24];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, r.ptr - digits);
}

// One value in COPY's text format: \N for NULL, the text escaped, numbers in decimal, booleans
// as 1 and 0.
void appendCopyValue(QByteArray& out, const QVariant& v)
{
    if (boundAsNull(v)) {
        out += "\\N";
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QString:
        appendCopyText(out, *static_cast<const QString*>(v.constData()));
        return;
    case QMetaType::Bool:
        out += v.toBool() ? '1' : '0';
        return;
    case QMetaType::Int:
        appendCopyNumber(out, *static_cast<const int*>(v.constData()));
        return;
    case QMetaType::LongLong:
        appendCopyNumber(out, *static_cast<const qlonglong*>(v.constData()));
        return;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        appendCopyNumber(out, v.toULongLong());
        return;
    default:
        appendCopyNumber(out, v.toLongLong());
        return;
    }
}

} // namespace

BatchInsert::BatchInsert(Connection& connection, const QString& table, const QStringList& columns)
    : m_connection(connection),
      m_head(QStringLiteral("insert into ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
             QStringLiteral(") values ")),
      m_columns(int(columns.size()))
{
    QStringList marks;
    for (int i = 0; i < m_columns; ++i)
        marks << QStringLiteral("?");
    m_marks = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    m_single = m_head + m_marks;
    if (connection.engine() == Engine::PostgreSQL) {
        m_copy = !connection.isReadOnly();
        m_copySql = QStringLiteral("COPY ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                    QStringLiteral(") FROM STDIN");
        m_rowsPerBatch = m_copy ? kMaxCopyRows
                                : std::max(1, std::min(kMaxBatchRows, kMaxBatchValues / std::max(1, m_columns)));
    }
}

BatchInsert::~BatchInsert() = default;

QString BatchInsert::sqlFor(int rows) const
{
    QString sql = m_head;
    sql.reserve(m_head.size() + rows * (m_marks.size() + 2));
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            sql += QStringLiteral(", ");
        sql += m_marks;
    }
    return sql;
}

void BatchInsert::add(const QVariantList& values)
{
    m_refusedRow = -1;
    if (values.size() != m_columns)
        fail(QStringLiteral("%1 values for the %2 columns of \"%3\"").arg(values.size()).arg(m_columns).arg(m_head));
    if (m_rowsPerBatch == 1) {
        if (m_columns > 0 && m_connection.engine() == Engine::SQLite)
            addOnSqlite(values);
        else
            m_connection.exec(m_single, values);
        return;
    }
    if (m_copy && !std::all_of(values.begin(), values.end(), copyable)) {
        // From here on multi-row inserts bind every value as the driver does.
        flush();
        m_copy = false;
        m_rowsPerBatch = std::max(1, std::min(kMaxBatchRows, kMaxBatchValues / std::max(1, m_columns)));
    }
    if (m_copy) {
        for (int c = 0; c < m_columns; ++c) {
            if (c > 0)
                m_copyData += '\t';
            appendCopyValue(m_copyData, values[c]);
        }
        m_copyData += '\n';
    } else {
        m_values += values;
    }
    if (++m_pending == m_rowsPerBatch)
        flush();
}

// What exec does with the one-row insert, without finding the statement under its text and
// giving it back for every row.
void BatchInsert::addOnSqlite(const QVariantList& values)
{
    m_connection.m_impl->beforeStatement(m_single);
    if (!m_oneRow)
        m_oneRow = m_connection.m_impl->backend->prepare(m_single);
    m_oneRow->exec(values);
}

void BatchInsert::flushCopy()
{
    Connection::Impl& impl = *m_connection.m_impl;
    const int rows = m_pending;
    m_pending = 0;
    // The rows go whether the copy succeeds or not; the buffer keeps its room for the next batch.
    struct Emptied
    {
        QByteArray& data;
        ~Emptied() { data.resize(0); }
    } emptied{m_copyData};
    const QByteArray& data = m_copyData;
    impl.beforeStatement(m_copySql);
    PgCopyIn copy(*impl.backend, m_copySql);
    copy.put(data.constData(), data.size());
    if (copy.end())
        return;
    // "COPY t, line 3[, column c: ...]" names the refused row.
    static const QRegularExpression line(QStringLiteral("COPY \\w+, line (\\d+)"));
    const QRegularExpressionMatch m = line.match(copy.context);
    if (m.hasMatch() && m.captured(1).toInt() >= 1 && m.captured(1).toInt() <= rows)
        m_refusedRow = m.captured(1).toInt() - 1;
    impl.backend->failWith(QStringLiteral("The statement \"%1\" failed").arg(m_copySql),
                           QSqlError(QStringLiteral("QPSQL: Unable to copy the rows"), copy.message,
                                     QSqlError::StatementError, copy.sqlState));
}

void BatchInsert::flush()
{
    if (m_pending == 0)
        return;
    m_refusedRow = -1;
    if (m_copy) {
        flushCopy();
        return;
    }
    const int rows = m_pending;
    QVariantList values;
    values.swap(m_values);
    m_pending = 0;
    // Full batches share one statement text, so the connection prepares it once.
    const QString sql = sqlFor(rows);
    if (!m_connection.inTransaction() || rows == 1) {
        m_connection.exec(sql, values);
        return;
    }
    // Inside a transaction a savepoint lets a refused batch be tried again row by row, only to
    // find the row that the engine refuses; the batch's failure stands either way.
    const QString savepoint = QStringLiteral("qorx_batch");
    m_connection.exec(QStringLiteral("SAVEPOINT ") + savepoint);
    try {
        m_connection.exec(sql, values);
    } catch (const QorxError& batchError) {
        m_connection.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
        for (int r = 0; r < rows; ++r) {
            m_refusedRow = r;
            m_connection.exec(m_single, values.mid(qsizetype(r) * m_columns, m_columns));
        }
        m_refusedRow = -1;
        throw batchError;
    }
    m_connection.exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
}

} // namespace qorx::db
