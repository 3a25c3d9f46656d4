// Times loading a large generated run-time dictionary (2,000 tables, 60,000 fields) against
// bulk-loading the files that load wrote, on SQLite and, when QORX_BENCH_PG (or QORX_TEST_PG) holds
// a server's connection string, on PostgreSQL. Loading should cost at most twice the bulk loads.
//
//   bench_dictionary_load [TABLES [FIELDS_PER_TABLE]]

#include "BenchSupport.h"
#include "DictionaryLoader.h"
#include "db/BulkCopy.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace qorx;
using namespace qorx::dict;

namespace {

// Measures one dictionary load per engine and judges it by the time a bare bulk copy of the same
// files needs. main generates one dictionary, and runEngine takes it through a repository of its
// own: a timed load, a timed bulk copy, then a timed overwriting load. The order matters, because
// the bulk copy reads the files the first load left in the dictionary folder, and the last load
// needs rows to replace. Both return paths after a failure drop the repository, as the normal end
// does.
bool runEngine(const char* name, db::Engine engine, const QString& dictionary, const QString& work,
               const QString& admin)
{
    const bench::Repository repo = bench::createRepository(engine, work, admin);
    const db::BcpTarget target = db::bcpTargetFor(repo.connectionString, QStringLiteral("|"));
    auto connection = db::Connection::open(repo.connectionString);

    DictionaryLoader loader;
    DictionaryLoadSettings& s = loader.settings();
    s.application = QStringLiteral("BENCH");
    s.description = QStringLiteral("generated");
    s.sourceDirectory = dictionary;
    s.dataBaseType = QStringLiteral("SQL SERVER");
    s.dataBaseName = target.database;
    s.dataBaseServer = target.server;
    s.dataBaseUserName = target.user;
    s.password = target.password;
    loader.setConnection(connection);

    QElapsedTimer timer;
    timer.start();
    const bool ok = loader.load();
    // Read before the result is tested, so that reporting a failure or dropping the repository
    // never counts as load time.
    const qint64 loadMs = timer.elapsed();
    if (!ok) {
        std::fprintf(stderr, "%s: load failed: %s\n", name, qPrintable(loader.error()));
        bench::dropRepository(repo);
        return false;
    }

    // The same files, bulk-loaded alone into an emptied repository.
    for (int t = DdTableCount - 1; t >= 0; --t)
        connection->exec(QStringLiteral("delete from ") + ddTableName(ddTableAt(t)) +
                             QStringLiteral(" where appl = ?"),
                         {s.application});
    // Restarted after the deletes, so emptying the tables is not charged to the bulk copies.
    timer.restart();
    for (int t = 0; t < DdTableCount; ++t) {
        const db::BcpOutcome o = db::runBulkCopy(target, ddTableName(ddTableAt(t)), dictionary);
        if (!o.ok) {
            std::fprintf(stderr, "%s: bulk copy failed: %s\n", name, qPrintable(o.message));
            bench::dropRepository(repo);
            return false;
        }
    }
    const qint64 bulkMs = timer.elapsed();

    // A replacement of the whole dictionary, for the record.
    s.overWrite = true;
    // The tables now hold the rows just bulk-copied, so this load has a full dictionary to
    // replace.
    timer.restart();
    const bool again = loader.load();
    const qint64 reloadMs = timer.elapsed();

    // Times are whole milliseconds. A load of 3000 ms against 1600 ms gives 1.88, within the
    // limit; a bulk time of 0 gives ratio 0 instead of a division by zero.
    const double ratio = bulkMs > 0 ? static_cast<double>(loadMs) / static_cast<double>(bulkMs) : 0.0;
    std::printf("%-10s rows: %d tables, %d fields | load %6lld ms | bulk loads alone %6lld ms | ratio %.2f %s"
                " | overwrite reload %6lld ms%s\n",
                name, loader.rowsWritten(DdTable::Tables), loader.rowsWritten(DdTable::Fields),
                static_cast<long long>(loadMs), static_cast<long long>(bulkMs), ratio,
                ratio <= 2.0 ? "(within 2x)" : "(ABOVE 2x)", static_cast<long long>(reloadMs),
                again ? "" : " FAILED");
    bench::dropRepository(repo);
    // The reload has to succeed, but its time is only printed and does not affect the result.
    return ratio <= 2.0 && again;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The second argument is fields per table, not a total: the defaults give 2000 x 30 = 60,000
    // fields.
    const int tables = args.size() > 1 ? args[1].toInt() : 2000;
    const int fields = args.size() > 2 ? args[2].toInt() : 30;
    QTemporaryDir work;
    qputenv("QORX_TEMP", (work.path() + QStringLiteral("/temp")).toLocal8Bit());
    const QString dictionary = work.path() + QStringLiteral("/dd");

    QElapsedTimer timer;
    timer.start();
    bench::generateDictionary(dictionary, tables, fields);
    std::printf("generated %d tables x %d fields in %lld ms\n", tables, fields,
                static_cast<long long>(timer.elapsed()));

    // Both engines read the same generated folder. The PostgreSQL call stands left of the && so
    // that it runs even when SQLite missed the target.
    bool ok = runEngine("SQLite", db::Engine::SQLite, dictionary, work.path(), {});
    const QString admin = bench::postgresAdmin();
    if (!admin.isEmpty())
        ok = runEngine("PostgreSQL", db::Engine::PostgreSQL, dictionary, work.path(), admin) && ok;
    else
        std::printf("PostgreSQL skipped: set QORX_BENCH_PG to a server's connection string\n");
    return ok ? 0 : 1;
}
