// Imports generated export folders of one profile with N field rules (N/20 mapping objects, each
// a header, a query part and 20 rules) and the dictionary of its target application (3,000
// tables, 60,000 fields), for N = 20,000 and 100,000 (1,000 and 5,000 objects), into an empty
// repository; on SQLite and, when QORX_TEST_PG names a server, on PostgreSQL. Reports for each
// engine:
//   - the time of one import per N and the ratio between neighbouring sizes (target: five times
//     the records at most six times as long);
//   - the statements per record, and the floor: the rows the import stored reloaded into an empty
//     repository through the engine's own client in this program (target on PostgreSQL: the
//     import at most 1.5 times the reload), the peak memory of this program, and the peak memory of
//     one `qorx import-profile` of the folder in its own process, with its growth between the sizes
//     (target: at most 1.1 times; this program's own peak also holds the rows the floor reloads);
//   - the dictionary part: an import of the dictionary alone against db::bulkLoad of the same
//     files into an empty repository (target: at most 1.5 times).
//
//   bench_profile_import [N ...]

#include "ChildRun.h"
#include "EngineRuns.h"
#include "QorxError.h"
#include "RawEngine.h"
#include "RepositorySchema.h"
#include "TestRepository.h"
#include "clsImport.h"

#include "db/BulkLoader.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

using namespace qorx;

namespace {

constexpr int RulesPerObject = 20;
constexpr int DictionaryTables = 3000;
constexpr int FieldsPerTable = 20;
const char Sep = '\x01';

class Writer
{
public:
    Writer(const QString& folder, const char* name) : m_file(QDir(folder).filePath(QLatin1String(name)))
    {
        m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    ~Writer() { m_file.write(m_buffer); }
    void line(const QByteArray& text)
    {
        m_buffer += text;
        m_buffer += "\r\n";
        if (m_buffer.size() > (1 << 20)) {
            m_file.write(m_buffer);
            m_buffer.clear();
        }
    }

private:
    QFile m_file;
    QByteArray m_buffer;
};

QByteArray flat(std::initializer_list<QByteArray> values)
{
    QByteArray out;
    bool first = true;
    for (const QByteArray& v : values) {
        if (!first)
            out += Sep;
        out += v;
        first = false;
    }
    return out;
}

QByteArray code(int n)
{
    return QByteArray::number(n).rightJustified(3, '0');
}

void writeDictionary(const QString& folder)
{
    Writer header(folder, "zqddi100BTGT.dat");
    header.line(flat({"BTGT", "Bench target", "12/14/2026 09:00:00 AM", "srv", "/dd", "1"}));
    Writer tables(folder, "zqddi140BTGT.dat");
    Writer fields(folder, "zqddi150BTGT.dat");
    for (int t = 0; t < DictionaryTables; ++t) {
        const QByteArray module = "m" + QByteArray::number(t / 500).rightJustified(2, '0');
        tables.line(flat({"BTGT", "tb", module, code(t % 500)}));
        for (int f = 0; f < FieldsPerTable; ++f)
            fields.line(
                flat({"BTGT", "tb", module, code(t % 500), "f" + QByteArray::number(f).rightJustified(2, '0'),
                      QByteArray::number(f + 1), "N", "tctext", "0", "N", "", "", "", "Field"}));
    }
}

void writeLog(const QString& folder, const QStringList& files, bool dictionary)
{
    Writer log(folder, "ExportMR.log");
    log.line("SUCCESS");
    log.line("--TESTFILES--");
    for (const QString& f : files)
        log.line(f.toLatin1());
    log.line("--END TESTFILES--");
    log.line("--APPLS--");
    if (dictionary)
        log.line("BTGT");
    log.line("--ENDAPPLS--");
    log.line("ExportRevisions=0");
    log.line("ExportToNewProfile=0");
}

// A folder with `rules` field rules; with `dictionary` the target application's dictionary.
void writeFolder(const QString& folder, int rules, bool dictionary)
{
    QDir().mkpath(folder);
    QStringList files = {"Zqmap100.dat", "Zqmap120.dat", "Zqmap130.dat", "Zqmap140.dat",
                         "Zqmap160.dat", "zqmap170.dat", "Zqmap150.dat", "Zqlib100.dat"};
    {
        Writer(folder, "Zqmap100.dat")
            .line(flat({"2", "BSRC", "BTGT", "B70U", "a7", "CHLD", "", "", "", "Bench", "N", "1", "bench", "",
                        "", "", "", ""}));
        Writer headers(folder, "Zqmap120.dat");
        Writer queries(folder, "Zqmap130.dat");
        Writer dumps(folder, "Zqmap140.dat");
        Writer(folder, "Zqmap160.dat");
        Writer(folder, "zqmap170.dat");
        Writer(folder, "Zqmap150.dat");
        Writer(folder, "Zqlib100.dat");
        const QByteArray head = "\r\n:MPRF:2\r\n:VERS:B70U\r\n:RELE:a7\r\n:CUST:CHLD\r\n:TCPAC:tb\r\n:TCMOD:";
        for (int o = 0; o < rules / RulesPerObject; ++o) {
            const QByteArray module = "m" + QByteArray::number(o / 500).rightJustified(2, '0');
            const QByteArray target = head + module + "\r\n:TFLNO:" + code(o % 500);
            headers.line("MO" + target +
                         "\r\n:PRTX:START\r\nmigrate srsrc001\r\n:PRTX:END\r\n:STAT:M\r\n:VARI:long x\r\n"
                         ":STBL:srsrc001\r\n:COMT:START\r\n\r\n:COMT:END\r\n:TEXT:\r\n\r\n:TEXT:END\r\n0");
            queries.line("QRY" + target +
                         "\r\n:SCPAC:sr\r\n:SCMOD:src\r\n:SFLNO:001\r\n:ICOD:S\r\n:QURY:START\r\n"
                         "select srsrc001.*\r\nfrom srsrc001\r\n:QURY:END\r\n:TEXT:\r\n\r\n:TEXT:END");
            for (int r = 0; r < RulesPerObject; ++r) {
                const QByteArray field = "f" + QByteArray::number(r).rightJustified(2, '0');
                dumps.line(
                    "DMP" + target + "\r\n:DNUM:1\r\n:FDNM:" + field + "\r\n:MRUL:START\r\nif srsrc001.f > " +
                    QByteArray::number(r) + " then\r\n\tvar." + field +
                    " = srsrc001.f\r\nendif\r\n:MRUL:END\r\n:TYPE:1\r\n:STAT:A\r\n:TEXT:\r\n\r\n:TEXT:END");
            }
        }
    }
    if (dictionary) {
        writeDictionary(folder);
        files = QStringList{"zqddi100BTGT.dat", "zqddi140BTGT.dat", "zqddi150BTGT.dat"} + files;
    }
    writeLog(folder, files, dictionary);
}

struct Result
{
    double seconds = 0;
    quint64 statements = 0;
    double floorSeconds = 0;
    double commandMegabytes = 0;
};

// The peak memory of one `qorx import-profile` of `folder` into an empty repository, in its own
// process, in MB; 0 when it did not end well.
double commandPeakMegabytes(db::Engine engine, const QString& folder)
{
    test::TestRepository repo(engine);
    const bench::ChildRun run =
        bench::runChild({QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"),
                         QStringLiteral("import-profile"), QStringLiteral("--repo"), repo.connectionString(),
                         QStringLiteral("--folder"), folder});
    return run.exitCode == 0 ? run.peakKb / 1024.0 : 0;
}

// The floor of an import: the rows it stored, reloaded into an empty repository through the
// engine's own client as a reload of a dump does (COPY on PostgreSQL, one prepared insert per table
// on SQLite), in one transaction.
double reloadOnce(db::Engine engine, const QString& imported)
{
    bench::RawEngine from(imported);
    test::TestRepository empty(engine);
    bench::RawEngine to(empty.connectionString());
    std::vector<bench::RawEngine::TableRows> tables;
    for (const schema::Table& t : schema::tables()) {
        const std::string name = t.name.toStdString();
        // Rows that an empty repository holds already are not the import's.
        if (to.count(name) != 0 || from.count(name) <= 0)
            continue;
        tables.push_back(from.dump(name));
    }
    QElapsedTimer timer;
    timer.start();
    to.beginWrite();
    for (const auto& t : tables)
        to.reload(t);
    to.plain("COMMIT");
    const double seconds = timer.nsecsElapsed() / 1e9;
    for (auto& t : tables)
        bench::RawEngine::release(t);
    return seconds;
}

Result importOnce(db::Engine engine, const QString& folder, bool withFloor = false)
{
    test::TestRepository repo(engine);
    auto c = db::Connection::open(repo.connectionString());
    impexp::clsImport i;
    i.setConnection(c);
    i.setPath(folder);
    i.setLastModifiedUser(QStringLiteral("bench"));
    const quint64 before = c->statementCount();
    QElapsedTimer timer;
    timer.start();
    if (!i.ValidateAndImport())
        throw std::runtime_error(QStringLiteral("import failed: %1 %2")
                                     .arg(i.errorNumber())
                                     .arg(i.errorDescription())
                                     .toStdString());
    Result result{timer.nsecsElapsed() / 1e9, c->statementCount() - before, 0};
    c.reset();
    if (withFloor)
        result.floorSeconds = reloadOnce(engine, repo.connectionString());
    return result;
}

// The dictionary files loaded alone, in one transaction, as the import loads them.
double bulkLoadOnce(db::Engine engine, const QString& folder)
{
    test::TestRepository repo(engine);
    auto c = db::Connection::open(repo.connectionString());
    db::BulkLoadOptions options;
    options.separator = QString(QChar(1));
    QElapsedTimer timer;
    timer.start();
    db::WriteTransaction tx(*c);
    for (const char* table : {"zqddi100", "zqddi140", "zqddi150"})
        db::bulkLoad(*c, QLatin1String(table),
                     QDir(folder).filePath(QLatin1String(table) + QStringLiteral("BTGT.dat")), options);
    tx.commit();
    return timer.nsecsElapsed() / 1e9;
}

template <typename F> double best(int runs, F&& f)
{
    double b = 0;
    for (int r = 0; r < runs; ++r) {
        const double s = f();
        if (b == 0 || s < b)
            b = s;
    }
    return b;
}

bool run(db::Engine engine, const char* name, const QTemporaryDir& dir, const std::vector<int>& sizes)
{
    bool ok = true;
    std::map<int, Result> results;
    for (int n : sizes) {
        const QString folder = dir.filePath(QStringLiteral("rules%1").arg(n));
        Result r;
        // Fewer runs of the largest size: one takes long enough to be steady.
        const int runs = n >= 100000 ? 2 : 3;
        r.seconds = best(runs, [&] {
            const Result one = importOnce(engine, folder, true);
            r.statements = one.statements;
            if (r.floorSeconds == 0 || one.floorSeconds < r.floorSeconds)
                r.floorSeconds = one.floorSeconds;
            return one.seconds;
        });
        r.commandMegabytes = commandPeakMegabytes(engine, folder);
        results[n] = r;
        std::printf("%-10s N=%6d (%5d objects)  import %9.1f ms, %7llu statements (%.3f per record); reload of "
                    "its rows alone %9.1f ms: %.2fx (target on PostgreSQL at most 1.5x); peak %.0f MB, "
                    "qorx import-profile alone %.1f MB\n",
                    name, n, n / RulesPerObject, r.seconds * 1000, static_cast<unsigned long long>(r.statements),
                    double(r.statements) / n, r.floorSeconds * 1000, r.seconds / r.floorSeconds,
                    bench::peakMegabytes(), r.commandMegabytes);
        ok = ok && r.commandMegabytes > 0;
    }
    for (size_t k = 1; k < sizes.size(); ++k) {
        const int a = sizes[k - 1];
        const int b = sizes[k];
        const double ratio = results[b].seconds / results[a].seconds;
        const double allowed = 1.2 * b / a;
        std::printf("%-10s N=%d/N=%d: %.2fx time for %.0fx records (target at most %.1fx: %s); the command's "
                    "peak memory %.2fx (target at most 1.1x: %s)\n",
                    name, b, a, ratio, double(b) / a, allowed, ratio <= allowed ? "met" : "NOT met",
                    results[b].commandMegabytes / results[a].commandMegabytes,
                    results[b].commandMegabytes <= 1.1 * results[a].commandMegabytes ? "met" : "NOT met");
        ok = ok && ratio <= allowed && results[b].commandMegabytes <= 1.1 * results[a].commandMegabytes;
    }
    const QString dictionary = dir.filePath(QStringLiteral("dictionary"));
    const double imported = best(3, [&] { return importOnce(engine, dictionary).seconds; });
    const double loaded = best(3, [&] { return bulkLoadOnce(engine, dictionary); });
    std::printf(
        "%-10s dictionary of %d fields: import %.1f ms, bulk load alone %.1f ms (%.2fx, target at most "
        "1.5x: %s)\n",
        name, DictionaryTables * FieldsPerTable, imported * 1000, loaded * 1000, imported / loaded,
        imported / loaded <= 1.5 ? "met" : "NOT met");
    return ok && imported / loaded <= 1.5;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return bench::exitCodeOf([&] {
        // 1,000 and 5,000 objects of 20 rules.
        std::vector<int> sizes = {20000, 100000};
        if (argc > 1) {
            sizes.clear();
            for (int a = 1; a < argc; ++a)
                sizes.push_back(std::atoi(argv[a]));
        }
        QTemporaryDir dir;
        for (int n : sizes)
            writeFolder(dir.filePath(QStringLiteral("rules%1").arg(n)), n, true);
        writeFolder(dir.filePath(QStringLiteral("dictionary")), 0, true);
        bool ok = true;
        bench::forEachEngine(
            [&](db::Engine engine, const char* name) { ok = run(engine, name, dir, sizes) && ok; });
        return ok ? 0 : 1;
    });
}
