/*
 * Starts an external editor on one file and holds the caller until that program has ended, then
 * returns its exit code. A local event loop does the waiting; a program that can't be started ends
 * in a QorxError instead.
 */
#include "EditorServices.h"

#include "QorxError.h"
#include "Vb.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>

namespace qorx::mapeditor {

int ProcessEditor::run(const QString& editorCommand, const QString& file)
{
    // The caller's command comes first, then the environment variable, then notepad; a command of
    // blanks alone counts as missing.
    QString command = editorCommand;
    if (vb::Trim(command).isEmpty()) {
        command = qEnvironmentVariable("QORX_EDITOR");
        if (vb::Trim(command).isEmpty())
            command = QStringLiteral("notepad");
    }
    QStringList arguments = QProcess::splitCommand(command);
    if (arguments.isEmpty())
        throw QorxError(err::FileNotFound, QStringLiteral("RunExternalEditor"), QStringLiteral("No editor command"));
    const QString program = arguments.takeFirst();
    // The file is an argument of its own, so blanks in its path need no quotes.
    arguments << file;

    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    QEventLoop loop;
    // A quit sent before the loop runs is lost, which is why the process state is tested before
    // entering it.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        throw QorxError(err::FileNotFound, QStringLiteral("RunExternalEditor"), process.errorString());
    // The wait has no time limit; windows repaint meanwhile, but the user's input waits too, so
    // nothing in the editor changes under the external one.
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (process.exitStatus() == QProcess::CrashExit)
        return -1;
    return process.exitCode();
}

} // namespace qorx::mapeditor
