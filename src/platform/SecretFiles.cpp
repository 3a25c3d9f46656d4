#include "SecretFiles.h"

#include <QFile>
#include <QMutex>

#include <atomic>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorx::secrets {

namespace {

constexpr int kSlots = 16;

// Read by the signal handler: plain buffers and atomic flags only. Every member has its initial
// value, so that the table is zero-filled at load time: an initialiser run at start-up would touch
// one page per slot in every program that links the platform.
enum class Kind : char { File, PutBack, Folder, OwnFile };

struct Slot
{
    std::atomic<bool> used{false};
    Kind kind = Kind::File;
    char path[PATH_MAX]{};
    char target[PATH_MAX]{};
    // OwnFile: the file the name is to stand for.
    dev_t device = 0;
    ino_t inode = 0;
};
Slot g_slots[kSlots];
QMutex g_mutex;
bool g_installed = false;

// Removes what the folder open as `fd` holds, folders in it down to `depth` levels, with system
// calls alone: opendir and readdir allocate, which a signal handler must not.
// Entries are read again from the start until a pass removes nothing, as removing while reading
// may pass over some.
void emptyFolder(int fd, int depth)
{
    alignas(8) char buffer[2048];
    for (bool removed = true; removed;) {
        removed = false;
        if (::lseek(fd, 0, SEEK_SET) != 0)
            return;
        for (;;) {
            const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                    continue;
                if (::unlinkat(fd, name, 0) == 0) {
                    removed = true;
                } else if (depth > 0) {
                    const int inner = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (inner >= 0) {
                        emptyFolder(inner, depth - 1);
                        ::close(inner);
                    }
                    if (::unlinkat(fd, name, AT_REMOVEDIR) == 0)
                        removed = true;
                }
            }
        }
    }
}

void removeFolder(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    emptyFolder(fd, 8);
    ::close(fd);
    ::rmdir(path);
}

void removeAndEnd(int signal)
{
    // Put back first: a lock file listed for removal guards the file put back.
    for (Slot& slot : g_slots)
        if (slot.used.load() && slot.kind == Kind::PutBack)
            ::rename(slot.path, slot.target);
    for (Slot& slot : g_slots) {
        if (!slot.used.load())
            continue;
        struct stat now
        {
        };
        if (slot.kind == Kind::File)
            ::unlink(slot.path);
        else if (slot.kind == Kind::OwnFile && ::stat(slot.path, &now) == 0 && now.st_dev == slot.device &&
                 now.st_ino == slot.inode)
            ::unlink(slot.path);
        else if (slot.kind == Kind::Folder)
            removeFolder(slot.path);
    }
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

void install()
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current
        {
        };
        if (sigaction(signal, nullptr, &current) != 0)
            continue;
        if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction ours
        {
        };
        ours.sa_handler = &removeAndEnd;
        sigemptyset(&ours.sa_mask);
        ours.sa_flags = SA_RESETHAND;
        sigaction(signal, &ours, nullptr);
    }
}

} // namespace

namespace {

void list(const QString& path, const QString& target, Kind kind, dev_t device = 0, ino_t inode = 0)
{
    const QByteArray bytes = QFile::encodeName(path);
    const QByteArray targetBytes = QFile::encodeName(target);
    if (bytes.isEmpty() || bytes.size() >= PATH_MAX || targetBytes.size() >= PATH_MAX)
        return;
    QMutexLocker lock(&g_mutex);
    if (!g_installed) {
        install();
        g_installed = true;
    }
    for (Slot& slot : g_slots) {
        if (slot.used.load())
            continue;
        std::memcpy(slot.path, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
        std::memcpy(slot.target, targetBytes.constData(), static_cast<size_t>(targetBytes.size()) + 1);
        slot.kind = kind;
        slot.device = device;
        slot.inode = inode;
        slot.used.store(true);
        return;
    }
}

} // namespace

void track(const QString& path)
{
    list(path, {}, Kind::File);
}

void trackOwnFile(const QString& path, dev_t device, ino_t inode)
{
    list(path, {}, Kind::OwnFile, device, inode);
}

void trackFolder(const QString& path)
{
    list(path, {}, Kind::Folder);
}

void trackPutBack(const QString& keptCopy, const QString& path)
{
    if (!path.isEmpty())
        list(keptCopy, path, Kind::PutBack);
}

void untrack(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    QMutexLocker lock(&g_mutex);
    for (Slot& slot : g_slots)
        if (slot.used.load() && bytes == slot.path) {
            slot.used.store(false);
            return;
        }
}

} // namespace qorx::secrets
