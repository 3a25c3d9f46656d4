#pragma once

#include "db/BulkCopy.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qorx {
class TextStream;
}
namespace qorx::db {
class Connection;
class RunLock;
struct LeftRun;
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
// One import of an application runs at a time (a lock in the repository, held for the whole
// import), and an import that was killed halfway is undone by the next one before it starts.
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
    // Only undoes what an interrupted import of the application left: the tables' earlier rows
    // come back and the bulk-load file with the password goes. True when there was nothing to
    // undo or it was undone; recovered() says which. Failures set the error properties.
    bool recover();
    bool recovered() const { return m_recovered; }
    // The key of the repository lock of an application's legacy tables (db::RunLock), which every
    // writer of them honours.
    static QString runKey(const QString& application);
    // The table codes that an import of `application` that did not finish left to undo: those its
    // run (`left`, as the lock found it) recorded once its rows were in flux, and those with
    // parked rows. Empty when there is nothing to undo.
    static QStringList tablesLeftUndone(db::Connection& connection, const QString& application,
                                        const db::LeftRun& left);
    // Lines for the host about the lock and recoveries (the log file is the import's own).
    void setNoticeObserver(std::function<void(const QString&)> observer) { m_notice = std::move(observer); }

    double errNumber() const { return m_errNumber; }
    const QString& errDescription() const { return m_errDescription; }
    void setError(long number, const QString& description);

private:
    // Takes the application's lock and undoes an interrupted earlier import; false with the
    // error properties set when that fails or another import holds the lock.
    bool lockApplication();
    void undoInterruptedImport();
    // Deletes the application's rows of these tables and brings their parked rows back.
    void restoreTables(const QStringList& codes);
    QString applicationFolder() const;
    void notice(const QString& line);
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
    std::unique_ptr<db::RunLock> m_run;
    std::function<void(const QString&)> m_notice;
    bool m_recovered = false;
    double m_errNumber = 0;
    QString m_errDescription;
};

} // namespace qorx::dict
