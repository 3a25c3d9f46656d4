#pragma once

#include "EditorSession.h"
#include "RulesListing.h"

#include <QString>

#include <functional>
#include <optional>

namespace qorx::controls {
class Prompter;
class RepositoryWrite;
}
namespace qorx::browsers {
struct SelectedRow;
}

namespace qorx::editorapp {

// What a browser command did.
struct CommandOutcome
{
    enum class Result { Done, Refused, Cancelled, Locked };
    Result result = Result::Done;
    // Done: what was done; Refused: the component's message; Cancelled: empty; Locked: that the
    // repository stayed locked by another program and nothing was done (the user was told).
    QString text;
};

// The browser commands whose subsystems exist, without any window: check-out, check-in and undo
// of a mapping object or a library function through Qorx20ConfigMgt.QorxSConfigMgt, and the rule
// listing of an object through the rule printer. Each command creates its component by class
// name, as a host does, and hands it what `qorx scm` and `qorx print-rules` would hand it for the
// same row; the check-in asks its comment and issue id through the Prompter. The component runs
// through `write`, again while another program holds the repository locked.
class BrowserCommands
{
public:
    BrowserCommands(const EditorSession& session, controls::Prompter& prompter,
                    controls::RepositoryWrite& write)
        : m_session(session), m_prompter(prompter), m_write(write)
    {
    }

    // The three configuration-management events, named alike in both browsers.
    static bool isScmEvent(const QString& event);

    // Run on the selected row as the session's user. Throw QorxError when the repository cannot be
    // read or the component cannot be created; a refusal of the component is the outcome.
    CommandOutcome objectScm(const QString& event, const browsers::SelectedRow& row);
    CommandOutcome functionScm(const QString& event, const browsers::SelectedRow& row);

    // The listing of the selected object (of its M-script when its header says so); `legacy` for
    // a profile whose sources are legacy tables and files. Throws as above.
    host::RulesListing rules(const browsers::SelectedRow& row, bool legacy);

private:
    struct CheckInText
    {
        QString comment, issue;
    };
    // Nothing when the user cancelled either box.
    std::optional<CheckInText> askCheckIn(const QString& what);
    // One run of the component.
    CommandOutcome objectScmOnce(const QString& event, const browsers::SelectedRow& row,
                                 const std::optional<CheckInText>& text);
    CommandOutcome functionScmOnce(const QString& event, const browsers::SelectedRow& row,
                                   const std::optional<CheckInText>& text);
    // Runs `command` through the RepositoryWrite: its outcome, or Locked.
    CommandOutcome written(const QString& event, const std::function<CommandOutcome()>& command);

    EditorSession m_session;
    controls::Prompter& m_prompter;
    controls::RepositoryWrite& m_write;
};

} // namespace qorx::editorapp
