#pragma once

// What the benchmarks share: a generated run-time dictionary folder and a repository of its own
// on either engine.

#include "db/Database.h"

#include <QString>

namespace qorx::bench {

// A run-time dictionary folder under `root`: 40 packages x modules, tables spread evenly, every
// table with its fields, a combined field and two indexes; one domain folder per package with
// string, date, UTC and enumerated domains. Table codes are package, module and a three-digit
// number ("tam00" + "000"); fields are f000, f001 ...; domains <package>dom0 to dom9.
void generateDictionary(const QString& root, int tables, int fieldsPerTable);

struct Repository
{
    QString connectionString;
    QString dropName; // PostgreSQL database to drop afterwards
    QString admin;
};

// An SQLite repository file in `folder`, or a new PostgreSQL database on the server of `admin`,
// with the repository's tables.
Repository createRepository(db::Engine engine, const QString& folder, const QString& admin);
void dropRepository(const Repository& repository);

// QORX_BENCH_PG, else QORX_TEST_PG: a PostgreSQL server's connection string, or empty.
QString postgresAdmin();

} // namespace qorx::bench
