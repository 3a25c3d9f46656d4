#pragma once

// The bulk-load files of the dictionary import and the bulk-copy command that loads them. Both
// writers of this subsystem (and later the comparison workers) build exactly the same command
// text; they differ only in where the pieces come from.

#include <QString>
#include <QStringList>

#include <functional>

namespace qorx::dict {

// One repository row as a line of a bulk-load file: the values joined by the separator, written
// as they stand (no quoting, no escape, no trimming). A trailing separator leaves the table's last
// column empty; the terminator ("|" for the "ORACLE" database type, else nothing) follows the last
// value. The line break is the text stream's, not part of the result.
QString bulkLoadLine(const QStringList& values, const QString& separator, bool trailingSeparator = false,
                     const QString& terminator = {});

// Where a bulk copy goes and how it logs in.
struct BcpTarget
{
    QString database;
    QString server;
    QString user;
    QString password;
    QString separator;
    // "|" when every line ends with it (the "ORACLE" database type); the command text of the
    // original has no place for it, the program gets it as its row-terminator option.
    QString rowTerminator;
};

// The target of a repository reached through a connection string: the database file (SQLite) or
// the database on its server (PostgreSQL), with the login of the connection.
BcpTarget bcpTargetFor(const QString& connectionString, const QString& separator);

// The command text of one table: "bcp db..table in "folder\table.dat" /c -m 1 -b 1000 -C RAW -t "sep"
// -S server -U "user" -P "password"", with " -e "errorFile"" appended when an error file is named.
// `maskPassword` puts "****" in place of the password, for logs.
QString bcpCommandLine(const BcpTarget& target, const QString& table, const QString& folder,
                       const QString& errorFile = {}, bool maskPassword = false);

// The path of a table's bulk-load file in a folder: folder, separator, table, ".dat".
QString bulkLoadFilePath(const QString& folder, const QString& table);

// The argument vector that starts the bulk-copy program with the same pieces as the command text,
// without "-P": the password travels in the environment.
QStringList bcpArguments(const BcpTarget& target, const QString& table, const QString& folder,
                         const QString& errorFile = {});

struct BcpOutcome
{
    bool ok = false;
    int exitCode = -1;
    QString message; // why the load failed: the error file's first lines or the program's output
};

// Runs one bulk copy and waits for it: hidden, argument vector, password in the environment, exit
// code and error file read. Never throws; a program that cannot start is a failed outcome.
using BcpRunner = std::function<BcpOutcome(const BcpTarget& target, const QString& table, const QString& folder)>;

BcpOutcome runBulkCopy(const BcpTarget& target, const QString& table, const QString& folder);

} // namespace qorx::dict
