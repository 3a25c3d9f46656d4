#pragma once

#include "ProfileImporter.h"
#include "db/ConnectionProperty.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

namespace qorx::impexp {

// The component "Qorx20ImpExp.clsImport": brings an export folder into the repository. A thin
// facade over ProfileImporter; the members keep the names the hosts use. Each operation is all
// or nothing: a False result leaves the repository as the call found it. The error properties
// keep the last failure; no operation clears them.
class clsImport : public QObject
{
    Q_OBJECT
    // Stored for the host; no operation reads it.
    Q_PROPERTY(int ProfiletoOverwrite READ profiletoOverwrite WRITE setProfiletoOverwrite)
    Q_PROPERTY(bool CreateUpdateProfile READ createUpdateProfile WRITE setCreateUpdateProfile)
    Q_PROPERTY(QString ParentProfileforImport READ parentProfileforImport WRITE setParentProfileforImport)
    Q_PROPERTY(int DepthofParentProfileforImport READ depthofParentProfileforImport WRITE
                   setDepthofParentProfileforImport)
    Q_PROPERTY(QString LastModifiedUser READ lastModifiedUser WRITE setLastModifiedUser)
    Q_PROPERTY(int ErrorNumber READ errorNumber)
    Q_PROPERTY(QString ErrorDescription READ errorDescription)
    // The host's open connection (std::shared_ptr<db::Connection>), or a connection string that
    // is opened once on the host's behalf.
    Q_PROPERTY(QVariant DataConnection READ writeOnly WRITE setDataConnection)
    Q_PROPERTY(bool OverWriteProfile READ overWriteProfile WRITE setOverWriteProfile)
    // The export folder.
    Q_PROPERTY(QString Path READ path WRITE setPath)
    // Settable and unused: the dictionaries load on DataConnection, and the password is neither
    // written anywhere nor handed to a process.
    Q_PROPERTY(QString DatabaseServer READ writeOnlyText WRITE setDatabaseServer)
    Q_PROPERTY(QString DatabaseName READ writeOnlyText WRITE setDatabaseName)
    Q_PROPERTY(QString DatabaseUser READ writeOnlyText WRITE setDatabaseUser)
    Q_PROPERTY(QString DatabasePassword READ writeOnlyText WRITE setDatabasePassword)
    Q_PROPERTY(QString OldVRCDetails READ oldVrcDetails WRITE setOldVrcDetails)
    Q_PROPERTY(QString NewVRCDetails READ newVrcDetails WRITE setNewVrcDetails)
    Q_PROPERTY(QString Applications READ applications WRITE setApplications)
    Q_PROPERTY(bool SCMEnabled READ scmEnabled WRITE setScmEnabled)
    Q_PROPERTY(QString RollBackInfo READ rollBackInfo)
    // Stored only.
    Q_PROPERTY(QString ZelkDataPath READ writeOnlyText WRITE setZelkDataPath)
public:
    explicit clsImport(QObject* parent = nullptr);
    ~clsImport() override;

    int profiletoOverwrite() const { return m_profiletoOverwrite; }
    void setProfiletoOverwrite(int value) { m_profiletoOverwrite = value; }
    bool createUpdateProfile() const { return m_p.createUpdateProfile; }
    void setCreateUpdateProfile(bool value) { m_p.createUpdateProfile = value; }
    QString parentProfileforImport() const { return m_p.parentProfileforImport; }
    void setParentProfileforImport(const QString& value) { m_p.parentProfileforImport = value; }
    int depthofParentProfileforImport() const { return m_p.depthofParentProfileforImport; }
    void setDepthofParentProfileforImport(int value) { m_p.depthofParentProfileforImport = qint16(value); }
    QString lastModifiedUser() const { return m_p.lastModifiedUser; }
    void setLastModifiedUser(const QString& value) { m_p.lastModifiedUser = value; }
    int errorNumber() const { return m_error.number; }
    QString errorDescription() const { return m_error.description; }
    QVariant writeOnly() const { return {}; }
    QString writeOnlyText() const { return {}; }
    void setDataConnection(const QVariant& connection);
    void setConnection(std::shared_ptr<db::Connection> connection) { m_connection = std::move(connection); }
    bool overWriteProfile() const { return m_p.overWriteProfile; }
    void setOverWriteProfile(bool value) { m_p.overWriteProfile = value; }
    QString path() const { return m_p.path; }
    void setPath(const QString& value) { m_p.path = value; }
    void setDatabaseServer(const QString& value) { m_p.databaseServer = value; }
    void setDatabaseName(const QString& value) { m_p.databaseName = value; }
    void setDatabaseUser(const QString& value) { m_p.databaseUser = value; }
    void setDatabasePassword(const QString& value) { m_p.databasePassword = value; }
    QString oldVrcDetails() const { return m_p.oldVrcDetails; }
    void setOldVrcDetails(const QString& value) { m_p.oldVrcDetails = value; }
    QString newVrcDetails() const { return m_p.newVrcDetails; }
    void setNewVrcDetails(const QString& value) { m_p.newVrcDetails = value; }
    QString applications() const { return m_p.applications; }
    void setApplications(const QString& value) { m_p.applications = value; }
    bool scmEnabled() const { return m_p.scmEnabled; }
    void setScmEnabled(bool value) { m_p.scmEnabled = value; }
    QString rollBackInfo() const { return m_p.rollBackInfo; }
    void setZelkDataPath(const QString& value) { m_p.zelkDataPath = value; }

    // Tests the folder and its log, prepares the keys and, when none had to change, imports
    // (ImportProfile). False with 99: the keys in NewVRCDetails differ from the folder's; the
    // host may change them and call ImportProfile.
    Q_INVOKABLE bool ValidateAndImport();
    // Loads the folder under the keys of OldVRCDetails/NewVRCDetails.
    Q_INVOKABLE bool ImportProfile();
    // Adds the folder's global functions whose names the repository lacks.
    Q_INVOKABLE bool LoadToMAP150();

    // For hosts that show progress (not a property): told during each operation.
    void setProgressObserver(ImportProgressObserver observer) { m_progress = std::move(observer); }

private:
    bool finish(bool ok, const ImportError& error);

    std::shared_ptr<db::Connection> m_connection;
    int m_profiletoOverwrite = 0;
    ImportProperties m_p;
    ImportError m_error;
    ImportProgressObserver m_progress;
};

} // namespace qorx::impexp
