/*
 * Reads and writes text as Latin-1 bytes, one byte per character, over a file or a buffer in
 * memory. Streams that write to a file carry a block of memory, m_room, where characters collect
 * as bytes until it is full or the stream is flushed or closed. Streams that read, and those in
 * memory, have no such block and go straight to the device, so the write methods branch on m_room.
 * Failures are thrown as QorxError with a numeric code and the path.
 */
#include "TextStream.h"

#include "FileSystem.h"
#include "QorxError.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace qorx {

TextStream::TextStream(std::unique_ptr<QIODevice> device, QString path)
    : m_device(std::move(device)), m_path(std::move(path))
{
}

TextStream::~TextStream()
{
    // A destructor must not throw, so a failed last write goes unreported here; closeWritten
    // reports it.
    close();
}

// Picks the error for a file that has just failed to open. A missing file when reading and a
// missing folder when writing are looked for first, and only then does the error kept by `file`
// count.
static QorxError openError(const QString& path, const QFile& file, TextStream::Mode mode)
{
    const QFileInfo info(path);
    if (mode == TextStream::Mode::Read && !info.exists())
        return QorxError(err::FileNotFound, path, runtimeErrorText(err::FileNotFound) + QStringLiteral(": ") + path);
    if (mode != TextStream::Mode::Read && !info.absoluteDir().exists())
        return QorxError(err::PathNotFound, path, runtimeErrorText(err::PathNotFound) + QStringLiteral(": ") + path);
    if (file.error() == QFileDevice::PermissionsError)
        return QorxError(err::PermissionDenied, path,
                         runtimeErrorText(err::PermissionDenied) + QStringLiteral(": ") + path);
    return QorxError(err::PathFileAccess, path, runtimeErrorText(err::PathFileAccess) + QStringLiteral(": ") + path);
}

std::unique_ptr<TextStream> TextStream::open(const QString& path, Mode mode)
{
    auto file = std::make_unique<QFile>(path);
    QIODevice::OpenMode flags = QIODevice::ReadOnly;
    if (mode == Mode::Write)
        flags = QIODevice::WriteOnly | QIODevice::Truncate;
    else if (mode == Mode::Append)
        flags = QIODevice::WriteOnly | QIODevice::Append;
    // The bytes are already gathered in m_room, so a second buffer in QFile would only copy them
    // again.
    if (mode != Mode::Read)
        flags |= QIODevice::Unbuffered;
    if (!file->open(flags))
        throw openError(path, *file, mode);
    if (mode == Mode::Read)
        return std::unique_ptr<TextStream>(new TextStream(std::move(file), path));
    return writing(std::move(file), path);
}

namespace {

// Enough for a few hundred records of a data file, and no more than the buffer QFile would keep.
constexpr qsizetype kRoom = 16 * 1024;

// The bytes of `n` characters as toLatin1 makes them: a character past Latin-1 is a '?'.
void narrowInto(const char16_t* from, qsizetype n, char* to)
{
    // Works on single UTF-16 units: 0x00E9 becomes the byte E9, 0x20AC becomes '?', and a
    // surrogate pair becomes two '?'.
    for (qsizetype i = 0; i < n; ++i)
        to[i] = from[i] > 0xFF ? '?' : char(from[i]);
}

} // namespace

std::unique_ptr<TextStream> TextStream::writing(std::unique_ptr<QIODevice> file, QString path)
{
    std::unique_ptr<TextStream> stream(new TextStream(std::move(file), std::move(path)));
    stream->m_room = std::make_unique<char[]>(kRoom);
    return stream;
}

std::unique_ptr<TextStream> TextStream::createPrivate(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    // NewOnly refuses a name that exists, so the old entry goes first. The link is asked about
    // separately because exists() follows it and is false for one whose target is gone. Should the
    // name be taken again before the open, the open fails instead of writing into that file.
    if (QFileInfo(path).isSymLink() || QFileInfo::exists(path))
        QFile::remove(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw openError(path, *file, Mode::Write);
    return writing(std::move(file), path);
}

std::unique_ptr<TextStream> TextStream::memory()
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::ReadWrite);
    return std::unique_ptr<TextStream>(new TextStream(std::move(buffer), {}));
}

std::unique_ptr<TextStream> TextStream::fromText(const QString& text)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(toLatin1Bytes(text));
    buffer->open(QIODevice::ReadOnly);
    return std::unique_ptr<TextStream>(new TextStream(std::move(buffer), {}));
}

QByteArray TextStream::toLatin1Bytes(const QString& text)
{
    return text.toLatin1();
}

void TextStream::write(const QString& text)
{
    if (!isOpen() || !m_device->isWritable())
        throw QorxError(54, m_path, QStringLiteral("Bad file mode"));
    if (m_room) {
        append(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
        return;
    }
    const QByteArray bytes = toLatin1Bytes(text);
    if (m_device->write(bytes) != bytes.size())
        throw QorxError(57, m_path, QStringLiteral("Device I/O error"));
}

// The characters go into the room as toLatin1 makes their bytes, without a byte array of their
// own; a room-full goes to the file in one write.
void TextStream::append(const char16_t* from, qsizetype count)
{
    // Drains only when more characters wait, so a full room may stay unwritten until the next
    // call. With 16380 bytes kept and 10 characters to add, 4 fill the room, its 16384 bytes are
    // written, and the other 6 start it anew.
    while (count > 0) {
        if (m_kept == kRoom && !drain())
            throw QorxError(57, m_path, QStringLiteral("Device I/O error"));
        const qsizetype n = std::min(count, kRoom - m_kept);
        narrowInto(from, n, m_room.get() + m_kept);
        m_kept += n;
        from += n;
        count -= n;
    }
}

bool TextStream::drain()
{
    // The count is reset before the write, so bytes that fail are not sent again by a later drain,
    // such as the one in close().
    const qsizetype kept = std::exchange(m_kept, 0);
    return kept == 0 || m_device->write(m_room.get(), kept) == kept;
}

void TextStream::writeLine(const QString& text)
{
    if (!isOpen() || !m_device->isWritable())
        throw QorxError(54, m_path, QStringLiteral("Bad file mode"));
    if (m_room) {
        static constexpr char16_t kLineEnd[] = u"\r\n";
        append(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
        append(kLineEnd, 2);
        return;
    }
    // A stream in memory: the bytes go through a buffer on the stack, without a new text or byte
    // array per line.
    char chunk[4096];
    const char16_t* from = reinterpret_cast<const char16_t*>(text.utf16());
    qsizetype left = text.size();
    bool written = true;
    // 5000 characters go out as chunks of 4096 and 904; an empty text skips the loop and writes
    // the line end alone.
    while (left > 0 && written) {
        const qsizetype n = std::min<qsizetype>(left, sizeof chunk);
        narrowInto(from, n, chunk);
        written = m_device->write(chunk, n) == n;
        from += n;
        left -= n;
    }
    if (!written || m_device->write("\r\n", 2) != 2)
        throw QorxError(57, m_path, QStringLiteral("Device I/O error"));
}

void TextStream::flush()
{
    auto* file = qobject_cast<QFileDevice*>(m_device.get());
    if (file && file->isOpen() && (!drain() || !file->flush()))
        throw QorxError(57, m_path, QStringLiteral("Device I/O error"));
}

void TextStream::closeWritten()
{
    if (!isOpen())
        return;
    // Both results are taken before close() and thrown after it, so the file is closed even when a
    // write failed.
    const bool written = !m_room || drain();
    auto* file = qobject_cast<QFileDevice*>(m_device.get());
    const bool flushed = !file || file->flush();
    close();
    if (!written || !flushed)
        throw QorxError(57, m_path, QStringLiteral("Device I/O error: ") + m_path);
}

void TextStream::writeBlankLines(int count)
{
    for (int i = 0; i < count; ++i)
        write(QStringLiteral("\r\n"));
}

QString TextStream::readLine()
{
    if (atEndOfStream())
        throw QorxError(62, m_path, runtimeErrorText(62));
    QByteArray bytes = m_device->readLine();
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    // Accepts "\n" and "\r\n" alike; a last line without an end is returned too.
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    ++m_line;
    return QString::fromLatin1(bytes);
}

QString TextStream::readLineCrLf()
{
    if (atEndOfStream())
        throw QorxError(62, m_path, runtimeErrorText(62));
    QByteArray bytes = m_device->readLine();
    // Only "\r\n" ends a line here, so a lone "\n" stays in the text: "a\nb\r\n" gives "a\nb" and
    // counts as one line. The end of the data also ends the line.
    while (!bytes.endsWith("\r\n") && !m_device->atEnd())
        bytes += m_device->readLine();
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    ++m_line;
    return QString::fromLatin1(bytes);
}

QString TextStream::readAll()
{
    if (!isOpen())
        throw QorxError(54, m_path, QStringLiteral("Bad file mode"));
    return QString::fromLatin1(m_device->readAll());
}

bool TextStream::atEndOfStream() const
{
    // A closed stream counts as ended, so reading a line from it throws 62, not 54.
    return !isOpen() || m_device->atEnd();
}

void TextStream::close()
{
    // A buffer in memory is left open, so what was written can still be fetched with text().
    if (m_device && m_device->isOpen() && !qobject_cast<QBuffer*>(m_device.get())) {
        if (m_room)
            drain();
        m_device->close();
    }
}

bool TextStream::isOpen() const
{
    return m_device && m_device->isOpen();
}

QString TextStream::text() const
{
    // Gives the whole buffer wherever the reading position stands; a file stream gives an empty
    // text.
    if (auto* buffer = qobject_cast<QBuffer*>(m_device.get()))
        return QString::fromLatin1(buffer->data());
    return {};
}

QString readLatin1File(const QString& path)
{
    return TextStream::open(path, TextStream::Mode::Read)->readAll();
}

void writeLatin1File(const QString& path, const QString& text)
{
    fs::writeFileReplacingNoSync(path, TextStream::toLatin1Bytes(text));
}

} // namespace qorx
