#include "WorkerSettings.h"

#include "Clock.h"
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
    const QDateTime now = Clock::now();
    return QLatin1Char('\t') + text + vb::ShortDate(now.date()) + QLatin1Char(' ') + vb::LongTime(now.time());
}

void writeLog(TextStream* log, const QString& line)
{
    if (!log)
        throw QorxError(err::ObjectNotSet, QStringLiteral("LogFileStream"),
                        QStringLiteral("Object variable not set: no run log (LogFileStream) was given"));
    log->writeLine(line);
}

} // namespace qorx::ddc
