#include "ImportFile.h"

#include "FileSystem.h"
#include "ImportErrors.h"
#include "TextStream.h"

#include <QDir>

namespace qorx::impexp {

ImportStop unspecified(const QString& operation, long number, const QString& text)
{
    return ImportStop(
        899, QStringLiteral("Unspecified Error : --%1-- %2   %3").arg(operation).arg(number).arg(text));
}

QString folderFile(const QString& folder, const QString& name)
{
    return fs::findNoCase(folder, name);
}

ImportFile::ImportFile(const QString& folder, const QString& name) : m_name(name)
{
    const QString path = folderFile(folder, name);
    if (path.isEmpty())
        throw QorxError(err::FileNotFound, name,
                        runtimeErrorText(err::FileNotFound) + QStringLiteral(": ") +
                            QDir(folder).filePath(name));
    m_stream = TextStream::open(path, TextStream::Mode::Read);
}

ImportFile::~ImportFile() = default;

bool ImportFile::atEnd() const
{
    return !m_pending && m_stream->atEndOfStream();
}

QString ImportFile::next()
{
    if (m_pending) {
        QString line = std::move(*m_pending);
        m_pending.reset();
        ++m_line;
        return line;
    }
    if (m_stream->atEndOfStream()) {
        QString text =
            QStringLiteral("Input past end of file: %1 ends after line %2").arg(m_name).arg(m_line);
        if (m_recordStart > 0)
            text += QStringLiteral(", inside the record that begins on line %1").arg(m_recordStart);
        throw QorxError(62, m_name, text);
    }
    ++m_line;
    return m_stream->readLineCrLf();
}

void ImportFile::pushBack(QString line)
{
    m_pending = std::move(line);
    --m_line;
}

} // namespace qorx::impexp
