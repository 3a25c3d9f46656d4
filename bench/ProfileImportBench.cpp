// Imports generated export folders of one profile with N mapping objects (each a header, a query
// part and 20 rules) and the dictionary of its target application, which grows with them (N
// tables of 20 fields, one for each object), for N = 1,000, 4,000 and 8,000 objects, into an
// empty repository; on SQLite and, when QORX_BENCH_PG (or QORX_TEST_PG) names a server, on
// PostgreSQL. The import runs as users run it, `qorx import-profile`, in alternated rounds; on
// PostgreSQL each round also runs the floor, `psql` reloading the rows the import stores (one COPY
// of each table in one transaction, as a reload of a data dump does). Reports for each engine:
//   - per N, the median time and processor time (user and system: the client's own work, less
//     swayed than the time by other work on the machine) of the command; on PostgreSQL the same of
//     psql, and the median of the rounds' ratios of the command to psql (target: at most 1.2);
//   - the statements per record and, from one import in this program, its time against the same
//     rows reloaded through the engine's own client in this program (COPY on PostgreSQL, one
//     prepared insert on SQLite);
//   - the peak memory of the command per N and its growth from the smallest N to the largest,
//     whose dictionary is as many times larger (target: at most 1.15 times), and the peak of the
//     smallest N's objects with the largest dictionary against the smallest (the dictionary's
//     share alone; target: at most 1.15 times);
//   - the time of the command between neighbouring sizes (target: at most 1.2 times linear);
//   - the dictionary part: an import of the largest dictionary alone against db::bulkLoad of the
//     same files into an empty repository (target: at most 1.5 times).
//
//   bench_profile_import [OBJECTS ...]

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
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace qorx;

namespace {

constexpr int RulesPerObject = 20;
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

// Table n of the target application: package "tb", module m00, m01 ... of 500 tables each.
QByteArray moduleOf(int n)
{
    return "m" + QByteArray::number(n / 500).rightJustified(2, '0');
}

void writeDictionary(const QString& folder, int tables)
{
    Writer header(folder, "zqddi100BTGT.dat");
    header.line(flat({"BTGT", "Bench target", "12/14/2026 09:00:00 AM", "srv", "/dd", "1"}));
    Writer tableRows(folder, "zqddi140BTGT.dat");
    Writer fields(folder, "zqddi150BTGT.dat");
    for (int t = 0; t < tables; ++t) {
        const QByteArray module = moduleOf(t);
        tableRows.line(flat({"BTGT", "tb", module, code(t % 500)}));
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

// A folder of `objects` mapping objects of 20 rules, one for each of the first tables of the
// target application, and the application's dictionary of `tables` tables.
void writeFolder(const QString& folder, int objects, int tables)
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
        for (int o = 0; o < objects; ++o) {
            const QByteArray target = head + moduleOf(o) + "\r\n:TFLNO:" + code(o % 500);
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
    writeDictionary(folder, tables);
    files = QStringList{"zqddi100BTGT.dat", "zqddi140BTGT.dat", "zqddi150BTGT.dat"} + files;
    writeLog(folder, files, true);
}

QString program(const char* name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A run that failed, again with its messages kept, for the error.
[[noreturn]] void failed(const QStringList& args)
{
    QProcess p;
    p.start(args.first(), args.mid(1));
    p.waitForFinished(600000);
    throw std::runtime_error(QFileInfo(args.first()).fileName().toStdString() +
                             " failed: " + p.readAllStandardError().toStdString());
}

// The connection string of a repository for a program started by the benchmark: the password
// goes in the environment, as users give it.
QString withoutPassword(const QString& connection)
{
    db::ConnectionInfo info = db::ConnectionInfo::parse(connection);
    if (!info.password.isEmpty()) {
        qputenv("QORX_REPO_PASSWORD", info.password.toUtf8());
        qputenv("PGPASSWORD", info.password.toUtf8());
    }
    info.password.clear();
    return info.toString();
}

// One `qorx import-profile` of `folder` into an empty repository.
bench::ChildRun importRun(db::Engine engine, const QString& folder)
{
    test::TestRepository repo(engine);
    const QStringList args = {program("qorx"), QStringLiteral("import-profile"), QStringLiteral("--repo"),
                              withoutPassword(repo.connectionString()), QStringLiteral("--folder"), folder};
    const bench::ChildRun run = bench::runChild(args);
    if (run.exitCode != 0)
        failed(args);
    return run;
}

// psql reloading `dump` into an empty repository.
bench::ChildRun floorRun(const QString& dump)
{
    test::TestRepository repo(db::Engine::PostgreSQL);
    const db::ConnectionInfo info = db::ConnectionInfo::parse(repo.connectionString());
    withoutPassword(repo.connectionString());
    QString psql = QStringLiteral("/usr/lib/postgresql/15/bin/psql");
    if (!QFileInfo::exists(psql))
        psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    const QStringList args = {psql,
                              QStringLiteral("-X"),
                              QStringLiteral("-q"),
                              QStringLiteral("-v"),
                              QStringLiteral("ON_ERROR_STOP=1"),
                              QStringLiteral("-h"),
                              info.host(),
                              QStringLiteral("-p"),
                              QString::number(info.port()),
                              QStringLiteral("-U"),
                              info.userId,
                              QStringLiteral("-f"),
                              dump,
                              info.initialCatalog};
    const bench::ChildRun run = bench::runChild(args);
    if (run.exitCode != 0)
        failed(args);
    return run;
}

// The tables an import stored rows in: those an empty repository holds no rows of.
std::vector<std::string> importedTables(bench::RawEngine& from, bench::RawEngine& empty)
{
    std::vector<std::string> names;
    for (const schema::Table& t : schema::tables()) {
        const std::string name = t.name.toStdString();
        if (empty.count(name) == 0 && from.count(name) > 0)
            names.push_back(name);
    }
    return names;
}

// The rows an import stored, as psql reloads a data dump: one COPY of each table, in one
// transaction, as the import stores them.
void writeReload(const QString& imported, const QString& file)
{
    bench::RawEngine from(imported);
    test::TestRepository emptyRepository(db::Engine::PostgreSQL);
    bench::RawEngine empty(emptyRepository.connectionString());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + file.toStdString());
    out.write("BEGIN;\n");
    for (const std::string& name : importedTables(from, empty)) {
        const bench::RawEngine::TableRows rows = from.dump(name);
        out.write(("COPY " + name + " FROM stdin;\n").c_str());
        out.write(rows.copyText);
        out.write("\\.\n");
    }
    out.write("COMMIT;\n");
}

// The floor of an import in this program: the rows it stored, reloaded into an empty repository
// through the engine's own client as a reload of a dump does (COPY on PostgreSQL, one prepared
// insert per table on SQLite), in one transaction.
double reloadOnce(db::Engine engine, const QString& imported)
{
    bench::RawEngine from(imported);
    test::TestRepository empty(engine);
    bench::RawEngine to(empty.connectionString());
    std::vector<bench::RawEngine::TableRows> tables;
    for (const std::string& name : importedTables(from, to))
        tables.push_back(from.dump(name));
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

// One import in this program: its time and statements; with `reload`, the file psql reloads.
struct InProcess
{
    double seconds = 0;
    quint64 statements = 0;
    double floorSeconds = 0;
};

InProcess importInProcess(db::Engine engine, const QString& folder, const QString& reload = {})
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
    InProcess result{timer.nsecsElapsed() / 1e9, c->statementCount() - before, 0};
    c.reset();
    result.floorSeconds = reloadOnce(engine, repo.connectionString());
    if (!reload.isEmpty())
        writeReload(repo.connectionString(), reload);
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

struct Runs
{
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    long peakKb = 0;

    void add(const bench::ChildRun& run)
    {
        seconds.push_back(run.seconds);
        cpuSeconds.push_back(run.cpuSeconds);
        peakKb = std::max(peakKb, run.peakKb);
    }
    double ms() const { return median(seconds) * 1000; }
    double cpuMs() const { return median(cpuSeconds) * 1000; }
    double peakMb() const { return peakKb / 1024.0; }
    // The median of each round's time over the other's time in the same round.
    double ratioTo(const Runs& other) const
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < seconds.size() && i < other.seconds.size(); ++i)
            ratios.push_back(seconds[i] / other.seconds[i]);
        return median(ratios);
    }
};

struct Size
{
    int objects = 0;
    QString folder;
    QString reload;
    InProcess inProcess;
    Runs command, floor;
};

const char* verdict(bool met)
{
    return met ? "met" : "NOT met";
}

bool run(db::Engine engine, const char* name, const QTemporaryDir& dir, const std::vector<int>& sizes)
{
    const bool pg = engine == db::Engine::PostgreSQL;
    std::map<int, Size> bySize;
    for (int n : sizes) {
        Size& s = bySize[n];
        s.objects = n;
        s.folder = dir.filePath(QStringLiteral("objects%1").arg(n));
        s.reload = pg ? dir.filePath(QStringLiteral("reload%1.sql").arg(n)) : QString();
        s.inProcess = importInProcess(engine, s.folder, s.reload);
        const InProcess again = importInProcess(engine, s.folder);
        s.inProcess.seconds = std::min(s.inProcess.seconds, again.seconds);
        s.inProcess.floorSeconds = std::min(s.inProcess.floorSeconds, again.floorSeconds);
    }
    // The smallest size's objects with the largest dictionary: the dictionary's share of the peak.
    const QString wideDictionary = dir.filePath(QStringLiteral("wide"));
    Runs wide;
    // Each round runs every size's import and floor in turn, so that all meet the same machine.
    QElapsedTimer total;
    total.start();
    for (int round = 0; round < 5 || (round < 15 && total.elapsed() < 60000); ++round) {
        for (auto& [n, s] : bySize) {
            s.command.add(importRun(engine, s.folder));
            if (pg)
                s.floor.add(floorRun(s.reload));
        }
        if (round < 3)
            wide.add(importRun(engine, wideDictionary));
    }
    bool ok = true;
    for (const auto& [n, s] : bySize) {
        const int records = n * (RulesPerObject + 2);
        std::printf("%-10s N=%5d objects (%d-table dictionary): qorx import-profile %7.1f ms, processor %7.1f ms, "
                    "peak %.1f MB; %.3f statements per record; in this program %.1f ms, its rows reloaded by "
                    "the engine's own client %.1f ms (%.2fx)  [%zu rounds]\n",
                    name, n, n, s.command.ms(), s.command.cpuMs(), s.command.peakMb(),
                    double(s.inProcess.statements) / records, s.inProcess.seconds * 1000,
                    s.inProcess.floorSeconds * 1000, s.inProcess.seconds / s.inProcess.floorSeconds,
                    s.command.seconds.size());
        if (pg) {
            const double ratio = s.command.ratioTo(s.floor);
            // The goal is set from 4,000 objects up; below, the connection's start is most of both.
            const QByteArray target = n >= 4000 ? QByteArray("target at most 1.2x: ") + verdict(ratio <= 1.2)
                                                : QByteArray("no target below 4000 objects");
            std::printf("%-10s N=%5d  psql reload of its rows %7.1f ms, processor %7.1f ms: the import %.2fx "
                        "(%s), processor time %.2fx\n",
                        name, n, s.floor.ms(), s.floor.cpuMs(), ratio, target.constData(),
                        s.command.cpuMs() / s.floor.cpuMs());
            if (n >= 4000)
                ok = ok && ratio <= 1.2;
        }
    }
    for (size_t k = 1; k < sizes.size(); ++k) {
        const Size& a = bySize.at(sizes[k - 1]);
        const Size& b = bySize.at(sizes[k]);
        const double ratio = median(b.command.seconds) / median(a.command.seconds);
        const double allowed = 1.2 * b.objects / a.objects;
        std::printf("%-10s N=%d/N=%d: %.2fx time for %.0fx records (target at most %.1fx: %s)\n", name, b.objects,
                    a.objects, ratio, double(b.objects) / a.objects, allowed, verdict(ratio <= allowed));
        ok = ok && ratio <= allowed;
    }
    const Size& smallest = bySize.begin()->second;
    const Size& largest = bySize.rbegin()->second;
    const double growth = largest.command.peakMb() / smallest.command.peakMb();
    const double dictionaryShare = wide.peakMb() / smallest.command.peakMb();
    std::printf("%-10s peak memory of the command: N=%d %.1f MB, N=%d %.1f MB (%.2fx, target at most 1.15x: %s); "
                "N=%d objects with the %d-table dictionary %.1f MB (%.2fx, target at most 1.15x: %s)\n",
                name, largest.objects, largest.command.peakMb(), smallest.objects, smallest.command.peakMb(),
                growth, verdict(growth <= 1.15), smallest.objects, largest.objects, wide.peakMb(), dictionaryShare,
                verdict(dictionaryShare <= 1.15));
    ok = ok && growth <= 1.15 && dictionaryShare <= 1.15;

    const QString dictionary = dir.filePath(QStringLiteral("dictionary"));
    const double imported = best(3, [&] { return importInProcess(engine, dictionary).seconds; });
    const double loaded = best(3, [&] { return bulkLoadOnce(engine, dictionary); });
    std::printf(
        "%-10s dictionary of %d fields: import %.1f ms, bulk load alone %.1f ms (%.2fx, target at most "
        "1.5x: %s)\n",
        name, largest.objects * FieldsPerTable, imported * 1000, loaded * 1000, imported / loaded,
        verdict(imported / loaded <= 1.5));
    return ok && imported / loaded <= 1.5;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The benchmarks' own server, where one is named, takes the place of the suite's.
    if (qEnvironmentVariableIsSet("QORX_BENCH_PG"))
        qputenv("QORX_TEST_PG", qgetenv("QORX_BENCH_PG"));
    return bench::exitCodeOf([&] {
        std::vector<int> sizes = {1000, 4000, 8000};
        if (argc > 1) {
            sizes.clear();
            for (int a = 1; a < argc; ++a)
                sizes.push_back(std::atoi(argv[a]));
        }
        std::sort(sizes.begin(), sizes.end());
        sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
        if (sizes.empty() || sizes.front() < 1)
            throw std::runtime_error("usage: bench_profile_import [OBJECTS ...] (whole numbers above 0)");
        QTemporaryDir dir;
        for (int n : sizes)
            writeFolder(dir.filePath(QStringLiteral("objects%1").arg(n)), n, n);
        writeFolder(dir.filePath(QStringLiteral("wide")), sizes.front(), sizes.back());
        writeFolder(dir.filePath(QStringLiteral("dictionary")), 0, sizes.back());
        bool ok = true;
        bench::forEachEngine(
            [&](db::Engine engine, const char* name) { ok = run(engine, name, dir, sizes) && ok; });
        return ok ? 0 : 1;
    });
}
