#pragma once

// Reading texts of an SQLite statement's current row as Qt's driver reads them, for the gateway's
// cursor, which reads every value of every row.

#include "AsciiText.h"

#include <QString>

struct sqlite3_stmt;

namespace qorx::db {

// A text column: ASCII, the most of what is stored, as it stands (it reads the same in every
// encoding); other text through SQLite's own UTF-16, as the driver reads it, except bytes that
// are not UTF-8, which read as U+FFFD where the driver makes other characters of them.
QString sqliteColumnText(sqlite3_stmt* statement, int column);

} // namespace qorx::db
