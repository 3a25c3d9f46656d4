#pragma once

// The repository of generated mapping objects that bench_xmlgenerator times `qorx generate-xml`
// over, and that the training of the profile-guided build runs it over: one migration profile
// (number 1) of OBJECTS target tables "tb000000", "tb000001", ... of FIELDS fields each, every
// object with its header, main-query parts, function, rules and index, over one source table.

#include "db/Database.h"

#include <QString>

namespace qorx::bench {

// The table code of the `i`-th object (from 0).
QString xmlBenchCode(int i);

// Writes the rows into a repository whose tables exist and are empty, in one transaction.
void generateXmlBenchRepository(db::Connection& c, int objects, int fields);

} // namespace qorx::bench
