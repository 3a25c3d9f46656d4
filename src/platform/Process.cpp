#include "Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace qorx {

namespace {

// A program that is waited for ends with its waiter: a bulk copy must not go on writing after a
// killed load, whose next run undoes what the load left.
void endWith(QProcess& process, bool ownGroup)
{
    const pid_t waiter = ::getpid();
    process.setChildProcessModifier([waiter, ownGroup] {
        if (ownGroup)
            ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != waiter)
            ::_exit(127);
    });
}

} // namespace

ProcessResult runProcess(const QString& program, const QStringList& arguments,
                         const QMap<QString, QString>& environment, int timeoutMs, const QString& workingFolder)
{
    ProcessResult result;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.setProgram(program);
    process.setArguments(arguments);
    // The program leads a process group of its own, so that what it starts in the background
    // ends with it when it is killed for its time.
    endWith(process, true);
    process.start();
    if (!process.waitForStarted(timeoutMs < 0 ? 30000 : timeoutMs)) {
        result.errorText = process.errorString();
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = process.state() != QProcess::NotRunning;
        if (result.timedOut) {
            ::kill(-pid_t(process.processId()), SIGKILL);
            process.kill();
            process.waitForFinished(5000);
            result.errorText = QStringLiteral("timed out");
        }
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    if (!result.timedOut) {
        if (process.exitStatus() == QProcess::CrashExit)
            result.errorText = QStringLiteral("crashed");
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    return result;
}

void endWithCaller(QProcess& process)
{
    endWith(process, false);
}

bool startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    return QProcess::startDetached(program, arguments, workingFolder);
}

QString siblingProgram(const QString& name)
{
    const QString fromEnv = qEnvironmentVariable("QORX_BIN_PATH");
    QStringList folders;
    if (!fromEnv.isEmpty())
        folders << fromEnv;
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return name;
}

} // namespace qorx
