#include "StagedFolder.h"

#include "FileSystem.h"
#include "QorxError.h"
#include "SecretFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace qorx::impexp {

namespace {

constexpr QFileDevice::Permissions OwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

const QLatin1String PartialMark(".partial-");
const QLatin1String AsideMark(".old-");

bool processRuns(qint64 pid)
{
    if (pid <= 0 || pid > 0x7fffffff)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QorxError accessError(const QString& path)
{
    return QorxError(err::PathFileAccess, path,
                     runtimeErrorText(err::PathFileAccess) + QStringLiteral(": ") + path);
}

void renameOrThrow(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw accessError(to);
}

} // namespace

StagedFolder::StagedFolder(QString folder) : m_folder(std::move(folder))
{
    const QFileInfo info(m_folder);
    m_parent = info.absolutePath();
    m_name = info.fileName();
    m_staged = QDir(m_parent).filePath(QLatin1Char('.') + m_name + PartialMark +
                                       QString::number(QCoreApplication::applicationPid()));
    clearLeftovers(m_folder);
    if (!QDir().mkdir(m_staged))
        throw accessError(m_staged);
    if (!QFile::setPermissions(m_staged, OwnerOnly)) {
        QDir().rmdir(m_staged);
        throw QorxError(err::PermissionDenied, m_staged,
                        runtimeErrorText(err::PermissionDenied) + QStringLiteral(": ") + m_staged);
    }
    // It holds the export's passwords: a run ended by a signal takes it away at once.
    secrets::trackFolder(m_staged);
}

StagedFolder::~StagedFolder()
{
    if (!m_placed) {
        try {
            fs::deleteTree(m_staged, m_parent);
        } catch (const QorxError&) {
            // The next export of the folder clears it.
        }
    }
    secrets::untrack(m_staged);
}

void StagedFolder::clearLeftovers(const QString& folder)
{
    const QFileInfo info(folder);
    const QString parent = info.absolutePath();
    const QString prefix = QLatin1Char('.') + info.fileName();
    if (!fs::folderExists(parent))
        return;
    const QStringList entries = QDir(parent).entryList({prefix + QStringLiteral(".*")},
                                                       QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        const QString mark = entry.mid(prefix.size());
        const bool partial = mark.startsWith(PartialMark);
        const bool aside = mark.startsWith(AsideMark);
        if (!partial && !aside)
            continue;
        bool ok = false;
        const qint64 pid = mark.mid(partial ? PartialMark.size() : AsideMark.size()).toLongLong(&ok);
        if (!ok || processRuns(pid))
            continue;
        const QString path = QDir(parent).filePath(entry);
        // A run ended between moving the old folder aside and putting its own in place: the old
        // folder is still the last whole export.
        if (aside && !fs::exists(folder))
            renameOrThrow(path, folder);
        else
            fs::deleteTree(path, parent);
    }
}

void StagedFolder::putInPlace()
{
    const QByteArray staged = QFile::encodeName(m_staged);
    const QByteArray folder = QFile::encodeName(m_folder);
    if (!fs::exists(m_folder)) {
        renameOrThrow(m_staged, m_folder);
        m_placed = true;
        return;
    }
    if (!fs::folderExists(m_folder))
        throw accessError(m_folder);
    const QDir old(m_folder);
    for (const QString& name : old.entryList(QDir::Files | QDir::Hidden)) {
        const QString to = QDir(m_staged).filePath(name);
        if (QFileInfo::exists(to))
            continue;
        fs::copyFile(old.filePath(name), to, false);
        QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    if (::renameat2(AT_FDCWD, staged.constData(), AT_FDCWD, folder.constData(), RENAME_EXCHANGE) == 0) {
        // The staging name now holds the old folder.
        m_placed = true;
        fs::deleteTree(m_staged, m_parent);
        return;
    }
    // A file system that cannot exchange two names: the old folder goes aside first, and a run
    // that ends between the two renames leaves it for the next run to put back.
    const QString aside = QDir(m_parent).filePath(QLatin1Char('.') + m_name + AsideMark +
                                                  QString::number(QCoreApplication::applicationPid()));
    renameOrThrow(m_folder, aside);
    renameOrThrow(m_staged, m_folder);
    m_placed = true;
    fs::deleteTree(aside, m_parent);
}

} // namespace qorx::impexp
