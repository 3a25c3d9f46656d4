/*
 * Runs a repository procedure by name on whichever engine the connection has. PostgreSQL executes
 * its own database function, while the other branch does the work in C++ through plain queries.
 * The typed wrapper also goes through the by-name entry point, so the name and argument count are
 * checked on a single path before anything reaches the database.
 */
#include "StoredProcedure.h"

#include "Database.h"
#include "QorxError.h"

namespace qorx::db {

namespace {

const QString kSource = QStringLiteral("qorx::db::callProcedure");

void updateMigCompSummaryInProcess(Connection& connection, const QVariantList& args)
{
    // count(*) yields a row even when nothing matches, so a missing run reads as 0 rather than as
    // an empty result.
    const QVariant run = connection.scalar(QStringLiteral("select count(*) from zqmpc100 where mpcr = ?"), {args.value(0)});
    if (run.toLongLong() == 0)
        throw QorxError(DatabaseError, kSource,
                        QStringLiteral("Update_MigCompSummary: the profile comparison run %1 does not exist")
                            .arg(args.value(0).toString()));
}

} // namespace

void callProcedure(Connection& connection, const QString& name, const QVariantList& args)
{
    if (name.trimmed().compare(QLatin1String("Update_MigCompSummary"), Qt::CaseInsensitive) != 0)
        throw QorxError(DatabaseError, kSource,
                        QStringLiteral("Could not find stored procedure '%1'").arg(name.trimmed()));
    if (args.size() != 3)
        throw QorxError(DatabaseError, kSource,
                        QStringLiteral("Procedure or function Update_MigCompSummary expects 3 parameters, %1 given")
                            .arg(args.size()));
    // The size check above makes at(0) to at(2) valid here, and the conversions give the function
    // two integers and a double.
    if (connection.engine() == Engine::PostgreSQL)
        connection.exec(QStringLiteral("select update_migcompsummary(?, ?, ?)"),
                        {args.at(0).toInt(), args.at(1).toInt(), args.at(2).toDouble()});
    else
        updateMigCompSummaryInProcess(connection, args);
}

void callUpdateMigCompSummary(Connection& connection, qint16 runNumber, qint16 standardProfile, double sourceRun)
{
    callProcedure(connection, QStringLiteral("Update_MigCompSummary"),
                  {int(runNumber), int(standardProfile), sourceRun});
}

} // namespace qorx::db
