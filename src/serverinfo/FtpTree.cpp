// The folder-tree operations of the FTP client.

#include "FileSystem.h"
#include "FtpSession.h"
#include "QorxError.h"
#include "Vb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace qorx::serverinfo {
namespace {

// The size check stops at one character, so "/" stays the root, while "/out//" becomes "/out".
QString withoutTrailing(QString path, QChar separator)
{
    while (path.size() > 1 && path.endsWith(separator))
        path.chop(1);
    return path;
}

// The last part of a path; trailing separators do not count, so "/out/scripts/" names
// "scripts" and "/" names nothing.
QString lastPart(const QString& path, QChar separator)
{
    const QString p = withoutTrailing(path, separator);
    return p == QString(separator) ? QString() : p.section(separator, -1);
}

// Share of i in n as a whole percentage, so 1 of 4 gives 25. The callers count i from 1 inside a
// loop over n items, which keeps n from being zero.
qint16 percent(qsizetype i, qsizetype n)
{
    return static_cast<qint16>(vb::Round(static_cast<double>(i) / static_cast<double>(n) * 100.0));
}

// The number and the text are joined without a separator, and the text is what the platform's
// strerror gives for the code.
QString systemErrorText(int code)
{
    return QString::number(code) + QString::fromLocal8Bit(std::strerror(code));
}

// The root already ends in the separator, so "/" and "a" give "/a" rather than "//a"; other
// folders get one added.
QString joinRemote(const QString& folder, const QString& name)
{
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

// Copies one remote folder into localPath under its own last name: "/out/scripts/" into "/tmp/x"
// lands in "/tmp/x/scripts". Files of a level are fetched first, then each subfolder by a
// recursive call with this level's target as its localPath. A failed file lets the rest go on,
// while a failed subfolder ends the loop.
bool FtpSession::downloadDirectory(const QString& remotePath, const QString& localPath, int mode)
{
    // A refusal left from an earlier request would otherwise put its code and reply into the
    // messages set below for a bad argument.
    m_serverRefused = false;
    const QString before = m_current, beforePrinted = m_printed;
    if (remotePath.isEmpty() || !validPath(remotePath)) {
        if (remotePath.isEmpty())
            setError(QStringLiteral("RemotePath Not Found"));
        return false;
    }
    const QString remote = absolute(remotePath);
    const QString name = lastPart(remote, QLatin1Char('/'));
    // The root has no last part, so there is no name for the local folder and it cannot be
    // downloaded as a whole.
    if (name.isEmpty()) {
        setError(QStringLiteral("RemotePath Not Found"));
        return false;
    }
    if (!changeTo(remote, remote))
        return false;
    const QString local = withoutTrailing(localPath, QLatin1Char('/'));
    const QString target = QDir(local).filePath(name);
    try {
        // This runs before the listing, so with replacing off an existing folder ends the call
        // with its content untouched. Subfolders normally pass, because their parent has just been
        // created.
        if (QFileInfo::exists(target)) {
            if (!settings.replaceDirectoryIfExists) {
                error = QStringLiteral("Folder Already Exists,set the OverWrite Property");
                return false;
            }
            // Only what lies inside the local folder is ever deleted.
            fs::deleteTree(target, local);
        }
        fs::createFolder(target);
    } catch (const QorxError& e) {
        error = QStringLiteral("Error : ") + QString::number(e.number()) + QStringLiteral(" - ") + e.description();
        return false;
    }
    std::vector<Entry> entries;
    const Listing listing = list(remote, entries);
    if (listing == Listing::Failed) {
        setError(QStringLiteral("FtpFindFirstFile"));
        return false;
    }
    if (listing == Listing::Empty)
        return true;
    transferMode = mode;
    QStringList pending;
    QString failedFile;
    for (const Entry& e : entries) {
        if (e.folder) {
            pending << joinRemote(remote, e.name);
            continue;
        }
        // Only the last four characters count, in any case, so "a.Old" is skipped and "a.old.txt"
        // is fetched. Folders were queued above, so one named "x.old" is still descended.
        if (settings.ignoreDotOldExtensions && e.name.size() >= 4 && e.name.right(4).toUpper() == QLatin1String(".OLD"))
            continue;
        // Only the first failed file is remembered, with the stall note taken at that moment, and
        // the loop goes on with the remaining files.
        if (!transferFile(joinRemote(remote, e.name), QDir(target).filePath(e.name), transferMode, Get) &&
            failedFile.isEmpty())
            failedFile = e.name + stallNote();
    }
    bool ok = true;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        // Set before the subfolder is fetched: with four of them it reads 25, 50, 75, 100. Nested
        // calls write the same field, so it shows the level being worked on and can go backwards.
        status = percent(i + 1, pending.size());
        if (!downloadDirectory(pending[i], target, mode)) {
            // Every level replaces the text on the way out. If "/a/b/c" fails during a download of
            // "/a", the caller reads "/a/b".
            error = QStringLiteral("Unable to download Directory ") + pending[i] + stallNote();
            ok = false;
            break;
        }
    }
    // A subfolder failure has already set its own message and takes precedence over a failed file.
    if (ok && !failedFile.isEmpty()) {
        error = QStringLiteral("Some Files are not Downloaded Properly") + QStringLiteral("\r\n") + failedFile;
        ok = false;
    }
    if (ok)
        changeTo(before, beforePrinted);
    return ok;
}

// Creates remotePath/<last part of localPath> and fills it, files first and then subfolders by
// recursion. Unlike a download, the first failed file ends this level at once, while a failed
// subfolder does not keep its siblings from being sent.
bool FtpSession::uploadDirectory(const QString& localPath, const QString& remotePath)
{
    m_serverRefused = false;
    if (localPath.isEmpty()) {
        error = QStringLiteral("LocalPath should not be Empty");
        return false;
    }
    if (remotePath.isEmpty()) {
        error = QStringLiteral("RemotePath should not be Empty");
        return false;
    }
    if (!validPath(remotePath))
        return false;
    const QString local = withoutTrailing(localPath, QLatin1Char('/'));
    const QString name = lastPart(local, QLatin1Char('/'));
    // The local path needs a separator and a last part: "scripts" alone and "/" are both turned
    // down.
    if (!local.contains(QLatin1Char('/')) || name.isEmpty()) {
        error = QStringLiteral("Incorrect SourcePath ") + localPath;
        return false;
    }
    const QString remote = absolute(remotePath);
    const QString target = joinRemote(remote, name);
    // Changing into the target serves as the existence test; failure is the normal case for a new
    // folder and leads straight on to MKD.
    if (setCurrentDirectory(target)) {
        if (!settings.replaceDirectoryIfExists) {
            error = QStringLiteral("Error :  Directory Already Exists") + QStringLiteral("\r\n") +
                    QStringLiteral("Suggession: Set Replace Directory If Exists to True");
            return false;
        }
        // The probe above moved the session into the target. Removal returns to the folder it
        // started from, so it has to start from the parent and not from the folder being deleted.
        setCurrentDirectory(remote);
        removeRemoteDirectory(target);
    }
    if (!command(QStringLiteral("MKD ") + target)) {
        setError(QStringLiteral("Upload Directory"));
        return false;
    }
    const QDir dir(local);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!transferFile(joinRemote(target, file.fileName()), file.filePath(), transferMode, Put)) {
            error = QStringLiteral("Some Files are not Uploaded Properly") + QStringLiteral("\r\n") + file.fileName();
            return false;
        }
    }
    bool ok = true;
    QString firstError;
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        // A link to a folder could lead back to one of its parents and make the recursion endless.
        if (sub.isSymLink())
            continue;
        // The upload stands before the test of ok, so it runs for each subfolder even after a
        // failure. Later calls may overwrite error, which is why the first text is kept aside and
        // put back at the end.
        if (!uploadDirectory(sub.filePath(), target) && ok) {
            ok = false;
            firstError = error;
        }
    }
    if (!ok)
        error = firstError;
    return ok;
}

// Works from the bottom up, because a server normally refuses RMD on a folder that still has
// content: files of this level, then each subfolder by recursion, then the folder itself. A
// subfolder that cannot be entered or listed ends the walk before this folder's RMD.
bool FtpSession::removeRemoteDirectory(const QString& remotePath)
{
    m_serverRefused = false;
    const QString before = m_current, beforePrinted = m_printed;
    if (remotePath.isEmpty()) {
        setError(QStringLiteral("RemotePath Not Found"));
        return false;
    }
    if (!validPath(remotePath))
        return false;
    const QString path = absolute(remotePath);
    if (!changeTo(path, path))
        return false;
    std::vector<Entry> entries;
    const Listing listing = list(path, entries);
    if (listing == Listing::Failed) {
        setError(QStringLiteral("FtpFindFirstFile"));
        return false;
    }
    QStringList pending;
    for (const Entry& e : entries) {
        if (e.folder)
            pending << joinRemote(path, e.name);
        else
            command(QStringLiteral("DELE ") + joinRemote(path, e.name));
    }
    for (const QString& folder : pending) {
        if (!removeRemoteDirectory(folder)) {
            error = QStringLiteral("Unable to Remove Directory ") + folder;
            return false;
        }
    }
    command(QStringLiteral("RMD ") + path);
    // The folder just named in RMD must not stay the current one, since relative paths are
    // resolved against it. In a nested call this leads back to the parent.
    changeTo(before, beforePrinted);
    return true;
}

// Looks for one kind of file, not for content in general: the answer is false only when a file
// with a 14-character name starting with "p" or "P" lies somewhere in the tree. "p123456789.dat"
// counts, "readme.txt" does not. An empty path, or a folder that cannot be entered or listed, also
// answers true.
bool FtpSession::isDirEmpty(const QString& remotePath)
{
    m_serverRefused = false;
    const QString before = m_current, beforePrinted = m_printed;
    if (remotePath.isEmpty()) {
        setError(QStringLiteral("RemotePath Not Found"));
        return true;
    }
    if (!validPath(remotePath))
        return true;
    const QString path = absolute(remotePath);
    if (!changeTo(path, path))
        return true;
    std::vector<Entry> entries;
    const Listing listing = list(path, entries);
    if (listing == Listing::Failed) {
        setError(QStringLiteral("FtpFindFirstFile"));
        return true;
    }
    if (listing == Listing::Empty)
        return true;
    transferMode = Ascii;
    QStringList pending;
    for (const Entry& e : entries) {
        if (e.folder)
            pending << joinRemote(path, e.name);
        else if (e.name.size() == 14 && e.name.startsWith(QLatin1Char('p'), Qt::CaseInsensitive))
            return false;
    }
    for (qsizetype i = 0; i < pending.size(); ++i) {
        status = percent(i + 1, pending.size());
        if (!isDirEmpty(pending[i]))
            return false;
    }
    changeTo(before, beforePrinted);
    return true;
}

// Purely local: copies sourceDirectory to targetDirectory/<its last part> and sends nothing to the
// server. An error inside the recursion is thrown through all levels and ends up as text in error;
// what was copied until then stays.
bool FtpSession::copyDirectory(const QString& sourceDirectory, const QString& targetDirectory)
{
    const QString source = withoutTrailing(sourceDirectory, QLatin1Char('/'));
    const QString name = lastPart(source, QLatin1Char('/'));
    if (name.isEmpty() || !QFileInfo(source).isDir()) {
        error = QStringLiteral("Incorrect SourcePath ") + sourceDirectory;
        return false;
    }
    const QString target = withoutTrailing(targetDirectory, QLatin1Char('/'));
    const QString copy = QDir(target).filePath(name);
    try {
        if (QFileInfo::exists(copy) && settings.replaceDirectoryIfExists)
            fs::deleteTree(copy, target); // only inside the target folder
        // Asked again after the possible deletion, so it catches both replacing being off and a
        // folder that is still there.
        if (QFileInfo::exists(copy)) {
            error = QStringLiteral("Error: ") + QStringLiteral("Directory Already Existing Check Overwrite Option to True");
            return false;
        }
        // A copy inside its own source would keep finding itself. Source "/a/b" with target
        // "/a/b/c" gives "/a/b/c/b" and is refused; the added slash keeps "/a/bc" from matching.
        if (QDir(copy).absolutePath().startsWith(QDir(source).absolutePath() + QLatin1Char('/'))) {
            error = systemErrorText(EINVAL);
            return false;
        }
        // Folders and files under the source; symbolic links to folders are not descended.
        std::function<void(const QString&, const QString&)> copyTree = [&](const QString& from, const QString& to) {
            if (!QDir().mkpath(to))
                throw QorxError(errno ? errno : EACCES, to, systemErrorText(errno ? errno : EACCES));
            const QDir dir(from);
            for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
                // Cleared so that a value seen after a failure stems from this copy; if it is
                // still zero, EACCES stands in.
                errno = 0;
                if (!QFile::copy(f.filePath(), QDir(to).filePath(f.fileName())))
                    throw QorxError(errno ? errno : EACCES, to, systemErrorText(errno ? errno : EACCES));
            }
            for (const QFileInfo& d : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
                if (!d.isSymLink())
                    copyTree(d.filePath(), QDir(to).filePath(d.fileName()));
        };
        copyTree(source, copy);
    } catch (const QorxError& e) {
        error = e.description();
        return false;
    }
    return true;
}

} // namespace qorx::serverinfo
