/*
 * Adds an explanation to the error output after a command has failed, from what two watch objects
 * saw while it ran. One function speaks of a lock held by another program, the other of a table
 * that was not found; each stays silent when its watch has nothing to tell. The second opens the
 * database again to tell a repository that lacks one table from a database that is no repository
 * at all.
 */
#include "BusyRepository.h"

#include "BusyText.h"
#include "QorxError.h"
#include "RepositorySchema.h"
#include "db/Database.h"

namespace qorx::host {

void reportBusyRepository(const QString& command, const db::BusyWatch& watch, Io& io)
{
    if (!watch.busy())
        return;
    io.err << "qorx " << command << ": "
           << busySentence(QStringLiteral("the repository"), watch.holder(), watch.waitedMs())
           << " (see docs/repository.md)\n";
}

namespace {

QString named(const db::ConnectionInfo& info)
{
    return info.engine == db::Engine::SQLite
               ? QStringLiteral("the SQLite file %1").arg(info.dataSource)
               : QStringLiteral("the PostgreSQL database %1 on %2:%3").arg(info.initialCatalog, info.host()).arg(info.port());
}

} // namespace

void reportNoRepository(const QString& command, const db::MissingTableWatch& watch, Io& io)
{
    // A legacy source or a target database lacks tables of its own; only the repository's count.
    if (!watch.missing() || !schema::findTable(watch.table()))
        return;
    // The database asked is the one in which the table was missed, as the watch recorded it.
    const db::ConnectionInfo info = watch.database();
    bool repository = false;
    try {
        // Opened as it stands: a file that is not there is never made here.
        repository = db::Connection::open(info)->tableExists(QStringLiteral("zqmap100"));
    } catch (const QorxError&) {
        // Both messages below rest on knowing whether zqmap100 exists, so a database that cannot
        // be opened or asked gets neither.
        return;
    }
    // For SQLite the advice can be typed as it stands, such as qorx init --repo ./qorx.db; for
    // PostgreSQL it only points back to the connection already given.
    const QString again = info.engine == db::Engine::SQLite ? QStringLiteral("--repo ") + info.dataSource
                                                            : QStringLiteral("and the same --repo");
    if (!repository)
        io.err << "qorx " << command << ": " << named(info)
               << " is not a qorx repository: it has none of its tables (no zqmap100). Make it one with qorx init "
               << again << ", or name the repository with --repo or $QORX_REPO (see docs/getting-started.md)\n";
    else
        io.err << "qorx " << command << ": the repository, " << named(info) << ", has no table " << watch.table()
               << ", which this version of qorx uses: qorx init --add-missing " << again
               << " adds the tables it lacks\n";
}

} // namespace qorx::host
