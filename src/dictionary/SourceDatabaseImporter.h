#pragma once

#include "db/BulkCopy.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace qorx {
class TextStream;
}
namespace qorx::db {
class Connection;
}

namespace qorx::dict {

struct SourceImportSettings
{
    bool externalOrLocal = false;
    QString legacyType;
    QString sourceDsn, userName, password; // stored with every imported table
    QString application;
    QString separator; // no default: values run together until the host sets one
    QString filesPath;
    QString databaseServerName, databaseUserName, databasePassword, databaseName;
    QString terminator; // chosen by the database type
};

// Lists the tables of a legacy source database and imports chosen ones, with their columns, into
// the legacy dictionary (zqlgy140, zqlgy150) through bulk-load files. Re-importing a table is all
// or nothing: its earlier rows are parked while the new ones load and come back on any failure.
class SourceDatabaseImporter
{
public:
    SourceDatabaseImporter();
    ~SourceDatabaseImporter();

    SourceImportSettings& settings() { return m_settings; }
    const SourceImportSettings& settings() const { return m_settings; }
    void setRepository(std::shared_ptr<db::Connection> c) { m_repository = std::move(c); }
    void setExternal(std::shared_ptr<db::Connection> c) { m_external = std::move(c); }
    const std::shared_ptr<db::Connection>& repository() const { return m_repository; }
    void setBulkCopyRunner(db::BcpRunner runner) { m_runner = std::move(runner); }
    // "SQL SERVER": no terminator; "ORACLE": "|"; anything else leaves it as it was.
    void setDatabaseType(const QString& type);

    QString getTableDetails();
    QString getFieldDetails(const QString& tables, bool externalOrLocal);
    bool importTablesAndFields(const QString& tables);
    bool getTablesAndFields(const QString& tables);

    double errNumber() const { return m_errNumber; }
    const QString& errDescription() const { return m_errDescription; }
    void setError(long number, const QString& description);

private:
    bool createRecordSetsAndFiles();
    bool closeAndUploadFiles();
    void uploadOrRestore();
    void log(const QString& line);
    void removePasswordFile();
    static QString now();

    SourceImportSettings m_settings;
    std::shared_ptr<db::Connection> m_repository;
    std::shared_ptr<db::Connection> m_external;
    db::BcpRunner m_runner;
    std::unique_ptr<TextStream> m_log, m_tables, m_columns;
    QString m_applicationFolder;
    QStringList m_importedCodes; // table code parts written in this import, in order
    QList<qint64> m_columnCounts; // columns written per entry of m_importedCodes
    double m_errNumber = 0;
    QString m_errDescription;
};

} // namespace qorx::dict
