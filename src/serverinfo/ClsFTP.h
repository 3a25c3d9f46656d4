/*
 * Offers one FtpSession to callers through Qt properties and invokable methods, which pass values
 * and calls straight on. Host and login folder are read by Connect, while user name, password,
 * proxy and passive mode are read again for each request. Connect has to succeed before files can
 * be moved or folders changed. Callers judge a call by its return value, since a successful
 * Connect or TransferFile does not clear an earlier Error text.
 */
#pragma once

#include "FtpSession.h"

#include <QObject>

namespace qorx::serverinfo {

// The component "Qorx20ServerFyloInfo.ClsFTP": an FTP client that moves files and folder trees
// between this machine and a server. A thin facade over FtpSession. Password is write-only: it
// reads back empty.
class ClsFTP : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ReplaceDirectoryIfExists READ replaceDirectoryIfExists WRITE setReplaceDirectoryIfExists)
    Q_PROPERTY(bool IgnoreDotOldExtensions READ ignoreDotOldExtensions WRITE setIgnoreDotOldExtensions)
    Q_PROPERTY(QString Error READ error)
    Q_PROPERTY(QString RemoteHost READ remoteHost WRITE setRemoteHost)
    Q_PROPERTY(QString UserName READ userName WRITE setUserName)
    Q_PROPERTY(QString Password READ password WRITE setPassword)
    Q_PROPERTY(qint16 Status READ status)
    Q_PROPERTY(QString Proxy READ proxy WRITE setProxy)
    Q_PROPERTY(bool Passivemode READ passivemode WRITE setPassivemode)
    Q_PROPERTY(QString PrintCurrentDirectory READ printCurrentDirectory)
    Q_PROPERTY(QString SetDirectoryAtLogin READ setDirectoryAtLogin WRITE setSetDirectoryAtLogin)
public:
    enum TransferModeConstants { FTPASCII = 1, FTPBINARY = 2 };
    Q_ENUM(TransferModeConstants)
    enum TransferType { GCTGETFILE = 1, GCTPUTFILE = 2 };
    Q_ENUM(TransferType)

    explicit ClsFTP(QObject* parent = nullptr) : QObject(parent) {}

    bool replaceDirectoryIfExists() const { return m_session.settings.replaceDirectoryIfExists; }
    void setReplaceDirectoryIfExists(bool v) { m_session.settings.replaceDirectoryIfExists = v; }
    bool ignoreDotOldExtensions() const { return m_session.settings.ignoreDotOldExtensions; }
    void setIgnoreDotOldExtensions(bool v) { m_session.settings.ignoreDotOldExtensions = v; }
    QString error() const { return m_session.error; }
    QString remoteHost() const { return m_session.settings.remoteHost; }
    // May carry a port: "ftp1:2121" connects to ftp1 on 2121, and a host without one uses 21. A
    // host with several colons is taken whole, as an IPv6 address.
    void setRemoteHost(const QString& v) { m_session.settings.remoteHost = v; }
    QString userName() const { return m_session.settings.userName; }
    void setUserName(const QString& v) { m_session.settings.userName = v; }
    QString password() const { return {}; }
    void setPassword(const QString& v) { m_session.settings.password = v; }
    qint16 status() const { return m_session.status; }
    QString proxy() const { return m_session.settings.proxy; }
    // An empty proxy makes the session connect directly, even when the environment names one.
    void setProxy(const QString& v) { m_session.settings.proxy = v; }
    bool passivemode() const { return m_session.settings.passive; }
    // False selects active mode, in which the server connects back to this machine for the data.
    void setPassivemode(bool v) { m_session.settings.passive = v; }
    QString printCurrentDirectory() const { return m_session.currentDirectory(); }
    QString setDirectoryAtLogin() const { return m_session.settings.loginDirectory; }
    // Connect changes to this folder after the login and fails if it cannot; an empty value means
    // "/".
    void setSetDirectoryAtLogin(const QString& v) { m_session.settings.loginDirectory = v; }

    // Closes a connection that is still open first, so it can be called again after a change of
    // host.
    Q_INVOKABLE bool Connect() { return m_session.connect(); }
    Q_INVOKABLE void Disconnect() { m_session.disconnect(); }
    // A relative path starts from the current folder: in "/a/b", "../c" leads to "/a/c". An empty
    // path fails.
    Q_INVOKABLE bool SetCurrentDirectory(const QString& sRemoteDir) { return m_session.setCurrentDirectory(sRemoteDir); }
    Q_INVOKABLE bool TransferFile(const QString& sRemoteFile, const QString& sLocalFile, int eTransferMode,
                                  int TypeofTransfer)
    {
        // A mode other than the two constants keeps the mode set last. A download replaces the
        // local file only once it is complete.
        return m_session.transferFile(sRemoteFile, sLocalFile, eTransferMode, TypeofTransfer);
    }
    Q_INVOKABLE bool DownloadDirectory(const QString& StrRemotePath, const QString& strLOCALPATH)
    {
        return m_session.downloadDirectory(StrRemotePath, strLOCALPATH, FTPASCII);
    }
    // The name needs a folder part. When the file is found, the session stays in its folder; when
    // the listing lacks it, the session goes back to where it was.
    Q_INVOKABLE bool FileExists(const QString& strREMOTEFILE) { return m_session.fileExists(strREMOTEFILE); }
    Q_INVOKABLE bool UpLoadDirectory(const QString& strLOCALPATH, const QString& StrRemotePath)
    {
        return m_session.uploadDirectory(strLOCALPATH, StrRemotePath);
    }
    Q_INVOKABLE bool CreateRemoteDirectory(const QString& StrRemotePath)
    {
        // True also when the folder already exists, and the session has then changed into it; a
        // newly made folder is not entered.
        return m_session.createRemoteDirectory(StrRemotePath);
    }
    Q_INVOKABLE bool CopyDirectory(const QString& strSRCDIRECTORY, const QString& strTGTDIRECTORY)
    {
        return m_session.copyDirectory(strSRCDIRECTORY, strTGTDIRECTORY);
    }
    Q_INVOKABLE bool DeleteFile(const QString& StrFileName) { return m_session.deleteFile(StrFileName); }
    Q_INVOKABLE bool IsDirEmpty(const QString& StrRemotePath) { return m_session.isDirEmpty(StrRemotePath); }

    FtpSession& session() { return m_session; }

private:
    // Held by value, so destroying the component also closes the connection.
    FtpSession m_session;
};

} // namespace qorx::serverinfo
