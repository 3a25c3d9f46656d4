/*
 * Exposes an ActionSummary to hosts as a registered QObject component: the property setters write
 * straight into the summary's settings, and the two invokable methods run it on whatever was set
 * before the call.
 */
#include "SummaryInfo.h"

#include "ComponentRegistry.h"
#include "MpcText.h"
#include "QorxError.h"
#include "TextStream.h"
#include "db/ConnectionProperty.h"

namespace qorx::mpc {

QORX_REGISTER_COMPONENT("Qorx20MPCSummary.SummaryInfo", SummaryInfo);

SummaryInfo::SummaryInfo(QObject* parent) : QObject(parent) {}

SummaryInfo::~SummaryInfo() = default;

void SummaryInfo::setActiveConnection(const QVariant& connection)
{
    // No error handling of its own: a failure reaches the host.
    w().connection = db::connectionFromProperty(connection, QStringLiteral("ActiveConnection"));
}

QObject* SummaryInfo::logFileStream() const
{
    return r().log.data();
}

void SummaryInfo::setLogFileStream(QObject* stream)
{
    // A null stream, or an object that is not a TextStream, casts to null and replaces the log set
    // before.
    w().log = qobject_cast<TextStream*>(stream);
}

short SummaryInfo::getErrorNumber() const
{
    return errorNumber16(m_summary.errorNumber());
}

bool SummaryInfo::GetSummaryInfo()
{
    return m_summary.getSummaryInfo();
}

bool SummaryInfo::UpdateMigCompSummary()
{
    return m_summary.updateMigCompSummary();
}

} // namespace qorx::mpc
