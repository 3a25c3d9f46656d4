#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class QProcess;

namespace qorx {

struct ProcessResult
{
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    QString errorText; // why it did not start or finish, empty otherwise
};

// Runs a program with an argument vector (never through a shell), without a window, and waits for
// it up to `timeoutMs` (negative: no limit). A program that outlives the limit is killed with its
// whole process group (what it started in the background too: it leads a group of its own), and
// a program whose waiter dies first is killed.
// `environment` adds to or replaces variables of the current environment; secrets such as the
// bulk-copy password travel this way, never on the command line.
ProcessResult runProcess(const QString& program, const QStringList& arguments,
                         const QMap<QString, QString>& environment = {}, int timeoutMs = -1,
                         const QString& workingFolder = {});

// Makes the program that `process` is about to start end (SIGKILL) when the calling process does,
// however that ends; for a program the caller waits for.
void endWithCaller(QProcess& process);

// Starts a program without waiting for it; returns whether it started.
bool startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder = {});

// A program next to the running host (for the stand-ins under apps/), or the name itself so that
// the search path finds it.
QString siblingProgram(const QString& name);

} // namespace qorx
