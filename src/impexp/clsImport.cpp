/*
 * Runs the import operations for a host, each with a new ProfileImporter over the connection and
 * the settings collected in m_p. The outcome passes through finish, which decides whether the
 * stored error changes.
 */
#include "clsImport.h"

#include "ComponentRegistry.h"

namespace qorx::impexp {

QORX_REGISTER_COMPONENT("Qorx20ImpExp.clsImport", clsImport);

clsImport::clsImport(QObject* parent) : QObject(parent) {}

clsImport::~clsImport() = default;

void clsImport::setDataConnection(const QVariant& connection)
{
    // No error handling of its own: a failure reaches the host.
    m_connection = db::connectionFromProperty(connection, QStringLiteral("DataConnection"));
}

bool clsImport::finish(bool ok, const ImportError& error)
{
    // After a success the number may still be that of an earlier call, so hosts must test the
    // returned value, not ErrorNumber.
    if (!ok)
        m_error = error;
    return ok;
}

bool clsImport::ValidateAndImport()
{
    ImportError error;
    ProfileImporter importer(m_connection.get(), m_p);
    importer.setProgressObserver(m_progress);
    // finish takes the error by reference, so it sees what the importer wrote into it.
    return finish(importer.validateAndImport(error), error);
}

bool clsImport::ImportProfile()
{
    ImportError error;
    ProfileImporter importer(m_connection.get(), m_p);
    importer.setProgressObserver(m_progress);
    return finish(importer.importProfile(error), error);
}

bool clsImport::LoadToMAP150()
{
    ImportError error;
    ProfileImporter importer(m_connection.get(), m_p);
    importer.setProgressObserver(m_progress);
    return finish(importer.loadToMap150(error), error);
}

} // namespace qorx::impexp
