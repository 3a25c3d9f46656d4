#pragma once

#include "ActionSummary.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace qorx::mpc {

// The profile comparison summary component ("Qorx20MPCSummary.SummaryInfo"), driven by CompMPRF
// or by a host the same way. ActiveConnection takes the host's open connection (a
// std::shared_ptr<qorx::db::Connection>), or a connection string that is opened here on the host's
// behalf; LogFileStream takes an open TextStream that the caller owns and closes. The password and
// the connection string are write-only.
class SummaryInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant ActiveConnection READ writeOnly WRITE setActiveConnection)
    Q_PROPERTY(QString ConnectionString READ noSecret WRITE setConnectionString)
    Q_PROPERTY(int RunNumber READ runNumber WRITE setRunNumber)
    Q_PROPERTY(QObject* LogFileStream READ logFileStream WRITE setLogFileStream)
    Q_PROPERTY(double SourceRun READ sourceRun WRITE setSourceRun)
    Q_PROPERTY(double TargetRun READ targetRun WRITE setTargetRun)
    Q_PROPERTY(int StandardMigrationProfile READ standardMigrationProfile WRITE setStandardMigrationProfile)
    Q_PROPERTY(
        QString StandardSourceApplication READ standardSourceApplication WRITE setStandardSourceApplication)
    Q_PROPERTY(
        QString StandardTargetApplication READ standardTargetApplication WRITE setStandardTargetApplication)
    Q_PROPERTY(QString CustomizedSourceApplication READ customizedSourceApplication WRITE
                   setCustomizedSourceApplication)
    Q_PROPERTY(QString CustomizedTargetApplication READ customizedTargetApplication WRITE
                   setCustomizedTargetApplication)
    Q_PROPERTY(QString Separator READ separator WRITE setSeparator)
    Q_PROPERTY(QString FilesPath READ filesPath WRITE setFilesPath)
    Q_PROPERTY(short GetErrorNumber READ getErrorNumber)
    Q_PROPERTY(QString GetErrorDescription READ getErrorDescription)
    Q_PROPERTY(QString DatabaseServerName READ databaseServerName WRITE setDatabaseServerName)
    Q_PROPERTY(QString DatabaseUserName READ databaseUserName WRITE setDatabaseUserName)
    Q_PROPERTY(QString DatabasePassword READ noSecret WRITE setDatabasePassword)
    Q_PROPERTY(QString DatabaseName READ databaseName WRITE setDatabaseName)
public:
    explicit SummaryInfo(QObject* parent = nullptr);
    ~SummaryInfo() override;

    // Throws QorxError when a connection string cannot be opened or the value is neither.
    void setActiveConnection(const QVariant& connection);
    QVariant writeOnly() const { return {}; }
    QString noSecret() const { return {}; }
    void setConnectionString(const QString& v) { w().connectionString = v; }
    int runNumber() const { return r().runNumber; }
    void setRunNumber(int v) { w().runNumber = v; }
    QObject* logFileStream() const;
    void setLogFileStream(QObject* stream);
    double sourceRun() const { return r().sourceRun; }
    void setSourceRun(double v) { w().sourceRun = v; }
    double targetRun() const { return r().targetRun; }
    void setTargetRun(double v) { w().targetRun = v; }
    int standardMigrationProfile() const { return r().standardProfile; }
    void setStandardMigrationProfile(int v) { w().standardProfile = v; }
    QString standardSourceApplication() const { return r().standardSourceApplication; }
    void setStandardSourceApplication(const QString& v) { w().standardSourceApplication = v; }
    QString standardTargetApplication() const { return r().standardTargetApplication; }
    void setStandardTargetApplication(const QString& v) { w().standardTargetApplication = v; }
    QString customizedSourceApplication() const { return r().customizedSourceApplication; }
    void setCustomizedSourceApplication(const QString& v) { w().customizedSourceApplication = v; }
    QString customizedTargetApplication() const { return r().customizedTargetApplication; }
    void setCustomizedTargetApplication(const QString& v) { w().customizedTargetApplication = v; }
    QString separator() const { return r().separator; }
    void setSeparator(const QString& v) { w().separator = v; }
    QString filesPath() const { return r().filesPath; }
    void setFilesPath(const QString& v) { w().filesPath = v; }
    // -1 when the number does not fit in 16 bits (database errors); the log carries it in full.
    short getErrorNumber() const;
    QString getErrorDescription() const { return m_summary.errorDescription(); }
    QString databaseServerName() const { return r().databaseServerName; }
    void setDatabaseServerName(const QString& v) { w().databaseServerName = v; }
    QString databaseUserName() const { return r().databaseUserName; }
    void setDatabaseUserName(const QString& v) { w().databaseUserName = v; }
    void setDatabasePassword(const QString& v) { w().databasePassword = v; }
    QString databaseName() const { return r().databaseName; }
    void setDatabaseName(const QString& v) { w().databaseName = v; }

    Q_INVOKABLE bool GetSummaryInfo();
    Q_INVOKABLE bool UpdateMigCompSummary();

    // For hosts and tests in C++: the plain summary (bulk-copy runner).
    ActionSummary& summary() { return m_summary; }

private:
    SummarySettings& w() { return m_summary.settings(); }
    const SummarySettings& r() const { return m_summary.settings(); }
    ActionSummary m_summary;
};

} // namespace qorx::mpc
