#pragma once

#include "db/ConnectionProperty.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

namespace qorx::impexp {

// The component "Qorx20ImpExp.clsExport": exports one migration profile from the repository
// into an export folder, as one flattened profile or with its chain of parents. A thin facade
// over exportProfile (ProfileExporter.h); the members keep the names the hosts use.
class clsExport : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool traveseparent READ traveseparent WRITE settraveseparent)
    // The host's open connection (std::shared_ptr<db::Connection>), or a connection string that
    // is opened once on the host's behalf. The host keeps the connection; the export only reads.
    Q_PROPERTY(QVariant DataConnection READ writeOnly WRITE setDataConnection)
    Q_PROPERTY(int NewProfileNumber READ newProfileNumber WRITE setNewProfileNumber)
    Q_PROPERTY(int MigrationProfileTobeExported READ migrationProfileTobeExported WRITE
                   setMigrationProfileTobeExported)
    // The root of the export folders (empty: $QORX_EXPORT_ROOT); after an export that got as far
    // as its folder, the export folder.
    Q_PROPERTY(QString Path READ path WRITE setPath)
    Q_PROPERTY(int ErrorNumber READ errorNumber)
    Q_PROPERTY(QString ErrorDescription READ errorDescription)
    Q_PROPERTY(bool OverWrite READ overWrite WRITE setOverWrite)
    Q_PROPERTY(
        bool ExportRevisionInformation READ exportRevisionInformation WRITE setExportRevisionInformation)
    Q_PROPERTY(bool ExportToSingleProfile READ exportToSingleProfile WRITE setExportToSingleProfile)
    // Stored; nothing reads it.
    Q_PROPERTY(QString ZelkDataPath READ zelkDataPath WRITE setZelkDataPath)
public:
    explicit clsExport(QObject* parent = nullptr);
    ~clsExport() override;

    bool traveseparent() const { return m_traverse; }
    void settraveseparent(bool value) { m_traverse = value; }
    QVariant writeOnly() const { return {}; }
    void setDataConnection(const QVariant& connection);
    void setConnection(std::shared_ptr<db::Connection> connection) { m_connection = std::move(connection); }
    int newProfileNumber() const { return m_newProfileNumber; }
    void setNewProfileNumber(int value) { m_newProfileNumber = value; }
    int migrationProfileTobeExported() const { return m_profile; }
    void setMigrationProfileTobeExported(int value) { m_profile = value; }
    QString path() const { return m_path; }
    void setPath(const QString& value);
    int errorNumber() const { return m_errorNumber; }
    QString errorDescription() const { return m_errorDescription; }
    bool overWrite() const { return m_overWrite; }
    void setOverWrite(bool value) { m_overWrite = value; }
    bool exportRevisionInformation() const { return m_revisions; }
    void setExportRevisionInformation(bool value) { m_revisions = value; }
    bool exportToSingleProfile() const { return m_single; }
    void setExportToSingleProfile(bool value) { m_single = value; }
    QString zelkDataPath() const { return m_zelkDataPath; }
    void setZelkDataPath(const QString& value) { m_zelkDataPath = value; }

    // True when the folder was written and ExportMR.log begins with "SUCCESS"; otherwise False
    // with ErrorNumber and ErrorDescription set. Every call starts afresh from the root the host
    // gave.
    Q_INVOKABLE bool ExportMigrationProfiles();

private:
    std::shared_ptr<db::Connection> m_connection;
    bool m_traverse = false;
    int m_newProfileNumber = 0;
    int m_profile = 0;
    QString m_root;
    QString m_path;
    qint16 m_errorNumber = 0;
    QString m_errorDescription;
    bool m_overWrite = false;
    bool m_revisions = false;
    bool m_single = false;
    QString m_zelkDataPath;
};

} // namespace qorx::impexp
