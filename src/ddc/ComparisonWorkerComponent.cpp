/*
 * Puts a Qt object in front of a ComparisonWorker: the setters fill the worker's settings, so they
 * have to be called before DoComparison.
 */
#include "ComparisonWorkerComponent.h"

#include "QorxError.h"
#include "ResultLine.h"
#include "TextStream.h"

namespace qorx::ddc {

ComparisonWorkerComponent::ComparisonWorkerComponent(ComparisonWorker::Worker worker, QObject* parent)
    : QObject(parent), m_worker(worker)
{
}

ComparisonWorkerComponent::~ComparisonWorkerComponent() = default;

QObject* ComparisonWorkerComponent::logFileStream() const
{
    return s().log;
}

void ComparisonWorkerComponent::setLogFileStream(QObject* stream)
{
    // The cast gives null for a null stream as well as for a wrong type. Only the wrong type
    // raises; passing null clears the log.
    TextStream* log = qobject_cast<TextStream*>(stream);
    if (stream && !log)
        throw QorxError(err::TypeMismatch, QStringLiteral("LogFileStream"),
                        QStringLiteral("Type mismatch: LogFileStream takes an open text stream"));
    s().log = log;
}

void ComparisonWorkerComponent::setDatabaseType(const QString& v)
{
    m_databaseType = v;
    s().terminator = lineTerminatorAfter(v, s().terminator);
}

bool ComparisonWorkerComponent::DoComparison()
{
    return m_worker.doComparison();
}

} // namespace qorx::ddc
