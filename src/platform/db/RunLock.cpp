#include "RunLock.h"

#include "QorxError.h"
#include "db/Database.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace qorx::db {

namespace {

const QString kTable = QStringLiteral("qorx_runs");

// Runs of this process, by repository and key: on SQLite a row with this process's number is
// alive exactly when it is listed here.
QMutex g_mutex;
QSet<QString> g_ownRuns;

QString userName()
{
    const QString user = qEnvironmentVariable("USER");
    if (!user.isEmpty())
        return user;
    if (const passwd* pw = getpwuid(getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(getuid());
}

// The fields of /proc/PID/stat after the command name, which may hold blanks and parentheses.
QList<QByteArray> procStat(qint64 pid, bool* exists)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    *exists = f.exists();
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = f.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return {};
    return text.mid(close + 2).split(' ');
}

// The boot and the start time of a process: with its number, it names one process for good.
QString processIdentity(qint64 pid)
{
    bool exists = false;
    const QList<QByteArray> fields = procStat(pid, &exists);
    // Field 22 of the file (start time in clock ticks since boot) is the 20th after the name.
    const QByteArray start = fields.size() > 19 ? fields[19] : QByteArray();
    return QString::fromLatin1(QSysInfo::bootUniqueId()) + QLatin1Char('/') + QString::fromLatin1(start);
}

QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

} // namespace

QString RunHolder::text() const
{
    return QStringLiteral("%1 on %2, process %3, since %4").arg(owner, host).arg(pid).arg(since);
}

QString RunLock::tableName()
{
    return kTable;
}

RunLock::RunLock(Connection& connection, const QString& key) : m_connection(connection), m_key(key) {}

RunLock::~RunLock()
{
    release();
}

QString RunLock::registryKey() const
{
    const ConnectionInfo& info = m_connection.info();
    const QString where = info.engine == Engine::SQLite
                              ? QFileInfo(info.dataSource).canonicalFilePath()
                              : info.host() + QLatin1Char(':') + QString::number(info.port()) +
                                    QLatin1Char('/') + info.initialCatalog;
    return where + QLatin1Char('\n') + m_key;
}

void RunLock::ensureTable()
{
    if (m_connection.tableExists(kTable))
        return;
    WriteTransaction tx(m_connection);
    // Two first runs may meet here; on PostgreSQL the second waits for the first's table.
    m_connection.lock(kTable);
    m_connection.exec(QStringLiteral("create table if not exists qorx_runs (rkey text not null primary key, "
                                     "phase text, detail text, ownr text, host text, pid integer, proc text, "
                                     "strt text)"));
    tx.commit();
}

bool RunLock::holderAlive(const RunHolder& holder, const QString& process) const
{
    if (holder.host != QSysInfo::machineHostName())
        return true;
    if (holder.pid == static_cast<qint64>(getpid())) {
        QMutexLocker lock(&g_mutex);
        return g_ownRuns.contains(registryKey());
    }
    bool exists = false;
    const QList<QByteArray> fields = procStat(holder.pid, &exists);
    if (!exists) {
        // Without /proc, ask the kernel; EPERM means a process of another user.
        return ::kill(static_cast<pid_t>(holder.pid), 0) == 0 || errno == EPERM;
    }
    if (!fields.isEmpty() && (fields[0] == "Z" || fields[0] == "X"))
        return false;
    return fields.isEmpty() || processIdentity(holder.pid) == process;
}

bool RunLock::readRow(LeftRun& row, QString* process)
{
    if (!m_connection.tableExists(kTable))
        return false;
    Rows r = m_connection.query(
        QStringLiteral("select phase, detail, ownr, host, pid, proc, strt from qorx_runs where rkey = ?"),
        {m_key});
    if (!r.next())
        return false;
    row = {true, r.value(0).toString(), r.value(1).toString(),
           RunHolder{r.value(2).toString(), r.value(3).toString(), r.value(4).toLongLong(),
                     r.value(6).toString()}};
    if (process)
        *process = r.value(5).toString();
    return true;
}

bool RunLock::tryAcquire(const QString& detail)
{
    if (m_held)
        return true;
    m_left = LeftRun{};
    m_holder = RunHolder{};
    const bool postgres = m_connection.engine() == Engine::PostgreSQL;
    if (postgres) {
        if (!m_connection.tryLockSession(m_key)) {
            // Who it is, when the holder has written its row already.
            LeftRun row;
            if (readRow(row, nullptr))
                m_holder = row.holder;
            return false;
        }
        m_sessionLocked = true;
    }
    try {
        ensureTable();
        WriteTransaction tx(m_connection);
        LeftRun row;
        QString process;
        if (readRow(row, &process)) {
            if (!postgres && row.phase != Abandoned && holderAlive(row.holder, process)) {
                m_holder = row.holder;
                return false;
            }
            m_left = row;
            m_connection.exec(QStringLiteral("delete from qorx_runs where rkey = ?"), {m_key});
        }
        const qint64 pid = getpid();
        m_holder = {userName(), QSysInfo::machineHostName(), pid, nowText()};
        m_connection.exec(
            QStringLiteral("insert into qorx_runs (rkey, phase, detail, ownr, host, pid, proc, strt) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?)"),
            {m_key, Reading, detail, m_holder.owner, m_holder.host, pid, processIdentity(pid),
             m_holder.since});
        tx.commit();
    } catch (const QorxError&) {
        if (m_sessionLocked) {
            m_sessionLocked = false;
            try {
                m_connection.unlockSession(m_key);
            } catch (const QorxError&) {
            }
        }
        throw;
    }
    m_held = true;
    m_finished = false;
    m_phase = Reading;
    QMutexLocker lock(&g_mutex);
    g_ownRuns.insert(registryKey());
    return true;
}

bool RunLock::tryHoldForTransaction(LockMode mode)
{
    m_left = LeftRun{};
    m_holder = RunHolder{};
    LeftRun row;
    if (!m_connection.tryLock(m_key, mode)) {
        if (readRow(row, nullptr))
            m_holder = row.holder;
        return false;
    }
    QString process;
    if (!readRow(row, &process))
        return true;
    // On PostgreSQL the lock just taken says that no session runs the key: the row is a dead run's.
    if (m_connection.engine() == Engine::SQLite && row.phase != Abandoned &&
        holderAlive(row.holder, process)) {
        m_holder = row.holder;
        return false;
    }
    m_left = row;
    return true;
}

void RunLock::forgetLeftOver()
{
    if (!m_left.found)
        return;
    WriteTransaction tx(m_connection);
    m_connection.exec(QStringLiteral("delete from qorx_runs where rkey = ?"), {m_key});
    tx.commit();
    m_left = LeftRun{};
}

void RunLock::mark(const QString& phase, const QString& detail)
{
    WriteTransaction tx(m_connection);
    m_connection.exec(QStringLiteral("update qorx_runs set phase = ?, detail = ? where rkey = ?"),
                      {phase, detail, m_key});
    tx.commit();
    m_phase = phase;
}

void RunLock::finish()
{
    WriteTransaction tx(m_connection);
    m_connection.exec(QStringLiteral("delete from qorx_runs where rkey = ?"), {m_key});
    tx.commit();
    m_finished = true;
}

void RunLock::release()
{
    if (!m_held)
        return;
    m_held = false;
    // A transaction of the caller that is still open did not commit what the phase says.
    if (m_connection.inTransaction()) {
        try {
            m_connection.rollback();
        } catch (const QorxError&) {
        }
    }
    if (!m_finished) {
        try {
            if (m_phase == Loading) {
                WriteTransaction tx(m_connection);
                m_connection.exec(QStringLiteral("update qorx_runs set phase = ? where rkey = ?"),
                                  {Abandoned, m_key});
                tx.commit();
            } else {
                WriteTransaction tx(m_connection);
                m_connection.exec(QStringLiteral("delete from qorx_runs where rkey = ?"), {m_key});
                tx.commit();
            }
        } catch (const QorxError&) {
            // The row stays; the next run finds it and, this process being done with it, takes it
            // over (or, on another process of this host, once this one has ended).
        }
    }
    {
        QMutexLocker lock(&g_mutex);
        g_ownRuns.remove(registryKey());
    }
    if (m_sessionLocked) {
        m_sessionLocked = false;
        try {
            m_connection.unlockSession(m_key);
        } catch (const QorxError&) {
            // The connection closes its session instead of being kept, which gives the lock back.
        }
    }
}

} // namespace qorx::db
