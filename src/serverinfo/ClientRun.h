#pragma once

#include <QString>
#include <QStringList>

namespace qorx::serverinfo {

// What the caller of the target ERP client learns of its run: the command line as the log shows
// it (the client itself gets an argument vector) and what it printed.
struct ClientOutcome
{
    QString commandLine;
    QString standardOutput;
    QString standardError;
};

// "-- -set PACKAGE_COMB=<pc> ozqgctobjectgen <os> <source> <target> <option> <0|1> <flag> ".
QString compileCommand(const QString& packageComb, qint16 intOs, const QString& sourceDirectory,
                       const QString& targetDirectory, qint16 compileOption, bool recCounting, const QString& flag);
// The target folder with the profile number appended unless its last part already is that number.
QString compileTarget(qint16 intOs, const QString& targetDirectory, qint16 mprf);
// "-- -set PACKAGE_COMB=<pc>  <command>  <parameters>".
QString runCommand(const QString& packageComb, const QString& command, const QString& parameters);

// Rewrites a saved configuration text: every line holding "password64" (any case) becomes
// "password64=" + seal, blank lines go, each kept line is preceded by CR LF.
QString rewritePasswordLines(const QString& text, const QString& seal);

// The seconds a client run may take: $QORX_CLIENT_TIMEOUT, default 3600.
int clientTimeoutSeconds();

// Runs the client of the environment at `root` on `configurationFile` and waits for it, filling
// `outcome`. Throws 114 when it does not start, does not end in time or ends with a non-zero exit
// code.
void runClient(const QString& root, const QString& configurationFile, ClientOutcome& outcome);

} // namespace qorx::serverinfo
