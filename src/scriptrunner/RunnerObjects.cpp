#include "RunnerObjects.h"

#include "ProgressMeter.h"
#include "QorxError.h"
#include "TextStream.h"
#include "ValueOps.h"

#include <QFileInfo>

namespace qorx::script {

namespace {

// Whether the text holds a CR or LF that would end its line. The DB2 form of a byte or an
// enumeration value frames the value's character between two characters 255 (ObjCnv's
// to_byte_DB2, to_enum_db2), 10 and 13 included: the loader takes the framed character as the
// value, so a line break inside that frame is no line end.
bool hasLineBreak(QStringView text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return false;
    constexpr char16_t kFrame = 255;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != '\r' && c != '\n')
            continue;
        const bool framed = i > 0 && i + 1 < text.size() && text[i - 1].unicode() == kFrame &&
                            text[i + 1].unicode() == kFrame;
        if (!framed)
            return true;
    }
    return false;
}

// The text on one line, its line breaks shown.
QString shownOnOneLine(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1String("<CR>"))
        .replace(QLatin1Char('\n'), QLatin1String("<LF>"));
}

// Names what holds the line break as closely as the record's columns allow: the field and its
// value, else the column's number and value, else the whole record.
QString lineBreakRefusal(const QString& record, const RecordColumns& columns, qint64 number,
                         const QString& file)
{
    const QString split = QStringLiteral("which would split record %1 of %2").arg(number).arg(file);
    if (!columns.separator.isEmpty()) {
        const QStringList values = record.split(columns.separator);
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (!hasLineBreak(values[i]))
                continue;
            const QString holder = i < columns.fields.size()
                                       ? QStringLiteral("The value of ") + columns.fields[i]
                                       : QStringLiteral("Column %1").arg(i + 1);
            return holder + QStringLiteral(" holds a line break, ") + split + QStringLiteral(": ") +
                   shownOnOneLine(values[i]);
        }
    }
    return QStringLiteral("A line break would split record %1 of %2: ").arg(number).arg(file) +
           shownOnOneLine(record);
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

LineWriter::~LineWriter()
{
    close();
}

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
}

void LineWriter::writeLine(const QString& text)
{
    if (m_records && hasLineBreak(text))
        throw QorxError(err::InvalidCall, QStringLiteral("TextStream"),
                        lineBreakRefusal(text, *m_records, m_lines + 1, QFileInfo(m_path).fileName()));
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
        m_stream->close();
        m_stream.reset();
        m_closed = true;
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
