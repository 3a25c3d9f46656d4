#pragma once

#include <QStringList>

#include <optional>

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

// What the program answers before any application object exists: the exit code after --help (0)
// or a usage error (2, the error on `err`), else nothing and the program starts. Needs no display.
std::optional<int> answerWithoutDisplay(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace qorx::editorapp
