#include "FileLock.h"

#include "QorxError.h"
#include "SecretFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorx {

namespace {

// How often a waiting run looks again.
constexpr int PollMs = 50;
// Names that change hands between two looks (a holder letting go as another takes over) are
// looked at again at once, this many times in a row.
constexpr int ImmediateRetries = 100;

QString userName()
{
    const QString user = qEnvironmentVariable("USER");
    if (!user.isEmpty())
        return user;
    if (const passwd* pw = getpwuid(getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(getuid());
}

QString applicationName()
{
    if (QCoreApplication::instance() && !QCoreApplication::applicationName().isEmpty())
        return QCoreApplication::applicationName();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), -1);
}

QByteArray holderBytes()
{
    const QString text =
        QStringLiteral("pid=%1\napplication=%2\nuser=%3\nhost=%4\nsince=%5\n")
            .arg(QString::number(getpid()), applicationName(), userName(), QSysInfo::machineHostName(),
                 QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    return text.toUtf8();
}

// The holder a lock file names: ours ("key=value" lines), or the lines of the lock files Qt's
// QLockFile writes (process, application, host), which earlier versions left.
FileLockHolder parseHolder(const QByteArray& bytes)
{
    FileLockHolder holder;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    bool numeric = false;
    const qint64 plainPid = lines.value(0).trimmed().toLongLong(&numeric);
    if (numeric) {
        holder.pid = plainPid;
        holder.application = lines.value(1).trimmed();
        holder.host = lines.value(2).trimmed();
        return holder;
    }
    for (const QString& line : lines) {
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("pid"))
            holder.pid = value.toLongLong();
        else if (key == QLatin1String("application"))
            holder.application = value;
        else if (key == QLatin1String("user"))
            holder.user = value;
        else if (key == QLatin1String("host"))
            holder.host = value;
        else if (key == QLatin1String("since"))
            holder.since = value;
    }
    return holder;
}

QByteArray readHolder(int fd)
{
    char buffer[2048];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

bool writeHolder(int fd)
{
    const QByteArray bytes = holderBytes();
    if (::ftruncate(fd, 0) != 0)
        return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + written, size_t(bytes.size() - written), written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

[[noreturn]] void fail(const QString& path, int error, const char* doing)
{
    const long number =
        error == EACCES || error == EPERM || error == EROFS ? err::PermissionDenied : err::PathFileAccess;
    throw QorxError(number, path,
                    runtimeErrorText(number) +
                        QStringLiteral(": the lock file %1 cannot be %2: %3")
                            .arg(path, QLatin1String(doing), QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

QString FileLockHolder::text() const
{
    if (pid <= 0)
        return QStringLiteral("another process holds its lock (its lock file names none)");
    QStringList about;
    if (!application.isEmpty())
        about << QStringLiteral("application \"%1\"").arg(application);
    if (!user.isEmpty())
        about << QStringLiteral("user %1").arg(user);
    if (!host.isEmpty())
        about << QStringLiteral("host %1").arg(host);
    if (!since.isEmpty())
        about << QStringLiteral("since %1").arg(since);
    // As a busy repository names its holder.
    return QStringLiteral("process %1").arg(pid) +
           (about.isEmpty() ? QString()
                            : QStringLiteral(" (") + about.join(QStringLiteral(", ")) + QLatin1Char(')')) +
           QStringLiteral(" holds its lock");
}

FileLock::FileLock(QString path) : m_path(std::move(path)) {}

FileLock::~FileLock()
{
    unlock();
}

bool FileLock::tryLock(int waitMs)
{
    if (held())
        return true;
    QElapsedTimer waited;
    waited.start();
    int again = 0;
    for (;;) {
        const Attempt attempt = tryOnce();
        if (attempt == Attempt::Taken)
            return true;
        if (attempt == Attempt::Again && ++again < ImmediateRetries)
            continue;
        again = 0;
        const qint64 left = waitMs - waited.elapsed();
        if (left <= 0)
            return false;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(PollMs, left)));
    }
}

FileLock::Attempt FileLock::tryOnce()
{
    const QByteArray name = QFile::encodeName(m_path);
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    // A file of another user's run may be ours to lock but not to write.
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0)
        return takeExisting(fd);
    if (errno == ENOENT)
        return create();
    fail(m_path, errno, "opened");
}

FileLock::Attempt FileLock::takeExisting(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            m_holder = parseHolder(readHolder(fd));
            ::close(fd);
            return Attempt::Held;
        }
        ::close(fd);
        fail(m_path, error, "locked");
    }
    // Its holder may have let it go and removed the name since it was opened: only the file the
    // name stands for now is the lock.
    struct stat opened
    {
    };
    struct stat named
    {
    };
    if (::fstat(fd, &opened) != 0 || ::stat(QFile::encodeName(m_path).constData(), &named) != 0 ||
        !sameFile(opened, named)) {
        ::close(fd);
        return Attempt::Again;
    }
    // Left by a run that ended, or made and never written: it is this run's now, and names it
    // where it can be written.
    writeHolder(fd);
    own(fd);
    return Attempt::Taken;
}

FileLock::Attempt FileLock::create()
{
    // Written whole under no name, then linked into place: the name never stands for an empty
    // file, whatever ends the run.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
    const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return createNamed();
        fail(m_path, errno, "made");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeHolder(fd)) {
        const int error = errno;
        ::close(fd);
        fail(m_path, error, "written");
    }
    struct stat made
    {
    };
    ::fstat(fd, &made);
    // Listed before the link, by its inode: a signal after the link removes it, and one before
    // leaves alone a file of that name that another run linked first.
    secrets::trackOwnFile(m_path, made.st_dev, made.st_ino);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(m_path).constData(),
                 AT_SYMLINK_FOLLOW) != 0) {
        const int error = errno;
        secrets::untrack(m_path);
        ::close(fd);
        if (error == EEXIST)
            return Attempt::Again;
        // Without /proc the file cannot be linked from its descriptor.
        if (error == ENOENT && !QFileInfo::exists(QStringLiteral("/proc/self/fd")))
            return createNamed();
        fail(m_path, error, "made");
    }
    m_fd = fd;
    return Attempt::Taken;
}

FileLock::Attempt FileLock::createNamed()
{
    static std::atomic<int> serial{0};
    const QString temporary = m_path + QStringLiteral(".%1.%2.new").arg(getpid()).arg(serial++);
    const QByteArray temp = QFile::encodeName(temporary);
    secrets::track(temporary);
    const int fd = ::open(temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        secrets::untrack(temporary);
        fail(m_path, error, "made");
    }
    struct stat made
    {
    };
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeHolder(fd) || ::fstat(fd, &made) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.constData());
        secrets::untrack(temporary);
        fail(m_path, error, "written");
    }
    secrets::trackOwnFile(m_path, made.st_dev, made.st_ino);
    const int linked = ::link(temp.constData(), QFile::encodeName(m_path).constData());
    const int error = errno;
    ::unlink(temp.constData());
    secrets::untrack(temporary);
    if (linked != 0) {
        secrets::untrack(m_path);
        ::close(fd);
        if (error == EEXIST)
            return Attempt::Again;
        fail(m_path, error, "made");
    }
    m_fd = fd;
    return Attempt::Taken;
}

void FileLock::own(int fd)
{
    struct stat file
    {
    };
    ::fstat(fd, &file);
    secrets::trackOwnFile(m_path, file.st_dev, file.st_ino);
    m_fd = fd;
}

void FileLock::unlock()
{
    if (m_fd < 0)
        return;
    const QByteArray name = QFile::encodeName(m_path);
    struct stat mine
    {
    };
    struct stat named
    {
    };
    // The name goes while the lock is held: a run that opened the file meanwhile finds that the
    // name no longer stands for it and makes a new one.
    if (::fstat(m_fd, &mine) == 0 && ::stat(name.constData(), &named) == 0 && sameFile(mine, named))
        ::unlink(name.constData());
    secrets::untrack(m_path);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace qorx
