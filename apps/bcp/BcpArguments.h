#pragma once

// The command line of the bulk-copy tool, as the components build it:
//   bcp DATABASE..TABLE in "FILE" /c -m 1 -b 1000 -C RAW -t "SEP" -S SERVER -U "USER" [-P "PASSWORD"] [-e "ERRFILE"]
// DATABASE is the repository file for SQLite (a path, or a name ending in .db), else the
// PostgreSQL database on SERVER (host[:port]). Without -P the password comes from
// $QORX_BCP_PASSWORD, so that it never stands on a command line.

#include "db/BulkLoader.h"

#include <QString>
#include <QStringList>

namespace qorx::bcp {

inline constexpr const char* kPasswordVariable = "QORX_BCP_PASSWORD";

struct BcpArguments
{
    QString database;
    QString table;
    QString file;
    QString server;
    QString user;
    QString password;
    bool passwordGiven = false;
    db::BulkLoadOptions options;

    // The repository connection string the load goes to.
    QString connectionString() const;
};

// Throws QorxError naming the fault for a command line it cannot read.
BcpArguments parseArguments(const QStringList& args, const QString& passwordFromEnvironment);

} // namespace qorx::bcp
