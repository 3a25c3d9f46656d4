#pragma once

// A target-ERP environment for tests: a root folder with Lib/User and bin/rq (the stand-in client,
// or a script that records its arguments), a registry file naming it, and a "server" folder tree
// ($QORX_TARGET_ROOT) with an account. Environment variables are restored afterwards.

#include "Processes.h"
#include "TempDir.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qorx::test {

class TargetEnvironment
{
public:
    // `name` is the environment's name in the registry, `rootFolder` the name of its root folder.
    explicit TargetEnvironment(const QString& name = QStringLiteral("prod"),
                               const QString& rootFolder = QStringLiteral("env"));
    ~TargetEnvironment();

    QString root() const { return m_root; }
    QString userFolder() const { return m_root + QStringLiteral("/Lib/User"); }
    QString registryFile() const { return m_registry; }
    QString serverFolder(const QString& host = QStringLiteral("erp1")) const;
    QString folder() const { return m_temp.path(); }

    // A random password for this test, so that leaks can be searched for.
    const QString& password() const { return m_password; }
    // Adds "user:sha256(password)" to the server's accounts.
    void addAccount(const QString& user, const QString& password, const QString& host = QStringLiteral("erp1"));
    // Writes a client configuration file (lines joined by CR LF).
    QString writeKqc(const QString& name, const QStringList& lines) const;
    // The settings string of a file of this environment: name, environment, root, then `rest`.
    QString settings(const QString& fileName, const QStringList& rest = {}) const;
    // Replaces bin/rq by a script that appends its arguments to `argvLog`, copies the file it was
    // given to `copyTo`, prints `stderrLine` and exits with `exitCode`.
    void useRecordingClient(const QString& argvLog, const QString& copyTo, int exitCode, const QString& stderrLine = {});

    // Every file under the test folder that holds `needle` (Latin-1 or UTF-8 bytes).
    QStringList filesContaining(const QString& needle) const;

private:
    TempDir m_temp;
    QString m_root;
    QString m_registry;
    QString m_password;
    QByteArray m_oldTargetRoot;
};

} // namespace qorx::test
