#pragma once

// The recoding utility as a program: the registry defaults, the login window, then the search
// window for the rest of the run.

#include "MappingObjectLocaliser.h"
#include "RecodingSession.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QApplication;
class QTextStream;

namespace qorx {
class RegistryReader;
}
namespace qorx::controls {
class Prompter;
}

namespace qorx::recoding {

class FrmLogin;
class FrmMain;
class LoginPresenter;

class RecodingProgram : public QObject
{
    Q_OBJECT
public:
    explicit RecodingProgram(controls::Prompter& prompter,
                             MappingObjectLocaliser::HandlerFactory handlers = {});
    ~RecodingProgram() override;

    // Start-up: reads the registry and shows the login window. False, after the registry
    // message, when the program is to end at once.
    bool start(const RegistryReader& registry);

    RecodingSession& session() { return m_session; }
    FrmLogin* login() const;
    FrmMain* search() const;

signals:
    // The program ends: Cancel on the login window or the search window (0).
    void finished(int exitCode);

private:
    // OK of the login: the search window loads; a failure is shown and the login stays.
    bool openSearch();

    controls::Prompter& m_prompter;
    MappingObjectLocaliser::HandlerFactory m_handlers;
    RecodingSession m_session;
    std::unique_ptr<LoginPresenter> m_loginPresenter;
    QPointer<FrmLogin> m_login;
    QPointer<FrmMain> m_search;
};

// The command line of "qorx20recoding" (without the program name), read before any window
// exists: the exit code when it is to end here (--help, or arguments it does not take).
std::optional<int> recodingArguments(const QStringList& args, QTextStream& out, QTextStream& err);

// Names the running application "qorx20recoding", and gives it no display name: the platform
// appends a display name to every window and message-box title (" — qorx20recoding"), and the
// titles are to be exactly the program's captions.
void nameRecodingApplication();

// "qorx20recoding" in a running QApplication; returns the exit code.
int runRecodingProgram(QApplication& app);

} // namespace qorx::recoding
