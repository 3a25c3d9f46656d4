#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace qorx::tarvo {

// Stand-in for the target ERP client's configuration object "Tarvo.Configuration": loads a client
// configuration file, lets the caller change its settings and saves it. Lines it has no property
// for (service, domain, anything else) are written back as they were loaded. The password is only
// ever written sealed ("password64=" + seal), into a file that only its owner may read.
class Configuration : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString HostName MEMBER m_hostName)
    Q_PROPERTY(QString ServerDXR MEMBER m_serverDxr)
    Q_PROPERTY(QString UserName MEMBER m_userName)
    Q_PROPERTY(QString LoginDialog MEMBER m_loginDialog)
    Q_PROPERTY(QString Password MEMBER m_password)
    Q_PROPERTY(QString Command MEMBER m_command)
    Q_PROPERTY(QString Protocol MEMBER m_protocol)
    Q_PROPERTY(QString Procvm MEMBER m_procvm)
    Q_PROPERTY(double Portnumber MEMBER m_portnumber)
public:
    Q_INVOKABLE bool Load(const QString& path);
    Q_INVOKABLE bool Save(const QString& path);
    Q_INVOKABLE bool Delete(const QString& path);

    // The text Save writes (lines joined by CR LF, one at the end); throws QorxError when the
    // password cannot be sealed.
    QString savedText() const;

private:
    QString m_hostName, m_serverDxr, m_userName, m_loginDialog, m_password, m_command, m_protocol, m_procvm;
    double m_portnumber = 0;
    QStringList m_lines; // as loaded
};

} // namespace qorx::tarvo
