// Exports a generated profile of N target tables, each with one mapping object (a query part, 20
// rules) and one revision of it, as one flattened profile (-S) and as a profile set (-M, the
// profile and its parent), both with revisions, for N = 1,000 and 4,000 (and N when given); on
// SQLite and, when QORX_BENCH_PG (or QORX_TEST_PG) names a server, on PostgreSQL. The export runs
// as users run it, `qorx export-profile`, beside its floor in the same rounds: the engine's own
// dump of the whole repository into a file (`sqlite3 FILE .dump`, `pg_dump`), which reads every
// row once and writes it as text. Reports for each size, over alternated rounds:
//   - the median time of each export and of the floor, and the median of the rounds' ratios of
//     export to floor (a round's runs meet the same load on a shared machine); target for the
//     profile set, one statement per file as the dump: at most 1.3. The flattened export reads
//     each object by its own statements (11 per table), which a dump has no counterpart for: its
//     ratio is shown beside;
//   - the median processor time of each export and of the floor (the client's own work, less swayed
//     by a shared machine than the time);
//   - the peak memory of each export and of the floor, to show it does not grow with N;
//   - the statements the flattened export runs per table (at most 11 with revisions);
// and the ratio of the times at 4N to N (target: at most 4.4, linear).
//
//   bench_profile_export [N]

#include "ChildRun.h"
#include "EngineRuns.h"
#include "PasswordCipher.h"
#include "QorxError.h"
#include "RepositorySchema.h"
#include "RowInserter.h"
#include "TestRepository.h"
#include "clsExport.h"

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

constexpr int Rules = 20;

QString tableCode(int n)
{
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

// Profile 2 (VRC B70U/a7/CHLD, under revision control) with parent 1 (B70U/a7/BASE); the objects
// belong to profile 2; the target application BTGT has N tables in modules of 500.
void generate(db::Connection& c, int tables)
{
    db::WriteTransaction t(c);
    QString enciphered;
    usermgt::PasswordCipher().EncryptPasswordSafe(QStringLiteral("bench"), enciphered);
    const QByteArray owner = enciphered.toLatin1();
    const QString profileColumns =
        QStringLiteral("mprf, sapp, tapp, vers, rele, cust, verf, relf, cusf, dsca, "
                       "scme, deph, ownr");
    c.exec(QStringLiteral(
               "insert into zqmap100 (%1) values (1, 'BSRC', 'BTGT', 'B70U', 'a7', 'BASE', null, null, "
               "null, 'Base', 'N', 1, ?)")
               .arg(profileColumns),
           {owner});
    c.exec(
        QStringLiteral("insert into zqmap100 (%1) values (2, 'BSRC', 'BTGT', 'B70U', 'a7', 'CHLD', 'B70U', "
                       "'a7', 'BASE', 'Child', 'Y', 2, ?)")
            .arg(profileColumns),
        {owner});
    c.exec(QStringLiteral("insert into zqmap101 values (1, 1, 'B70U', 'a7', 'BASE', 1)"));
    c.exec(QStringLiteral("insert into zqmap101 values (2, 1, 'B70U', 'a7', 'CHLD', 2)"));
    c.exec(QStringLiteral("insert into zqmap101 values (2, 2, 'B70U', 'a7', 'BASE', 1)"));
    c.exec(QStringLiteral("insert into zqmap105 values (2, 'B70U', 'a7', 'CHLD', 'DEVU', 'a7', 'CHLD')"));
    for (const char* appl : {"BSRC", "BTGT"}) {
        const QString a = QLatin1String(appl);
        c.exec(
            QStringLiteral("insert into zqddi100 values (?, 'Bench', '12/14/2026 09:00:00 AM', 's', 'd', 1)"),
            {a});
        c.exec(QStringLiteral("insert into zqddi160 (appl, cpac, cmod, flno, fdnm, sern, chld) values "
                              "(?, 'tb', 'm00', '000', 'f', 1, 'g')"),
               {a});
        c.exec(QStringLiteral("insert into zqddi200 (appl, cpac, cmod, flno, indn, acti, dupl, pt01) values "
                              "(?, 'tb', 'm00', '000', 1, 'Y', 'N', 'f00')"),
               {a});
        c.exec(QStringLiteral(
                   "insert into zqddi220 (appl, cpac, cdom, type, leng) values (?, 'tc', 'text', 'S', 30)"),
               {a});
        c.exec(QStringLiteral("insert into zqddi230 values (?, 'tc', 'kind', 'one', '001', 'One')"), {a});
    }
    c.exec(QStringLiteral("insert into zqddi140 values ('BSRC', 'sr', 'src', '001')"));
    c.exec(QStringLiteral("insert into zqddi150 (appl, cpac, cmod, flno, fdnm, fdno) values "
                          "('BSRC', 'sr', 'src', '001', 'f', 1)"));
    c.exec(QStringLiteral("insert into zqlgy115 values ('KITM', 'Kind', 'P', '1')"));
    c.exec(QStringLiteral(
        "insert into zqmap150 values ('glob.round', 'function extern double glob.round()', null)"));
    c.exec(QStringLiteral("insert into zqlib100 (mprf, vers, rele, cust, fnam, dsca, fdef, stat) values "
                          "(2, 'B70U', 'a7', 'CHLD', 'lib.a', 'A', 'function a()', 'M')"));

    const QStringList key = {"mprf", "vers", "rele", "cust", "tcpac", "tcmod", "tflno"};
    bench::RowInserter tableRows(c, QStringLiteral("zqddi140"), {"appl", "cpac", "cmod", "flno"});
    bench::RowInserter fieldRows(
        c, QStringLiteral("zqddi150"),
        {"appl", "cpac", "cmod", "flno", "fdnm", "fdno", "comb", "cdom", "dept", "mand"});
    bench::RowInserter headers(c, QStringLiteral("zqmap120"),
                               key + QStringList{"prtx", "stat", "vari", "stbl", "comt", "isms"});
    bench::RowInserter parts(c, QStringLiteral("zqmap130"),
                             key + QStringList{"scpac", "scmod", "sflno", "icod", "qury"});
    bench::RowInserter rules(c, QStringLiteral("zqmap140"),
                             key + QStringList{"dnum", "fdnm", "mrul", "type", "stat"});
    bench::RowInserter revisions(c, QStringLiteral("zqmap110"),
                                 key + QStringList{"revi", "rinf", "isid", "sdat", "pexp", "logn"});
    bench::RowInserter headerCopies(c, QStringLiteral("zqmap125"),
                                    key + QStringList{"revi", "prtx", "logn", "csta", "stbl", "isms"});
    bench::RowInserter partCopies(
        c, QStringLiteral("zqmap135"),
        key + QStringList{"scpac", "scmod", "sflno", "icod", "revi", "qury", "logn", "csta"});
    bench::RowInserter ruleCopies(
        c, QStringLiteral("zqmap145"),
        key + QStringList{"dnum", "fdnm", "revi", "mrul", "type", "logn", "stat", "csta"});
    for (int n = 0; n < tables; ++n) {
        const QString module = QStringLiteral("m%1").arg(n / 500, 2, 10, QLatin1Char('0'));
        const QString table = tableCode(n % 500);
        tableRows.add({"BTGT", "tb", module, table});
        const QVariantList k = {2, "B70U", "a7", "CHLD", "tb", module, table};
        const QString prtx = QStringLiteral("migrate srsrc001\r\ndump 1");
        headers.add(k + QVariantList{prtx, "M", "long x", "srsrc001", "Object " + module + table, 0});
        const QString query = QStringLiteral("select srsrc001.*\r\nfrom srsrc001\r\nwhere srsrc001.f > 0");
        parts.add(k + QVariantList{"sr", "src", "001", "S", query});
        revisions.add(k + QVariantList{1, "First version", "I1", "2026-02-01 13:45:00", 0, "bench"});
        headerCopies.add(k + QVariantList{1, prtx, "bench", "A", "srsrc001", 0});
        partCopies.add(k + QVariantList{"sr", "src", "001", "S", 1, query, "bench", "A"});
        for (int r = 0; r < Rules; ++r) {
            const QString field = QStringLiteral("f%1").arg(r, 2, 10, QLatin1Char('0'));
            const QString rule =
                QStringLiteral("if srsrc001.f > %1 then\r\n\tvar.%2 = srsrc001.f\r\nendif").arg(r).arg(field);
            fieldRows.add({"BTGT", "tb", module, table, field, r + 1, "N", "tctext", 0, "N"});
            rules.add(k + QVariantList{1, field, rule, 1, "A"});
            ruleCopies.add(k + QVariantList{1, field, 1, rule, 1, "bench", "A", "A"});
        }
    }
    for (bench::RowInserter* i : {&tableRows, &fieldRows, &headers, &parts, &rules, &revisions, &headerCopies,
                                  &partCopies, &ruleCopies})
        i->flush();
    t.commit();
    // What autovacuum would have done by the time a real repository is exported.
    if (c.engine() == db::Engine::PostgreSQL)
        c.exec(QStringLiteral("ANALYZE"));
}

// The flattened export in process, for the statements it runs.
quint64 statementsOfSingle(const std::shared_ptr<db::Connection>& c, const QString& root)
{
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    impexp::clsExport e;
    e.setConnection(c);
    e.setPath(root);
    e.setMigrationProfileTobeExported(2);
    e.setExportToSingleProfile(true);
    e.settraveseparent(true);
    e.setExportRevisionInformation(true);
    const quint64 before = c->statementCount();
    if (!e.ExportMigrationProfiles())
        throw std::runtime_error(e.errorDescription().toStdString());
    return c->statementCount() - before;
}

QString program(const char* name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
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

// One export as a user runs it.
bench::ChildRun exportRun(const QString& connection, const QString& root, bool single)
{
    QStringList args = {program("qorx"),
                        QStringLiteral("export-profile"),
                        QStringLiteral("--repo"),
                        connection,
                        QStringLiteral("--root"),
                        root,
                        QStringLiteral("--profile"),
                        QStringLiteral("2"),
                        QStringLiteral("--revisions"),
                        QStringLiteral("--overwrite")};
    if (single)
        args << QStringLiteral("--single") << QStringLiteral("--traverse");
    QDir().mkpath(root);
    const bench::ChildRun run = bench::runChild(args);
    if (run.exitCode != 0)
        failed(args);
    return run;
}

// The engine's own dump of the repository into `file`.
bench::ChildRun floorRun(const QString& connection, const QString& file)
{
    const db::ConnectionInfo info = db::ConnectionInfo::parse(connection);
    QStringList args;
    if (info.engine == db::Engine::SQLite) {
        args = {QStringLiteral("/usr/bin/sqlite3"), info.dataSource, QStringLiteral(".output ") + file,
                QStringLiteral(".dump")};
    } else {
        QString dump = QStringLiteral("/usr/lib/postgresql/15/bin/pg_dump");
        if (!QFileInfo::exists(dump))
            dump = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
        qputenv("PGPASSWORD", info.password.toUtf8());
        args = {dump,
                QStringLiteral("-h"),
                info.host(),
                QStringLiteral("-p"),
                QString::number(info.port()),
                QStringLiteral("-U"),
                info.userId,
                QStringLiteral("-f"),
                file,
                info.initialCatalog};
    }
    const bench::ChildRun run = bench::runChild(args);
    if (run.exitCode != 0)
        failed(args);
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Times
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
    double median() const { return ::median(seconds); }
    double cpuMedian() const { return ::median(cpuSeconds); }
    // The median of each round's time over the floor's time in the same round.
    double ratioTo(const Times& floor) const
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < seconds.size() && i < floor.seconds.size(); ++i)
            ratios.push_back(seconds[i] / floor.seconds[i]);
        return ::median(ratios);
    }
};

struct Subject
{
    Subject(db::Engine engine, int tables) : repo(engine), tables(tables)
    {
        generate(repo.connection(), tables);
        connection = db::Connection::open(repo.connectionString());
    }
    test::TestRepository repo;
    int tables;
    std::shared_ptr<db::Connection> connection;
    quint64 singleStatements = 0;
    Times single, multi, floor;
};

bool run(db::Engine engine, const char* name, const std::vector<int>& sizes)
{
    QTemporaryDir dir;
    std::map<int, std::unique_ptr<Subject>> subjects;
    for (int n : sizes) {
        subjects[n] = std::make_unique<Subject>(engine, n);
        subjects[n]->singleStatements =
            statementsOfSingle(subjects[n]->connection, dir.filePath(QStringLiteral("statements")));
    }
    // Each round runs every size's exports and floor in turn, so that all meet the same machine.
    QElapsedTimer total;
    total.start();
    for (int round = 0; round < 9 || (round < 25 && total.elapsed() < 30000); ++round) {
        for (auto& [n, s] : subjects) {
            const QString root = dir.filePath(QStringLiteral("%1").arg(n));
            const QString connection = s->repo.connectionString();
            s->multi.add(exportRun(connection, root + QStringLiteral("m"), false));
            s->floor.add(floorRun(connection, root + QStringLiteral(".dump")));
            s->single.add(exportRun(connection, root + QStringLiteral("s"), true));
        }
    }
    bool ok = true;
    for (const auto& [n, s] : subjects) {
        const double multiRatio = s->multi.ratioTo(s->floor);
        std::printf(
            "%-10s N=%5d  floor %7.1f ms, peak %6ld kB | -M %7.1f ms, %.2fx the floor, peak %6ld kB | "
            "-S %7.1f ms, %.2fx, peak %6ld kB  [%zu rounds]\n",
            name, n, s->floor.median() * 1000, s->floor.peakKb, s->multi.median() * 1000, multiRatio,
            s->multi.peakKb, s->single.median() * 1000, s->single.ratioTo(s->floor), s->single.peakKb,
            s->floor.seconds.size());
        std::printf("%-10s N=%5d  processor time: floor %7.1f ms | -M %7.1f ms (%.2fx) | -S %7.1f ms (%.2fx)\n",
                    name, n, s->floor.cpuMedian() * 1000, s->multi.cpuMedian() * 1000,
                    s->multi.cpuMedian() / s->floor.cpuMedian(), s->single.cpuMedian() * 1000,
                    s->single.cpuMedian() / s->floor.cpuMedian());
        ok = ok && multiRatio <= 1.3;
    }
    const Subject& small = *subjects.at(1000);
    const Subject& large = *subjects.at(4000);
    const double singleRatio = large.single.median() / small.single.median();
    const double multiRatio = large.multi.median() / small.multi.median();
    const double perTable = double(large.singleStatements - small.singleStatements) / 3000.0;
    std::printf(
        "%-10s 4000/1000 tables: -S %.2fx, -M %.2fx (target at most 4.4x: %s); peak memory -S %.2fx, -M "
        "%.2fx; -S %.1f statements per table (at most 11: %s); -M within 1.3x of the floor: %s\n",
        name, singleRatio, multiRatio, singleRatio <= 4.4 && multiRatio <= 4.4 ? "met" : "NOT met",
        double(large.single.peakKb) / double(small.single.peakKb),
        double(large.multi.peakKb) / double(small.multi.peakKb), perTable, perTable <= 11 ? "met" : "NOT met",
        ok ? "met" : "NOT met");
    return perTable <= 11;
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
        std::vector<int> sizes = {1000, 4000};
        if (argc > 1 && std::find(sizes.begin(), sizes.end(), std::atoi(argv[1])) == sizes.end())
            sizes.push_back(std::atoi(argv[1]));
        bool ok = true;
        bench::forEachEngine(
            [&](db::Engine engine, const char* name) { ok = run(engine, name, sizes) && ok; });
        return ok ? 0 : 1;
    });
}
