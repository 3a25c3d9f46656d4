#pragma once

// The members that both comparison workers ("Qorx20DDC.CompareDomains", "Qorx20DDC.CompareTables")
// show to their driver: input properties, DoComparison, and the last error. The work itself is
// ComparisonWorker's.

#include "ComparisonWorker.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace qorx::ddc {

class ComparisonWorkerComponent : public QObject
{
    Q_OBJECT
    // The repository connection: a std::shared_ptr<qorx::db::Connection>, or a connection string
    // from hosts that pass only texts; anything else fails with 13.
    Q_PROPERTY(QVariant ActiveConnection READ writeOnly WRITE setActiveConnection)
    Q_PROPERTY(double RunNumber READ runNumber WRITE setRunNumber)
    Q_PROPERTY(QString SourceApplication READ sourceApplication WRITE setSourceApplication)
    Q_PROPERTY(QString TargetApplication READ targetApplication WRITE setTargetApplication)
    Q_PROPERTY(bool IgnoreFldNum READ ignoreFldNum WRITE setIgnoreFldNum)
    Q_PROPERTY(bool IgnoreCombFld READ ignoreCombFld WRITE setIgnoreCombFld)
    Q_PROPERTY(bool IgnoreRefMode READ ignoreRefMode WRITE setIgnoreRefMode)
    Q_PROPERTY(QString Separator READ separator WRITE setSeparator)
    Q_PROPERTY(QString FilesPath READ filesPath WRITE setFilesPath)
    // The run log, a qorx::TextStream that the caller owns, opens and closes.
    Q_PROPERTY(QObject* LogFileStream READ logFileStream WRITE setLogFileStream)
    Q_PROPERTY(int GetErrorNumber READ getErrorNumber)
    Q_PROPERTY(QString GetErrorDescription READ getErrorDescription)
    Q_PROPERTY(QString DatabaseServerName READ databaseServerName WRITE setDatabaseServerName)
    Q_PROPERTY(QString DatabaseUserName READ databaseUserName WRITE setDatabaseUserName)
    // Write-only: reading it gives nothing.
    Q_PROPERTY(QString DatabasePassword READ writeOnlyText WRITE setDatabasePassword)
    Q_PROPERTY(QString DatabaseName READ databaseName WRITE setDatabaseName)
    Q_PROPERTY(QString DatabaseType READ databaseType WRITE setDatabaseType)
public:
    ~ComparisonWorkerComponent() override;

    void setActiveConnection(const QVariant& connection);
    void setConnection(std::shared_ptr<db::Connection> connection);
    double runNumber() const { return s().runNumber; }
    void setRunNumber(double v) { s().runNumber = v; }
    QString sourceApplication() const { return s().sourceApplication; }
    void setSourceApplication(const QString& v) { s().sourceApplication = v; }
    QString targetApplication() const { return s().targetApplication; }
    void setTargetApplication(const QString& v) { s().targetApplication = v; }
    bool ignoreFldNum() const { return s().ignoreFldNum; }
    void setIgnoreFldNum(bool v) { s().ignoreFldNum = v; }
    bool ignoreCombFld() const { return s().ignoreCombFld; }
    void setIgnoreCombFld(bool v) { s().ignoreCombFld = v; }
    bool ignoreRefMode() const { return s().ignoreRefMode; }
    void setIgnoreRefMode(bool v) { s().ignoreRefMode = v; }
    QString separator() const { return s().separator; }
    void setSeparator(const QString& v) { s().separator = v; }
    QString filesPath() const { return s().filesPath; }
    void setFilesPath(const QString& v) { s().filesPath = v; }
    QObject* logFileStream() const;
    void setLogFileStream(QObject* stream);
    int getErrorNumber() const { return m_worker.error().number; }
    QString getErrorDescription() const { return m_worker.error().description; }
    QString databaseServerName() const { return s().bulkCopy.serverName; }
    void setDatabaseServerName(const QString& v) { s().bulkCopy.serverName = v; }
    QString databaseUserName() const { return s().bulkCopy.userName; }
    void setDatabaseUserName(const QString& v) { s().bulkCopy.userName = v; }
    void setDatabasePassword(const QString& v) { s().bulkCopy.password = v; }
    QString databaseName() const { return s().bulkCopy.databaseName; }
    void setDatabaseName(const QString& v) { s().bulkCopy.databaseName = v; }
    QString databaseType() const { return m_databaseType; }
    void setDatabaseType(const QString& v);

    // Runs every phase of the worker; False when one failed (see the error properties and the
    // run log). Raises when the failure cannot even be logged.
    Q_INVOKABLE bool DoComparison();

    ComparisonWorker& worker() { return m_worker; }

protected:
    explicit ComparisonWorkerComponent(ComparisonWorker::Worker worker, QObject* parent = nullptr);

private:
    WorkerSettings& s() { return m_worker.settings(); }
    const WorkerSettings& s() const { return m_worker.settings(); }
    QVariant writeOnly() const { return {}; }
    QString writeOnlyText() const { return {}; }

    ComparisonWorker m_worker;
    QString m_databaseType;
};

} // namespace qorx::ddc
