// Runs `qorx generate-xml` as a user runs it over every mapping object of a generated repository
// and sets it beside three floors in this program, each through the engine's own client library
// (sqlite3 C API, libpq):
// - pass-through: the rows the run reads, with one statement per table for the whole run
//   (profile, table list, headers, rules, main-query parts, functions, fields, indexes, domains,
//   constants), read as a pass-through reads them: on PostgreSQL each as COPY (SELECT ...) TO
//   STDOUT, every line of the answer looked at once where libpq hands it over, nothing copied; on
//   SQLite every value's bytes looked at once where the statement holds them. Then the documents'
//   own bytes and the run's log (taken from the run's output) written to files of their names.
//   No reader of these rows can do less: this is the floor the run is measured by;
// - per table: the same statements, each prepared once, every value of the whole answer read as
//   text and appended to one buffer (libpq builds the whole result first), and the same writing;
// - per object: the six statements one object's document reads, sent object by object, plus
//   writing files of the documents' sizes.
// For each size, in a process of its own: the run's processor time (user and system of the `qorx`
// process, all its threads) and wall time against each floor's, the medians of alternated turns,
// and the median of each turn's processor time over the pass-through and per-table floors' of the
// same turn; statements per object (from one run of the generator in this program before the
// turns) and the run's peak memory; then the growth of the peak from the first size to the last.
// The processor time is the figure to go by on a machine shared with other work: to a server the
// run sends its next batch's statements before it writes the documents of the batch before, so its
// wall time hides the server's work; and where the machine's speed drifts from minute to minute, a
// turn's own ratio moves less than the medians taken apart.
// On SQLite and, when QORX_TEST_PG (or QORX_BENCH_PG) names a server, on PostgreSQL; the
// server's own processor time counts on neither side.
//
//   bench_xmlgenerator [--fields N] [--turns N] [--layouts same|varied|both] [OBJECTS ...]
//       (default 4,000 and 8,000 objects of 40 fields, 5 turns, both layouts)
//   bench_xmlgenerator --one ENGINE OBJECTS FIELDS TURNS LAYOUTS
//   bench_xmlgenerator --keep ENGINE OBJECTS FIELDS FOLDER [LAYOUTS]
// The objects' layouts are the same in every object, or varied as a real profile's tables are
// (XmlBenchRepository.h): what the generator keeps from one object to the next pays only where
// the next has the same layout, so each figure is given for both.
// --keep builds the repository once and leaves it for a profiler or a comparison of two builds'
// documents: on SQLite FOLDER/repo.db, on PostgreSQL the database qorx_xmlbench_OBJECTS (with
// "_varied" after it for varied layouts) on the QORX_TEST_PG server (made again if there). It
// prints the repository's connection string without the password; the generate-xml command line
// is the one commandRun gives.

#include "ChildRun.h"
#include "ClsXMLGenerator.h"
#include "EngineRuns.h"
#include "GenerationSettings.h"
#include "QorxError.h"
#include "RawFloor.h"
#include "RepositorySchema.h"
#include "SqlXmlRepository.h"
#include "TestRepository.h"
#include "TextStream.h"
#include "XmlBenchRepository.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

using namespace qorx;

namespace {

// The per-object floor: the table list once, then per object the statements the generator sends
// for it, and a file of the size of its document.
void floorRun(bench::RawEngine& client, const QString& folder, const std::map<QString, qint64>& sizes)
{
    const db::Engine e = client.engine();
    auto by = [e](const QStringList& columns) {
        QStringList parts;
        for (const QString& c : columns)
            parts << db::Dialect::orderByText(e, c);
        return QStringLiteral(" order by ") + parts.join(QStringLiteral(", "));
    };
    const QString keyWhere = QStringLiteral(
        " where mprf = ? and vers = ? and rele = ? and cust = ? and tcpac = ? and tcmod = ? and tflno = ?");
    const std::string tablesSql = (QStringLiteral("select cpac, cmod, flno from zqddi140 where appl = ? and cpac between ? "
                                            "and ? and cmod between ? and ? and flno between ? and ?") +
                                 by({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")})).toStdString();
    const std::string headerSql = (QStringLiteral("select stat, prtx, comt, stbl, isms, vari from zqmap120") + keyWhere +
                                 QStringLiteral(" and stat in (?, ?, ?)")).toStdString();
    const std::string fieldsSql = (QStringLiteral("select cpac, cmod, flno, fdnm, fdno, comb, cdom, dept, mand, iniv from "
                                            "zqddi150 where appl = ? and cpac = ? and cmod = ? and flno = ? order by fdno")).toStdString();
    const std::string indexesSql = (QStringLiteral("select * from zqddi200 where appl = ? and cpac = ? and cmod = ? and "
                                             "flno = ? order by indn")).toStdString();
    const std::string partsSql = (QStringLiteral("select scpac, scmod, sflno, icod, qury from zqmap130") + keyWhere +
                                by({QStringLiteral("scpac"), QStringLiteral("scmod"), QStringLiteral("sflno"),
                                    QStringLiteral("icod")})).toStdString();
    const std::string functionsSql = (QStringLiteral("select func from zqmap160") + keyWhere).toStdString();
    const std::string rulesSql = (QStringLiteral("select fdnm, mrul, type, dnum from zqmap140") + keyWhere +
                                QStringLiteral(" order by dnum, ") + db::Dialect::orderByText(e, QStringLiteral("fdnm"))).toStdString();
    std::string list;
    client.run(tablesSql, {"TGT", "tb", "tb", "000", "999", "000", "999"}, &list);
    std::string bytes;
    for (const auto& [code, size] : sizes) {
        const QByteArray pac = code.left(2).toUtf8(), mod = code.mid(2, 3).toUtf8(), tbl = code.mid(5, 3).toUtf8();
        const std::vector<QByteArray> key{"1", "B61U", "a7", "bnch", pac, mod, tbl};
        bytes.clear();
        std::vector<QByteArray> header = key;
        header.insert(header.end(), {"V", "G", "E"});
        client.run(headerSql, header, &bytes);
        client.run(fieldsSql, {"TGT", pac, mod, tbl}, &bytes);
        client.run(indexesSql, {"TGT", pac, mod, tbl}, &bytes);
        client.run(partsSql, key, &bytes);
        client.run(functionsSql, key, &bytes);
        client.run(rulesSql, key, &bytes);
        const QString dir = folder + QLatin1Char('/') + code.left(5);
        QDir().mkpath(dir);
        bench::writeBytes(dir + QStringLiteral("/x") + code + QStringLiteral("0.XML"), bytes, size);
    }
}

// How a per-table floor reads its rows.
enum class Reading { Values, PassThrough };

// The fair floors: the rows the run reads, with one SELECT per table for the whole run, in the
// order the engine finds cheapest (the run needs its rows in order; the floor leaves that to the
// run), every value read as text or the answer passed through; then the documents' own bytes
// written under their names, and the run's log, which the run writes as it goes.
void tableFloorRun(bench::RawEngine& client, Reading reading, const QString& folder,
                   const std::map<QString, QByteArray>& documents, const QByteArray& log)
{
    const QString profileWhere = QStringLiteral(" where mprf = ? and vers = ? and rele = ? and cust = ?");
    const std::vector<QByteArray> profile{"1", "B61U", "a7", "bnch"};
    std::vector<QByteArray> headers = profile;
    headers.insert(headers.end(), {"V", "G", "E"});
    const struct
    {
        QString sql;
        std::vector<QByteArray> values;
    } reads[] = {
        {QStringLiteral("select * from zqmap100 where mprf = ?"), {"1"}},
        {QStringLiteral(
             "select cpac, cmod, flno from zqddi140 where appl = ? and cpac between ? and ? and cmod "
             "between ? and ? and flno between ? and ?"),
         {"TGT", "tb", "tb", "000", "999", "000", "999"}},
        {QStringLiteral("select tcpac, tcmod, tflno, stat, prtx, comt, stbl, isms, vari from zqmap120") +
             profileWhere + QStringLiteral(" and stat in (?, ?, ?)"),
         headers},
        {QStringLiteral("select tcpac, tcmod, tflno, dnum, fdnm, mrul, type from zqmap140") + profileWhere,
         profile},
        {QStringLiteral("select tcpac, tcmod, tflno, scpac, scmod, sflno, icod, qury from zqmap130") +
             profileWhere,
         profile},
        {QStringLiteral("select tcpac, tcmod, tflno, func from zqmap160") + profileWhere, profile},
        {QStringLiteral(
             "select appl, cpac, cmod, flno, fdnm, fdno, comb, cdom, dept, mand, iniv from zqddi150 "
             "where appl in (?, ?)"),
         {"TGT", "SRC"}},
        {QStringLiteral("select * from zqddi200 where appl in (?, ?)"), {"TGT", "SRC"}},
        {QStringLiteral("select * from zqddi220 where appl in (?, ?)"), {"TGT", "SRC"}},
        {QStringLiteral("select ctnm, cnst from zqddi230 where appl = ?"), {"TGT"}},
    };
    std::string rows;
    qint64 passed = 0;
    for (const auto& read : reads) {
        if (reading == Reading::PassThrough)
            passed += client.passThrough(read.sql.toStdString(), read.values);
        else
            client.run(read.sql.toStdString(), read.values, &rows);
    }
    if (reading == Reading::PassThrough && (passed == 0 || client.touched() == 0))
        throw std::runtime_error("the pass-through floor read no rows");
    for (const auto& [code, bytes] : documents) {
        const QString dir = folder + QLatin1Char('/') + code.left(5);
        QDir().mkpath(dir);
        bench::writeWhole(dir + QStringLiteral("/x") + code + QStringLiteral("0.XML"), bytes);
    }
    bench::writeWhole(folder + QStringLiteral("/run.log"), log);
}

// The documents a run wrote, by table code.
std::map<QString, QByteArray> documentsIn(const QString& folder)
{
    std::map<QString, QByteArray> documents;
    QDirIterator it(folder, {QStringLiteral("*.XML")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        QFile f(it.filePath());
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + it.filePath().toStdString());
        documents[it.fileName().mid(1, 8)] = f.readAll();
    }
    return documents;
}

// The figures of one side, turn by turn.
struct Times
{
    std::vector<double> seconds, cpuSeconds;

    void add(double wall, double cpu)
    {
        seconds.push_back(wall);
        cpuSeconds.push_back(cpu);
    }
    double wall() const { return bench::median(seconds); }
    double cpu() const { return bench::median(cpuSeconds); }
    // The median of each turn's processor time over `floor`'s in the same turn: the two run one
    // after the other, so that a machine whose speed drifts from minute to minute moves both.
    double cpuRatioTo(const Times& floor) const
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < cpuSeconds.size() && i < floor.cpuSeconds.size(); ++i)
            if (floor.cpuSeconds[i] > 0)
                ratios.push_back(cpuSeconds[i] / floor.cpuSeconds[i]);
        return bench::median(ratios);
    }
};

struct Result
{
    double seconds = 0, cpuSeconds = 0, tableSeconds = 0, tableCpu = 0, objectSeconds = 0, objectCpu = 0,
           statements = 0;
    long peakKb = 0;
    double pairedCpuRatio = 0; // the median of the turns' own ratios to the per-table floor
    double passSeconds = 0, passCpu = 0;
    double pairedPassRatio = 0; // the same to the pass-through floor
};

// The generator's run over the whole range in this program, its log in a file: the statements it
// sends per object, which only the gateway in the same program can count.
double statementsPerObject(const QString& connectionString, const QString& folder, int objects)
{
    auto log = TextStream::open(folder + QStringLiteral("/run.log"), TextStream::Mode::Write);
    auto repository = std::make_shared<xmlgen::SqlXmlRepository>(connectionString);
    xmlgen::ClsXMLGenerator generator;
    test::setWholePackageRun(generator, repository, log.get(), folder);
    if (!generator.GenerateXMLFile())
        throw std::runtime_error(generator.errorDescription().toStdString());
    if (generator.lastCounts().written != objects)
        throw std::runtime_error("not every object was written: " + generator.errorDescription().toStdString());
    return double(repository->statementCount()) / objects;
}

// One `qorx generate-xml` as a user types it, into `folder`/out with its log beside it. A
// PostgreSQL password goes through the environment, as a user's does.
bench::ChildRun commandRun(const QString& connectionString, const QString& folder)
{
    db::ConnectionInfo info = db::ConnectionInfo::parse(connectionString);
    if (!info.password.isEmpty()) {
        qputenv("QORX_REPO_PASSWORD", info.password.toUtf8());
        info.password.clear();
    }
    const QString out = folder + QStringLiteral("/out");
    QDir().mkpath(out);
    const QStringList args = {QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"),
                              QStringLiteral("generate-xml"),
                              QStringLiteral("--repo"),
                              info.toString(),
                              QStringLiteral("--profile"),
                              QStringLiteral("1"),
                              QStringLiteral("--range"),
                              QStringLiteral("tb"),
                              QStringLiteral("000"),
                              QStringLiteral("000"),
                              QStringLiteral("tb"),
                              QStringLiteral("999"),
                              QStringLiteral("999"),
                              QStringLiteral("--out"),
                              out,
                              QStringLiteral("--log"),
                              folder + QStringLiteral("/run.log")};
    const bench::ChildRun run = bench::runChild(args);
    if (run.exitCode != 0) {
        // Again, with its messages kept for the error.
        QProcess again;
        again.start(args.first(), args.mid(1));
        again.waitForFinished(-1);
        throw std::runtime_error("qorx generate-xml ended with " + std::to_string(run.exitCode) + ": " +
                                 again.readAllStandardError().right(2000).toStdString());
    }
    return run;
}

// One size in this process: turns of the command and the two floors taking turns, the median of
// each. Each floor keeps its session from turn to turn, as the command's gateway keeps its own for
// the run: a new PostgreSQL session reads its first rows several times slower than a warm one.
Result runOne(db::Engine engine, int objects, int fields, int turns, bench::Layouts layouts)
{
    test::TestRepository repo(engine);
    bench::generateXmlBenchRepository(repo.connection(), objects, fields, layouts);
    Result result;
    {
        QTemporaryDir counted;
        result.statements = statementsPerObject(repo.connectionString(), counted.path(), objects);
    }
    bench::RawEngine perObject(repo.connectionString()), perTable(repo.connectionString()),
        passing(repo.connectionString());
    std::map<QString, QByteArray> documents;
    QByteArray log;
    std::map<QString, qint64> sizes;
    Times command, passFloor, tableFloor, objectFloor;
    for (int turn = 0; turn < turns; ++turn) {
        {
            QTemporaryDir generated;
            const bench::ChildRun run = commandRun(repo.connectionString(), generated.path());
            command.add(run.seconds, run.cpuSeconds);
            result.peakKb = std::max(result.peakKb, run.peakKb);
            if (turn == 0) {
                documents = documentsIn(generated.path() + QStringLiteral("/out"));
                if (int(documents.size()) != objects)
                    throw std::runtime_error("the run wrote " + std::to_string(documents.size()) + " documents");
                QFile logFile(generated.path() + QStringLiteral("/run.log"));
                if (!logFile.open(QIODevice::ReadOnly))
                    throw std::runtime_error("cannot read the run's log");
                log = logFile.readAll();
                for (const auto& [code, bytes] : documents)
                    sizes[code] = bytes.size();
            }
        }
        {
            QTemporaryDir folder;
            const bench::Stopwatch watch;
            tableFloorRun(passing, Reading::PassThrough, folder.path(), documents, log);
            passFloor.add(watch.seconds(), watch.cpuSeconds());
        }
        {
            QTemporaryDir folder;
            const bench::Stopwatch watch;
            tableFloorRun(perTable, Reading::Values, folder.path(), documents, log);
            tableFloor.add(watch.seconds(), watch.cpuSeconds());
        }
        {
            QTemporaryDir folder;
            const bench::Stopwatch watch;
            floorRun(perObject, folder.path(), sizes);
            objectFloor.add(watch.seconds(), watch.cpuSeconds());
        }
    }
    result.seconds = command.wall();
    result.cpuSeconds = command.cpu();
    result.tableSeconds = tableFloor.wall();
    result.tableCpu = tableFloor.cpu();
    result.objectSeconds = objectFloor.wall();
    result.objectCpu = objectFloor.cpu();
    result.pairedCpuRatio = command.cpuRatioTo(tableFloor);
    result.passSeconds = passFloor.wall();
    result.passCpu = passFloor.cpu();
    result.pairedPassRatio = command.cpuRatioTo(passFloor);
    return result;
}

void runEngine(const char* name, const std::vector<int>& sizes, int fields, int turns, bench::Layouts layouts)
{
    std::vector<Result> results;
    for (const int objects : sizes) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--one"), QLatin1String(name), QString::number(objects), QString::number(fields),
                     QString::number(turns), QLatin1String(bench::layoutsName(layouts))});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            throw std::runtime_error(std::string(name) + ": the run of " + std::to_string(objects) + " objects failed");
        const QStringList v = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        results.push_back(Result{v.value(0).toDouble(), v.value(1).toDouble(), v.value(2).toDouble(),
                                 v.value(3).toDouble(), v.value(4).toDouble(), v.value(5).toDouble(),
                                 v.value(6).toDouble(), v.value(7).toLong(), v.value(8).toDouble(),
                                 v.value(9).toDouble(), v.value(10).toDouble(), v.value(11).toDouble()});
        const Result& r = results.back();
        std::printf("%-10s generate-xml %5d objects x %d fields, %s layouts, medians of %d turns:\n", name, objects,
                    fields, bench::layoutsName(layouts), turns);
        std::printf("%-10s   processor %6.2f s; pass-through floor %6.2f s, ratio %5.2f (target <= 1.5); "
                    "per-table floor %6.2f s, ratio %5.2f; per-object floor %6.2f s, ratio %5.2f\n",
                    "", r.cpuSeconds, r.passCpu, r.cpuSeconds / r.passCpu, r.tableCpu, r.cpuSeconds / r.tableCpu,
                    r.objectCpu, r.cpuSeconds / r.objectCpu);
        std::printf("%-10s   wall      %6.2f s; pass-through floor %6.2f s, ratio %5.2f; "
                    "per-table floor %6.2f s, ratio %5.2f; per-object floor %6.2f s, ratio %5.2f\n",
                    "", r.seconds, r.passSeconds, r.seconds / r.passSeconds, r.tableSeconds,
                    r.seconds / r.tableSeconds, r.objectSeconds, r.seconds / r.objectSeconds);
        std::printf("%-10s   processor, the median of each turn's ratio to the floor's in the same turn: "
                    "pass-through %5.2f (target <= 1.5), per-table %5.2f\n",
                    "", r.pairedPassRatio, r.pairedCpuRatio);
        std::printf("%-10s   %.2f statements per object, peak %6.1f MB\n", "", r.statements, r.peakKb / 1024.0);
    }
    if (results.size() > 1)
        std::printf("%-10s generate-xml peak memory at %d objects / at %d, %s layouts: %.2f (target <= 1.2)\n",
                    name, sizes.back(), sizes.front(), bench::layoutsName(layouts),
                    double(results.back().peakKb) / double(results.front().peakKb));
}

// The repository of --keep, its connection string without the password.
QString keepRepository(db::Engine engine, int objects, int fields, const QString& folder, bench::Layouts layouts)
{
    db::ConnectionInfo info;
    if (engine == db::Engine::SQLite) {
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/repo.db");
        QFile::remove(file);
        info = db::ConnectionInfo::parse(QStringLiteral("Provider=SQLite;Data Source=") + file);
    } else {
        info = db::ConnectionInfo::parse(test::TestRepository::postgresAdminString());
        const QString name = QStringLiteral("qorx_xmlbench_%1").arg(objects) +
                             (layouts == bench::Layouts::Same ? QString() : QStringLiteral("_varied"));
        {
            auto admin = db::Connection::open(info);
            admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
            admin->exec(QStringLiteral("CREATE DATABASE %1").arg(name));
        }
        info.initialCatalog = name;
    }
    {
        auto c = db::Connection::open(info, db::OpenMode::CreateIfMissing);
        schema::initRepository(*c, false);
        bench::generateXmlBenchRepository(*c, objects, fields, layouts);
    }
    info.password.clear();
    return info.toString();
}

// "same" or "varied", or nothing.
std::optional<bench::Layouts> layoutsNamed(const QByteArray& name)
{
    for (const bench::Layouts l : {bench::Layouts::Same, bench::Layouts::Varied})
        if (name == bench::layoutsName(l))
            return l;
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 7 && QByteArray(argv[1]) == "--one" && layoutsNamed(argv[6])) {
        const db::Engine engine = QByteArray(argv[2]) == "SQLite" ? db::Engine::SQLite : db::Engine::PostgreSQL;
        return bench::exitCodeOf([&] {
            const Result r =
                runOne(engine, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), *layoutsNamed(argv[6]));
            std::printf("%.4f %.4f %.4f %.4f %.4f %.4f %.2f %ld %.4f %.4f %.4f %.4f\n", r.seconds, r.cpuSeconds,
                        r.tableSeconds, r.tableCpu, r.objectSeconds, r.objectCpu, r.statements, r.peakKb,
                        r.pairedCpuRatio, r.passSeconds, r.passCpu, r.pairedPassRatio);
            return 0;
        });
    }
    if ((argc == 6 || (argc == 7 && layoutsNamed(argv[6]))) && QByteArray(argv[1]) == "--keep") {
        const db::Engine engine = QByteArray(argv[2]) == "SQLite" ? db::Engine::SQLite : db::Engine::PostgreSQL;
        const bench::Layouts layouts = argc == 7 ? *layoutsNamed(argv[6]) : bench::Layouts::Same;
        return bench::exitCodeOf([&] {
            const QString kept = keepRepository(engine, std::atoi(argv[3]), std::atoi(argv[4]),
                                                QString::fromLocal8Bit(argv[5]), layouts);
            std::printf("%s\n", qPrintable(kept));
            return 0;
        });
    }
    std::vector<int> sizes;
    int fields = 40, turns = 5;
    std::vector<bench::Layouts> layouts = {bench::Layouts::Same, bench::Layouts::Varied};
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if ((a == "--fields" || a == "--turns") && i + 1 < argc) {
            (a == "--fields" ? fields : turns) = std::atoi(argv[++i]);
        } else if (a == "--layouts" && i + 1 < argc && (layoutsNamed(argv[i + 1]) || QByteArray(argv[i + 1]) == "both")) {
            const std::optional<bench::Layouts> one = layoutsNamed(argv[++i]);
            if (one)
                layouts = {*one};
        } else if (a.toInt() > 0) {
            sizes.push_back(a.toInt());
        } else {
            std::fprintf(stderr,
                         "Usage: bench_xmlgenerator [--fields N] [--turns N] [--layouts same|varied|both] [OBJECTS ...]\n");
            return 2;
        }
    }
    if (sizes.empty())
        sizes = {4000, 8000};
    if (fields < 1 || turns < 1) {
        std::fprintf(stderr, "bench_xmlgenerator: --fields and --turns need a number above 0\n");
        return 2;
    }
    return bench::exitCodeOf([&] {
        bench::forEachEngine([&](db::Engine, const char* name) {
            for (const bench::Layouts l : layouts)
                runEngine(name, sizes, fields, turns, l);
        });
        return 0;
    });
}
