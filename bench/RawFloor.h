#pragma once

// The rest of a generator benchmark's floor: the statements go through RawEngine; the documents
// are files of given sizes. And the peak memory of a stretch of work, read from the kernel.

#include "RawEngine.h"

#include <QFile>
#include <QString>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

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
