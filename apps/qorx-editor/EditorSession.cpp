#include "EditorSession.h"

#include "QorxError.h"
#include "RepoOption.h"
#include "UserAccounts.h"
#include "db/Database.h"

namespace qorx::editorapp {

EditorSession openSession(QStringList& args)
{
    const QString command = QStringLiteral("qorx-editor");
    EditorSession s;
    s.repo = host::takeRepoOption(args);
    const QString profile = host::takeOptionValue(args, QStringLiteral("--profile"), command);
    s.user = host::takeOptionValue(args, QStringLiteral("--user"), command);
    bool ok = false;
    s.profile = profile.toInt(&ok);
    if (!ok)
        throw QorxError(err::InvalidCall, command, QStringLiteral("--profile needs a number"));
    if (s.user.isEmpty())
        throw QorxError(err::InvalidCall, command, QStringLiteral("--user is required"));
    const std::shared_ptr<db::Connection> connection = db::Connection::open(s.repo);
    usermgt::UserAccounts users(*connection);
    if (!users.exists(s.user))
        throw QorxError(1, command, QStringLiteral("the user %1 does not exist").arg(s.user));
    s.editorCommand = users.editorOf(s.user);
    return s;
}

} // namespace qorx::editorapp
