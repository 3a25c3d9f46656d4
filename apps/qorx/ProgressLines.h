#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class QTextStream;

namespace qorx::host {

// The progress of a command on standard error, a line per step: on a terminal one line rewritten
// in place ("\r" before each, one line end when finished), elsewhere a line each. A write per line
// costs more than a short step, so lines going to a file descriptor are held and written together
// once the first of them has waited `wait` (a thread watches the time, so a line never waits for
// the next step), and when the progress is finished. A stream without a file (tests) gets each
// line as it comes. The thread only writes: the lines' memory is taken before it starts and kept
// until the end, so that the run's own allocations do not depend on when it wakes.
class ProgressLines
{
public:
    explicit ProgressLines(QTextStream& err, std::chrono::milliseconds wait = std::chrono::milliseconds(200));
    ~ProgressLines();
    ProgressLines(const ProgressLines&) = delete;
    ProgressLines& operator=(const ProgressLines&) = delete;

    void add(const QString& line);
    // Writes what waits and ends a terminal's line; the stream is the caller's again. Idempotent.
    void finish();

private:
    void writeHeldLines();
    void write(const std::vector<char>& bytes) const;

    QTextStream& m_err;
    const std::chrono::milliseconds m_wait;
    int m_fd = -1; // -1: lines go to the stream as they come
    bool m_terminal = false;
    bool m_finished = false;
    bool m_stop = false;
    std::vector<char> m_held; // lines waiting
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_writer;
};

} // namespace qorx::host
