#pragma once

#include <QString>
#include <QStringList>

namespace qorx::host {

// The repository connection of a command: "--repo CONNECTION" (or "--repo=CONNECTION"), which is
// taken out of args, else $QORX_REPO, else "./qorx.db". A bare path means SQLite. A connection
// string without a password takes $QORX_REPO_PASSWORD when that is set (PostgreSQL also finds
// one in libpq's PGPASSWORD and ~/.pgpass). Throws QorxError when --repo has no value.
QString takeRepoOption(QStringList& args);

// The database file of an SQLite connection string, empty for another engine or a string that
// does not parse: what a command must never clear away or write over.
QString sqliteFileOf(const QString& connection);

// Refuses (QorxError 5) what would lose a file that must stay: a log file that is the repository
// or any other database, and a folder to clear that holds (or is a parent of) the repository, the
// log file or the current folder, links resolved. Empty arguments are not looked at.
void refuseToLoseFiles(const QString& repo, const QString& logFile, const QString& folderToClear);

// Takes a flag ("--add-missing") out of args; true when it was there.
bool takeFlag(QStringList& args, const QString& flag);

// Takes "OPTION VALUE..." (`count` values) out of args; empty when the option is absent. Throws
// QorxError naming `command` when the values are missing.
QStringList takeOptionValues(QStringList& args, const QString& option, int count, const QString& command);
QString takeOptionValue(QStringList& args, const QString& option, const QString& command);
// The same for arguments whose values readOptions has checked.
QString takeOptionValue(QStringList& args, const QString& option);

} // namespace qorx::host
