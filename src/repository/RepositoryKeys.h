#pragma once

// How key values of the mapping-object tables go to the database, and how a profile's revision
// mark is read. Stored rows and export folders may carry codes and marks with blanks or in other
// letter case, and both engines compare exactly, so every reader and writer of these rows binds
// and reads its values through these helpers.

#include <QString>

namespace qorx::schema {

// A fixed-width value (a VRC part, a profile's version): without its padding blanks.
QString boundVrc(const QString& value);
// A table-code part (package, module, table number): without padding blanks and, unless the
// build keeps the case of its names (legacy tables), in lower case, the case it is stored in.
QString boundCode(const QString& part, bool keepCase = false);

// Whether a profile's revision mark (zqmap100.scme) puts it under revision control: "Y" in any
// letter case, blanks around it ignored; NULL is not. Every reader of the mark asks this one
// test, so that check-out, save, check-in, generation, printing, export and import agree on
// which rows are the working copy of a checked-out object.
bool underRevisionControl(const QString& scme);

// Advisory-lock keys (db::Connection::lock) of a profile's mapping objects. Whoever changes an
// object's rows takes its component key (profile and bound table code); an operation on several
// components takes the profile key first (shared, or exclusive for work on the whole profile),
// then the component keys in sorted order, so that no two users wait for each other in a circle.
QString profileLockKey(int profile);
QString componentLockKey(int profile, const QString& pac, const QString& mod, const QString& flno);

} // namespace qorx::schema
