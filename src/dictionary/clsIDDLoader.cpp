#include "clsIDDLoader.h"

#include "ComponentRegistry.h"
#include "QorxError.h"
#include "db/Database.h"

namespace qorx::dict {

QORX_REGISTER_COMPONENT("Qorx20IDDLOADER.clsIDDLoader", clsIDDLoader);

clsIDDLoader::clsIDDLoader(QObject* parent) : QObject(parent) {}

clsIDDLoader::~clsIDDLoader() = default;

void clsIDDLoader::setDataSource(const QString& connectionString)
{
    m_openError.clear();
    m_loader.setConnection(nullptr);
    m_dataSourceShown.clear();
    if (connectionString.isEmpty())
        return;
    // A property cannot raise to its caller here; a failed open is kept and reported by LoadToDB.
    try {
        const db::ConnectionInfo info = db::ConnectionInfo::parse(connectionString);
        m_dataSourceShown = info.redacted();
        m_loader.setConnection(db::Connection::open(info));
    } catch (const QorxError& e) {
        m_openError = QStringLiteral("Error : ") + QString::number(e.number()) + QStringLiteral(" -- ") + e.description();
    }
}

void clsIDDLoader::setDataSourceConnection(std::shared_ptr<db::Connection> connection)
{
    m_openError.clear();
    m_dataSourceShown = connection ? connection->info().redacted() : QString();
    m_loader.setConnection(std::move(connection));
}

bool clsIDDLoader::LoadToDB()
{
    if (!m_loader.connection() && !m_openError.isEmpty()) {
        m_error = m_openError;
        return false;
    }
    // A successful call leaves Error as it is: it holds the last failure's text until the next.
    if (m_loader.load())
        return true;
    m_error = m_loader.error();
    return false;
}

} // namespace qorx::dict
