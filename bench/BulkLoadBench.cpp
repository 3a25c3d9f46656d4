// Times bulk loads of 1,000,000 dictionary field rows (zqddi150) into a fresh SQLite repository
// and, when $QORX_TEST_PG (or the first argument) names a PostgreSQL server, into a fresh
// PostgreSQL database there. Prints rows per second for each engine.
//
//   build/bin/bench_bulkload [POSTGRES-CONNECTION] [--rows N]

#include "QorxError.h"
#include "RepositorySchema.h"
#include "db/BulkLoader.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <ctime>

namespace {

using namespace qorx;

// Lines as the dictionary loader writes them: fields table by table (50 per table, tables in
// ascending code order as the dictionary folder lists them), 13 values and a trailing separator
// for the empty description.
void writeFile(const QString& path, qint64 rows)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw QorxError(53, QStringLiteral("bench"), QStringLiteral("cannot write %1").arg(path));
    QByteArray buf;
    buf.reserve(1 << 20);
    for (qint64 i = 0; i < rows; ++i) {
        const qint64 table = i / 50;
        buf += "ERP62|tc|m";
        buf += QByteArray::number(table / 1000).rightJustified(2, '0');
        buf += '|';
        buf += QByteArray::number(table % 1000).rightJustified(3, '0');
        buf += "|fld";
        buf += QByteArray::number(i % 50);
        buf += '|';
        buf += QByteArray::number(i % 50 + 1);
        buf += (i % 17 == 0) ? "|Y||0|N||" : "|N|tcitem|0|Y|0|";
        buf += (i % 9 == 0) ? "tcibd001.item|1|\r\n" : "||\r\n";
        if (buf.size() > (1 << 20) - 200) {
            f.write(buf);
            buf.clear();
        }
    }
    f.write(buf);
}

double load(const QString& connectionString, const QString& file, qint64 rows, const char* engine)
{
    auto c = db::Connection::open(connectionString, db::OpenMode::CreateIfMissing);
    schema::initRepository(*c, false);
    QElapsedTimer t;
    t.start();
    const std::clock_t cpu0 = std::clock();
    const auto r = db::bulkLoad(*c, QStringLiteral("zqddi150"), file);
    const double seconds = t.nsecsElapsed() / 1e9;
    const double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
    if (r.rowsLoaded != rows)
        throw QorxError(db::DatabaseError, QStringLiteral("bench"),
                        QStringLiteral("%1 rows loaded, %2 expected").arg(r.rowsLoaded).arg(rows));
    // On a busy machine the wall time also counts other programs; the client's own processor
    // time is shown beside it (for PostgreSQL the server's work is not in it).
    std::printf("%-10s %9lld rows in %6.2f s = %9.0f rows/s (client processor time %5.2f s)\n", engine,
                static_cast<long long>(rows), seconds, rows / seconds, cpu);
    return rows / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    qint64 rows = 1000000;
    const qsizetype ri = args.indexOf(QStringLiteral("--rows"));
    if (ri >= 0 && ri + 1 < args.size()) {
        rows = args.at(ri + 1).toLongLong();
        args.remove(ri, 2);
    }
    const QString pg = args.isEmpty() ? qEnvironmentVariable("QORX_TEST_PG") : args.first();
    try {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("zqddi150.dat"));
        writeFile(file, rows);
        load(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("bench.db")), file, rows,
             "SQLite");
        if (!pg.isEmpty()) {
            const QString name = QStringLiteral("qorx_bench_%1").arg(QCoreApplication::applicationPid());
            auto admin = db::Connection::open(pg);
            admin->exec(QStringLiteral("CREATE DATABASE %1").arg(name));
            db::ConnectionInfo info = db::ConnectionInfo::parse(pg);
            info.initialCatalog = name;
            try {
                load(info.toString(), file, rows, "PostgreSQL");
            } catch (...) {
                admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
                throw;
            }
            admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        } else {
            std::printf("PostgreSQL skipped: set QORX_TEST_PG or pass a connection string\n");
        }
    } catch (const QorxError& e) {
        std::fprintf(stderr, "bench_bulkload: %s\n", e.description().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
