#pragma once

#include "ClientRun.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace qorx {
class RegistryReader;
class TextStream;
}
namespace qorx::db {
class Connection;
}

namespace qorx::serverinfo {

// The component "Qorx20ServerFyloInfo.TarvoServerFyloInfo": target-ERP environments and their
// client configuration files, compiling generated scripts on the target server, running single
// target-ERP commands and the split information of a profile. Error holds the number, "-" and the
// description of the latest failure and is never cleared.
class TarvoServerFyloInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ConsiderSplitInfo READ considerSplitInfo WRITE setConsiderSplitInfo)
    Q_PROPERTY(QString Error READ error)
    Q_PROPERTY(QString ConnectionString READ connectionString WRITE setConnectionString)
    Q_PROPERTY(QString ListOfScripts READ listOfScripts WRITE setListOfScripts)
    Q_PROPERTY(bool RecCounting READ recCounting WRITE setRecCounting)
public:
    explicit TarvoServerFyloInfo(QObject* parent = nullptr);
    ~TarvoServerFyloInfo() override;

    bool considerSplitInfo() const { return m_considerSplitInfo; }
    void setConsiderSplitInfo(bool value) { m_considerSplitInfo = value; }
    QString error() const { return m_error; }
    QString connectionString() const { return m_connectionString; }
    void setConnectionString(const QString& value) { m_connectionString = value; }
    QString listOfScripts() const { return m_listOfScripts; }
    void setListOfScripts(const QString& value) { m_listOfScripts = value; }
    bool recCounting() const { return m_recCounting; }
    void setRecCounting(bool value) { m_recCounting = value; }

    Q_INVOKABLE QString GetAllFYLOinfo();
    Q_INVOKABLE bool CompileScripts(qint16 IntOs, const QString& StrHostName, const QString& StrUserName,
                                    const QString& StrPassWord, const QString& StrKQC,
                                    const QString& StrSourceDirectory, const QString& StrTargetDirectory,
                                    const QString& Pacccomb, const QString& StrScriptFrom, const QString& StrScriptTo,
                                    qint16 CompileOption, const QString& LogFile, const QString& CompileFlag,
                                    const QString& StrTarvoToolDllPath, qint16 IntMPRF,
                                    const QString& StrListofScripts);
    Q_INVOKABLE bool CreateNewKQC(const QString& StrKQC);
    Q_INVOKABLE bool ModifyExisitingKQC(const QString& StrKQC);
    Q_INVOKABLE bool DeleteKQC(const QString& StrKQC);
    Q_INVOKABLE bool ExecuteCommand(const QString& StrHostName, const QString& StrUserName,
                                    const QString& StrPassWord, const QString& StrKQC,
                                    const QString& StrTarvoToolDllPath, const QString& Pacccomb,
                                    const QString& Commandstring, const QString& ParameterString);
    Q_INVOKABLE bool ConstructSplitInfoFile(qint16 IntMPRF, const QString& StrSplitInfoFileName);
    // Passes its failures to the caller (a host gets a failed call).
    Q_INVOKABLE QString get_split_fields(const QString& StrSrcAppl, const QString& strTgtTable,
                                         const QString& strSrcTable);

    // Private operations of the class, reachable for the host's commands and the tests.
    bool WriteListOfScripts(qint16 intOs, const QString& scriptDirectory, const QString& targetDirectory,
                            const QString& from, const QString& to, const QString& codes, TextStream& stream);
    bool ScanScriptFolder(qint16 intOs, const QString& folder, const QString& targetFolder, const QString& from,
                          const QString& to, TextStream& stream);
    bool WriteMScriptsFile(qint16 mprf, const QString& path);
    qint16 listedScripts() const { return m_listed; }

    // The registry the environments come from ($QORX_REGISTRY unless set).
    void setRegistryFile(const QString& iniFile) { m_registryFile = iniFile; }
    // The connection to use instead of opening ConnectionString.
    void setConnection(std::shared_ptr<db::Connection> connection) { m_connection = std::move(connection); }
    // What the last client run printed, and its command line as the log shows it.
    const ClientOutcome& lastClientRun() const { return m_lastRun; }
    // Called with each step's progress text (for a host that shows progress).
    void setProgress(std::function<void(const QString&)> progress) { m_progress = std::move(progress); }

private:
    bool guarded(const std::function<void()>& step);
    db::Connection& connection();
    void progress(const QString& text);

    bool m_considerSplitInfo = false;
    bool m_recCounting = false;
    QString m_error;
    QString m_connectionString;
    QString m_listOfScripts;
    QString m_registryFile;
    qint16 m_listed = 0;
    std::shared_ptr<db::Connection> m_connection;
    ClientOutcome m_lastRun;
    std::function<void(const QString&)> m_progress;
};

} // namespace qorx::serverinfo
