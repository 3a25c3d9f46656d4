#include "SecretFiles.h"

#include <QFile>
#include <QMutex>

#include <atomic>
#include <csignal>
#include <cstring>
#include <limits.h>
#include <unistd.h>

namespace qorx::secrets {

namespace {

constexpr int kSlots = 16;

// Read by the signal handler: plain buffers and atomic flags only. Every member has its initial
// value, so that the table is zero-filled at load time: an initialiser run at start-up would touch
// one page per slot in every program that links the platform.
struct Slot
{
    std::atomic<bool> used{false};
    bool putBack = false;
    char path[PATH_MAX]{};
    char target[PATH_MAX]{};
};
Slot g_slots[kSlots];
QMutex g_mutex;
bool g_installed = false;

void removeAndEnd(int signal)
{
    // Put back first: a lock file listed for removal guards the file put back.
    for (Slot& slot : g_slots)
        if (slot.used.load() && slot.putBack)
            ::rename(slot.path, slot.target);
    for (Slot& slot : g_slots)
        if (slot.used.load() && !slot.putBack)
            ::unlink(slot.path);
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

void list(const QString& path, const QString& target)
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
        slot.putBack = !targetBytes.isEmpty();
        slot.used.store(true);
        return;
    }
}

} // namespace

void track(const QString& path)
{
    list(path, {});
}

void trackPutBack(const QString& keptCopy, const QString& path)
{
    if (!path.isEmpty())
        list(keptCopy, path);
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
