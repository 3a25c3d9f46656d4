#include "FileSystem.h"

#include "QorxError.h"
#include "SecretFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace qorx {

namespace paths {

static QString fromEnvOr(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// The default temporary folder lies in a folder every user may write to: another user could have
// put a folder, or a link to one of the victim's folders, there first. It is the user's own,
// created readable by the user alone, and refused when anything else stands at its place.
static void ensurePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) == 0)
        return;
    const auto refuse = [&](const QString& why) {
        throw QorxError(err::PermissionDenied, folder,
                        QStringLiteral("The temporary folder %1 %2; remove it or set QORX_TEMP").arg(folder, why));
    };
    if (errno != EEXIST)
        refuse(QStringLiteral("cannot be created: ") + QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st
    {
    };
    if (::lstat(path.constData(), &st) != 0)
        refuse(QStringLiteral("cannot be examined: ") + QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(st.st_mode))
        refuse(QStringLiteral("is a link"));
    if (!S_ISDIR(st.st_mode))
        refuse(QStringLiteral("is not a folder"));
    if (st.st_uid != ::getuid())
        refuse(QStringLiteral("belongs to another user"));
    if (st.st_mode & 077)
        refuse(QStringLiteral("can be used by other users"));
}

QString tempFolder()
{
    const QString configured = qEnvironmentVariable("QORX_TEMP");
    if (configured.isEmpty()) {
        const QString folder = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/qorx-") + QString::number(::getuid()));
        ensurePrivateFolder(folder);
        return folder;
    }
    // Asked for once per generated script: a folder that is already there costs one look.
    const QByteArray path = QFile::encodeName(configured);
    struct stat st
    {
    };
    if (::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // It holds deciphered copies of scripts and documents and the files programs read back:
        // where others may write without the sticky bit, they could remove or rename one in between.
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
            throw QorxError(err::PermissionDenied, configured,
                            QStringLiteral("The temporary folder %1 (QORX_TEMP) can be written by other users "
                                           "without the sticky bit, and it holds deciphered copies: make it "
                                           "yours alone (chmod 700) or set the sticky bit (chmod +t)")
                                .arg(configured));
        return QDir::cleanPath(configured);
    }
    if (!QDir().mkpath(configured) || !QFileInfo(configured).isDir())
        throw QorxError(err::PathNotFound, configured,
                        QStringLiteral("The temporary folder %1 (QORX_TEMP) cannot be created").arg(configured));
    // Made here, it is the user's alone, as the default one is.
    ::chmod(path.constData(), 0700);
    return QDir::cleanPath(configured);
}

QString exportRoot()
{
    return QDir::cleanPath(fromEnvOr("QORX_EXPORT_ROOT", QDir::homePath() + QStringLiteral("/ImpExpMR")));
}

QString mapWindowsPath(const QString& path)
{
    struct Root
    {
        QString prefix;
        QString (*target)();
    };
    const Root roots[] = {{QStringLiteral("C:\\temp"), &tempFolder}, {QStringLiteral("C:\\ImpExpMR"), &exportRoot}};
    for (const Root& root : roots) {
        if (!path.startsWith(root.prefix, Qt::CaseInsensitive))
            continue;
        const QString rest = path.mid(root.prefix.size());
        if (!rest.isEmpty() && rest[0] != QLatin1Char('\\') && rest[0] != QLatin1Char('/'))
            continue;
        QString mapped = root.target() + QString(rest).replace(QLatin1Char('\\'), QLatin1Char('/'));
        return QDir::toNativeSeparators(mapped);
    }
    return QDir::toNativeSeparators(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

QString join(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    // Made in one text of the whole length: a path is joined per document written.
    QString path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += name;
    return QDir::toNativeSeparators(path);
}

} // namespace paths

namespace fs {

bool exists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool fileExists(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isDir();
}

bool folderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

void createFolder(const QString& path)
{
    if (path.isEmpty() || !QDir().mkpath(path))
        throw QorxError(err::PathNotFound, path, runtimeErrorText(err::PathNotFound) + QStringLiteral(": ") + path);
}

static QString canonicalOrClean(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

static void refuseDangerous(const QString& path, const QString& within)
{
    const auto refuse = [&](const QString& why) {
        throw QorxError(err::InvalidCall, QStringLiteral("deleteTree"),
                        QStringLiteral("Refusing to delete '%1': %2").arg(path, why));
    };
    if (path.trimmed().isEmpty())
        refuse(QStringLiteral("no folder given"));
    const QString target = canonicalOrClean(path);
    if (target == QStringLiteral("/") || QDir(target).isRoot())
        refuse(QStringLiteral("it is the root folder"));
    if (target == canonicalOrClean(QDir::homePath()))
        refuse(QStringLiteral("it is the home folder"));
    if (!within.isEmpty()) {
        const QString root = canonicalOrClean(within);
        if (target == root || !target.startsWith(root + QLatin1Char('/')))
            refuse(QStringLiteral("it is not inside ") + within);
        // A link on the way from `within` to the folder (`within` itself included) would take the
        // deletion to wherever it points; the folder itself, when it is a link, only loses the link.
        QString step = QDir::cleanPath(QFileInfo(within).absoluteFilePath());
        const QStringList below =
            QDir(step).relativeFilePath(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).split(QLatin1Char('/'));
        for (qsizetype i = 0; i < below.size(); ++i) {
            if (QFileInfo(step).isSymLink())
                refuse(step + QStringLiteral(" is a link"));
            step += QLatin1Char('/') + below[i];
        }
    }
}

bool isSafeNamePart(const QString& part)
{
    return !part.isEmpty() && part != QStringLiteral(".") && part != QStringLiteral("..") &&
           !part.contains(QLatin1Char('/')) && !part.contains(QLatin1Char('\\')) && !part.contains(QChar(0));
}

bool deleteTree(const QString& path, const QString& within)
{
    refuseDangerous(path, within);
    const QFileInfo info(path);
    if (info.isSymLink())
        return QFile::remove(path);
    if (!info.isDir())
        return false;
    if (!QDir(path).removeRecursively())
        throw QorxError(err::PermissionDenied, path,
                        runtimeErrorText(err::PermissionDenied) + QStringLiteral(": ") + path);
    return true;
}

void clearFolder(const QString& path)
{
    refuseDangerous(path, {});
    QDir dir(path);
    if (!dir.exists())
        return;
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const bool ok = (entry.isDir() && !entry.isSymLink()) ? QDir(entry.filePath()).removeRecursively()
                                                              : QFile::remove(entry.filePath());
        if (!ok)
            throw QorxError(err::PermissionDenied, entry.filePath(),
                            runtimeErrorText(err::PermissionDenied) + QStringLiteral(": ") + entry.filePath());
    }
}

void refuseToRemoveWith(const QString& folder, const QString& kept, const QString& what)
{
    if (folder.trimmed().isEmpty() || kept.trimmed().isEmpty())
        return;
    const QString target = canonicalOrClean(folder);
    const QString keep = canonicalOrClean(kept);
    if (keep == target || keep.startsWith(target == QLatin1String("/") ? target : target + QLatin1Char('/')))
        throw QorxError(err::InvalidCall, folder,
                        QStringLiteral("Refusing to clear '%1': it holds %2 (%3)").arg(folder, what, kept));
}

static bool isSqliteDatabase(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

void refuseToOverwrite(const QString& file, const QString& kept, const QString& what)
{
    const auto refuse = [&](const QString& why) {
        throw QorxError(err::InvalidCall, file, QStringLiteral("Refusing to write '%1': %2").arg(file, why));
    };
    if (!kept.isEmpty()) {
        struct stat a
        {
        };
        struct stat b
        {
        };
        if (::stat(QFile::encodeName(file).constData(), &a) == 0 &&
            ::stat(QFile::encodeName(kept).constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
            refuse(QStringLiteral("it is ") + what);
    }
    if (isSqliteDatabase(file))
        refuse(QStringLiteral("it is a database"));
}

void refuseIfNotRegularFile(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        throw QorxError(err::FileNotFound, path,
                        runtimeErrorText(err::FileNotFound) + QStringLiteral(": ") + path);
    if (S_ISREG(st.st_mode))
        return;
    const QString what = S_ISFIFO(st.st_mode)                         ? QStringLiteral("a FIFO")
                         : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? QStringLiteral("a device")
                         : S_ISSOCK(st.st_mode)                       ? QStringLiteral("a socket")
                         : S_ISDIR(st.st_mode)                        ? QStringLiteral("a folder")
                                                                      : QStringLiteral("no file");
    throw QorxError(err::PathFileAccess, path,
                    QStringLiteral("%1: %2 is %3, not a regular file")
                        .arg(runtimeErrorText(err::PathFileAccess), path, what));
}

void copyFile(const QString& from, const QString& to, bool overwrite)
{
    if (!fileExists(from))
        throw QorxError(err::FileNotFound, from, runtimeErrorText(err::FileNotFound) + QStringLiteral(": ") + from);
    if (QFileInfo::exists(to)) {
        if (!overwrite)
            throw QorxError(err::FileAlreadyExists, to,
                            runtimeErrorText(err::FileAlreadyExists) + QStringLiteral(": ") + to);
        QFile::remove(to);
    }
    if (!QFile::copy(from, to))
        throw QorxError(err::PermissionDenied, to, runtimeErrorText(err::PermissionDenied) + QStringLiteral(": ") + to);
}

void deleteFile(const QString& path)
{
    if (!fileExists(path))
        throw QorxError(err::FileNotFound, path, runtimeErrorText(err::FileNotFound) + QStringLiteral(": ") + path);
    if (!QFile::remove(path))
        throw QorxError(err::PermissionDenied, path,
                        runtimeErrorText(err::PermissionDenied) + QStringLiteral(": ") + path);
}

QString findNoCase(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (name.isEmpty() || !dir.exists())
        return {};
    if (QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    const auto entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

namespace {

QorxError missingFolder(const QString& path, const QString& folder)
{
    return QorxError(err::PathNotFound, path, runtimeErrorText(err::PathNotFound) + QStringLiteral(": ") + folder);
}

// What both ways of replacing a file refuse: a missing folder, and a file that is read-only. A
// file without its owner's write permission counts as read-only even for a user whom the system
// would let write it (root), so that a file marked read-only is never replaced. `st` and `found`
// are what stands at the file's place. Returns the permission bits of the file that is replaced,
// or -1 when there is none; then the folder is checked only when `checkFolder` (the unflushed way
// learns of a missing folder from creating its temporary file).
int replaceableFile(const QString& path, const QByteArray& encoded, const struct stat& st, bool found,
                    bool checkFolder)
{
    if (found) {
        if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR) || ::access(encoded.constData(), W_OK) != 0)
            throw QorxError(err::PermissionDenied, path,
                            runtimeErrorText(err::PermissionDenied) + QStringLiteral(": ") + path);
        return int(st.st_mode & 07777);
    }
    if (checkFolder) {
        struct stat folderStat
        {
        };
        const QString folder = QFileInfo(path).path();
        if (::stat(QFile::encodeName(folder).constData(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode))
            throw missingFolder(path, folder);
    }
    return -1;
}

// Writes all of `bytes` and gives the file its mode (unless `mode` is -1: the file has it from its
// creation), then with `sync` waits until the disk holds them; the error number, or 0.
int writeAllWithMode(int fd, const QByteArray& bytes, int mode, bool sync)
{
    int error = 0;
    for (qsizetype done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno != EINTR)
            error = errno;
        else if (n > 0)
            done += n;
    }
    if (error == 0 && mode >= 0 && ::fchmod(fd, mode_t(mode)) != 0)
        error = errno;
    if (error == 0 && sync && ::fsync(fd) != 0)
        error = errno;
    return error;
}

QorxError writeFailed(const QString& path, int error)
{
    return QorxError(err::PathFileAccess, path,
                     runtimeErrorText(err::PathFileAccess) + QStringLiteral(": ") + path + QStringLiteral(": ") +
                         QString::fromLocal8Bit(std::strerror(error)));
}

enum class Unnamed
{
    Written,
    NamedWay,   // no such file here, or its name was taken meanwhile: the named way writes it
    NoFolder,   // the folder is not there
};

#ifdef O_TMPFILE
// Gives the file without a name open as `fd` the name `target`; false when it cannot have it (the
// name is taken, or the folder went away). Linking the descriptor itself spares the walk through
// /proc per file; kernels that let only a privileged process do that (before Linux 6.10) refuse it,
// and from then on the file is named through /proc as before.
bool nameUnnamedFile(int fd, const QByteArray& target)
{
    static std::atomic<bool> emptyPathRefused{false};
    if (!emptyPathRefused.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", AT_FDCWD, target.constData(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno == EEXIST)
            return false;
    }
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) != 0)
        return false;
    emptyPathRefused.store(true, std::memory_order_relaxed);
    return true;
}
#endif

// A new file written as a file without a name in its folder, named only once it is whole: no
// reader sees it in part and a failure leaves nothing behind, as with a named temporary file, but
// the folder is changed once instead of twice. The file is created with `createMode` and then,
// unless `mode` is -1, given `mode`. The named way is left to take over when the file system
// offers no such files, /proc is not there to name one, or a file of that name appeared meanwhile.
Unnamed writeUnnamedFile(const QByteArray& folder, const QString& path, const QByteArray& target,
                         const QByteArray& bytes, mode_t createMode, int mode, bool sync)
{
#ifdef O_TMPFILE
    const int fd = ::open(folder.constData(), O_WRONLY | O_TMPFILE | O_CLOEXEC, createMode);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Unnamed::NoFolder : Unnamed::NamedWay;
    const int error = writeAllWithMode(fd, bytes, mode, sync);
    const bool named = error == 0 && nameUnnamedFile(fd, target);
    // A file whose close fails may not hold all it was given: it loses its name again and the
    // named way tries once more.
    if (::close(fd) == 0 && named)
        return Unnamed::Written;
    if (named)
        ::unlink(target.constData());
    if (error != 0)
        throw writeFailed(path, error);
    return Unnamed::NamedWay;
#else
    Q_UNUSED(folder);
    Q_UNUSED(path);
    Q_UNUSED(target);
    Q_UNUSED(bytes);
    Q_UNUSED(createMode);
    Q_UNUSED(mode);
    Q_UNUSED(sync);
    return Unnamed::NamedWay;
#endif
}

bool writeNewFileUnnamedFirst(const QString& path, const QByteArray& target, const QByteArray& bytes, mode_t mode,
                              bool sync)
{
    const QString folder = QFileInfo(path).path();
    switch (writeUnnamedFile(QFile::encodeName(folder), path, target, bytes, S_IRUSR | S_IWUSR, int(mode), sync)) {
    case Unnamed::Written:
        return true;
    case Unnamed::NoFolder:
        throw missingFolder(path, folder);
    case Unnamed::NamedWay:
        break;
    }
    return false;
}

// The file a path names once its symbolic links are followed, as editors write it: the link stays
// a link and the file it names is replaced, also one it names that is not there yet. A relative
// link is read from the folder the link lies in; the system resolves "..", as it would open the
// link. More links in a row than the system follows fail as opening them would. `found` gets what
// stands at the file's place (a look at it as the file it names), or false when nothing does.
QString linkedFile(const QString& path, struct stat& st, bool& found)
{
    QByteArray current = QFile::encodeName(path);
    for (int links = 0; links < 40; ++links) {
        found = ::lstat(current.constData(), &st) == 0;
        if (!found || !S_ISLNK(st.st_mode))
            return QFile::decodeName(current);
        QByteArray named(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.constData(), named.data(), size_t(named.size()));
        if (n <= 0 || n >= named.size())
            throw writeFailed(path, n < 0 ? errno : ENAMETOOLONG);
        named.truncate(n);
        const qsizetype slash = current.lastIndexOf('/');
        current = named.startsWith('/') || slash < 0 ? named : current.left(slash + 1) + named;
    }
    throw writeFailed(path, ELOOP);
}

// Both ways of replacing a file whole; `sync` waits until the disk holds the new file before it
// takes the old one's place.
void replaceFile(const QString& named, const QByteArray& bytes, bool ownerOnly, bool sync)
{
    struct stat st
    {
    };
    bool found = false;
    const QString path = linkedFile(named, st, found);
    const QByteArray target = QFile::encodeName(path);
    const int existing = replaceableFile(path, target, st, found, false);
    // A new file gets the usual permissions unless it must stay private; a replaced one keeps its own.
    const mode_t mode = ownerOnly       ? mode_t(S_IRUSR | S_IWUSR)
                        : existing >= 0 ? mode_t(existing)
                                        : mode_t(S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    if (existing < 0 && writeNewFileUnnamedFirst(path, target, bytes, mode, sync))
        return;
    // The temporary file is created readable by its owner only (O_EXCL: never one that another
    // put there), so that a private file is never readable, not even for a moment. It lies beside
    // the target (a relative path stays relative to the same folder), so the rename stays inside
    // one file system.
    static std::atomic<quint64> serial{0};
    const QByteArray temporary = target + ".~" + QByteArray::number(qint64(::getpid())) + '.' +
                                 QByteArray::number(serial.fetch_add(1));
    // Listed before it exists, so that SIGINT, SIGTERM and SIGHUP remove it at any moment; the
    // name holds our process number, so no other file of that name is taken with it.
    const QString listed = QFile::decodeName(temporary);
    secrets::track(listed);
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int openError = errno;
        secrets::untrack(listed);
        if (openError == ENOENT || openError == ENOTDIR)
            throw missingFolder(path, QFileInfo(path).path());
        throw QorxError(err::PermissionDenied, path,
                        runtimeErrorText(err::PermissionDenied) + QStringLiteral(": ") + path);
    }
    int error = writeAllWithMode(fd, bytes, mode, sync);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.constData());
    secrets::untrack(listed);
    if (error != 0)
        throw writeFailed(path, error);
}

} // namespace

void writeFileReplacing(const QString& path, const QByteArray& bytes, bool ownerOnly)
{
    replaceFile(path, bytes, ownerOnly, true);
}

void writeFileReplacingNoSync(const QString& path, const QByteArray& bytes, bool ownerOnly)
{
    replaceFile(path, bytes, ownerOnly, false);
}

namespace {

// The file-creation mask of the process, as the kernel shows it (asking the system for it means
// setting it, which another thread could meet half done); -1 when it cannot be read.
int creationMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Umask:")) {
            bool ok = false;
            const int mask = line.mid(6).trimmed().toInt(&ok, 8);
            return ok ? mask : -1;
        }
    return -1;
}

} // namespace

RunFolders::RunFolders() : m_creationMask(creationMask()) {}

void RunFolders::clear()
{
    m_folders.clear();
    m_creationMask = creationMask();
}

bool RunFolders::make(const QString& folder)
{
    if (m_folders.contains(folder))
        return true;
    const QByteArray encoded = QFile::encodeName(folder);
    Folder state;
    if (::mkdir(encoded.constData(), 0777) == 0) {
        state.made = true;
        // A folder's default access list, when it has one, decides the permissions of the files
        // made in it instead of the creation mask: they are then set after each file is created.
        state.exactModes = m_creationMask < 0 || ::getxattr(encoded.constData(), "system.posix_acl_default", nullptr, 0) >= 0;
    } else {
        struct stat st
        {
        };
        if (::stat(encoded.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
    }
    m_folders.insert(folder, state);
    return true;
}

void RunFolders::write(const QString& folder, const QString& path, const QByteArray& bytes, bool ownerOnly)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!make(folder))
            throw missingFolder(path, folder);
        Folder& state = m_folders[folder];
        try {
            if (state.made && writeUnnamed(state, folder, path, bytes, ownerOnly))
                return;
            writeFileReplacingNoSync(path, bytes, ownerOnly);
            return;
        } catch (const QorxError& e) {
            // The folder went away after the run made or found it: it is made again, as it was
            // before the first file written into it.
            if (e.number() != err::PathNotFound || attempt > 0)
                throw;
            struct stat st
            {
            };
            if (::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode))
                throw;
            m_folders.remove(folder);
        }
    }
}

bool RunFolders::writeUnnamed(const Folder& state, const QString& folder, const QString& path, const QByteArray& bytes,
                              bool ownerOnly)
{
    const mode_t mode = ownerOnly ? mode_t(S_IRUSR | S_IWUSR) : mode_t(S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    // Created with its permissions where the creation mask leaves them whole, as a file that
    // replaceFile creates gets them whatever the mask.
    const bool setMode = state.exactModes || (int(mode) & m_creationMask) != 0;
    switch (writeUnnamedFile(QFile::encodeName(folder), path, QFile::encodeName(path), bytes, mode,
                             setMode ? int(mode) : -1, false)) {
    case Unnamed::Written:
        return true;
    case Unnamed::NoFolder:
        throw missingFolder(path, folder);
    case Unnamed::NamedWay:
        break;
    }
    return false;
}

QString createPrivateTempFile(const QString& prefix, const QString& suffix)
{
    QTemporaryFile file(QDir(paths::tempFolder()).filePath(prefix + QStringLiteral("_XXXXXX") + suffix));
    file.setAutoRemove(false);
    // QTemporaryFile creates the file readable and writable by its owner only.
    if (!file.open())
        throw QorxError(err::PermissionDenied, prefix,
                        runtimeErrorText(err::PermissionDenied) + QStringLiteral(": ") + paths::tempFolder());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.fileName();
}

} // namespace fs

} // namespace qorx
