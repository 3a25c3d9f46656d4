#pragma once

// The bulk-copy command that the writers of bulk-load files build, and the way they run it:
// the text (for logs, with the password masked) is the tool's classic command line; the program
// itself, the stand-in apps/bcp, gets an argument vector without the password, which travels in
// the environment.

#include "Process.h"

#include <QString>
#include <QStringList>

namespace qorx::db {

struct BulkCopyCommand
{
    QString database;  // the repository database (for SQLite: the repository file)
    QString table;
    QString file;      // the bulk-load file, a native path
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

} // namespace qorx::db
