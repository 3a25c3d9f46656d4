#include "ImportFile.h"

#include "ExportFormat.h"
#include "FileSystem.h"
#include "ImportErrors.h"
#include "QorxError.h"

#include <QDir>

#include <algorithm>
#include <cstring>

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

namespace {

constexpr qsizetype BlockSize = 1 << 18;

// The offset of the first CR LF at or after `from`, -1 when none. Lines are short: a scan for the
// CR costs less per line than a search for the pair.
qsizetype lineEnd(const char* begin, qsizetype size, qsizetype from)
{
    const char* const end = begin + size;
    for (const char* p = begin + from; p < end;) {
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
        if (!cr || cr + 1 == end)
            return -1;
        if (cr[1] == '\n')
            return cr - begin;
        p = cr + 1;
    }
    return -1;
}

} // namespace

bool ImportFile::fill()
{
    if (m_eof)
        return false;
    // The bytes not yet returned move to the front of the one buffer, which every block is read
    // into: a buffer taken anew for each block comes from the system as fresh pages (the program
    // keeps blocks this large out of the heap's reuse), and faulting them in while the file is
    // copied into them cost more than the rest of the reading.
    const qsizetype kept = m_end - m_pos;
    if (m_pos > 0 && kept > 0)
        std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, size_t(kept));
    m_pos = 0;
    m_end = kept;
    // Grows only for a line longer than a block.
    if (m_buffer.size() < kept + BlockSize)
        m_buffer.resize(kept + BlockSize);
    const qint64 got = m_file.read(m_buffer.data() + kept, BlockSize);
    if (got < 0)
        throw QorxError(err::PathFileAccess, m_name,
                        runtimeErrorText(err::PathFileAccess) + QStringLiteral(": ") + m_file.fileName() +
                            QStringLiteral(": ") + m_file.errorString());
    m_end = kept + qsizetype(got);
    if (got == 0)
        m_eof = true;
    return got > 0;
}

bool ImportFile::atEnd()
{
    if (m_pending)
        return false;
    while (m_pos == m_end)
        if (!fill())
            return true;
    return false;
}

QString ImportFile::next()
{
    return QString::fromLatin1(nextBytes());
}

QByteArrayView ImportFile::nextBytes()
{
    if (m_pending) {
        m_held = std::move(*m_pending);
        m_pending.reset();
        ++m_line;
        return m_held;
    }
    if (atEnd()) {
        QString text =
            QStringLiteral("Input past end of file: %1 ends after line %2").arg(m_name).arg(m_line);
        if (m_recordStart > 0)
            text += QStringLiteral(", inside the record that begins on line %1").arg(m_recordStart);
        throw QorxError(62, m_name, text);
    }
    ++m_line;
    // A lone CR or LF is text of the line: only CR LF ends one.
    qsizetype from = m_pos;
    for (;;) {
        const qsizetype at = lineEnd(m_buffer.constData(), m_end, from);
        if (at >= 0) {
            const QByteArrayView line(m_buffer.constData() + m_pos, at - m_pos);
            m_pos = at + 2;
            return line;
        }
        // Search again from the last byte, which may be the CR of a CR LF cut by the block.
        const qsizetype searched = m_end - m_pos;
        if (!fill())
            break;
        from = m_pos + std::max<qsizetype>(0, searched - 1);
    }
    if (m_kind == Kind::Data)
        throw QorxError(
            62, m_name,
            QStringLiteral("Input past end of file: %1 line %2 has no line end: the file is cut short")
                .arg(m_name)
                .arg(m_line));
    const QByteArrayView line(m_buffer.constData() + m_pos, m_end - m_pos);
    m_pos = m_end;
    return line;
}

void ImportFile::pushBack(QString line)
{
    m_pending = line.toLatin1();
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
