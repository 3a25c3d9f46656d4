#pragma once

#include "db/Database.h"

#include <QString>

namespace qorx::test {

// The statements of a sample SQL file, one by one, its comment lines left out (the sample files
// hold no ";" in their literals). The samples write a line break as SQLite's char(13, 10);
// on PostgreSQL, which spells it chr, the file is read in that spelling.
void execSampleFile(db::Connection& c, const QString& path);

// Every file under `from`, into the same places under `to`.
void copyFolder(const QString& from, const QString& to);

} // namespace qorx::test
