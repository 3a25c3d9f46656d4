#pragma once

// A lock file that serialises the runs of several processes on one thing (a client configuration
// file that a run rewrites), with the holder named in it.
//
// Who holds the lock is decided by the kernel, not by the file: the holder keeps an exclusive
// flock on the file's inode, which ends with the holder's process however it ends. A file left
// behind (a run killed, a file made by an older program, an empty one) is taken over at once; a
// process that still holds its lock is waited for. The file appears whole (written under no name
// and linked into place), so it never stands empty, and SIGINT, SIGTERM and SIGHUP remove it with its
// holder (qorx::secrets). The holder removes it when it lets the lock go.
//
// The file names its holder (process, application, user, host and since when), for the message
// of a run that gave up waiting.

#include <QString>

namespace qorx {

struct FileLockHolder
{
    qint64 pid = 0;
    QString application;
    QString user;
    QString host;
    QString since; // ISO 8601 UTC

    // "process 4711 (application "qorx", user jane, host erp1, since 2024-05-01T10:00:00Z) holds
    // its lock"; words that say so when the file names no process.
    QString text() const;
};

class FileLock
{
public:
    explicit FileLock(QString path);
    // Lets the lock go when it is held.
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock, waiting up to `waitMs` (0: not at all) while another live process holds
    // it. False when the wait ran out: holder() says who held it then. Throws QorxError (75, or
    // 70 without permission) when the file cannot be made or opened.
    bool tryLock(int waitMs);
    // Removes the file and lets the lock go; nothing when it is not held.
    void unlock();
    bool held() const { return m_fd >= 0; }
    const FileLockHolder& holder() const { return m_holder; }
    const QString& path() const { return m_path; }

private:
    enum class Attempt { Taken, Held, Again };
    Attempt tryOnce();
    Attempt takeExisting(int fd);
    Attempt create();
    Attempt createNamed();
    // Marks this process as the holder of the file open as `fd`, which it holds locked.
    void own(int fd);

    QString m_path;
    int m_fd = -1;
    FileLockHolder m_holder;
};

} // namespace qorx
