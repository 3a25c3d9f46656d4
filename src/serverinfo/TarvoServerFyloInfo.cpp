#include "TarvoServerFyloInfo.h"

#include "ComponentRegistry.h"
#include "EnvironmentListing.h"
#include "FileSystem.h"
#include "KqcFiles.h"
#include "KqcSettings.h"
#include "PasswordSeal.h"
#include "RegistryReader.h"
#include "ScriptLists.h"
#include "ServerError.h"
#include "SplitInfo.h"
#include "TextStream.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

namespace qorx::serverinfo {

QORX_REGISTER_COMPONENT("Qorx20ServerFyloInfo.TarvoServerFyloInfo", TarvoServerFyloInfo);

namespace {

const QString TempConfiguration = QStringLiteral("Temp_KQC_Compilation.kqc");

// A failure whose text the class has already recorded in Error.
struct AlreadyRecorded
{
};

void writeFileBytes(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw QorxError(err::PermissionDenied, path, runtimeErrorText(err::PermissionDenied) + QStringLiteral(": ") + path);
    file.setPermissions(permissions);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw QorxError(err::PermissionDenied, path, runtimeErrorText(err::PermissionDenied) + QStringLiteral(": ") + path);
}

const QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Puts the sealed password into every password line of a saved configuration file.
void sealPasswordLines(const QString& path, const QString& password)
{
    QString seal;
    tarvo::tarvo_encrypt_redirect(qEnvironmentVariable("SystemRoot") + QStringLiteral("/system32"), password, seal);
    const QString text = rewritePasswordLines(readLatin1File(path), seal);
    writeFileBytes(path, TextStream::toLatin1Bytes(text), OwnerOnly);
}

// Serialises the runs that change one configuration file (two runs would overwrite each other's
// command); the lock file lies beside the configuration file.
class ConfigurationLock
{
public:
    explicit ConfigurationLock(const QString& path) : m_lock(path + QStringLiteral(".lock"))
    {
        m_lock.setStaleLockTime(0);
        if (!m_lock.tryLock(clientTimeoutSeconds() * 1000))
            throw QorxError(err::PathFileAccess, path,
                            runtimeErrorText(err::PathFileAccess) + QStringLiteral(": ") + path +
                                QStringLiteral(" is in use by another run"));
    }

private:
    QLockFile m_lock;
};

// Removes a file on every exit from the scope that wrote it.
class RemoveOnExit
{
public:
    explicit RemoveOnExit(QString path) : m_path(std::move(path)) {}
    ~RemoveOnExit() { QFile::remove(m_path); }

private:
    QString m_path;
};

} // namespace

TarvoServerFyloInfo::TarvoServerFyloInfo(QObject* parent) : QObject(parent) {}

TarvoServerFyloInfo::~TarvoServerFyloInfo() = default;

bool TarvoServerFyloInfo::guarded(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const AlreadyRecorded&) {
        return false;
    } catch (...) {
        m_error = errorText(asError(std::current_exception()));
        return false;
    }
}

db::Connection& TarvoServerFyloInfo::connection()
{
    if (!m_connection)
        m_connection = db::Connection::open(m_connectionString);
    return *m_connection;
}

void TarvoServerFyloInfo::progress(const QString& text)
{
    if (m_progress)
        m_progress(text);
}

QString TarvoServerFyloInfo::GetAllFYLOinfo()
{
    QString listing;
    guarded([&] {
        const RegistryReader registry(m_registryFile);
        QString versionError;
        listing = environmentListing(registry, versionError);
        if (!versionError.isEmpty())
            m_error = versionError;
    });
    return listing;
}

bool TarvoServerFyloInfo::WriteListOfScripts(qint16 intOs, const QString& scriptDirectory,
                                             const QString& targetDirectory, const QString& from, const QString& to,
                                             const QString& codes, TextStream& stream)
{
    return guarded([&] {
        ScriptListWriter(stream, m_recCounting, m_listed).writeList(intOs, scriptDirectory, targetDirectory, from, to, codes);
    });
}

bool TarvoServerFyloInfo::ScanScriptFolder(qint16 intOs, const QString& folder, const QString& targetFolder,
                                           const QString& from, const QString& to, TextStream& stream)
{
    return guarded([&] { ScriptListWriter(stream, m_recCounting, m_listed).scanFolder(intOs, folder, targetFolder, from, to); });
}

bool TarvoServerFyloInfo::WriteMScriptsFile(qint16 mprf, const QString& path)
{
    return guarded([&] {
        if (!writeMScripts(connection(), mprf, path))
            m_error = QStringLiteral("Migration Profile No. ") + QString::number(mprf) + QStringLiteral(" not available.");
    });
}

bool TarvoServerFyloInfo::ConstructSplitInfoFile(qint16 IntMPRF, const QString& StrSplitInfoFileName)
{
    return guarded([&] {
        connection();
        SplitInfo(m_connection).writeFile(IntMPRF, StrSplitInfoFileName);
    });
}

QString TarvoServerFyloInfo::get_split_fields(const QString& StrSrcAppl, const QString& strTgtTable,
                                              const QString& strSrcTable)
{
    connection();
    return SplitInfo(m_connection).splitFields(StrSrcAppl, strTgtTable, strSrcTable);
}

bool TarvoServerFyloInfo::CreateNewKQC(const QString& StrKQC)
{
    return guarded([&] { createConfiguration(StrKQC); });
}

bool TarvoServerFyloInfo::ModifyExisitingKQC(const QString& StrKQC)
{
    return guarded([&] { modifyConfiguration(StrKQC); });
}

bool TarvoServerFyloInfo::DeleteKQC(const QString& StrKQC)
{
    return guarded([&] { deleteConfiguration(StrKQC); });
}

bool TarvoServerFyloInfo::CompileScripts(qint16 IntOs, const QString& /*StrHostName*/, const QString& /*StrUserName*/,
                                         const QString& StrPassWord, const QString& StrKQC,
                                         const QString& StrSourceDirectory, const QString& StrTargetDirectory,
                                         const QString& Pacccomb, const QString& StrScriptFrom,
                                         const QString& StrScriptTo, qint16 CompileOption, const QString& /*LogFile*/,
                                         const QString& CompileFlag, const QString& /*StrTarvoToolDllPath*/,
                                         qint16 IntMPRF, const QString& StrListofScripts)
{
    return guarded([&] {
        // A bad settings string fails before any file is written.
        const KqcSettings kqc = KqcSettings::parse(StrKQC);
        const QString target = compileTarget(IntOs, StrTargetDirectory, IntMPRF);

        const QString listPath = QDir(StrSourceDirectory).filePath(QStringLiteral("ListOfScripts"));
        if (QFileInfo::exists(listPath))
            fs::deleteFile(listPath);
        {
            std::unique_ptr<TextStream> list = TextStream::open(listPath, TextStream::Mode::Write);
            m_listed = 0;
            // A list cut short by an error must not be compiled.
            const bool listed = WriteListOfScripts(IntOs, StrSourceDirectory, target, StrScriptFrom, StrScriptTo,
                                                   StrListofScripts, *list);
            list->close();
            if (!listed)
                throw AlreadyRecorded{};
        }
        if (m_listed == 0)
            throw fault(110, QStringLiteral("No Scripts to be Compiled."), QStringLiteral("CompileScripts"));
        progress(QStringLiteral("%1 scripts listed in %2").arg(m_listed).arg(listPath));

        const QString mscripts = QDir(StrSourceDirectory).filePath(QStringLiteral("mscripts"));
        if (!WriteMScriptsFile(IntMPRF, mscripts))
            throw fault(135, QStringLiteral(" No permission to  create the MScript File in ") + mscripts);
        if (m_considerSplitInfo &&
            !ConstructSplitInfoFile(IntMPRF, QDir(StrSourceDirectory).filePath(QStringLiteral("splitinfo"))))
            throw fault(135, QStringLiteral(" No permission to  create the Split info File in ") + StrSourceDirectory);

        const QString tempPath = QDir(userFolder(kqc.root())).filePath(TempConfiguration);
        ConfigurationLock lock(tempPath);
        {
            ConfigurationObject config;
            if (!config.load(kqc.filePath()))
                throw fault(112, QStringLiteral(" Tarvo Configuration Object- Unable to Load the KQC Configuration"));
            config.set("LoginDialog", QStringLiteral("NO"));
            config.set("Password", StrPassWord);
            config.set("Command", compileCommand(Pacccomb, IntOs, StrSourceDirectory, target, CompileOption,
                                                 m_recCounting, CompileFlag));
            if (!config.save(tempPath))
                throw fault(113, QStringLiteral(" Tarvo Configuration Object- Cannot Save the KQC Configuration"));
        }
        // The temporary file carries the sealed password: it goes as soon as the client is done.
        RemoveOnExit removeTemp(tempPath);
        sealPasswordLines(tempPath, StrPassWord);
        m_lastRun = {};
        progress(QStringLiteral("Running the target ERP client on ") + tempPath);
        runClient(kqc.root(), tempPath, m_lastRun);
    });
}

bool TarvoServerFyloInfo::ExecuteCommand(const QString& /*StrHostName*/, const QString& /*StrUserName*/,
                                         const QString& StrPassWord, const QString& StrKQC,
                                         const QString& /*StrTarvoToolDllPath*/, const QString& Pacccomb,
                                         const QString& Commandstring, const QString& ParameterString)
{
    return guarded([&] {
        const KqcSettings kqc = KqcSettings::parse(StrKQC);
        const QString path = kqc.filePath();
        ConfigurationLock lock(path);
        // The user's own file is put back byte for byte when anything fails after it was changed.
        QByteArray original;
        QFileDevice::Permissions permissions = OwnerOnly;
        bool haveOriginal = false;
        {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                original = file.readAll();
                permissions = file.permissions();
                haveOriginal = true;
            }
        }
        bool changed = false;
        try {
            QString stored;
            {
                ConfigurationObject config;
                if (!config.load(path))
                    throw fault(112, QStringLiteral(" Tarvo Configuration Object- Unable to Load the KQC Configuration"));
                config.set("LoginDialog", QStringLiteral("NO"));
                config.set("Password", StrPassWord);
                stored = config.text("Command");
                config.set("Command", runCommand(Pacccomb, Commandstring, ParameterString));
                changed = true;
                if (!config.save(path))
                    throw fault(113, QStringLiteral(" Tarvo Configuration Object- Cannot Save the KQC Configuration"));
            }
            sealPasswordLines(path, StrPassWord);
            progress(QStringLiteral("Running the target ERP client on ") + path);
            runClient(kqc.root(), path, m_lastRun);
            ConfigurationObject config;
            if (!config.load(path))
                throw fault(112, QStringLiteral(" Tarvo Configuration Object- Unable to Load the KQC Configuration"));
            config.set("LoginDialog", QStringLiteral("NO"));
            config.set("Password", StrPassWord);
            config.set("Command", stored);
            config.save(path);
        } catch (...) {
            if (changed && haveOriginal)
                writeFileBytes(path, original, permissions);
            throw;
        }
    });
}

} // namespace qorx::serverinfo
