#pragma once

// Counts the records a long run has read and written and tells an observer how far it is: at the
// first record, then at most a few times a second, and once more at the end. Counting costs an
// addition per record; the clock is looked at only every few records, and not at all without an
// observer.

#include <QtGlobal>

#include <chrono>
#include <functional>

namespace qorx {

class ProgressMeter
{
public:
    using Observer = std::function<void(qint64 read, qint64 written)>;

    explicit ProgressMeter(Observer observer = {}) : m_observer(std::move(observer)) {}

    void read()
    {
        ++m_read;
        tick();
    }
    void written()
    {
        ++m_written;
        tick();
    }
    // Tells the observer the final counts, unless it has seen them already.
    void finish()
    {
        if (m_observer && (m_read != m_toldRead || m_written != m_toldWritten))
            tell();
    }

private:
    static constexpr int kStride = 16;
    static constexpr std::chrono::milliseconds kInterval{250};

    void tick()
    {
        if (!m_observer || --m_countdown > 0)
            return;
        m_countdown = kStride;
        const auto now = std::chrono::steady_clock::now();
        if (now < m_next)
            return;
        m_next = now + kInterval;
        tell();
    }
    void tell()
    {
        m_toldRead = m_read;
        m_toldWritten = m_written;
        m_observer(m_read, m_written);
    }

    Observer m_observer;
    qint64 m_read = 0;
    qint64 m_written = 0;
    qint64 m_toldRead = 0;
    qint64 m_toldWritten = 0;
    int m_countdown = 1; // the first record is shown at once
    std::chrono::steady_clock::time_point m_next;
};

} // namespace qorx
