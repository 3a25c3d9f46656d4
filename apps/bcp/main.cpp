// Stand-in for the bulk-copy tool: loads one bulk-load file into one repository table.
#include "BcpArguments.h"

#include "QorxError.h"
#include "db/BulkLoader.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Drops the program name, so that index 0 is the DATABASE..TABLE word parseArguments expects.
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        out << "Usage: bcp DATABASE..TABLE in \"FILE\" /c [-m N] [-b N] [-C RAW] [-t \"SEP\"] [-r \"|\"]\n"
            << "           [-S SERVER] [-U \"USER\"] [-P \"PASSWORD\"] [-e \"ERRFILE\"]\n\n"
            << "Loads FILE into TABLE by column position, all lines or none. DATABASE is the SQLite\n"
            << "repository file, or the PostgreSQL database on SERVER (host[:port]). Without -P the\n"
            << "password is read from $" << qorx::bcp::kPasswordVariable << ".\n";
        // Both cases print the same help, but a call without arguments counts as failed, while
        // asking for help succeeds.
        return args.isEmpty() ? 1 : 0;
    }
    try {
        const auto a = qorx::bcp::parseArguments(args, qEnvironmentVariable(qorx::bcp::kPasswordVariable));
        auto connection = qorx::db::Connection::open(a.connectionString());
        out << "Starting copy...\n";
        // The stream buffers its text, so without the flush this line might not show until the
        // load is over.
        out.flush();
        const auto r = qorx::db::bulkLoad(*connection, a.table, a.file, a.options);
        out << r.rowsLoaded << " rows copied.\n";
        return 0;
    } catch (const qorx::QorxError& e) {
        err << "bcp: " << e.description() << "\n";
        return 1;
    }
}
