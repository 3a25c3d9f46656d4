/*
 * Shared helpers of the comparison workers: they keep the last error, word log lines, write to the
 * result and log streams, and refuse unusable settings. The two check functions return quietly for
 * a usable value and throw otherwise, so they belong ahead of its first use.
 */
#include "WorkerSettings.h"

#include "Clock.h"
#include "FileSystem.h"
#include "ProgressMeter.h"
#include "QorxError.h"
#include "TextStream.h"
#include "Vb.h"

namespace qorx::ddc {

void ErrorState::record(long errorNumber, const QString& errorDescription)
{
    number = static_cast<qint32>(errorNumber);
    description = errorDescription;
}

void ErrorState::record(const QorxError& e)
{
    record(e.number(), e.description());
}

QString failureLine(const QString& text, long number, const QString& description)
{
    return text + QString::number(number) + QLatin1Char('/') + description;
}

QString progressLine(const QString& text)
{
    // The clock is read once so that date and time belong to the same instant; two reads around
    // midnight could pair the old date with the new time.
    const QDateTime now = Clock::now();
    return QLatin1Char('\t') + text + vb::ShortDate(now.date()) + QLatin1Char(' ') + vb::LongTime(now.time());
}

void writeResult(const WorkerSettings& settings, TextStream& out, const QString& line)
{
    out.writeLine(line);
    // Counted after the write, so a line whose write throws is not counted.
    if (settings.meter)
        settings.meter->written();
}

void writeLog(TextStream* log, const QString& line)
{
    if (!log)
        throw QorxError(err::ObjectNotSet, QStringLiteral("LogFileStream"),
                        QStringLiteral("Object variable not set: no run log (LogFileStream) was given"));
    log->writeLine(line);
}

void checkApplicationCode(const QString& code, const QString& role)
{
    if (fs::isSafeNamePart(code))
        return;
    // isSafeNamePart has already decided; these branches only word the refusal, and a reason they
    // do not know falls into the last text.
    QString why;
    if (code.isEmpty())
        why = QStringLiteral("it is empty");
    else if (code == QLatin1String(".") || code == QLatin1String(".."))
        why = QStringLiteral("it names a folder of its own");
    else
        why = QStringLiteral("it holds a path separator or a NUL character");
    throw QorxError(err::InvalidCall, role,
                    QStringLiteral("The %1 application code '%2' cannot be used: %3.").arg(role, code, why));
}

void checkSeparator(const QString& separator)
{
    if (separator.isEmpty() || separator.contains(QLatin1Char('\r')) || separator.contains(QLatin1Char('\n')))
        throw QorxError(err::InvalidCall, QStringLiteral("Separator"),
                        QStringLiteral("The separator cannot be empty or hold a line break."));
}

} // namespace qorx::ddc
