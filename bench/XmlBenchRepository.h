#pragma once

// The repository of generated mapping objects that bench_xmlgenerator times `qorx generate-xml`
// over, and that the training of the profile-guided build runs it over: one migration profile
// (number 1) of OBJECTS target tables "tb000000", "tb000001", ... of FIELDS fields each, every
// object with its header, main-query parts, function, rules and index, over one source table.
// Their layouts are either the same in every object (field names, domains and rules place by
// place) or varied as the tables of a real profile are: each object its own field names, and the
// domains and rules shifted from place to place, so that nothing kept from the object before is
// found again at the same place.

#include "db/Database.h"

#include <QString>

namespace qorx::bench {

// The table code of the `i`-th object (from 0).
QString xmlBenchCode(int i);

enum class Layouts { Same, Varied };

// "same" or "varied".
const char* layoutsName(Layouts layouts);

// Writes the rows into a repository whose tables exist and are empty, in one transaction.
void generateXmlBenchRepository(db::Connection& c, int objects, int fields, Layouts layouts = Layouts::Same);

} // namespace qorx::bench
