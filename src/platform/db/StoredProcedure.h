#pragma once

// The repository's stored procedures. On PostgreSQL they are functions that `qorx init` creates;
// on SQLite the same behaviour runs here, so callers go through one entry point on both engines.

#include <QString>
#include <QVariantList>

namespace qorx::db {

class Connection;

// Calls a stored procedure by name (without regard to case) with its arguments by position.
// Throws QorxError for an unknown procedure or when the procedure fails.
void callProcedure(Connection& connection, const QString& name, const QVariantList& args);

// Update_MigCompSummary(run number, standard profile, source run): fails when the profile
// comparison run has no header row in zqmpc100.
void callUpdateMigCompSummary(Connection& connection, qint16 runNumber, qint16 standardProfile, double sourceRun);

} // namespace qorx::db
