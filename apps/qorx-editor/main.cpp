#include "EditorProgram.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qorx-editor"));
    QApplication::setApplicationDisplayName(QStringLiteral("qorx-editor"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return qorx::editorapp::runEditorProgram(app.arguments().mid(1), out, err);
}
