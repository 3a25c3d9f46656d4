#pragma once

// The lines a command prints after a component's own words: what is missing and how to make it.
// The component's error properties keep their text; these only follow it. None of them fails the
// command on its own: a hint that cannot look something up is left out.

#include "Commands.h"

namespace qorx::host {

// The getting-started section that shows how profiles and users are made, as a hint names it.
inline constexpr char kProfilesSection[] =
    "docs/getting-started.md, section \"3. Migration profiles and a user\"";

// A migration profile the command was given is not in the repository: how profiles come to be,
// where that is shown, and which profiles the repository holds.
void explainMissingProfile(const QString& command, const QString& repo, Io& io);

// After `qorx mo save` failed with `error` (the saver's MappingObjectError): for a user without a
// row or with another working profile, how to make or find the user who may save.
void explainSaveRefusal(const QString& error, const QString& repo, const QString& user, int profile, Io& io);

// After `qorx mo read` printed `xml`: when the target application's dictionary gave the object's
// table no field, whether an object or a table of that code exists at all. `vrc` is the version,
// release and customer the reader read from; a legacy target's tables come from its legacy
// dictionary.
void warnNothingToRead(const QString& xml, const QString& repo, int profile, const QString& code,
                       const QStringList& vrc, const QString& targetApplication, bool legacyTarget, Io& io);

// After an export refused with error 3 (its folder exists): when an earlier export into that
// folder failed (its ExportMR.log begins with ERRORS), so that nothing usable was exported, says
// so; and the option that exports into the folder all the same.
void explainExportFolderExists(const QString& repo, const QString& root, int profile, bool single, Io& io);

// After `qorx generate-legacy-xml` failed to write LookupApplication.txt: the profile's lookup
// application (zqmap100.apln) without its connection (a zqddi101 row), what that row holds and why
// an imported profile may lack it.
void explainMissingLookup(const QString& repo, int profile, Io& io);

// After `qorx scm status` found components checked out: which they are and who holds each, in
// the profile (its development VRC, as the status looked) or, for a user, in every profile.
void listCheckedOut(const QString& repo, int profile, const QString& user, Io& io);

} // namespace qorx::host
