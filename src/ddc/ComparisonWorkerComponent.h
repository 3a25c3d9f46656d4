#pragma once

// The members that both comparison workers ("Qorx20DDC.CompareDomains", "Qorx20DDC.CompareTables")
// show to their driver: input properties, DoComparison, and the last error. The work itself is
// ComparisonWorker's.

#include "ComparisonWorker.h"
#include "SettingsProperties.h"

#include <QObject>
#include <QString>

namespace qorx::ddc {

class ComparisonWorkerComponent : public QObject, public SettingsProperties<ComparisonWorkerComponent>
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

    bool ignoreFldNum() const { return s().ignoreFldNum; }
    void setIgnoreFldNum(bool v) { s().ignoreFldNum = v; }
    bool ignoreCombFld() const { return s().ignoreCombFld; }
    void setIgnoreCombFld(bool v) { s().ignoreCombFld = v; }
    bool ignoreRefMode() const { return s().ignoreRefMode; }
    void setIgnoreRefMode(bool v) { s().ignoreRefMode = v; }
    QObject* logFileStream() const;
    void setLogFileStream(QObject* stream);
    QString databaseType() const { return m_databaseType; }
    void setDatabaseType(const QString& v);

    // Runs every phase of the worker; False when one failed (see the error properties and the
    // run log). Raises when the failure cannot even be logged.
    Q_INVOKABLE bool DoComparison();

    ComparisonWorker& worker() { return m_worker; }

protected:
    explicit ComparisonWorkerComponent(ComparisonWorker::Worker worker, QObject* parent = nullptr);

private:
    friend class SettingsProperties<ComparisonWorkerComponent>;
    WorkerSettings& settings() { return m_worker.settings(); }
    const WorkerSettings& settings() const { return m_worker.settings(); }
    const ErrorState& lastError() const { return m_worker.error(); }

    ComparisonWorker m_worker;
    QString m_databaseType;
};

} // namespace qorx::ddc
