#pragma once

#include "Commands.h"

namespace qorx::db {
class BusyWatch;
class MissingTableWatch;
}

namespace qorx::host {

// After a command that failed: when a statement of it gave up waiting for a lock that another
// program held on the repository, one line that says so, who held it where the engine tells, and
// what to do. A component that records only that its operation failed (a mapping-object save)
// leaves the reason to this line.
void reportBusyRepository(const QString& command, const db::BusyWatch& watch, Io& io);

// After a command that failed: when a statement of it found no table of the repository's in its
// database, one line that says the database is no qorx repository and how to make one, or, for a
// repository without a table that later versions added, how to add it. The engine's own words
// ("no such table: zqmap100") name neither.
void reportNoRepository(const QString& command, const db::MissingTableWatch& watch, Io& io);

} // namespace qorx::host
