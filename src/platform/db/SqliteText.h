#pragma once

// Reading texts of an SQLite statement's current row below Qt's driver, with the driver's result:
// for the gateway and for the runner's sources, which both read every value of every row.

#include <QString>

struct sqlite3_stmt;

namespace qorx::db {

// True when no byte has its high bit set (eight bytes at a time: most values are short, and every
// one is looked at).
bool isAsciiText(const char* text, qsizetype size);

// A text column: ASCII, the most of what is stored, as it stands (it reads the same in every
// encoding); other text through SQLite's own UTF-16, as the driver reads it.
QString sqliteColumnText(sqlite3_stmt* statement, int column);

} // namespace qorx::db
