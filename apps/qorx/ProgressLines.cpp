#include "ProgressLines.h"

#include <QFileDevice>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace qorx::host {

namespace {
// Room for the lines of one wait, taken once: some thousand tables' lines.
constexpr size_t HeldBytes = 64 * 1024;
} // namespace

ProgressLines::ProgressLines(QTextStream& err, std::chrono::milliseconds wait) : m_err(err), m_wait(wait)
{
    const auto* file = qobject_cast<QFileDevice*>(err.device());
    const int fd = file ? file->handle() : -1;
    m_terminal = fd >= 0 && ::isatty(fd);
    if (fd < 0)
        return;
    // What the stream holds goes first, so that the lines keep their order with what came before.
    err.flush();
    m_fd = fd;
    m_held.reserve(HeldBytes);
    // Signals stay with the thread that runs the command, as they were before this one started.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    m_writer = std::thread([this] { writeHeldLines(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

ProgressLines::~ProgressLines()
{
    finish();
}

void ProgressLines::add(const QString& line)
{
    const QString shown = m_terminal ? QLatin1Char('\r') + line : line + QLatin1Char('\n');
    if (m_fd < 0) {
        m_err << shown;
        m_err.flush();
        return;
    }
    const QByteArray bytes = shown.toUtf8();
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_held.size() + size_t(bytes.size()) > m_held.capacity()) {
        // More than the room kept in one wait: written here, without growing it.
        write(m_held);
        m_held.clear();
        if (size_t(bytes.size()) > m_held.capacity()) {
            write(std::vector<char>(bytes.begin(), bytes.end()));
            return;
        }
    }
    const bool first = m_held.empty();
    m_held.insert(m_held.end(), bytes.begin(), bytes.end());
    if (first)
        m_changed.notify_one();
}

void ProgressLines::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_fd >= 0) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_one();
        m_writer.join();
        write(m_held);
        m_held.clear();
        m_held.shrink_to_fit();
    }
    if (m_terminal)
        m_err << "\n";
}

// The writer thread: waits for a first line, lets it wait its time unless the progress finishes
// meanwhile, then writes it with all that came after it.
void ProgressLines::writeHeldLines()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_held.empty(); });
        if (m_stop)
            return;
        if (m_changed.wait_for(lock, m_wait, [this] { return m_stop; }))
            return;
        // Written under the lock, so that lines the command's thread writes itself come after.
        write(m_held);
        m_held.clear();
    }
}

void ProgressLines::write(const std::vector<char>& bytes) const
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Progress that cannot be shown is not the command's failure.
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

} // namespace qorx::host
