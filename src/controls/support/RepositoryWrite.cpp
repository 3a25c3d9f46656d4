/*
 * Runs a repository access in short attempts while another connection holds the lock, and asks the
 * user once the whole wait is used up. Each Yes in run() starts runWhileLocked() again with a
 * fresh wait. read() turns a throwing function into one that reports success or failure, so that
 * it goes through the same loop. m_busy is set just before runWhileLocked() gives nothing, and
 * run() reads it only then.
 */
#include "RepositoryWrite.h"

#include "BusyText.h"
#include "Prompter.h"
#include "QorxError.h"
#include "db/Database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace qorx::controls {

namespace {

// How long the writes wait for a lock in all: as long as every program does.
int patienceMs()
{
    try {
        return db::defaultLockWaitMs();
    } catch (const QorxError&) {
        // The write itself fails on the setting and says why.
        return db::DefaultLockWaitMs;
    }
}

// The busy cursor and the waiting text, while it lives.
class Waiting
{
public:
    explicit Waiting(const std::function<void(const QString&)>& status) : m_status(status)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_status(QStringLiteral("Waiting for the repository: another program holds it locked ..."));
    }
    // Runs on every way out, an exception from the write included, so each override cursor set is
    // also restored.
    ~Waiting()
    {
        m_status(QString());
        QApplication::restoreOverrideCursor();
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

private:
    // A reference, so the function must outlive this object; runWhileLocked() passes its own
    // object's member.
    const std::function<void(const QString&)>& m_status;
};

} // namespace

RepositoryWrite::RepositoryWrite(Prompter& prompter, std::function<void(const QString&)> status)
    : m_prompter(prompter), m_status(std::move(status))
{
}

std::optional<bool> RepositoryWrite::runWhileLocked(const std::function<bool()>& write)
{
    const int patience = patienceMs();
    const db::BusyWatch watch;
    QElapsedTimer waited;
    waited.start();
    // Stays empty until an attempt has run out of time, so an unlocked repository shows no busy
    // cursor. It ends with this method, before run() asks its question.
    std::optional<Waiting> waiting;
    for (;;) {
        {
            const qint64 left = patience - waited.elapsed();
            // With 50 ms left the attempt waits 50, not 200. The pause may have used up the rest;
            // the lower bound of 1 still allows a last attempt.
            db::LockWait wait(int(std::clamp<qint64>(left, 1, AttemptWaitMs)));
            const bool done = write();
            // A failure without a lock timeout is final and is not repeated.
            if (done || !wait.ranOut())
                return done;
        }
        if (waited.elapsed() >= patience) {
            const QString sentence = busySentence(QStringLiteral("the repository"), watch.holder(), patience);
            m_busy = sentence.left(1).toUpper() + sentence.mid(1) + QLatin1Char('.');
            return std::nullopt;
        }
        if (!waiting)
            waiting.emplace(m_status);
        // The window repaints and its timers run; what the user types waits until the write is done.
        QEventLoop pause;
        QTimer::singleShot(int(std::min<qint64>(PauseMs, std::max<qint64>(1, patience - waited.elapsed()))), &pause,
                           &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

std::optional<bool> RepositoryWrite::run(const std::function<bool()>& write, const QString& title,
                                         const QString& nothingDone)
{
    for (;;) {
        if (const std::optional<bool> done = runWhileLocked(write))
            return done;
        const PromptMessage question{m_busy + QLatin1Char(' ') + nothingDone + QStringLiteral("\n\nTry again?"), title,
                                     PromptIcon::Exclamation, PromptButtons::YesNo};
        if (m_prompter.message(question) != PromptAnswer::Yes)
            return std::nullopt;
    }
}

bool RepositoryWrite::read(const std::function<void()>& read, const QString& title, const QString& nothingDone)
{
    std::optional<QorxError> failed;
    const auto once = [&] {
        try {
            read();
            // Clears the failure of an earlier attempt, which would otherwise be thrown after a
            // successful retry.
            failed.reset();
            return true;
        } catch (const QorxError& e) {
            failed = e;
            return false;
        }
    };
    const std::optional<bool> done = run(once, title, nothingDone);
    if (!done)
        return false;
    // Thrown only now, because the loop needs a plain false to check whether the lock caused the
    // failure.
    if (failed)
        throw *failed;
    return true;
}

} // namespace qorx::controls
