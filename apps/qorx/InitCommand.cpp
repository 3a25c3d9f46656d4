/*
 * Turns the arguments of qorx init into one call of schema::initRepository and reports how many
 * tables it created and how many were already there. Parsing, help and the operand check come
 * before the connection is opened, so bad usage leaves no new database behind. The exit status is
 * 0 for success or help, 2 for bad usage and 1 for a QorxError.
 */
#include "CommandOptions.h"
#include "Commands.h"
#include "RepoOption.h"

#include "QorxError.h"
#include "RepositorySchema.h"
#include "db/Database.h"

namespace qorx::host {

int runInit(const QStringList& arguments, Io& io)
{
    const std::optional<CommandLine> line =
        readCommandLine(arguments, {kRepoOptionSpec, {"--add-missing", 0}}, QStringLiteral("qorx init"), io.err);
    if (!line)
        return 2;
    if (line->helpWanted()) {
        io.out << "Usage: qorx init [--repo CONNECTION] [--add-missing]\n\n"
               << "Creates the repository tables (and, on PostgreSQL, its stored procedure).\n"
               << "Refuses a database that already holds repository tables unless --add-missing is\n"
               << "given, which creates only the missing tables and indexes.\n\n"
               << "  --repo CONNECTION  a file path (SQLite) or a connection string such as\n"
               << "                     Provider=PostgreSQL;Data Source=host:port;Initial Catalog=db;User ID=u\n"
               << "                     (default: $QORX_REPO, else ./qorx.db); its password comes from\n"
               << "                     $QORX_REPO_PASSWORD, PGPASSWORD or ~/.pgpass, never the command line\n";
        return 0;
    }
    try {
        const QString repo = repoConnection(*line);
        const bool addMissing = line->has("--add-missing");
        if (!line->operands().isEmpty()) {
            io.err << "qorx init: unexpected argument '" << line->operands().first() << "'; see qorx init --help\n";
            return 2;
        }
        // CreateIfMissing lets a first run name a database file that is not there yet; qorx list
        // opens its connection without this mode.
        auto connection = db::Connection::open(repo, db::OpenMode::CreateIfMissing);
        const schema::InitResult r = schema::initRepository(*connection, addMissing);
        // Prints the redacted form of the connection rather than repo, whose text may hold more
        // than belongs in terminal output.
        io.out << "Repository " << connection->info().redacted() << ": " << r.created.size() << " tables created";
        if (!r.existing.isEmpty())
            io.out << ", " << r.existing.size() << " already there";
        io.out << "\n";
        return 0;
    } catch (const QorxError& e) {
        io.err << "qorx init: " << e.description() << "\n";
        return 1;
    }
}

} // namespace qorx::host
