/*
 * Settles which repository a command works on and guards its files from being overwritten or
 * cleared. The text from repoConnection can go to refuseToLoseFiles, which has sqliteFileOf reduce
 * it to a file path before comparing.
 */
#include "RepoOption.h"

#include "CommandOptions.h"

#include "FileSystem.h"
#include "QorxError.h"

#include <QDir>
#include "db/Database.h"

namespace qorx::host {

QString repoConnection(const CommandLine& line)
{
    QString repo;
    if (line.has(kRepoOptionSpec.name)) {
        repo = line.value(kRepoOptionSpec.name);
        // Trimming serves the test only; a connection that passes keeps its blanks. A blank --repo
        // is an error, while a blank QORX_REPO below counts as unset.
        if (repo.trimmed().isEmpty())
            throw QorxError(err::InvalidCall, QStringLiteral("qorx"), QStringLiteral("--repo needs a connection"));
    } else {
        const QString env = qEnvironmentVariable("QORX_REPO");
        repo = env.trimmed().isEmpty() ? QStringLiteral("./qorx.db") : env;
    }
    return db::ConnectionInfo::withDefaultPassword(repo, qEnvironmentVariable("QORX_REPO_PASSWORD"));
}

QString sqliteFileOf(const QString& connection)
{
    try {
        const db::ConnectionInfo info = db::ConnectionInfo::parse(connection);
        return info.engine == db::Engine::SQLite ? info.dataSource : QString();
    } catch (const QorxError&) {
        // A parse failure gives the same empty path as another engine, so it does not stop
        // refuseToLoseFiles.
        return {};
    }
}

void refuseToLoseFiles(const QString& repo, const QString& logFile, const QString& folderToClear)
{
    const QString repositoryFile = sqliteFileOf(repo);
    if (!logFile.isEmpty())
        fs::refuseToOverwrite(logFile, repositoryFile, QStringLiteral("the repository"));
    // These checks must come before the caller clears the folder, since they only throw.
    if (!folderToClear.isEmpty()) {
        fs::refuseToRemoveWith(folderToClear, repositoryFile, QStringLiteral("the repository"));
        fs::refuseToRemoveWith(folderToClear, logFile, QStringLiteral("the log file"));
        fs::refuseToRemoveWith(folderToClear, QDir::currentPath(), QStringLiteral("the current folder"));
    }
}

} // namespace qorx::host
