#pragma once

#include "LegacyComparison.h"
#include "SettingsProperties.h"

#include <QObject>
#include <QString>

namespace qorx::ddc {

// "Qorx20DDC.CompareLegyDD": compares two legacy applications' dictionaries in one run, driven by
// a host directly or by the run driver's CompareLgcyDD.
class CompareLegyDD : public QObject, public SettingsProperties<CompareLegyDD>
{
    Q_OBJECT
    Q_PROPERTY(double RunNumber READ runNumber WRITE setRunNumber)
    Q_PROPERTY(QString SourceApplication READ sourceApplication WRITE setSourceApplication)
    Q_PROPERTY(QString TargetApplication READ targetApplication WRITE setTargetApplication)
    // A std::shared_ptr<qorx::db::Connection>, or a connection string from hosts that pass only
    // texts; anything else fails with 13.
    Q_PROPERTY(QVariant ActiveConnection READ writeOnly WRITE setActiveConnection)
    // 1 sets the flag; any other value leaves it as it is.
    Q_PROPERTY(int IgnoreFldNum READ ignoreFldNum WRITE setIgnoreFldNum)
    Q_PROPERTY(QString Separator READ separator WRITE setSeparator)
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
    explicit CompareLegyDD(QObject* parent = nullptr);
    ~CompareLegyDD() override;

    int ignoreFldNum() const { return s().ignoreFldNum ? 1 : 0; }
    void setIgnoreFldNum(int v)
    {
        if (v == 1)
            s().ignoreFldNum = true;
    }
    QString databaseType() const { return m_databaseType; }
    void setDatabaseType(const QString& v);

    // Compares the two applications' tables (or file definitions) in one run and loads the
    // results. Raises when the first read fails, before the run is under way.
    Q_INVOKABLE bool CompareTables();

    LegacyComparison& comparison() { return m_comparison; }

private:
    friend class SettingsProperties<CompareLegyDD>;
    WorkerSettings& settings() { return m_comparison.settings(); }
    const WorkerSettings& settings() const { return m_comparison.settings(); }
    const ErrorState& lastError() const { return m_comparison.error(); }

    LegacyComparison m_comparison;
    QString m_databaseType;
};

} // namespace qorx::ddc
