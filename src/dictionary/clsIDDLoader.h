/*
 * Puts a property interface over a DictionaryLoader, which holds the settings, the connection and
 * the status. Most properties read and write the loader's settings directly, so a change made
 * through loader() shows here too. The data source works differently: setting it opens the
 * connection at once, and a failure to open is kept until LoadToDB reports it. A host therefore
 * sets the properties in whatever order suits it, calls LoadToDB, and reads Error if that returned
 * false.
 */
#pragma once

#include "DictionaryLoader.h"

#include <QObject>
#include <QString>

namespace qorx::dict {

// The dictionary loader component ("Qorx20IDDLOADER.clsIDDLoader"): properties in, LoadToDB, then
// Error when it returned False. DataSource takes the repository's connection string (a C++ host
// may hand over an open connection instead); the bulk-copy credentials are write-only.
class clsIDDLoader : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Application READ application WRITE setApplication)
    Q_PROPERTY(QString Description READ description WRITE setDescription)
    Q_PROPERTY(QString RemoteDirectory READ remoteDirectory WRITE setRemoteDirectory)
    Q_PROPERTY(QString RemoteServer READ remoteServer WRITE setRemoteServer)
    Q_PROPERTY(QString SourceDirectory READ sourceDirectory WRITE setSourceDirectory)
    Q_PROPERTY(QString DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataBaseType READ dataBaseType WRITE setDataBaseType)
    Q_PROPERTY(QString DataBaseName READ dataBaseName WRITE setDataBaseName)
    Q_PROPERTY(QString DataBaseServer READ dataBaseServer WRITE setDataBaseServer)
    Q_PROPERTY(QString DataBaseUserName READ dataBaseUserName WRITE setDataBaseUserName)
    Q_PROPERTY(QString DBPassword READ dbPassword WRITE setDBPassword)
    Q_PROPERTY(QString Seperator READ seperator WRITE setSeperator)
    Q_PROPERTY(bool OverWrite READ overWrite WRITE setOverWrite)
    Q_PROPERTY(QString Error READ error)
    Q_PROPERTY(short Status READ status)
public:
    explicit clsIDDLoader(QObject* parent = nullptr);
    ~clsIDDLoader() override;

    QString application() const { return m_loader.settings().application; }
    // Like the other plain setters, this stores the value unchecked; nothing happens with it until
    // a load.
    void setApplication(const QString& v) { m_loader.settings().application = v; }
    QString description() const { return m_loader.settings().description; }
    void setDescription(const QString& v) { m_loader.settings().description = v; }
    QString remoteDirectory() const { return m_loader.settings().remoteDirectory; }
    void setRemoteDirectory(const QString& v) { m_loader.settings().remoteDirectory = v; }
    QString remoteServer() const { return m_loader.settings().remoteServer; }
    void setRemoteServer(const QString& v) { m_loader.settings().remoteServer = v; }
    QString sourceDirectory() const { return m_loader.settings().sourceDirectory; }
    void setSourceDirectory(const QString& v) { m_loader.settings().sourceDirectory = v; }
    // Write-only in effect: reads back the connection string without its password.
    QString dataSource() const { return m_dataSourceShown; }
    // Drops the current connection before trying the new one, so after a failed open the loader
    // has none rather than the earlier one. An empty string just disconnects.
    void setDataSource(const QString& connectionString);
    // Replaces whatever setDataSource did, including its kept open error. A null pointer leaves
    // the loader without a connection and the shown text empty.
    void setDataSourceConnection(std::shared_ptr<db::Connection> connection);
    QString dataBaseType() const { return m_loader.settings().dataBaseType; }
    void setDataBaseType(const QString& v) { m_loader.settings().dataBaseType = v; }
    QString dataBaseName() const { return m_loader.settings().dataBaseName; }
    void setDataBaseName(const QString& v) { m_loader.settings().dataBaseName = v; }
    QString dataBaseServer() const { return m_loader.settings().dataBaseServer; }
    void setDataBaseServer(const QString& v) { m_loader.settings().dataBaseServer = v; }
    QString dataBaseUserName() const { return m_loader.settings().dataBaseUserName; }
    void setDataBaseUserName(const QString& v) { m_loader.settings().dataBaseUserName = v; }
    // Write-only: never reads back.
    QString dbPassword() const { return {}; }
    // The value can still be reached in C++ through loader().settings().
    void setDBPassword(const QString& v) { m_loader.settings().password = v; }
    QString seperator() const { return m_loader.settings().separator; }
    void setSeperator(const QString& v) { m_loader.settings().separator = v; }
    bool overWrite() const { return m_loader.settings().overWrite; }
    void setOverWrite(bool v) { m_loader.settings().overWrite = v; }
    QString error() const { return m_error; }
    // Comes from the loader itself, so a LoadToDB call that stops at a kept open error does not
    // touch it.
    short status() const { return m_loader.status(); }

    // With no connection and a kept open error it returns false without starting the loader.
    Q_INVOKABLE bool LoadToDB();

    // For hosts and tests in C++: the plain loader (progress observer, bulk-copy runner).
    DictionaryLoader& loader() { return m_loader; }

private:
    DictionaryLoader m_loader;
    // Set before the connection is opened, so a string that parses is shown even when the open
    // fails.
    QString m_dataSourceShown;
    // Kept apart from m_error so that setting the data source does not change Error before a load
    // is tried.
    QString m_openError;
    // Not cleared by a successful load, so the return value of LoadToDB, not this text, tells
    // whether the call failed.
    QString m_error;
};

} // namespace qorx::dict
