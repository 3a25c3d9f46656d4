/*
 * Builds the texts handed to the target ERP client, rewrites saved configuration texts and runs
 * the client itself. The builders only join strings and touch no file or process; runClient is the
 * one step that starts a program. It takes its time limit from clientTimeoutSeconds, fills the
 * caller's outcome and then turns a bad end of the run into fault 114.
 */
#include "ClientRun.h"

#include "KqcSettings.h"
#include "Process.h"
#include "ServerError.h"
#include "Vb.h"

#include <QDir>

namespace qorx::serverinfo {

QString compileCommand(const QString& packageComb, qint16 intOs, const QString& sourceDirectory,
                       const QString& targetDirectory, qint16 compileOption, bool recCounting, const QString& flag)
{
    // The closing blank belongs to the command, so an empty flag leaves two blanks at the end.
    return QStringList{QStringLiteral("-- -set PACKAGE_COMB=") + packageComb,
                       QStringLiteral("ozqgctobjectgen"),
                       QString::number(intOs),
                       sourceDirectory,
                       targetDirectory,
                       QString::number(compileOption),
                       recCounting ? QStringLiteral("1") : QStringLiteral("0"),
                       flag}
               .join(QLatin1Char(' ')) +
           QLatin1Char(' ');
}

QString compileTarget(qint16 intOs, const QString& targetDirectory, qint16 mprf)
{
    // Only 0 selects "/"; any other number selects the backslash, and the folder is searched for
    // that one separator alone.
    const QString sep = intOs == 0 ? QStringLiteral("/") : QStringLiteral("\\");
    const qsizetype last = targetDirectory.lastIndexOf(sep);
    const QString tail = vb::Trim(last < 0 ? targetDirectory : targetDirectory.mid(last + 1));
    // With mprf 7, "/u/obj/7" comes back as it is and "/u/obj" becomes "/u/obj/7". IsNumeric is
    // asked first so that a name which merely begins with the number is not taken for it.
    if (vb::IsNumeric(tail) && vb::Val(tail) == mprf)
        return targetDirectory;
    return targetDirectory + sep + QString::number(mprf);
}

QString runCommand(const QString& packageComb, const QString& command, const QString& parameters)
{
    return QStringLiteral("-- -set PACKAGE_COMB=") + packageComb + QStringLiteral("  ") + command +
           QStringLiteral("  ") + parameters;
}

QString rewritePasswordLines(const QString& text, const QString& seal)
{
    const QString crlf = QStringLiteral("\r\n");
    QString out;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The whole line is replaced, whatever stood around the key. "a=1", a blank line and
        // "Password64=x" give CR LF "a=1" CR LF "password64=" and the seal, with no line end after
        // it.
        if (line.contains(QStringLiteral("password64"), Qt::CaseInsensitive))
            out += crlf + QStringLiteral("password64=") + seal;
        else if (!vb::Trim(QString(line).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'))).isEmpty())
            out += crlf + line;
    }
    return out;
}

int clientTimeoutSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("QORX_CLIENT_TIMEOUT", &ok);
    // An unset, non-numeric, zero or negative setting falls back to one hour.
    return ok && seconds > 0 ? seconds : 3600;
}

void runClient(const QString& root, const QString& configurationFile, ClientOutcome& outcome)
{
    const QString program = clientProgram(root);
    // Clears what an earlier run left, so that a throw below cannot leave old output in the
    // caller's hands.
    outcome = {};
    // The line the logs' readers expect, with the program this system runs in place of
    // "<root>\bin\rq.exe".
    outcome.commandLine = QLatin1Char('"') + program + QStringLiteral("  ") + QLatin1Char('"') +
                          QStringLiteral("  ") + QLatin1Char('"') + configurationFile + QLatin1Char('"');
    const int seconds = clientTimeoutSeconds();
    const ProcessResult r = runProcess(program, {configurationFile}, {}, seconds * 1000);
    // Both outputs are stored before the checks, because the caller may want to log them when this
    // throws.
    outcome.standardOutput = QString::fromLocal8Bit(r.standardOutput);
    outcome.standardError = QString::fromLocal8Bit(r.standardError);
    if (!r.started)
        throw fault(114, QStringLiteral(" Target ERP client could not be started: ") + program + QStringLiteral(": ") +
                             r.errorText);
    if (r.timedOut)
        throw fault(114, QStringLiteral(" Target ERP client did not end within %1 seconds").arg(seconds));
    if (r.exitCode != 0) {
        // The last non-empty line of the error output goes into the fault's text; the full output
        // stays in the outcome.
        const QStringList lines = outcome.standardError.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QString text = QStringLiteral(" Target ERP client ended with exit code %1").arg(r.exitCode);
        if (!lines.isEmpty())
            text += QStringLiteral(": ") + lines.last().trimmed();
        throw fault(114, text);
    }
}

} // namespace qorx::serverinfo
