#include "TarvoServerFyloInfo.h"

#include "BusyText.h"
#include "ComponentRegistry.h"
#include "EnvironmentListing.h"
#include "FileLock.h"
#include "FileSystem.h"
#include "KqcFiles.h"
#include "KqcSettings.h"
#include "PasswordSeal.h"
#include "RegistryReader.h"
#include "ScriptLists.h"
#include "SecretFiles.h"
#include "ServerError.h"
#include "SplitInfo.h"
#include "TextStream.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace qorx::serverinfo {

QORX_REGISTER_COMPONENT("Qorx20ServerFyloInfo.TarvoServerFyloInfo", TarvoServerFyloInfo);

namespace {

const QString TempConfiguration = QStringLiteral("Temp_KQC_Compilation.kqc");

// A failure whose text the class has already recorded in Error.
struct AlreadyRecorded
{
};

// Puts the sealed password into every password line of a saved configuration file.
void sealPasswordLines(const QString& path, const QString& password)
{
    QString seal;
    tarvo::tarvo_encrypt_redirect(qEnvironmentVariable("SystemRoot") + QStringLiteral("/system32"), password, seal);
    const QString text = rewritePasswordLines(readLatin1File(path), seal);
    fs::writeFileReplacing(path, TextStream::toLatin1Bytes(text), true);
}

// Serialises the runs that change one configuration file (two runs would overwrite each other's
// command); the lock file lies beside the configuration file. A lock of a run that ended is taken
// over; a live one is waited for as long as every wait for a lock ($QORX_LOCK_TIMEOUT), then the
// run fails naming its holder.
class ConfigurationLock
{
public:
    explicit ConfigurationLock(const QString& path) : m_lock(path + QStringLiteral(".lock"))
    {
        const int wait = db::defaultLockWaitMs();
        if (!m_lock.tryLock(wait))
            throw QorxError(err::PathFileAccess, path,
                            runtimeErrorText(err::PathFileAccess) + QStringLiteral(": ") +
                                busySentence(path, m_lock.holder().text(), wait));
    }

private:
    FileLock m_lock;
};

// Removes a file on every exit from the scope that writes it, signals included.
class RemoveOnExit
{
public:
    explicit RemoveOnExit(QString path) : m_path(std::move(path)) { secrets::track(m_path); }
    ~RemoveOnExit()
    {
        QFile::remove(m_path);
        secrets::untrack(m_path);
    }

private:
    QString m_path;
};

// The user's configuration file as it was before a run changed it, kept beside it under the run's
// lock until the run is done with the file: put back whole when the run fails, and on SIGINT,
// SIGTERM and SIGHUP; a run that finds one left by a run that was killed puts it back first.
// The kept copy is a second name of the file's bytes, which every change replaces by a new file.
class KeptConfiguration
{
public:
    // A link is kept as the file it names, which is what every change replaces.
    explicit KeptConfiguration(const QString& path)
        : m_path(QFileInfo(path).isSymLink() && !QFileInfo(path).canonicalFilePath().isEmpty()
                     ? QFileInfo(path).canonicalFilePath()
                     : path),
          m_kept(m_path + QStringLiteral(".kept"))
    {
    }
    ~KeptConfiguration() { putBack(); }

    // Puts back what a killed run kept; true when there was such a copy.
    bool putBackLeftOver() const
    {
        if (!QFileInfo::exists(m_kept))
            return false;
        return ::rename(QFile::encodeName(m_kept).constData(), QFile::encodeName(m_path).constData()) == 0;
    }
    // Keeps the file as it is now (nothing when there is none).
    void keep()
    {
        if (!QFileInfo::exists(m_path))
            return;
        const QByteArray from = QFile::encodeName(m_path);
        const QByteArray to = QFile::encodeName(m_kept);
        // Without hard links a copy, which appears under its name only when whole.
        if (::link(from.constData(), to.constData()) != 0 && !QFile::copy(m_path, m_kept))
            throw QorxError(err::PermissionDenied, m_kept,
                            runtimeErrorText(err::PermissionDenied) + QStringLiteral(": ") + m_kept);
        secrets::trackPutBack(m_kept, m_path);
        m_keeping = true;
    }

    // Puts the file back as it was.
    void putBack()
    {
        if (!m_keeping)
            return;
        ::rename(QFile::encodeName(m_kept).constData(), QFile::encodeName(m_path).constData());
        secrets::untrack(m_kept);
        m_keeping = false;
    }
    // The file stays as it is now.
    void drop()
    {
        if (!m_keeping)
            return;
        QFile::remove(m_kept);
        secrets::untrack(m_kept);
        m_keeping = false;
    }

private:
    QString m_path;
    QString m_kept;
    bool m_keeping = false;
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
        {
            std::unique_ptr<TextStream> list = TextStream::memory();
            m_listed = 0;
            // A list cut short by an error must not be compiled, nor take the place of the last one.
            if (!WriteListOfScripts(IntOs, StrSourceDirectory, target, StrScriptFrom, StrScriptTo,
                                    StrListofScripts, *list))
                throw AlreadyRecorded{};
            replaceListFile(listPath, *list);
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
        // The temporary file carries the sealed password: it goes as soon as the client is done,
        // and one that a killed run left goes now.
        RemoveOnExit removeTemp(tempPath);
        if (QFileInfo::exists(tempPath))
            fs::deleteFile(tempPath);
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
        KeptConfiguration kept(path);
        if (kept.putBackLeftOver())
            progress(QStringLiteral("Put back ") + path + QStringLiteral(" as it was before a run that was interrupted"));
        kept.keep();
        QString stored;
        {
            ConfigurationObject config;
            if (!config.load(path))
                throw fault(112, QStringLiteral(" Tarvo Configuration Object- Unable to Load the KQC Configuration"));
            config.set("LoginDialog", QStringLiteral("NO"));
            config.set("Password", StrPassWord);
            stored = config.text("Command");
            config.set("Command", runCommand(Pacccomb, Commandstring, ParameterString));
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
        // A file that cannot take its command back gets its old bytes instead.
        if (config.save(path))
            kept.drop();
    });
}

} // namespace qorx::serverinfo
