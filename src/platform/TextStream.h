#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QIODevice;

namespace qorx {

// A text stream of single-byte characters, as the logs and lists that other programs read expect
// them: every character is one Latin-1 byte, lines written with writeLine end with CR LF. Components receive
// log streams as this type; the caller that creates the stream owns it.
class TextStream : public QObject
{
    Q_OBJECT
public:
    enum class Mode { Read, Write, Append };

    // Throws QorxError 53 (read of a missing file), 76 (missing folder) or 70 (no access).
    static std::unique_ptr<TextStream> open(const QString& path, Mode mode);
    // A new file for writing that only its owner may read, for text that holds a secret: it is
    // created with those rights (an earlier file of that name is removed first), so that no other
    // user can open it in between. Same errors as open.
    static std::unique_ptr<TextStream> createPrivate(const QString& path);
    // An in-memory stream, for logs that tests or hosts read back.
    static std::unique_ptr<TextStream> memory();
    // A stream over text that is read from the start.
    static std::unique_ptr<TextStream> fromText(const QString& text);

    ~TextStream() override;

    void write(const QString& text);
    void writeLine(const QString& text = {});
    void writeBlankLines(int count);
    // Hands what was written to the system, so that it stays even when the process dies next.
    void flush();
    // Hands what was written to the file and closes it; throws QorxError 57 when the file did not
    // take it all. close(), which a destructor calls, cannot say so.
    void closeWritten();

    // Reads up to the next LF; a CR before it is dropped.
    QString readLine();
    // Reads up to the next CR LF, for files whose values may hold a lone CR or LF: those stay in
    // the line. A last line without CR LF is read as it stands.
    QString readLineCrLf();
    QString readAll();
    bool atEndOfStream() const;
    int line() const { return m_line; }

    void close();
    bool isOpen() const;
    QString path() const { return m_path; }
    // Everything written to a memory stream so far.
    QString text() const;

    static QByteArray toLatin1Bytes(const QString& text);

private:
    TextStream(std::unique_ptr<QIODevice> device, QString path);
    static std::unique_ptr<TextStream> writing(std::unique_ptr<QIODevice> file, QString path);
    void append(const char16_t* from, qsizetype count);
    // Hands the bytes kept in the room to the device; false when it did not take them all.
    bool drain();

    std::unique_ptr<QIODevice> m_device;
    QString m_path;
    int m_line = 1;
    // A file written to is opened unbuffered: its bytes are kept here, in a room of the stream's
    // own that a data file's lines, millions of them, are encoded into, and handed to the file one
    // write a room-full (null for a stream that reads or is in memory).
    std::unique_ptr<char[]> m_room;
    qsizetype m_kept = 0;
};

// Whole-file helpers in the same encoding; a file written is replaced whole (fs::writeFileReplacingNoSync).
QString readLatin1File(const QString& path);
void writeLatin1File(const QString& path, const QString& text);

} // namespace qorx
