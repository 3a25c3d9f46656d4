#include "PostgresValues.h"

#include "AsciiText.h"
#include "DatabaseInternal.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <libpq-fe.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qorx::db {

namespace {

// Type numbers of the server's catalogue (pg_type), fixed since its first releases.
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kRegprocOid = 24;
constexpr Oid kTextOid = 25;
constexpr Oid kXidOid = 28;
constexpr Oid kCidOid = 29;
constexpr Oid kAbstimeOid = 702;
constexpr Oid kReltimeOid = 703;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kBpcharOid = 1042;
constexpr Oid kVarcharOid = 1043;
constexpr Oid kDateOid = 1082;
constexpr Oid kTimeOid = 1083;
constexpr Oid kTimestampOid = 1114;
constexpr Oid kTimestampTzOid = 1184;
constexpr Oid kTimeTzOid = 1266;
constexpr Oid kNumericOid = 1700;
// The arrays of the types above that read as cells of their own kind.
constexpr Oid kInt2ArrayOid = 1005;
constexpr Oid kInt4ArrayOid = 1007;
constexpr Oid kTextArrayOid = 1009;
constexpr Oid kBpcharArrayOid = 1014;
constexpr Oid kVarcharArrayOid = 1015;
constexpr Oid kInt8ArrayOid = 1016;
// Read by the driver as a small whole number, as it reads the types above with that reading.
constexpr Oid kVoidOid = 2278;

bool isTextType(Oid type)
{
    return type == kTextOid || type == kVarcharOid || type == kBpcharOid;
}

bool isWholeNumberType(Oid type)
{
    return type == kInt4Oid || type == kInt8Oid || type == kInt2Oid;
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

// A whole number that the digit loop of pgWholeNumber does not take, as the server writes it.
[[gnu::noinline]] bool pgLongWholeNumber(const char* bytes, int size, qlonglong& number)
{
    const auto [end, error] = std::from_chars(bytes, bytes + size, number);
    return error == std::errc() && end == bytes + size && size > 0;
}

// A whole number as the server writes it (digits after an optional minus). Inline where each
// value of a row is read: most numbers stored (positions, counts, flags) have a few digits, which
// cost less than the call.
inline bool pgWholeNumber(const char* bytes, int size, qlonglong& number)
{
    // Up to 18 characters no value overflows: read here digit by digit, the rest by from_chars.
    if (size > 0 && size <= 18) {
        const bool negative = bytes[0] == '-';
        qlonglong n = 0;
        int i = negative ? 1 : 0;
        for (; i < size; ++i) {
            const unsigned digit = unsigned(uchar(bytes[i])) - unsigned('0');
            if (digit > 9)
                break;
            n = n * 10 + digit;
        }
        if (i == size && size > (negative ? 1 : 0)) {
            number = negative ? -n : n;
            return true;
        }
    }
    return pgLongWholeNumber(bytes, size, number);
}

QVariant pgReal(const char* bytes)
{
    if (qstricmp(bytes, "NaN") == 0)
        return QVariant(qQNaN());
    if (qstricmp(bytes, "Infinity") == 0)
        return QVariant(qInf());
    if (qstricmp(bytes, "-Infinity") == 0)
        return QVariant(-qInf());
    bool ok = false;
    const double d = QByteArray::fromRawData(bytes, qstrlen(bytes)).toDouble(&ok);
    return ok ? QVariant(d) : QVariant();
}

QVariant pgDateTime(const char* bytes)
{
    QString text = QString::fromLatin1(bytes);
    if (text.size() < 10)
        return QVariant(QDateTime());
    // An offset of whole hours ("+02") is not yet one ISO 8601 reads.
    const QChar sign = text.at(text.size() - 3);
    if (sign == u'-' || sign == u'+')
        text += QStringLiteral(":00");
    return QVariant(QDateTime::fromString(text, Qt::ISODate));
}

QVariant pgBytes(const char* bytes)
{
    size_t size = 0;
    unsigned char* data = PQunescapeBytea(reinterpret_cast<const unsigned char*>(bytes), &size);
    QByteArray out(reinterpret_cast<const char*>(data), qsizetype(size));
    PQfreemem(data);
    return QVariant(out);
}

} // namespace

QVariant pgValue(unsigned type, const PgField& field)
{
    if (field.null)
        return QVariant();
    const char* bytes = field.bytes;
    const int size = field.size;
    qlonglong number = 0;
    switch (type) {
    case kBoolOid:
        return QVariant(bytes[0] == 't');
    case kInt8Oid:
    case kInt4Oid:
    case kInt2Oid:
        if (pgWholeNumber(bytes, size, number))
            return QVariant(number);
        return QVariant(qlonglong(std::atoll(bytes)));
    case kVoidOid:
    case kRegprocOid:
    case kXidOid:
    case kCidOid:
        return QVariant(qlonglong(std::atoi(bytes)));
    case kNumericOid:
    case kFloat4Oid:
    case kFloat8Oid:
        return pgReal(bytes);
    case kDateOid:
    case kAbstimeOid:
    case kReltimeOid:
        return QVariant(bytes[0] == '\0' ? QDate()
                                         : QDate::fromString(QString::fromLatin1(bytes), Qt::ISODate));
    case kTimeOid:
    case kTimeTzOid:
        return QVariant(bytes[0] == '\0' ? QTime()
                                         : QTime::fromString(QString::fromLatin1(bytes), Qt::ISODate));
    case kTimestampOid:
    case kTimestampTzOid:
        return pgDateTime(bytes);
    case kByteaOid:
        return pgBytes(bytes);
    default:
        return QVariant(pgText(bytes, size));
    }
}

QString pgCellText(unsigned type, const PgField& field)
{
    if (isTextType(type) || isWholeNumberType(type)) {
        if (field.null)
            return QString();
        // The server writes a whole number as its shortest digits, as QString::number would.
        return pgText(field.bytes, field.size);
    }
    QVariant v = pgValue(type, field);
    if (v.typeId() == QMetaType::QString)
        return std::move(*static_cast<QString*>(v.data()));
    return v.toString();
}

bool pgAppendText(unsigned type, const PgField& field, QString& out)
{
    if (field.null)
        return false;
    if (isTextType(type) || isWholeNumberType(type)) {
        if (isAsciiText(field.bytes, field.size))
            out.append(QLatin1StringView(field.bytes, field.size));
        else
            out.append(pgText(field.bytes, field.size));
        return true;
    }
    out.append(pgValue(type, field).toString());
    return true;
}

Rows::Cell pgCell(unsigned type, const PgField& field, QByteArrayView& utf8, qlonglong& number)
{
    if (field.null)
        return Rows::Cell::Null;
    if (isWholeNumberType(type) && pgWholeNumber(field.bytes, field.size, number))
        return Rows::Cell::Integer;
    if (!isTextType(type))
        return Rows::Cell::Other;
    utf8 = QByteArrayView(field.bytes, field.size);
    return Rows::Cell::Text;
}

PgField pgField(const pg_result* rows, int row, int column)
{
    return {PQgetvalue(rows, row, column), PQgetlength(rows, row, column),
            PQgetisnull(rows, row, column) != 0};
}

namespace {

void columnsOf(const pg_result* shape, std::vector<PgColumn>& columns)
{
    if (!columns.empty())
        return;
    const int count = PQnfields(shape);
    columns.reserve(size_t(count));
    for (int c = 0; c < count; ++c) {
        const Oid type = PQftype(shape, c);
        columns.push_back(isTextType(type)          ? PgColumn::Text
                          : isWholeNumberType(type) ? PgColumn::WholeNumber
                                                    : PgColumn::Other);
    }
}

// The cell of column `at` (read as `column`) of a value that is not NULL; `place`: its place in a
// list, or -1.
void fillCell(Rows::CellValue& v, int at, PgColumn column, const char* bytes, size_t size,
              RepeatedTexts* repeated, qsizetype place = -1)
{
    switch (column) {
    case PgColumn::Text:
        v.kind = Rows::Cell::Text;
        fillTextCell(
            v, at, QByteArrayView(bytes, qsizetype(size)), repeated, [&] { return pgText(bytes, int(size)); },
            place);
        break;
    case PgColumn::WholeNumber:
        v.kind = pgWholeNumber(bytes, int(size), v.number) ? Rows::Cell::Integer : Rows::Cell::Other;
        break;
    case PgColumn::Other:
        v.kind = Rows::Cell::Other;
        break;
    }
}

} // namespace

void pgCells(const pg_result* rows, int row, int from, std::span<Rows::CellValue> out,
             std::vector<PgColumn>& columns, RepeatedTexts* repeated)
{
    columnsOf(rows, columns);
    for (Rows::CellValue& v : out) {
        const int column = from++;
        // A NULL reads as an empty text: only an empty one is asked which it is.
        const char* bytes = PQgetvalue(rows, row, column);
        if (bytes[0] == '\0' && PQgetisnull(rows, row, column)) {
            v.kind = Rows::Cell::Null;
            continue;
        }
        // A value in text format is as long as its characters up to the terminating zero.
        fillCell(v, column, columns[size_t(column)], bytes, std::strlen(bytes), repeated);
    }
}

void pgCells(std::span<const PgField> fields, const pg_result* shape, int from,
             std::span<Rows::CellValue> out, std::vector<PgColumn>& columns, RepeatedTexts* repeated)
{
    columnsOf(shape, columns);
    for (Rows::CellValue& v : out) {
        const PgField& f = fields[size_t(from)];
        if (f.null)
            v.kind = Rows::Cell::Null;
        else
            fillCell(v, from, columns[size_t(from)], f.bytes, size_t(f.size), repeated);
        ++from;
    }
}

namespace {

// How the elements of an array of the server's type `type` read, when they read as cells.
bool listElements(Oid type, PgColumn& column)
{
    switch (type) {
    case kTextArrayOid:
    case kVarcharArrayOid:
    case kBpcharArrayOid:
        column = PgColumn::Text;
        return true;
    case kInt2ArrayOid:
    case kInt4ArrayOid:
    case kInt8ArrayOid:
        column = PgColumn::WholeNumber;
        return true;
    default:
        return false;
    }
}

// The bytes an unquoted element of a list ends at: its separator, and those the server writes an
// element in quotes for (quote, backslash, braces), which cannot be in it. One look-up a byte.
constexpr std::array<bool, 256> kListMarks = [] {
    std::array<bool, 256> marks{};
    for (const char c : {',', '"', '\\', '{', '}'})
        marks[uchar(c)] = true;
    return marks;
}();

// A quoted element from `p` (its opening quote) to its closing quote, which `p` is left at: the
// server writes a quote or a backslash inside it after a backslash. Its bytes stay where they are
// when it has no escapes, else they are unescaped into `room`. False without a closing quote.
bool quotedElement(const char*& p, const char* end, QByteArray& room, QByteArrayView& bytes)
{
    const char* start = ++p;
    while (p < end && *p != '"' && *p != '\\')
        ++p;
    if (p < end && *p == '"') {
        bytes = QByteArrayView(start, p - start);
        return true;
    }
    if (room.size() < end - start)
        room.resize(end - start);
    char* to = room.data();
    std::memcpy(to, start, size_t(p - start));
    to += p - start;
    for (; p < end && *p != '"'; ++p) {
        if (*p == '\\' && ++p == end)
            return false;
        *to++ = *p;
    }
    bytes = QByteArrayView(room.constData(), to - room.constData());
    return p < end;
}

} // namespace

qsizetype pgListCells(unsigned type, int column, const PgField& field, std::vector<Rows::CellValue>& out,
                      QByteArray& unescaped, RepeatedTexts* repeated)
{
    PgColumn kind = PgColumn::Other;
    if (field.null || !listElements(type, kind) || field.size < 2 || field.bytes[0] != '{' ||
        field.bytes[field.size - 1] != '}')
        return -1;
    const char* p = field.bytes + 1;
    const char* const end = field.bytes + field.size - 1;
    size_t count = 0;
    // The server writes an element in quotes when it is empty, is the word NULL, or holds a quote,
    // a backslash, a brace, the separator or a blank; any other element, NULL among them, as it is.
    while (p < end) {
        if (count == out.size())
            out.emplace_back();
        Rows::CellValue& v = out[count++];
        QByteArrayView bytes;
        bool null = false;
        if (*p == '"') {
            if (!quotedElement(p, end, unescaped, bytes))
                return -1;
            ++p;
        } else {
            const char* start = p;
            while (p < end && !kListMarks[uchar(*p)])
                ++p;
            if (p < end && *p != ',')
                return -1;
            bytes = QByteArrayView(start, p - start);
            if (bytes.isEmpty())
                return -1;
            // The server writes a text that reads NULL in any case in quotes.
            null = bytes.size() == 4 && std::memcmp(start, "NULL", 4) == 0;
        }
        if (null)
            v.kind = Rows::Cell::Null;
        else
            fillCell(v, column, kind, bytes.data(), size_t(bytes.size()), repeated, qsizetype(count - 1));
        if (p == end)
            break;
        if (*p != ',' || ++p == end)
            return -1;
    }
    return qsizetype(count);
}

// ---------------------------------------------------------------------------------------------
// Parameters

namespace {

// A value as the text the server reads for its parameter: what Qt's driver wrote into its
// statement for the value, without the quotes. False for a value no text stands for.
bool parameterText(const QVariant& v, QByteArray& text, QString& refused)
{
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString& s = *static_cast<const QString*>(v.constData());
        // A text that holds NUL cannot travel as a parameter (nor be stored by the server).
        if (s.contains(QChar(u'\0'))) {
            refused = QStringLiteral("a text holding the character NUL cannot be stored");
            return false;
        }
        text = s.toUtf8();
        return true;
    }
    // Both engines take 0 and 1, also for an integer column.
    case QMetaType::Bool:
        text = v.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
        return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
        text = QByteArray::number(v.toLongLong());
        return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        text = QByteArray::number(v.toULongLong());
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isnan(d))
            text = QByteArrayLiteral("NaN");
        else if (std::isinf(d))
            text = d < 0 ? QByteArrayLiteral("-Infinity") : QByteArrayLiteral("Infinity");
        else
            text = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return true;
    }
    case QMetaType::QByteArray:
        text = "\\x" + v.toByteArray().toHex();
        return true;
    case QMetaType::QDate:
        text = v.toDate().toString(Qt::ISODate).toLatin1();
        return true;
    case QMetaType::QTime:
        text = v.toTime().toString(u"hh:mm:ss.zzz").toLatin1();
        return true;
    case QMetaType::QDateTime:
        // The instant, in UTC: a session of the gateway runs in UTC, as Qt's driver sets it.
        text = v.toDateTime().toUTC().toString(Qt::ISODateWithMs).toLatin1();
        return true;
    default:
        if (!v.canConvert<QString>()) {
            refused = QStringLiteral("a value of the type %1 cannot be sent")
                          .arg(QString::fromLatin1(v.typeName()));
            return false;
        }
        text = v.toString().toUtf8();
        return true;
    }
}

} // namespace

bool pgParameters(const QVariantList& params, PgParameters& out, QString& refused)
{
    out.texts.resize(params.size());
    out.pointers.resize(params.size());
    for (qsizetype i = 0; i < params.size(); ++i) {
        if (boundAsNull(params[i])) {
            out.pointers[i] = nullptr;
            continue;
        }
        if (!parameterText(params[i], out.texts[i], refused))
            return false;
        out.pointers[i] = out.texts[i].constData();
    }
    return true;
}

QByteArray replacedMarks(const QString& sql, const std::function<QString(int)>& mark)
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
            out += mark(++count);
            continue;
        } else if (ch == u'\'' || ch == u'"') {
            closingQuote = ch;
        }
        out += ch;
    }
    return out.toUtf8();
}

QByteArray numberedMarks(const QString& sql)
{
    return replacedMarks(sql, [](int number) { return QLatin1Char('$') + QString::number(number); });
}

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The escaped text from `from` to `to` written unescaped at `room`, with a NUL after it; `room`
// moves past the NUL.
PgField unescapeInto(const char* from, const char* to, char*& room)
{
    char* value = room;
    for (const char* q = from; q < to; ++q) {
        // The bytes up to the next backslash go at once.
        const char* escape = static_cast<const char*>(memchr(q, '\\', size_t(to - q)));
        if (!escape) {
            memcpy(room, q, size_t(to - q));
            room += to - q;
            break;
        }
        memcpy(room, q, size_t(escape - q));
        room += escape - q;
        q = escape;
        if (q + 1 == to) {
            *room++ = *q;
            break;
        }
        const char c = *++q;
        switch (c) {
        case 'b':
            *room++ = '\b';
            break;
        case 'f':
            *room++ = '\f';
            break;
        case 'n':
            *room++ = '\n';
            break;
        case 'r':
            *room++ = '\r';
            break;
        case 't':
            *room++ = '\t';
            break;
        case 'v':
            *room++ = '\v';
            break;
        case 'x':
            if (q + 1 < to && hexDigit(q[1]) >= 0) {
                int byte = hexDigit(*++q);
                if (q + 1 < to && hexDigit(q[1]) >= 0)
                    byte = byte * 16 + hexDigit(*++q);
                *room++ = char(byte);
            } else {
                *room++ = c;
            }
            break;
        default:
            if (c >= '0' && c <= '7') {
                int byte = c - '0';
                for (int k = 0; k < 2 && q + 1 < to && q[1] >= '0' && q[1] <= '7'; ++k)
                    byte = byte * 8 + (*++q - '0');
                *room++ = char(byte & 0xFF);
            } else {
                *room++ = c;
            }
        }
    }
    const PgField field{value, int(room - value), false};
    *room++ = '\0';
    return field;
}

// The values of a COPY line as they are found: each ends at a separator or at the end of the line.
struct CopyValues
{
    std::vector<PgField>& fields;
    char*& room;
    size_t column = 0;
    char* start;          // the current value's first byte
    bool escaped = false; // the current value holds a backslash

    // The current value ends at `stop`, which is written NUL; false past the last column.
    bool end(char* stop)
    {
        if (column == fields.size())
            return false;
        PgField& f = fields[column++];
        if (!escaped)
            // Most values need no unescaping: their bytes stay where they are.
            f = {start, int(stop - start), false};
        else if (stop - start == 2 && start[0] == '\\' && start[1] == 'N')
            f = {"", 0, true};
        else
            f = unescapeInto(start, stop, room);
        *stop = '\0';
        start = stop + 1;
        escaped = false;
        return true;
    }
    // A byte that is a separator or a backslash, the only two a value's end and its reading turn on.
    bool mark(char* at)
    {
        if (*at == '\t')
            return end(at);
        escaped = true;
        return true;
    }
};

} // namespace

bool pgCopyRow(char* line, int size, std::vector<PgField>& fields, QByteArray& unescaped)
{
    if (size > 0 && line[size - 1] == '\n')
        --size;
    if (fields.empty())
        return size == 0;
    char* const end = line + size;
    // An unescaped value is never longer than its escaped text: room for all of them, each with
    // its terminating zero, is as long as the line and one more.
    if (unescaped.size() < size + 1)
        unescaped.resize(size + 1);
    char* room = unescaped.data();
    CopyValues values{fields, room, 0, line};
    char* p = line;
    // The line is looked at once, sixteen bytes at a time where the processor compares that many
    // in one step: only separators and backslashes stop the scan, not each value's end.
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; end - p >= 16; p += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned marks = unsigned(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, tab), _mm_cmpeq_epi8(chunk, backslash))));
        for (; marks != 0; marks &= marks - 1)
            if (!values.mark(p + __builtin_ctz(marks)))
                return false;
    }
#endif
    for (; p < end; ++p)
        if ((*p == '\t' || *p == '\\') && !values.mark(p))
            return false;
    // The last value ends at the end of the line, and it must be the last column's.
    return values.end(end) && values.column == fields.size();
}

} // namespace qorx::db
