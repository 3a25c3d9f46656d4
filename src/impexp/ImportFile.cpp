#include "ImportFile.h"

#include "ExportFormat.h"
#include "FileSystem.h"
#include "ImportErrors.h"
#include "QorxError.h"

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

ImportFile::ImportFile(const QString& folder, const QString& name, Kind kind)
    : m_folder(folder), m_name(name), m_kind(kind)
{
    const QString path = folderFile(folder, name);
    if (path.isEmpty())
        throw QorxError(err::FileNotFound, name,
                        runtimeErrorText(err::FileNotFound) + QStringLiteral(": ") +
                            QDir(folder).filePath(name));
    // A FIFO would block the import, a device feed it without end.
    fs::refuseIfNotRegularFile(path);
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        throw QorxError(err::PathFileAccess, name,
                        runtimeErrorText(err::PathFileAccess) + QStringLiteral(": ") + path +
                            QStringLiteral(": ") + m_file.errorString());
}

ImportFile::~ImportFile() = default;

bool ImportFile::atEnd() const
{
    return !m_pending && m_file.atEnd();
}

QString ImportFile::next()
{
    if (m_pending) {
        QString line = std::move(*m_pending);
        m_pending.reset();
        ++m_line;
        return line;
    }
    if (m_file.atEnd()) {
        QString text =
            QStringLiteral("Input past end of file: %1 ends after line %2").arg(m_name).arg(m_line);
        if (m_recordStart > 0)
            text += QStringLiteral(", inside the record that begins on line %1").arg(m_recordStart);
        throw QorxError(62, m_name, text);
    }
    ++m_line;
    QByteArray bytes = m_file.readLine();
    while (!bytes.endsWith("\r\n") && !m_file.atEnd())
        bytes += m_file.readLine();
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    else if (m_kind == Kind::Data)
        throw QorxError(
            62, m_name,
            QStringLiteral("Input past end of file: %1 line %2 has no line end: the file is cut short")
                .arg(m_name)
                .arg(m_line));
    return QString::fromLatin1(bytes);
}

void ImportFile::pushBack(QString line)
{
    m_pending = std::move(line);
    --m_line;
}

void ImportFile::checkRecordCount() const
{
    const std::map<QString, qint64> counts = loggedRecordCounts(m_folder);
    const auto it = counts.find(m_name.toLower());
    if (it == counts.end())
        return;
    const qint64 read = m_records > 0 ? m_records : m_line;
    if (read != it->second)
        throw QorxError(62, m_name,
                        QStringLiteral("Input past end of file: %1 ends after line %2 with %3 records where "
                                       "ExportMR.log counts %4: the file is cut short or was changed")
                            .arg(m_name)
                            .arg(m_line)
                            .arg(read)
                            .arg(it->second));
}

std::map<QString, qint64> loggedRecordCounts(const QString& folder)
{
    std::map<QString, qint64> counts;
    const QString path = folderFile(folder, format::LogName);
    if (path.isEmpty())
        return counts;
    fs::refuseIfNotRegularFile(path);
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return counts;
    const QString head = QString(format::Tab3) + format::RecordsIn;
    for (const QString& line : QString::fromLatin1(log.readAll()).split(format::LineEnd)) {
        if (!line.startsWith(head))
            continue;
        const qsizetype at = line.lastIndexOf(format::RecordsOf);
        if (at < head.size())
            continue;
        bool ok = false;
        const qint64 n = line.mid(at + format::RecordsOf.size()).toLongLong(&ok);
        if (ok)
            counts[line.mid(head.size(), at - head.size()).toLower()] = n;
    }
    return counts;
}

} // namespace qorx::impexp
