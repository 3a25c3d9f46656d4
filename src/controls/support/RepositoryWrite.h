#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace qorx::controls {

class Prompter;

// A write of a desktop program to a repository that another program may hold locked (or a read
// that such a lock holds up). The write runs with a short wait for the lock; while the lock stays,
// it runs again, with the window's events going on in between (a busy cursor and a status text),
// so that the window never freezes, for as long as every program waits for a lock
// ($QORX_LOCK_TIMEOUT, db::defaultLockWaitMs()). Then the user is told, in the words `qorx`
// commands use, that the repository is busy, who holds it where the engine tells and how long the
// wait was, that nothing was written, and may try again.
//
// A write is one transaction, or copies that are each whole: running it again after it gave up
// on the lock does nothing twice.
class RepositoryWrite
{
public:
    // Each run waits this long for a lock another connection holds ...
    static constexpr int AttemptWaitMs = 200;
    // ... and the window's events go on this long before the next run.
    static constexpr int PauseMs = 100;

    // `status` shows a text in the window's status line (an empty text clears it).
    RepositoryWrite(Prompter& prompter, std::function<void(const QString&)> status);

    // Runs `write`, which gives true when it did its work and false when it failed (telling why
    // is left to the caller). Gives that result, or nothing when the repository stayed locked and
    // the user, told so, chose not to try again. `title` is the question's title; `nothingDone`
    // says what was not done and what is kept ("Nothing was saved; your edits are kept.").
    std::optional<bool> run(const std::function<bool()>& write, const QString& title,
                            const QString& nothingDone);

    // Runs `read`, which throws QorxError when it fails, with the same wait: a read another
    // program's lock holds up is tried again, then the user is asked. True when it ran; false when
    // the user, told of the lock, chose not to try again. Throws the read's own failure.
    bool read(const std::function<void()>& read, const QString& title, const QString& nothingDone);

private:
    // One write, or its runs while the lock stays, up to the wait for a lock. Nothing when it
    // stayed locked; then m_busy says so as the user is told.
    std::optional<bool> runWhileLocked(const std::function<bool()>& write);

    Prompter& m_prompter;
    std::function<void(const QString&)> m_status;
    QString m_busy;
};

} // namespace qorx::controls
