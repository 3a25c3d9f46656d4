// Times loading a large generated run-time dictionary (2,000 tables, 60,000 fields) against
// bulk-loading the files that load wrote, on SQLite and, when QORX_BENCH_PG (or QORX_TEST_PG) holds
// a server's connection string, on PostgreSQL. Loading should cost at most twice the bulk loads.
//
//   bench_dictionary_load [TABLES [FIELDS_PER_TABLE]]

#include "db/BulkCopy.h"
#include "DictionaryLoader.h"
#include "RepositorySchema.h"
#include "TextStream.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace qorx;
using namespace qorx::dict;

namespace {

void put(const QString& path, const QStringList& lines)
{
    writeLatin1File(path, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QString entry(const QString& code, const QString& field)
{
    return (code + QLatin1Char('.') + field).leftJustified(17);
}

// 40 packages x modules, tables spread evenly, every table with its fields, a combined field and
// two indexes; one domain folder per package with string, date, UTC and enumerated domains.
void generate(const QString& root, int tables, int fieldsPerTable)
{
    const int folders = 40;
    for (int f = 0; f < folders; ++f) {
        const QString pkg = QStringLiteral("t%1").arg(QChar('a' + f % 26));
        const QString mod = QStringLiteral("m%1").arg(f, 2, 10, QLatin1Char('0'));
        const QString folder = root + QLatin1Char('/') + pkg + mod;
        QDir().mkpath(folder);
        for (int t = f; t < tables; t += folders) {
            const QString code = pkg + mod + QStringLiteral("%1").arg(t / folders, 3, 10, QLatin1Char('0'));
            QStringList lines{QStringLiteral("R"), QStringLiteral("x:VERS:6")};
            for (int k = 0; k < fieldsPerTable; ++k) {
                const QString name = QStringLiteral("f%1").arg(k, 3, 10, QLatin1Char('0'));
                lines << QStringLiteral("F") << QStringLiteral("x:NAME:") + code + QLatin1Char('.') + name
                      << QStringLiteral("x:DOMA:") + pkg + QStringLiteral("dom%1").arg(k % 10)
                      << QStringLiteral("x:FILL:%1").arg(k == 0 ? 1 : 0);
                if (k == fieldsPerTable - 1)
                    lines << QStringLiteral("x:DBAS:0")
                          << QStringLiteral("x:CHIL:") + entry(code, QStringLiteral("f000")) + entry(code, QStringLiteral("f001"));
                else
                    lines << QStringLiteral("x:DBAS:1") << QStringLiteral("x:DEFA:default: %1").arg(k);
            }
            lines << QStringLiteral("A");
            for (int i = 1; i <= 2; ++i)
                lines << QStringLiteral("I") << QStringLiteral("x:IDNO:%1").arg(i) << QStringLiteral("x:ACTI:1")
                      << QStringLiteral("x:DUPL:%1").arg(i - 1)
                      << QStringLiteral("x:KEYF:") + entry(code, QStringLiteral("f000")) + entry(code, QStringLiteral("f00%1").arg(i));
            put(folder + QStringLiteral("/d") + code, lines);
        }
    }
    for (int p = 0; p < 26 && p < folders; ++p) {
        const QString pkg = QStringLiteral("t%1").arg(QChar('a' + p));
        const QString folder = root + QStringLiteral("/d") + pkg + QStringLiteral(".pd");
        QDir().mkpath(folder);
        QStringList lines;
        for (int d = 0; d < 10; ++d) {
            lines << QStringLiteral("D") << QStringLiteral("x:NAME:") + pkg + QStringLiteral("dom%1").arg(d);
            const char* types[] = {"S", "D", "U", "E"};
            lines << QStringLiteral("x:TYPE:%1").arg(QString::fromLatin1(types[d % 4]));
            if (d % 4 == 3) {
                lines << QStringLiteral("x:BSET:5");
                for (int c = 1; c <= 5; ++c)
                    lines << QStringLiteral("X%1v%2~Value %2~").arg(c, 3, 10, QLatin1Char('0')).arg(c);
            } else {
                lines << QStringLiteral("x:CLEN:%1").arg(6 + d);
            }
        }
        put(folder + QStringLiteral("/d") + pkg + QStringLiteral(".pd"), lines);
    }
}

struct Repository
{
    QString connectionString;
    QString dropName; // PostgreSQL database to drop afterwards
    QString admin;
};

Repository createRepository(db::Engine engine, const QString& folder, const QString& admin)
{
    Repository r;
    if (engine == db::Engine::SQLite) {
        r.connectionString = QStringLiteral("Provider=SQLite;Data Source=") + folder + QStringLiteral("/bench.db");
    } else {
        db::ConnectionInfo info = db::ConnectionInfo::parse(admin);
        r.dropName = QStringLiteral("qorx_bench_%1").arg(QRandomGenerator::global()->generate() % 1000000);
        db::Connection::open(info)->exec(QStringLiteral("CREATE DATABASE ") + r.dropName);
        info.initialCatalog = r.dropName;
        r.connectionString = info.toString();
        r.admin = admin;
    }
    auto c = db::Connection::open(r.connectionString);
    schema::initRepository(*c, false);
    return r;
}

void dropRepository(const Repository& r)
{
    if (!r.dropName.isEmpty())
        db::Connection::open(r.admin)->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + r.dropName +
                                            QStringLiteral(" WITH (FORCE)"));
}

bool runEngine(const char* name, db::Engine engine, const QString& dictionary, const QString& work, const QString& admin)
{
    const Repository repo = createRepository(engine, work, admin);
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
    const qint64 loadMs = timer.elapsed();
    if (!ok) {
        std::fprintf(stderr, "%s: load failed: %s\n", name, qPrintable(loader.error()));
        dropRepository(repo);
        return false;
    }

    // The same files, bulk-loaded alone into an emptied repository.
    for (int t = DdTableCount - 1; t >= 0; --t)
        connection->exec(QStringLiteral("delete from ") + ddTableName(ddTableAt(t)) + QStringLiteral(" where appl = ?"),
                         {s.application});
    timer.restart();
    for (int t = 0; t < DdTableCount; ++t) {
        const db::BcpOutcome o = db::runBulkCopy(target, ddTableName(ddTableAt(t)), dictionary);
        if (!o.ok) {
            std::fprintf(stderr, "%s: bulk copy failed: %s\n", name, qPrintable(o.message));
            dropRepository(repo);
            return false;
        }
    }
    const qint64 bulkMs = timer.elapsed();

    // A replacement of the whole dictionary, for the record.
    s.overWrite = true;
    timer.restart();
    const bool again = loader.load();
    const qint64 reloadMs = timer.elapsed();

    const double ratio = bulkMs > 0 ? static_cast<double>(loadMs) / static_cast<double>(bulkMs) : 0.0;
    std::printf("%-10s rows: %d tables, %d fields | load %6lld ms | bulk loads alone %6lld ms | ratio %.2f %s"
                " | overwrite reload %6lld ms%s\n",
                name, loader.rowsWritten(DdTable::Tables), loader.rowsWritten(DdTable::Fields),
                static_cast<long long>(loadMs), static_cast<long long>(bulkMs), ratio,
                ratio <= 2.0 ? "(within 2x)" : "(ABOVE 2x)", static_cast<long long>(reloadMs), again ? "" : " FAILED");
    dropRepository(repo);
    return ratio <= 2.0 && again;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int tables = args.size() > 1 ? args[1].toInt() : 2000;
    const int fields = args.size() > 2 ? args[2].toInt() : 30;
    QTemporaryDir work;
    qputenv("QORX_TEMP", (work.path() + QStringLiteral("/temp")).toLocal8Bit());
    const QString dictionary = work.path() + QStringLiteral("/dd");

    QElapsedTimer timer;
    timer.start();
    generate(dictionary, tables, fields);
    std::printf("generated %d tables x %d fields in %lld ms\n", tables, fields, static_cast<long long>(timer.elapsed()));

    bool ok = runEngine("SQLite", db::Engine::SQLite, dictionary, work.path(), {});
    QString admin = qEnvironmentVariable("QORX_BENCH_PG");
    if (admin.isEmpty())
        admin = qEnvironmentVariable("QORX_TEST_PG");
    if (!admin.isEmpty())
        ok = runEngine("PostgreSQL", db::Engine::PostgreSQL, dictionary, work.path(), admin) && ok;
    else
        std::printf("PostgreSQL skipped: set QORX_BENCH_PG to a server's connection string\n");
    return ok ? 0 : 1;
}
