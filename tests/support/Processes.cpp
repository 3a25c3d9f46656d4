#include "Processes.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <unistd.h>

namespace qorx::test {

namespace {

// The state letter of /proc's stat file (R, S, D, Z, ...); empty when the file is gone.
QByteArray state(const QString& statFile)
{
    QFile stat(statFile);
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 ? QByteArray() : text.mid(close + 2, 1);
}

} // namespace

bool processGone(qint64 pid)
{
    const QByteArray s = state(QStringLiteral("/proc/%1/stat").arg(pid));
    return s.isEmpty() || s == "Z";
}

qint64 currentThread()
{
    return ::gettid();
}

bool threadSleeps(qint64 thread)
{
    return state(QStringLiteral("/proc/self/task/%1/stat").arg(thread)) == "S";
}

} // namespace qorx::test
