#pragma once

// The SCM log files of the global operations: "<folder>/SCMLogs/<prefix><stamp>.log", single-byte
// text with CR LF line ends, appended to, each call starting with the kind's header.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

namespace qorx {
class TextStream;
}

namespace qorx::scm {

enum class LogKind {
    GlobalCheckIn,        // "GC"
    CheckedOutComponents, // "CO"
    DeletedRevisions,     // "DR"
    GlobalUndo,           // "GUC"
};

// The date as short date, "-", the long time less its last three characters, with every "/" and
// ":" made "-": 12/13/2024 3:04:05 PM gives "12-13-2024-3-04-05".
QString logStamp(const QDateTime& now);
QString logFileName(LogKind kind, const QDateTime& now);
// An empty line, the banner, the login, the date line, the closing asterisks and an empty line.
QStringList logHeader(LogKind kind, const QString& login, const QDateTime& now);

// A line of `n` asterisks.
QString stars(int n);

// The head of a block of rows in a global operation's log: an empty line, the asterisks, the
// title, "Component : " with the table code, the lock-holder label with the holder, the asterisks.
QStringList blockHead(int starCount, const QString& title, const QString& component,
                      const QString& lockedByLabel, const QString& lockedBy);
// A notice block: an empty line, the notice, the table code between asterisks and the table's
// closing text in one write (three lines in the file), an empty line.
QStringList noticeBlock(const QString& notice, const QString& component, const QString& table);
// Values joined by "," (a row line); the first seven are usually the profile, VRC and table code.
QString rowLine(const QStringList& values);

// One open log file.
class ScmLogFile
{
public:
    // Creates "<folder>/SCMLogs" when it is missing (that level only: a missing folder fails with
    // 76), opens the kind's file for appending (creating it) and writes the header. Throws
    // QorxError when the folder or file cannot be made or written.
    static std::unique_ptr<ScmLogFile> open(const QString& folder, LogKind kind, const QString& login,
                                            const QDateTime& now);
    ~ScmLogFile();

    void write(const QStringList& lines);
    void close();
    // Puts the folder back as open found it: the file cut back to its earlier length, or removed
    // when open created it, and SCMLogs removed when open created it (and nothing else is there).
    void discard();
    QString path() const { return m_path; }

private:
    ScmLogFile() = default;
    QString m_path;
    QString m_folder;
    bool m_createdFolder = false;
    bool m_createdFile = false;
    qint64 m_sizeBefore = 0;
    std::unique_ptr<TextStream> m_stream;
};

} // namespace qorx::scm
