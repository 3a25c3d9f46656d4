#pragma once

#include <QString>
#include <QStringList>

namespace qorx::editorapp {

// Who works where: the repository, the migration profile and the user, with the user's editor
// command from zqusr100. Shared by the program's windows.
struct EditorSession
{
    QString repo;
    int profile = 0;
    QString user;
    QString editorCommand;
};

// Takes --repo, --profile and --user out of args and checks the user; throws QorxError 5 for a
// missing or malformed option and QorxError with the reason when the user has no row.
EditorSession openSession(QStringList& args);

} // namespace qorx::editorapp
