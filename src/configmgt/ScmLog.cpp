/*
 * Composes the text blocks of the SCM logs and manages the file they are written to.
 * ScmLogFile::open finds or creates the folder, notes what existed before, opens the file for
 * appending and writes the header. After that the caller passes lists of lines to write, and ends
 * with close to keep the log or discard to take it back. The notes made by open are what discard
 * works from, so they are taken before anything is created or changed.
 */
#include "ScmLog.h"

#include "FileSystem.h"
#include "QorxError.h"
#include "TextStream.h"
#include "Vb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qorx::scm {

namespace {

struct KindText
{
    const char* prefix;
    const char* banner;
    const char* dateLabel;
};

// GlobalUndo leaves the switch and gets the return below it, so every path returns a value.
KindText textOf(LogKind kind)
{
    switch (kind) {
    case LogKind::GlobalCheckIn:
        return {"GCheckIn-", "************Start Log Report for Global Check In***************",
                "Date on Which Global Check In was Done : "};
    case LogKind::CheckedOutComponents:
        return {"CheckOutComp-",
                "*************Start Log Report for  Checked Out Components of a Profile *******",
                "Date on Which Checked Out Components Log Generated: "};
    case LogKind::DeletedRevisions:
        return {"GDelRevi-",
                "*************Start Log Report for  Deleted Revision of a Profile ****************",
                "Date on Which Deletion of Revisions for a  Profile was Done : "};
    case LogKind::GlobalUndo:
        break;
    }
    return {"GUndoCheckO-", "*************Start Log Report for Global Undo Check Out***************",
            "Date on Which Global Undo Check Out was Done : "};
}

} // namespace

QString stars(int n)
{
    return QString(n, QLatin1Char('*'));
}

QStringList blockHead(int starCount, const QString& title, const QString& component,
                      const QString& lockedByLabel, const QString& lockedBy)
{
    return {QString(),
            stars(starCount),
            title,
            QStringLiteral("Component : ") + component,
            lockedByLabel + lockedBy,
            stars(starCount)};
}

// The middle entry carries its own line breaks, so the list has three entries but fills five lines
// of the file.
QStringList noticeBlock(const QString& notice, const QString& component, const QString& table)
{
    return {QString(),
            notice + QStringLiteral("\r\n") + stars(8) + component + stars(11) + QStringLiteral("\r\n") +
                table,
            QString()};
}

QString rowLine(const QStringList& values)
{
    return values.join(QLatin1Char(','));
}

QString logStamp(const QDateTime& now)
{
    // Cutting three characters removes the blank and the AM or PM of the long time. Slashes and
    // colons are then replaced because Windows does not allow them in file names.
    QString stamp = vb::ShortDate(now.date()) + QLatin1Char('-') + vb::LongTime(now.time()).chopped(3);
    stamp.replace(QLatin1Char('/'), QLatin1Char('-'));
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    return stamp;
}

// For DeletedRevisions, a stamp of 12-13-2024-3-04-05 gives "GDelRevi-12-13-2024-3-04-05.log".
// Calls with the same kind and stamp share a name, and open then appends to the existing file.
QString logFileName(LogKind kind, const QDateTime& now)
{
    return QString::fromLatin1(textOf(kind).prefix) + logStamp(now) + QStringLiteral(".log");
}

QStringList logHeader(LogKind kind, const QString& login, const QDateTime& now)
{
    const KindText t = textOf(kind);
    const QString banner = QString::fromLatin1(t.banner);
    // The closing line is as long as the banner.
    return {QString(),
            banner,
            QStringLiteral("Login :") + login,
            QString::fromLatin1(t.dateLabel) + vb::GeneralDate(now),
            stars(int(banner.size())),
            QString()};
}

std::unique_ptr<ScmLogFile> ScmLogFile::open(const QString& folder, LogKind kind, const QString& login,
                                             const QDateTime& now)
{
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<ScmLogFile> log(new ScmLogFile);
    log->m_folder = paths::join(folder, QStringLiteral("SCMLogs"));
    if (!QFileInfo(log->m_folder).isDir()) {
        // Checked before mkdir so that a missing parent is reported as PathNotFound, and only a
        // failure to create SCMLogs itself as PathFileAccess.
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            throw QorxError(err::PathNotFound, QStringLiteral("Open_Log_File"),
                            runtimeErrorText(err::PathNotFound) + QStringLiteral(": ") + folder);
        if (!QDir(folder).mkdir(QStringLiteral("SCMLogs")))
            throw QorxError(err::PathFileAccess, QStringLiteral("Open_Log_File"),
                            runtimeErrorText(err::PathFileAccess) + QStringLiteral(": ") + log->m_folder);
        log->m_createdFolder = true;
    }
    log->m_path = paths::join(log->m_folder, logFileName(kind, now));
    const QFileInfo file(log->m_path);
    // Must be read before the stream is opened, since opening creates the file and the header
    // makes it longer.
    log->m_createdFile = !file.exists();
    log->m_sizeBefore = file.exists() ? file.size() : 0;
    try {
        log->m_stream = TextStream::open(log->m_path, TextStream::Mode::Append);
        log->write(logHeader(kind, login, now));
    } catch (const QorxError&) {
        // The caller never receives the object on this path, so the folder and file are put back
        // here before the error goes on.
        log->discard();
        throw;
    }
    return log;
}

ScmLogFile::~ScmLogFile()
{
    close();
}

void ScmLogFile::write(const QStringList& lines)
{
    // After close or discard the stream is gone, and writing raises an error instead of losing the
    // lines silently.
    if (!m_stream)
        throw QorxError::runtime(err::ObjectNotSet, QStringLiteral("SCM log"));
    for (const QString& line : lines)
        m_stream->writeLine(line);
}

void ScmLogFile::close()
{
    // Resetting the stream makes a second call do nothing, so the destructor can run after an
    // explicit close or discard.
    if (m_stream) {
        m_stream->close();
        m_stream.reset();
    }
}

void ScmLogFile::discard()
{
    // The file is closed first so that nothing still held by the stream is written after the cut,
    // and because Windows does not normally remove an open file.
    close();
    if (m_path.isEmpty())
        return;
    // A log that was 1200 bytes long before open is cut back to 1200, which keeps the earlier
    // reports in it.
    if (m_createdFile)
        QFile::remove(m_path);
    else
        QFile(m_path).resize(m_sizeBefore);
    // Runs after the file is removed, as the folder could not be empty before.
    if (m_createdFolder)
        QDir().rmdir(m_folder); // only when empty
    m_createdFile = m_createdFolder = false;
}

} // namespace qorx::scm
