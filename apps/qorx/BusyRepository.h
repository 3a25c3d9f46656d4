#pragma once

#include "Commands.h"

namespace qorx::db {
class BusyWatch;
}

namespace qorx::host {

// After a command that failed: when a statement of it gave up waiting for a lock that another
// program held on the repository, one line that says so, who held it where the engine tells, and
// what to do. A component that records only that its operation failed (a mapping-object save)
// leaves the reason to this line.
void reportBusyRepository(const QString& command, const db::BusyWatch& watch, Io& io);

} // namespace qorx::host
