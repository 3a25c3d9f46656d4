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
// Rows sent as they are added go in pieces of about this size, and the memory held no longer
// grows with the batch: a batch then only bounds what a caller keeps to name a refused row.
constexpr qsizetype kCopyPiece = 64 * 1024;
constexpr int kMaxSentCopyRows = 10000;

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

// A text escaped at `dst`, which has room for two bytes a unit, in one pass: the ASCII head
// straight from its UTF-16 units, the rest (from the first other character on) through Qt's UTF-8
// encoder, so that characters outside ASCII, unpaired surrogates included, come out as toUtf8()
// gives them. The rest may take more room than the units: `out` then grows, and the returned
// position is in its new storage.
char* appendCopyText(QByteArray& out, char* dst, const QString& text)
{
    const qsizetype units = text.size();
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype i = 0;
    for (; i < units && in[i] < 0x80; ++i)
        dst = appendEscapedByte(dst, char(in[i]));
    if (i == units)
        return dst;
    const QByteArray tail = QStringView(text).mid(i).toUtf8();
    const qsizetype at = dst - out.constData();
    out.resize(out.size() + 2 * tail.size());
    dst = out.data() + at;
    for (const char ch : tail)
        dst = appendEscapedByte(dst, ch);
    return dst;
}

template <typename Number>
char* appendCopyNumber(char* dst, Number n)
{
    return std::to_chars(dst, dst + 24, n).ptr;
}

// Room for any value but a text: a number of up to 20 digits and its sign, \N, 1 or 0.
constexpr qsizetype kValueRoom = 24;

// One row in COPY's text format at the end of `out`: \N for NULL, texts escaped, numbers in
// decimal, booleans as 1 and 0, a tab between values and a line feed after them. False, with `out`
// as it was, when a value is none that the format carries exactly as a bound parameter would store
// it (a real, a date, bytes ...). The room the row may take is made once, not value by value.
bool appendCopyRow(QByteArray& out, const QVariantList& values)
{
    const qsizetype start = out.size();
    qsizetype room = values.size();
    for (const QVariant& v : values)
        room += v.typeId() == QMetaType::QString ? 2 * static_cast<const QString*>(v.constData())->size()
                                                 : kValueRoom;
    out.resize(start + room);
    char* dst = out.data() + start;
    for (qsizetype c = 0; c < values.size(); ++c) {
        if (c > 0)
            *dst++ = '\t';
        const QVariant& v = values[c];
        const int type = v.typeId();
        // A null text, and a null of any type (QVariant(QMetaType) included), is NULL.
        const bool null = type == QMetaType::QString ? static_cast<const QString*>(v.constData())->isNull()
                                                     : boundAsNull(v);
        if (null) {
            *dst++ = '\\';
            *dst++ = 'N';
            continue;
        }
        switch (type) {
        case QMetaType::QString:
            dst = appendCopyText(out, dst, *static_cast<const QString*>(v.constData()));
            break;
        case QMetaType::Bool:
            *dst++ = v.toBool() ? '1' : '0';
            break;
        case QMetaType::Int:
            dst = appendCopyNumber(dst, *static_cast<const int*>(v.constData()));
            break;
        case QMetaType::LongLong:
            dst = appendCopyNumber(dst, *static_cast<const qlonglong*>(v.constData()));
            break;
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::ULong:
            dst = appendCopyNumber(dst, v.toULongLong());
            break;
        case QMetaType::Short:
        case QMetaType::Long:
            dst = appendCopyNumber(dst, v.toLongLong());
            break;
        default:
            out.resize(start);
            return false;
        }
    }
    *dst++ = '\n';
    out.resize(dst - out.constData());
    return true;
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
    if (m_copy && !appendCopyRow(m_copyData, values)) {
        // From here on multi-row inserts bind every value as the driver does.
        flush();
        m_copy = false;
        m_sendAsAdded = false;
        m_rowsPerBatch = std::max(1, std::min(kMaxBatchRows, kMaxBatchValues / std::max(1, m_columns)));
    }
    if (m_copy) {
        if (m_sendAsAdded && m_copyData.size() >= kCopyPiece)
            sendPiece();
    } else {
        m_values += values;
    }
    if (++m_pending == m_rowsPerBatch)
        flush();
}

void BatchInsert::sendAsAdded()
{
    if (!m_copy)
        return;
    m_sendAsAdded = true;
    m_rowsPerBatch = kMaxSentCopyRows;
}

// Sends the rows made so far into the batch's copy, which the first piece starts.
void BatchInsert::sendPiece()
{
    Connection::Impl& impl = *m_connection.m_impl;
    if (!m_openCopy) {
        impl.beforeStatement(m_copySql);
        m_openCopy = std::make_unique<PgCopyIn>(*impl.backend, m_copySql);
    }
    // A copy that failed takes nothing more; its end tells why.
    m_openCopy->put(m_copyData.constData(), m_copyData.size());
    m_copyData.resize(0);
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
    std::unique_ptr<PgCopyIn> open = std::move(m_openCopy);
    if (!open) {
        impl.beforeStatement(m_copySql);
        open = std::make_unique<PgCopyIn>(*impl.backend, m_copySql);
    }
    PgCopyIn& copy = *open;
    if (!data.isEmpty())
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
