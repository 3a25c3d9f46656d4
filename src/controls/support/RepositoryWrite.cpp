#include "RepositoryWrite.h"

#include "Prompter.h"
#include "QorxError.h"
#include "db/Database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace qorx::controls {

namespace {

const QString kLocked = QStringLiteral("The repository is locked by another program.");

// The busy cursor and the waiting text, while it lives.
class Waiting
{
public:
    explicit Waiting(const std::function<void(const QString&)>& status) : m_status(status)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_status(QStringLiteral("Waiting for the repository: another program holds it locked ..."));
    }
    ~Waiting()
    {
        m_status(QString());
        QApplication::restoreOverrideCursor();
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

private:
    const std::function<void(const QString&)>& m_status;
};

} // namespace

RepositoryWrite::RepositoryWrite(Prompter& prompter, std::function<void(const QString&)> status)
    : m_prompter(prompter), m_status(std::move(status))
{
}

std::optional<bool> RepositoryWrite::runWhileLocked(const std::function<bool()>& write)
{
    QElapsedTimer waited;
    waited.start();
    std::optional<Waiting> waiting;
    for (;;) {
        {
            db::LockWait wait(AttemptWaitMs);
            const bool done = write();
            if (done || !wait.ranOut())
                return done;
        }
        if (waited.elapsed() >= PatienceMs)
            return std::nullopt;
        if (!waiting)
            waiting.emplace(m_status);
        // The window repaints and its timers run; what the user types waits until the write is done.
        QEventLoop pause;
        QTimer::singleShot(PauseMs, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

std::optional<bool> RepositoryWrite::run(const std::function<bool()>& write, const QString& title,
                                         const QString& nothingDone)
{
    for (;;) {
        if (const std::optional<bool> done = runWhileLocked(write))
            return done;
        const PromptMessage question{kLocked + QLatin1Char(' ') + nothingDone +
                                         QStringLiteral("\n\nTry again?"),
                                     title, PromptIcon::Exclamation, PromptButtons::YesNo};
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
    if (failed)
        throw *failed;
    return true;
}

} // namespace qorx::controls
