#pragma once

// A generation reads the dictionaries of its profile's applications: one that a load or a
// source import is changing, or that such a run left half done when it was ended, gives documents
// of a dictionary that is neither the old one nor the new one (or none at all).

#include "Commands.h"

namespace qorx::host {

// Refuses, on standard error, each application of profile `profile` (its source and target)
// whose dictionary load (`qorx load-dictionary`) or table import (`qorx import-source`) runs now
// or ended without finishing, naming the run's holder and, for one that ended, the --recover that
// undoes it. True when there was such an application; false too when the profile or the
// repository cannot be read (the command's own run says so).
bool refuseUnfinishedLoads(const QString& command, const QString& repo, int profile, Io& io);

} // namespace qorx::host
