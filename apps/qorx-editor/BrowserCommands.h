#pragma once

#include "EditorSession.h"
#include "RulesListing.h"

#include <QString>

#include <optional>

namespace qorx::controls {
class Prompter;
}
namespace qorx::browsers {
struct SelectedRow;
}

namespace qorx::editorapp {

// What a browser command did.
struct CommandOutcome
{
    enum class Result { Done, Refused, Cancelled };
    Result result = Result::Done;
    QString text; // Done: what was done; Refused: the component's message; Cancelled: empty
};

// The browser commands whose subsystems exist, without any window: check-out, check-in and undo
// of a mapping object or a library function through Qorx20ConfigMgt.QorxSConfigMgt, and the rule
// listing of an object through the rule printer. Each command creates its component by class
// name, as a host does, and hands it what `qorx scm` and `qorx print-rules` would hand it for the
// same row; the check-in asks its comment and issue id through the Prompter.
class BrowserCommands
{
public:
    BrowserCommands(const EditorSession& session, controls::Prompter& prompter)
        : m_session(session), m_prompter(prompter)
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

    EditorSession m_session;
    controls::Prompter& m_prompter;
};

} // namespace qorx::editorapp
