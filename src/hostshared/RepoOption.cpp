#include "RepoOption.h"

#include "FileSystem.h"
#include "QorxError.h"

#include <QDir>
#include "db/Database.h"

namespace qorx::host {

QString takeRepoOption(QStringList& args)
{
    QString repo;
    bool given = false;
    for (qsizetype i = 0; i < args.size();) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--repo")) {
            if (i + 1 >= args.size())
                throw QorxError(err::InvalidCall, QStringLiteral("qorx"), QStringLiteral("--repo needs a connection"));
            repo = args.at(i + 1);
            given = true;
            args.remove(i, 2);
        } else if (a.startsWith(QLatin1String("--repo="))) {
            repo = a.mid(7);
            given = true;
            args.remove(i);
        } else {
            ++i;
        }
    }
    if (given) {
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
        return {};
    }
}

void refuseToLoseFiles(const QString& repo, const QString& logFile, const QString& folderToClear)
{
    const QString repositoryFile = sqliteFileOf(repo);
    if (!logFile.isEmpty())
        fs::refuseToOverwrite(logFile, repositoryFile, QStringLiteral("the repository"));
    if (!folderToClear.isEmpty()) {
        fs::refuseToRemoveWith(folderToClear, repositoryFile, QStringLiteral("the repository"));
        fs::refuseToRemoveWith(folderToClear, logFile, QStringLiteral("the log file"));
        fs::refuseToRemoveWith(folderToClear, QDir::currentPath(), QStringLiteral("the current folder"));
    }
}

bool takeFlag(QStringList& args, const QString& flag)
{
    return args.removeAll(flag) > 0;
}

QStringList takeOptionValues(QStringList& args, const QString& option, int count, const QString& command)
{
    const qsizetype at = args.indexOf(option);
    if (at < 0)
        return {};
    if (at + count >= args.size())
        throw QorxError(err::InvalidCall, command,
                        option + (count == 1 ? QStringLiteral(" needs a value")
                                             : QStringLiteral(" needs %1 values").arg(count)));
    const QStringList values = args.mid(at + 1, count);
    args.remove(at, count + 1);
    return values;
}

QString takeOptionValue(QStringList& args, const QString& option, const QString& command)
{
    return takeOptionValues(args, option, 1, command).value(0);
}

QString takeOptionValue(QStringList& args, const QString& option)
{
    return takeOptionValue(args, option, QStringLiteral("qorx"));
}

} // namespace qorx::host
