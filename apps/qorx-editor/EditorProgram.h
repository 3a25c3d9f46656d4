#pragma once

#include <QStringList>

class QTextStream;

namespace qorx::controls {
class Prompter;
}

namespace qorx::editorapp {

// Runs "qorx-editor ARGS..." (without the program name) in a running QApplication: opens the
// window, and either writes its picture and returns (--screenshot) or runs the event loop until
// the window closes. `prompter` answers the window's questions instead of message boxes (tests);
// a screenshot run answers them itself, printing each one. Returns the exit code.
int runEditorProgram(const QStringList& args, QTextStream& out, QTextStream& err,
                     controls::Prompter* prompter = nullptr);

} // namespace qorx::editorapp
