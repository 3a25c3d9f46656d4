#include "EditorProgram.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    // Help and usage errors are answered before the GUI application starts, which needs a
    // display: they work on a machine without one.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (const std::optional<int> done = qorx::editorapp::answerWithoutDisplay(args, out, err))
        return *done;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qorx-editor"));
    QApplication::setApplicationDisplayName(QStringLiteral("qorx-editor"));
    return qorx::editorapp::runEditorProgram(app.arguments().mid(1), out, err);
}
