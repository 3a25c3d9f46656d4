#pragma once

// The rest of a generator benchmark's floor: the statements go through RawEngine; the documents
// are files of given sizes. And the peak memory of a stretch of work, read from the kernel.

#include "RawEngine.h"

#include <QFile>
#include <QString>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace qorx::bench {

// Writes a file of `bytes` bytes, taken from `content` (repeated as needed).
inline void writeBytes(const QString& path, const std::string& content, qint64 bytes)
{
    std::FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path.toStdString());
    const std::string filler = content.empty() ? std::string(1024, 'x') : content;
    qint64 left = bytes;
    while (left > 0) {
        const size_t n = size_t(std::min<qint64>(left, qint64(filler.size())));
        std::fwrite(filler.data(), 1, n, f);
        left -= qint64(n);
    }
    std::fclose(f);
}

// Writes `bytes` as the whole file at `path`, as a floor writes a document: plain stdio, no checks
// beyond the write itself.
inline void writeWhole(const QString& path, const QByteArray& bytes)
{
    std::FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    const bool written = f && std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) == size_t(bytes.size());
    if (f)
        std::fclose(f);
    if (!written)
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The wall time and the processor time (user and system, of every thread of this program) that a
// floor spends from its start. The processor time is the steadier figure on a loaded machine: time
// spent waiting for a core counts in the wall time alone.
class Stopwatch
{
public:
    Stopwatch() : m_wall(now()), m_cpu(cpuNow()) {}
    double seconds() const { return now() - m_wall; }
    double cpuSeconds() const { return cpuNow() - m_cpu; }

    static double cpuNow()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }

private:
    static double now()
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    double m_wall;
    double m_cpu;
};

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Peak resident memory of the process from the last reset, in KB.
inline void resetPeakMemory()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

inline long peakMemoryKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace qorx::bench
