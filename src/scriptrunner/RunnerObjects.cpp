#include "RunnerObjects.h"

#include "ProgressMeter.h"
#include "QorxError.h"
#include "TextStream.h"
#include "ValueOps.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace qorx::script {

namespace {

// Where the text holds the first character that its line of a data file cannot carry: a CR or
// LF, which would end the line, or a character beyond Latin-1, for which the file has no byte;
// -1 when it holds none.
qsizetype unwritable(QStringView text)
{
    const char16_t* const chars = text.utf16();
    const qsizetype size = text.size();
    auto exactly = [chars](qsizetype from, qsizetype to) -> qsizetype {
        for (qsizetype i = from; i < to; ++i)
            if (chars[i] == '\r' || chars[i] == '\n' || chars[i] > 0xFF)
                return i;
        return -1;
    };
    // Every line of a data file is looked through: a block of characters is first asked, with no
    // branch per character (which the compiler turns into one comparison of several at once),
    // whether any lies below 14 (CR and LF among them) or beyond 255; only such a block is looked
    // at character by character. The last block ends with the text, over characters already seen.
    constexpr qsizetype kBlock = 32;
    if (size < kBlock)
        return exactly(0, size);
    for (qsizetype start = 0;; start += kBlock) {
        const qsizetype from = std::min(start, size - kBlock);
        char16_t doubtful = 0;
        for (qsizetype i = 0; i < kBlock; ++i)
            doubtful |= char16_t(char16_t(chars[from + i] - 14) > 0xFF - 14);
        if (doubtful != 0)
            if (const qsizetype at = exactly(from, from + kBlock); at >= 0)
                return at;
        if (from + kBlock == size)
            return -1;
    }
}

// What the DB2 conversions give a byte or an enumeration value up to 255: the value's character
// between two characters 255.
bool isDb2Frame(QStringView value)
{
    constexpr char16_t kFrame = 255;
    return value.size() == 3 && value[0].unicode() == kFrame && value[2].unicode() == kFrame;
}

// "U+0100", the code point of the character at `at` (both halves of a surrogate pair).
QString codePoint(QStringView text, qsizetype at)
{
    char32_t code = text[at].unicode();
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        code = QChar::surrogateToUcs4(text[at], text[at + 1]);
    return QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
}

// The text on one line of Latin-1: its line breaks and its characters beyond Latin-1 shown by name.
QString shown(QStringView text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == '\r') {
            out += QLatin1String("<CR>");
        } else if (u == '\n') {
            out += QLatin1String("<LF>");
        } else if (u > 0xFF) {
            out += QLatin1Char('<') + codePoint(text, i) + QLatin1Char('>');
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Why `value` cannot stand in record `number` of `file`: the character at `at` ends the line or
// is none of the file's. `holder` names the field or column that holds the value; empty, the
// value is the whole record.
QString refusal(const QString& holder, QStringView value, qsizetype at, qint64 number, const QString& file)
{
    const QString record = QStringLiteral("record %1 of %2").arg(number).arg(file);
    const char16_t u = value[at].unicode();
    if (u == '\r' || u == '\n') {
        if (holder.isEmpty())
            return QStringLiteral("A line break would split ") + record + QStringLiteral(": ") + shown(value);
        return holder + QStringLiteral(" holds a line break, which would split ") + record +
               QStringLiteral(": ") + shown(value);
    }
    // U+FFFD is what a source's text became where its bytes were no text of its encoding.
    const QString character =
        codePoint(value, at) +
        (u == 0xFFFD ? QStringLiteral(" (bytes of the source that are no text of its encoding)") : QString());
    if (holder.isEmpty())
        return QStringLiteral("Record %1 of %2 holds ").arg(number).arg(file) + character +
               QStringLiteral(", a character that it cannot hold (data files are Latin-1): ") + shown(value);
    return holder + QStringLiteral(" holds ") + character + QStringLiteral(", a character that ") + record +
           QStringLiteral(" cannot hold (data files are Latin-1): ") + shown(value);
}

// Why the record cannot be a line of its data file, naming what holds the fault as closely as the
// record's columns allow (the field, else the column's number, else the whole record); nothing
// when it can. The frame of a field that is always a DB2 conversion's is the conversion's own.
std::optional<QString> recordRefusal(const QString& record, const RecordColumns& columns, qint64 number,
                                     const QString& file)
{
    const qsizetype first = unwritable(record);
    if (first < 0)
        return std::nullopt;
    if (columns.separator.isEmpty())
        return refusal(QString(), record, first, number, file);
    const QStringList values = record.split(columns.separator);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const bool framed = i < columns.db2Frames.size() && columns.db2Frames[i] && isDb2Frame(values[i]);
        const qsizetype at = framed ? -1 : unwritable(values[i]);
        if (at < 0)
            continue;
        const QString holder = i < columns.fields.size() ? QStringLiteral("The value of ") + columns.fields[i]
                                                         : QStringLiteral("Column %1").arg(i + 1);
        return refusal(holder, values[i], at, number, file);
    }
    return std::nullopt;
}

} // namespace

const std::vector<FileSystemObject::Member>& FileSystemObject::members()
{
    static const std::vector<Member> table = {
        {"FileExists", [](FileSystemObject&, Access, const ArgList& a, const Value*) {
             const QString path = ops::toString(a[0]);
             return Value(!path.isEmpty() && QFileInfo(path).isFile());
         }},
    };
    return table;
}

LineWriter::LineWriter(QString path, Open mode, Flush flush) : m_path(std::move(path)), m_mode(mode), m_flush(flush)
{
    if (m_mode != Open::CreateAtFirstLine)
        ensureOpen();
}

// Quietly: a run that ends as it should has closed its files and learnt whether they took it all.
LineWriter::~LineWriter() = default;

void LineWriter::ensureOpen()
{
    if (m_stream)
        return;
    if (m_closed)
        throw QorxError(52, QStringLiteral("TextStream"),
                        QStringLiteral("Bad file name or number: %1 is closed").arg(m_path));
    m_stream = TextStream::open(m_path, m_mode == Open::Append ? TextStream::Mode::Append : TextStream::Mode::Write);
}

void LineWriter::holdRecords(RecordColumns columns)
{
    m_records = std::move(columns);
    m_fileName = QFileInfo(m_path).fileName();
}

void LineWriter::writeLine(const QString& text)
{
    if (m_records) {
        if (std::optional<QString> refused =
                recordRefusal(text, *m_records, m_lines + 1, m_fileName))
            throw QorxError(err::InvalidCall, QStringLiteral("TextStream"), *refused);
    }
    ensureOpen();
    m_stream->writeLine(text);
    if (m_flush == Flush::EachLine)
        m_stream->flush();
    ++m_lines;
    if (m_meter)
        m_meter->written();
}

void LineWriter::close()
{
    if (m_stream) {
        const std::unique_ptr<TextStream> stream = std::move(m_stream);
        m_closed = true;
        stream->closeWritten();
    }
}

const std::vector<LineWriter::Member>& LineWriter::members()
{
    static const std::vector<Member> table = {
        {"WriteLine",
         [](LineWriter& w, Access, const ArgList& a, const Value*) {
             w.writeLine(a.has(0) ? ops::toString(a[0]) : QString());
             return Value();
         }},
        {"Close",
         [](LineWriter& w, Access, const ArgList&, const Value*) {
             w.close();
             return Value();
         }},
    };
    return table;
}

const std::vector<ErrorHolder::Member>& ErrorHolder::members()
{
    static const std::vector<Member> table = {
        {"ErrorMessage", [](ErrorHolder& h, Access, const ArgList&, const Value* assigned) {
             if (assigned)
                 h.m_message = assigned->isNull() ? QString() : ops::toString(*assigned);
             return Value(h.m_message);
         }},
    };
    return table;
}

} // namespace qorx::script
