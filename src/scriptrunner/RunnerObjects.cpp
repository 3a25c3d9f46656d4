#include "RunnerObjects.h"

#include "ProgressMeter.h"
#include "QorxError.h"
#include "TextStream.h"
#include "ValueOps.h"

#include <QFileInfo>

namespace qorx::script {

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

void LineWriter::writeLine(const QString& text)
{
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
