/*
 * Takes --repo and plain flags out of an argument list in place and settles which repository
 * connection to use.
 */
#include "RepoOption.h"

#include "QorxError.h"

namespace qorx::host {

QString takeRepoOption(QStringList& args)
{
    QString repo;
    bool given = false;
    // The index moves only past arguments that stay, since a removal brings the next one to the
    // same place. The last of several --repo wins.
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
        // A blank --repo is an error; it does not fall back to QORX_REPO.
        if (repo.trimmed().isEmpty())
            throw QorxError(err::InvalidCall, QStringLiteral("qorx"), QStringLiteral("--repo needs a connection"));
        return repo;
    }
    const QString env = qEnvironmentVariable("QORX_REPO");
    return env.trimmed().isEmpty() ? QStringLiteral("./qorx.db") : env;
}

bool takeFlag(QStringList& args, const QString& flag)
{
    return args.removeAll(flag) > 0;
}

} // namespace qorx::host
