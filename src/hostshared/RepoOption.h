#pragma once

#include <QString>

namespace qorx::host {

class CommandLine;

// The repository connection of a command line read with kRepoOptionSpec: its --repo, else
// $QORX_REPO, else "./qorx.db". A bare path means SQLite. A connection string without a password
// takes $QORX_REPO_PASSWORD when that is set (PostgreSQL also finds one in libpq's PGPASSWORD and
// ~/.pgpass). Throws QorxError when --repo is given empty.
QString repoConnection(const CommandLine& line);

// The database file of an SQLite connection string, empty for another engine or a string that
// does not parse: what a command must never clear away or write over.
QString sqliteFileOf(const QString& connection);

// Refuses (QorxError 5) what would lose a file that must stay: a log file that is the repository
// or any other database, and a folder to clear that holds (or is a parent of) the repository, the
// log file or the current folder, links resolved. Empty arguments are not looked at.
void refuseToLoseFiles(const QString& repo, const QString& logFile, const QString& folderToClear);

} // namespace qorx::host
