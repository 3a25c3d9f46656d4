#pragma once

// Bulk-load files and the bulk-copy command that loads them, shared by every writer of such
// files (the dictionary loader, the source-database importer, the comparison workers). The
// command text, for logs with the password masked, is the bulk-copy tool's classic command line;
// the program itself, the stand-in apps/bcp, gets an argument vector without the password, which
// travels in the environment.

#include "Process.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace qorx::db {

// One repository row as a line of a bulk-load file: the values joined by the separator, written
// as they stand (no quoting, no escape, no trimming). A trailing separator leaves the table's last
// column empty; the terminator ("|" for the "ORACLE" database type, else nothing) follows the last
// value. The line break is the text stream's, not part of the result.
QString bulkLoadLine(const QStringList& values, const QString& separator, bool trailingSeparator = false,
                     const QString& terminator = {});

// The path of a table's bulk-load file in a folder: folder, separator, table, ".dat".
QString bulkLoadFilePath(const QString& folder, const QString& table);

// One run of the bulk-copy program, piece by piece.
struct BulkCopyCommand
{
    QString database; // the repository database (for SQLite: the repository file)
    QString table;
    QString file; // the bulk-load file, a native path
    QString separator;
    QString server;
    QString user;
    QString password;
    QString errorFile; // optional " -e" file
    // "|" when every line ends with it (the "ORACLE" database type). The classic command text has
    // no place for it; the program gets it as "-r".
    QString rowTerminator;

    // "bcp DB..TABLE in "FILE" /c -m 1 -b 1000 -C RAW -t "SEP" -S SERVER -U "USER" -P "PASSWORD" [-e "ERR"]".
    QString text() const;
    // The same with the password shown as "****", for logs.
    QString maskedText() const;
    // The program's arguments: the same options without -P, with -r when a row terminator is set.
    QStringList arguments() const;
    // Runs the stand-in next to the host, hidden, and waits for it (timeoutMs < 0: no limit).
    ProcessResult run(int timeoutMs = -1) const;
};

// Where a writer's bulk copies go and how they log in.
struct BcpTarget
{
    QString database;
    QString server;
    QString user;
    QString password;
    QString separator;
    // "|" when every line ends with it (the "ORACLE" database type); see BulkCopyCommand.
    QString rowTerminator;
};

// The target of a repository reached through a connection string: the database file (SQLite) or
// the database on its server (PostgreSQL), with the login of the connection.
BcpTarget bcpTargetFor(const QString& connectionString, const QString& separator);

// The command of one table's file "folder/table.dat" for a target.
BulkCopyCommand bcpCommand(const BcpTarget& target, const QString& table, const QString& folder,
                           const QString& errorFile = {});

// The command text of one table: "bcp db..table in "folder\table.dat" /c -m 1 -b 1000 -C RAW -t "sep"
// -S server -U "user" -P "password"", with " -e "errorFile"" appended when an error file is named.
// `maskPassword` puts "****" in place of the password, for logs.
QString bcpCommandLine(const BcpTarget& target, const QString& table, const QString& folder,
                       const QString& errorFile = {}, bool maskPassword = false);

// The argument vector that starts the bulk-copy program with the same pieces as the command text,
// without "-P": the password travels in the environment.
QStringList bcpArguments(const BcpTarget& target, const QString& table, const QString& folder,
                         const QString& errorFile = {});

struct BcpOutcome
{
    bool ok = false;
    int exitCode = -1;
    QString message; // why the load failed: the program's output or the error file's first lines
};

// Runs one bulk copy of "folder/table.dat" and waits for it: hidden, argument vector, password in
// the environment, exit code and error file read. Never throws; a program that cannot start is a
// failed outcome.
//
// Without `errorFile` the rejected lines go to a private temporary file that is read and removed
// here (they may hold a stored password). With it, that file is named in the command and left in
// place for the caller to judge (the comparison workers keep "Upload_<table>Err.TXT" in their run
// folder).
BcpOutcome runBulkCopy(const BcpTarget& target, const QString& table, const QString& folder,
                       const QString& errorFile = {});

// The signature of runBulkCopy, so that a writer can be given another runner (tests fail a table).
using BcpRunner = std::function<BcpOutcome(const BcpTarget& target, const QString& table,
                                           const QString& folder, const QString& errorFile)>;

} // namespace qorx::db
