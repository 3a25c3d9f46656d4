#pragma once

// The dictionaries that travel with an export folder: the per-application bulk-load files and
// the legacy conversion codes. Everything is loaded in process on the import's own connection,
// inside its transaction: a failed file fails the import and nothing of it stays.

#include "ImportFile.h"

#include <QString>

namespace qorx::db {
class Connection;
}

namespace qorx::impexp {

// Loads the dictionary files of one application: "zqddi100" + code + ".dat" must be there, the
// other tables' files are loaded when present. A code that cannot be part of a file name raises
// 5; a file the loader refuses raises its error.
void loadApplicationDictionary(db::Connection& db, const QString& folder, const QString& code,
                               const FileLoaded& loaded = {});

// Deletes an application's rows from every dictionary table, before the folder's files replace
// them.
void deleteApplicationDictionary(db::Connection& db, const QString& code);

// Zqlgy115.dat (code, dsca, ival, oval), when the folder has it: a code whose pair of code and
// input value the repository lacks is added; with `replace` the stored rows of a pair are
// replaced by the file's.
void loadConversionCodes(db::Connection& db, const QString& folder, bool replace,
                         const FileLoaded& loaded = {});

} // namespace qorx::impexp
