#pragma once

#include "MappingObjectBuild.h"

#include "CommandOptions.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qorx::editorapp {

// Who works where: the repository, the migration profile and the user, with the user's editor
// command from zqusr100. Shared by the program's windows.
struct EditorSession
{
    QString repo;
    int profile = 0;
    QString user;
    QString editorCommand;
    // The user's working profile (zqusr100), 0 when none is set: only its objects are edited;
    // those of `profile` when it differs are for viewing.
    int workingProfile = 0;
    // The build of the mapping-object classes that reads and saves the profile's objects.
    host::MappingObjectBuild build;
};

// The session options as given: --repo (else $QORX_REPO, else ./qorx.db), --profile (may be
// empty) and --user, from a command line that knows them; throws QorxError 5 for a missing or
// malformed one. Touches no repository, so that a usage error is told before anything starts.
struct SessionOptions
{
    QString repo;
    QString profile;
    QString user;
};
SessionOptions sessionOptions(const host::CommandLine& line);

// Opens the session the options name: the user's row and editor, the profile. Throws QorxError 1
// with the reason when the user or the profile has no row.
EditorSession openSession(const SessionOptions& options);

// Reads --repo, --profile and --user, the only options args may hold, and checks them. Without
// --profile the user's working profile is taken; with it, the working profile is still the user's.
// Throws QorxError 5 for a missing or malformed option and QorxError 1 with the reason when the
// user or the profile has no row.
EditorSession openSession(const QStringList& args);

// The XML of one standard mapping object of the session's profile, read for editing or, with
// `view`, for reading. An object whose target table the dictionary does not know opens without
// fields. Throws QorxError 1 with the reason: a legacy object or an object of a profile whose source
// is legacy (the editor's paths need 8-character table codes), an object that neither the profile
// nor the dictionary knows, or the reader's error.
QString readMappingObject(const EditorSession& session, const QString& object, bool view);

// Why the session's user could not save the object, told before it opens so that nothing is typed
// in vain: the profile is not the user's working profile, or, under revision control, the user
// does not hold the object's check-out. Nothing when a save would be taken. Throws QorxError when
// the repository cannot be read.
std::optional<QString> saveRefusal(const EditorSession& session, const QString& object);

} // namespace qorx::editorapp
