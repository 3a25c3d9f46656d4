#pragma once

// Reading texts of an SQLite statement's current row below Qt's driver, with the driver's result:
// for the gateway and for the runner's sources, which both read every value of every row.

#include "AsciiText.h"

#include <QString>

struct sqlite3_stmt;

namespace qorx::db {

// A text column: ASCII, the most of what is stored, as it stands (it reads the same in every
// encoding); other text through SQLite's own UTF-16, as the driver reads it.
QString sqliteColumnText(sqlite3_stmt* statement, int column);

// Steps a statement on to its next row, where starting it already stepped to the first one
// (`firstWaiting` until that row is read). False at the end, and after a failure, which ends the
// rows as the driver ends them.
bool sqliteStepOn(sqlite3_stmt* statement, bool& firstWaiting, bool& atRow);

} // namespace qorx::db
