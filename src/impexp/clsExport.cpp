/*
 * Runs an export for a host that works through properties: the setters gather the connection and
 * the options, and ExportMigrationProfiles copies them into one request for exportProfile and
 * keeps the outcome to be read back. Without a connection the call ends with number 999 and leaves
 * Path as it was.
 */
#include "clsExport.h"

#include "ComponentRegistry.h"
#include "ProfileExporter.h"
#include "QorxError.h"

namespace qorx::impexp {

QORX_REGISTER_COMPONENT("Qorx20ImpExp.clsExport", clsExport);

clsExport::clsExport(QObject* parent) : QObject(parent) {}

clsExport::~clsExport() = default;

void clsExport::setDataConnection(const QVariant& connection)
{
    // No error handling of its own: a failure reaches the host.
    m_connection = db::connectionFromProperty(connection, QStringLiteral("DataConnection"));
}

void clsExport::setPath(const QString& value)
{
    // The root is kept apart because an export puts its outcome into m_path; the next export still
    // starts from m_root.
    m_root = value;
    m_path = value;
}

bool clsExport::ExportMigrationProfiles()
{
    ExportOutcome outcome;
    if (!m_connection) {
        outcome.errorNumber = 999;
        outcome.errorDescription =
            QStringLiteral("UnSpecified Error: --ExportMigrationProfiles-- %1   %2")
                .arg(err::ObjectNotSet)
                .arg(runtimeErrorText(err::ObjectNotSet) + QStringLiteral(": DataConnection"));
    } else {
        ExportRequest request;
        request.profile = m_profile;
        request.newProfileNumber = m_newProfileNumber;
        request.root = m_root;
        request.traverseParent = m_traverse;
        request.exportRevisionInformation = m_revisions;
        request.exportToSingleProfile = m_single;
        request.overWrite = m_overWrite;
        outcome = exportProfile(*m_connection, request);
        m_path = outcome.path;
    }
    // Assigned after a success too, so both describe the latest call.
    m_errorNumber = outcome.errorNumber;
    m_errorDescription = outcome.errorDescription;
    return outcome.success;
}

} // namespace qorx::impexp
