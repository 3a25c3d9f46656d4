/*
 * Puts the source-database importer behind a registered component. Setting a connection opens it
 * at once and hands the result, null included, to the importer, while the four invokable methods
 * pass straight through to it.
 */
#include "QorxSourceDbase.h"

#include "ComponentRegistry.h"
#include "QorxError.h"
#include "db/Database.h"

namespace qorx::dict {

QORX_REGISTER_COMPONENT("Qorx20SourceDbase.QorxSourceDbase", QorxSourceDbase);

QorxSourceDbase::QorxSourceDbase(QObject* parent) : QObject(parent) {}

QorxSourceDbase::~QorxSourceDbase() = default;

namespace {
// Opens a connection string; a failure leaves no connection and fills the error properties.
std::shared_ptr<db::Connection> openOrRecord(const QString& connectionString, QString& shown,
                                             SourceDatabaseImporter& importer)
{
    // Cleared first, so that an empty or unparsable string does not leave the previous
    // connection's text showing.
    shown.clear();
    if (connectionString.isEmpty())
        return nullptr;
    try {
        const db::ConnectionInfo info = db::ConnectionInfo::parse(connectionString);
        // Set before the open, so a failed open still shows which connection was tried.
        shown = info.redacted();
        return db::Connection::open(info);
    } catch (const QorxError& e) {
        importer.setError(e.number(), e.description());
        return nullptr;
    }
}
} // namespace

void QorxSourceDbase::setOpenConnection(const QString& connectionString)
{
    // A null result replaces the earlier connection too, so assigning an empty string detaches the
    // repository without recording an error.
    m_importer.setRepository(openOrRecord(connectionString, m_openShown, m_importer));
}

void QorxSourceDbase::setExtConnection(const QString& connectionString)
{
    m_importer.setExternal(openOrRecord(connectionString, m_extShown, m_importer));
}

void QorxSourceDbase::setDatabaseType(const QString& v)
{
    // Kept here as well, because the databaseType getter reads this copy.
    m_databaseType = v;
    m_importer.setDatabaseType(v);
}

QString QorxSourceDbase::GetTableDetails()
{
    return m_importer.getTableDetails();
}

QString QorxSourceDbase::GetFieldDetails(const QString& i_StrTables, bool i_BoolExtOrLoc)
{
    return m_importer.getFieldDetails(i_StrTables, i_BoolExtOrLoc);
}

bool QorxSourceDbase::ImportTablesAndFields(const QString& i_StrTables)
{
    return m_importer.importTablesAndFields(i_StrTables);
}

bool QorxSourceDbase::GetTablesAndFields(const QString& i_StrTables)
{
    return m_importer.getTablesAndFields(i_StrTables);
}

} // namespace qorx::dict
