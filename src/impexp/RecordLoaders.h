#pragma once

// The loaders of the import: each reads its files of the export folder once, front to back, and
// stores every record under the key the key lists give it, one prepared insert per table. They
// raise QorxError; the import's operations report it under their own names.

#include "ImportFile.h"

#include <QString>

namespace qorx::db {
class Connection;
}

namespace qorx::impexp {

class KeyMap;

struct LoaderContext
{
    db::Connection& db;
    // The export folder.
    QString folder;
    const KeyMap& keys;
    // lusr of every imported mapping-object header.
    QString lastModifiedUser;
    // Told after each file.
    FileLoaded loaded = {};
};

// Zqmap120.dat, Zqmap130.dat, Zqmap140.dat, Zqmap160.dat and zqmap170.dat into zqmap120,
// zqmap130, zqmap140, zqmap160 and zqmap170; the headers get lusr and ldat (now) of the import.
void loadMappingRecords(const LoaderContext& context);

// Zqmap105.dat into zqmap105; a profile stored under another key gets the development version
// "D" + its new version from the second character on.
void loadDevelopmentVrcs(const LoaderContext& context);

// Zqmap110.dat, Zqmap125.dat, Zqmap135.dat, Zqmap145.dat, Zqmap165.dat and zqmap175.dat into the
// revision tables.
void loadRevisions(const LoaderContext& context);

// Zqmap150.dat: the global functions whose names the repository does not hold yet.
void loadGlobalFunctions(db::Connection& db, const QString& folder, const FileLoaded& loaded = {});

// Zqlib100.dat and, with `revisions`, Zqlib105.dat: a record whose row exists (the same key and
// name, and revision) updates it, any other is inserted.
void loadLibrary(const LoaderContext& context, bool revisions);

} // namespace qorx::impexp
