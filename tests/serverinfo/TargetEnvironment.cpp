/*
 * Builds a throwaway folder tree in a temporary folder and points QORX_TARGET_ROOT into it; the
 * destructor puts the variable back. The other methods then add files to that tree, swap the
 * client in bin, or search it. The variable belongs to the whole process, so objects that overlap
 * must be destroyed in reverse order of construction.
 */
#include "TargetEnvironment.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

namespace qorx::test {

TargetEnvironment::TargetEnvironment(const QString& name, const QString& rootFolder)
    : m_oldTargetRoot(qgetenv("QORX_TARGET_ROOT"))
{
    m_root = m_temp.file(rootFolder);
    QDir().mkpath(m_root + QStringLiteral("/Lib/User"));
    QDir().mkpath(m_root + QStringLiteral("/bin"));
    QFile::link(QCoreApplication::applicationDirPath() + QStringLiteral("/rq"), m_root + QStringLiteral("/bin/rq"));
    m_registry = m_temp.file(QStringLiteral("registry.ini"));
    QFile ini(m_registry);
    ini.open(QIODevice::WriteOnly);
    // Both values go in with one arg call, so a percent sign in the name or path is not taken for
    // a place marker.
    ini.write(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Tarvo\\%1]\nDXR=%2\n").arg(name, m_root).toUtf8());
    ini.close();
    qputenv("QORX_TARGET_ROOT", m_temp.file(QStringLiteral("servers")).toLocal8Bit());
    m_password = QStringLiteral("pw%1x").arg(QRandomGenerator::global()->generate64(), 0, 36);
}

TargetEnvironment::~TargetEnvironment()
{
    // qgetenv returns an empty array for an unset and for an empty variable, so both end up unset.
    if (m_oldTargetRoot.isEmpty())
        qunsetenv("QORX_TARGET_ROOT");
    else
        qputenv("QORX_TARGET_ROOT", m_oldTargetRoot);
}

QString TargetEnvironment::serverFolder(const QString& host) const
{
    return m_temp.file(QStringLiteral("servers/") + host);
}

void TargetEnvironment::addAccount(const QString& user, const QString& password, const QString& host)
{
    QDir().mkpath(serverFolder(host));
    QFile accounts(serverFolder(host) + QStringLiteral("/.accounts"));
    // Append creates the file on the first call and keeps earlier accounts on later ones.
    accounts.open(QIODevice::Append);
    accounts.write(user.toLatin1() + ':' +
                   QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Sha256).toHex() + '\n');
}

QString TargetEnvironment::writeKqc(const QString& name, const QStringList& lines) const
{
    const QString path = userFolder() + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    return path;
}

QString TargetEnvironment::settings(const QString& fileName, const QStringList& rest) const
{
    return (QStringList{fileName, QStringLiteral("prod"), m_root} + rest).join(QStringLiteral("~|~"));
}

void TargetEnvironment::useRecordingClient(const QString& argvLog, const QString& copyTo, int exitCode,
                                           const QString& stderrLine)
{
    const QString path = m_root + QStringLiteral("/bin/rq");
    // The link must go first: opening it for writing would follow it and overwrite the rq beside
    // the test program.
    QFile::remove(path);
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                                "cp \"$1\" '%2'\nprintf '%3\\n' >&2\nexit %4\n")
                     .arg(argvLog, copyTo, stderrLine)
                     .arg(exitCode)
                     .toUtf8());
    // Closing flushes the text, and Linux refuses to execute a file that is still open for
    // writing.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QStringList TargetEnvironment::filesContaining(const QString& needle) const
{
    QStringList found;
    // Hidden is needed to reach the .accounts files.
    QDirIterator it(m_temp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The bin/rq link leads to a program outside the test folder, so its content does not
        // count.
        if (it.fileInfo().isSymLink())
            continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            if (bytes.contains(needle.toLatin1()) || bytes.contains(needle.toUtf8()))
                found << path;
        }
    }
    return found;
}

} // namespace qorx::test
