#pragma once

#include "ComparisonRun.h"
#include "SettingsProperties.h"

#include <QObject>
#include <QString>

namespace qorx::ddc {

// "Qorx20DDC.CompareDDC": starts a comparison run of two applications' dictionaries (CompareDD)
// or of two legacy applications (CompareLgcyDD), and records its outcome in the run header.
class CompareDDC : public QObject, public SettingsProperties<CompareDDC>
{
    Q_OBJECT
    // A std::shared_ptr<qorx::db::Connection>, or a connection string from hosts that pass only
    // texts; anything else fails with 13.
    Q_PROPERTY(QVariant ActiveConnection READ writeOnly WRITE setActiveConnection)
    // 0 asks for a new number; after a run it holds the number used.
    Q_PROPERTY(double RunNumber READ runNumber WRITE setRunNumber)
    Q_PROPERTY(QString SourceApplication READ sourceApplication WRITE setSourceApplication)
    Q_PROPERTY(QString TargetApplication READ targetApplication WRITE setTargetApplication)
    // 1 sets the flag; any other value leaves it as it is, so it cannot be cleared again.
    Q_PROPERTY(int IgnoreFldNum READ ignoreFldNum WRITE setIgnoreFldNum)
    Q_PROPERTY(int IgnoreCombFld READ ignoreCombFld WRITE setIgnoreCombFld)
    Q_PROPERTY(int IgnoreRefMode READ ignoreRefMode WRITE setIgnoreRefMode)
    Q_PROPERTY(QString Separator READ separator WRITE setSeparator)
    // An existing folder; a run replaces it by the run's own folder below it.
    Q_PROPERTY(QString FilesPath READ filesPath WRITE setFilesPath)
    Q_PROPERTY(int GetErrorNumber READ getErrorNumber)
    Q_PROPERTY(QString GetErrorDescription READ getErrorDescription)
    Q_PROPERTY(QString DatabaseServerName READ databaseServerName WRITE setDatabaseServerName)
    Q_PROPERTY(QString DatabaseUserName READ databaseUserName WRITE setDatabaseUserName)
    // Write-only: reading it gives nothing.
    Q_PROPERTY(QString DatabasePassword READ writeOnlyText WRITE setDatabasePassword)
    Q_PROPERTY(QString DatabaseName READ databaseName WRITE setDatabaseName)
    Q_PROPERTY(QString DatabaseType READ databaseType WRITE setDatabaseType)
    Q_PROPERTY(double GetRunNumber READ runNumber)
public:
    explicit CompareDDC(QObject* parent = nullptr);
    ~CompareDDC() override;

    int ignoreFldNum() const { return s().ignoreFldNum ? 1 : 0; }
    void setIgnoreFldNum(int v) { s().ignoreFldNum = s().ignoreFldNum || v == 1; }
    int ignoreCombFld() const { return s().ignoreCombFld ? 1 : 0; }
    void setIgnoreCombFld(int v) { s().ignoreCombFld = s().ignoreCombFld || v == 1; }
    int ignoreRefMode() const { return s().ignoreRefMode ? 1 : 0; }
    void setIgnoreRefMode(int v) { s().ignoreRefMode = s().ignoreRefMode || v == 1; }
    QString databaseType() const { return m_run.databaseType; }
    void setDatabaseType(const QString& v) { m_run.databaseType = v; }

    // One run of two target-ERP dictionaries; "Yes" clears the run of the number first.
    Q_INVOKABLE bool CompareDD(const QString& OverWrite);
    // One run of two legacy dictionaries.
    Q_INVOKABLE bool CompareLgcyDD(const QString& OverWrite);

    ComparisonRun& run() { return m_run; }

private:
    friend class SettingsProperties<CompareDDC>;
    WorkerSettings& settings() { return m_run.settings(); }
    const WorkerSettings& settings() const { return m_run.settings(); }
    const ErrorState& lastError() const { return m_run.error(); }

    ComparisonRun m_run;
};

} // namespace qorx::ddc
