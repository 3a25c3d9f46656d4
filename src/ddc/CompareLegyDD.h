#pragma once

#include "LegacyComparison.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace qorx::ddc {

// "Qorx20DDC.CompareLegyDD": compares two legacy applications' dictionaries in one run, driven by
// a host directly or by the run driver's CompareLgcyDD.
class CompareLegyDD : public QObject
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

    double runNumber() const { return s().runNumber; }
    void setRunNumber(double v) { s().runNumber = v; }
    QString sourceApplication() const { return s().sourceApplication; }
    void setSourceApplication(const QString& v) { s().sourceApplication = v; }
    QString targetApplication() const { return s().targetApplication; }
    void setTargetApplication(const QString& v) { s().targetApplication = v; }
    void setActiveConnection(const QVariant& connection);
    void setConnection(std::shared_ptr<db::Connection> connection) { s().connection = std::move(connection); }
    int ignoreFldNum() const { return s().ignoreFldNum ? 1 : 0; }
    void setIgnoreFldNum(int v)
    {
        if (v == 1)
            s().ignoreFldNum = true;
    }
    QString separator() const { return s().separator; }
    void setSeparator(const QString& v) { s().separator = v; }
    QString filesPath() const { return s().filesPath; }
    void setFilesPath(const QString& v) { s().filesPath = v; }
    int getErrorNumber() const { return m_comparison.error().number; }
    QString getErrorDescription() const { return m_comparison.error().description; }
    QString databaseServerName() const { return s().bulkCopy.serverName; }
    void setDatabaseServerName(const QString& v) { s().bulkCopy.serverName = v; }
    QString databaseUserName() const { return s().bulkCopy.userName; }
    void setDatabaseUserName(const QString& v) { s().bulkCopy.userName = v; }
    void setDatabasePassword(const QString& v) { s().bulkCopy.password = v; }
    QString databaseName() const { return s().bulkCopy.databaseName; }
    void setDatabaseName(const QString& v) { s().bulkCopy.databaseName = v; }
    QString databaseType() const { return m_databaseType; }
    void setDatabaseType(const QString& v);

    // Compares the two applications' tables (or file definitions) in one run and loads the
    // results. Raises when the first read fails, before the run is under way.
    Q_INVOKABLE bool CompareTables();

    LegacyComparison& comparison() { return m_comparison; }

private:
    WorkerSettings& s() { return m_comparison.settings(); }
    const WorkerSettings& s() const { return m_comparison.settings(); }
    QVariant writeOnly() const { return {}; }
    QString writeOnlyText() const { return {}; }

    LegacyComparison m_comparison;
    QString m_databaseType;
};

} // namespace qorx::ddc
