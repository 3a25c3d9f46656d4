// Exports a generated profile of N target tables, each with one mapping object (a query part, 20
// rules) and one revision of it, as one flattened profile (-S) and as a profile set (-M, the
// profile and its parent), both with revisions, for N = 1,000 and 2,000 (and N when given); on
// SQLite and, when QORX_TEST_PG names a server, on PostgreSQL. Reports for each:
//   - the time of one export and the ratio of 2N to N (target: at most 2.2);
//   - the statements the flattened export runs per table (at most 11 with revisions);
//   - for the profile set, the time of a baseline that runs one query per file and writes the same
//     bytes (target: the export within 1.5 times of it);
//   - the peak memory of a process that runs one export, to show it does not grow with N.
//
//   bench_profile_export [N]

#include "EngineRuns.h"
#include "ExportFolderReader.h"
#include "PasswordCipher.h"
#include "QorxError.h"
#include "RecordWriters.h"
#include "RepositorySchema.h"
#include "RowInserter.h"
#include "TestRepository.h"
#include "clsExport.h"

#include "db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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

struct Run
{
    double seconds = 0;
    quint64 statements = 0;
    QString folder;
};

Run exportOnce(const std::shared_ptr<db::Connection>& c, const QString& root, bool single)
{
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    impexp::clsExport e;
    e.setConnection(c);
    e.setPath(root);
    e.setMigrationProfileTobeExported(2);
    e.setExportToSingleProfile(single);
    e.settraveseparent(true);
    e.setExportRevisionInformation(true);
    const quint64 before = c->statementCount();
    QElapsedTimer timer;
    timer.start();
    if (!e.ExportMigrationProfiles())
        throw std::runtime_error(e.errorDescription().toStdString());
    return {timer.nsecsElapsed() / 1e9, c->statementCount() - before, e.path()};
}

// The same query per listed file as the export runs (its rows, in its order, without the
// checked-out copies), every value read, and the file's bytes written: what an export cannot do
// with less.
double baseline(db::Connection& c, const QString& folder, const QString& scratch)
{
    const test::ExportLog log = test::readExportLog(folder);
    std::vector<std::pair<QString, QByteArray>> files;
    for (const QString& name : log.files) {
        QFile f(QDir(folder).filePath(name));
        f.open(QIODevice::ReadOnly);
        files.emplace_back(name, f.readAll());
    }
    const QRegularExpression dictionary(QStringLiteral("^(zqddi\\d{3})(.+)\\.dat$"));
    const QRegularExpression revision(QStringLiteral("^zqmap1(0|1|[2-7]5)"));
    QDir().mkpath(scratch);
    QElapsedTimer timer;
    timer.start();
    for (const auto& [name, bytes] : files) {
        const QString table = name.left(8).toLower();
        const impexp::TableSql sql(table);
        QString where = QStringLiteral(" where mprf in (?, ?)");
        QVariantList params = {2, 1};
        if (const QRegularExpressionMatch m = dictionary.match(name); m.hasMatch()) {
            where = QStringLiteral(" where appl = ?");
            params = {m.captured(2)};
        } else if (table == QLatin1String("zqmap150") || table == QLatin1String("zqlgy115")) {
            where.clear();
            params.clear();
        } else if (!revision.match(table).hasMatch()) {
            where += impexp::notDevelopmentCopy(2);
            params += params;
        }
        db::Rows rows = c.query(sql.select() + where + sql.orderBy(), params);
        qsizetype read = 0;
        while (rows.next())
            for (int i = 0; i < rows.columnCount(); ++i)
                read += rows.value(i).toString().size();
        QFile out(QDir(scratch).filePath(name));
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(bytes);
        if (read < 0)
            std::printf("?");
    }
    return timer.nsecsElapsed() / 1e9;
}

// Peak resident memory of this process, in kB.
long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Child mode: one export, then the peak memory it reached.
int child(const QString& connection, const QString& root, bool single)
{
    auto c = db::Connection::open(connection);
    const long before = peakKb();
    exportOnce(c, root, single);
    std::printf("%ld %ld\n", before, peakKb());
    return 0;
}

long childPeak(const QString& connection, const QString& root, bool single)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), connection, root,
                                                      single ? QStringLiteral("S") : QStringLiteral("M")});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        throw std::runtime_error("the child export failed: " + p.readAllStandardError().toStdString());
    const QList<QByteArray> values = p.readAllStandardOutput().trimmed().split(' ');
    return values.value(1).toLong();
}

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
    Run single, multi;
    double base = 0;
};

void keepBest(Run& best, const Run& run)
{
    if (best.seconds == 0 || run.seconds < best.seconds)
        best = run;
}

bool run(db::Engine engine, const char* name, const std::vector<int>& sizes)
{
    QTemporaryDir dir;
    std::map<int, std::unique_ptr<Subject>> subjects;
    for (int n : sizes)
        subjects[n] = std::make_unique<Subject>(engine, n);
    // The sizes take turns and keep their fastest run, so that all meet the same machine.
    QElapsedTimer total;
    total.start();
    for (int round = 0; round < 5 || total.elapsed() < 10000; ++round) {
        for (auto& [n, s] : subjects) {
            const QString root = dir.filePath(QStringLiteral("%1").arg(n));
            keepBest(s->single, exportOnce(s->connection, root + QStringLiteral("s"), true));
            keepBest(s->multi, exportOnce(s->connection, root + QStringLiteral("m"), false));
            const double b = baseline(*s->connection, s->multi.folder, root + QStringLiteral("b"));
            if (s->base == 0 || b < s->base)
                s->base = b;
        }
    }
    bool ok = true;
    for (const auto& [n, s] : subjects) {
        const long singlePeak = childPeak(s->repo.connectionString(), dir.filePath("child"), true);
        const long multiPeak = childPeak(s->repo.connectionString(), dir.filePath("child"), false);
        std::printf(
            "%-10s N=%5d  -S %8.1f ms, %6llu statements, peak %6ld kB | -M %8.1f ms, %4llu statements, "
            "peak %6ld kB, baseline %7.1f ms (%.2fx)\n",
            name, n, s->single.seconds * 1000, static_cast<unsigned long long>(s->single.statements),
            singlePeak, s->multi.seconds * 1000, static_cast<unsigned long long>(s->multi.statements),
            multiPeak, s->base * 1000, s->multi.seconds / s->base);
        ok = ok && s->multi.seconds / s->base <= 1.5;
    }
    const Subject& small = *subjects.at(1000);
    const Subject& large = *subjects.at(2000);
    const double singleRatio = large.single.seconds / small.single.seconds;
    const double multiRatio = large.multi.seconds / small.multi.seconds;
    const double perTable = double(large.single.statements - small.single.statements) / 1000.0;
    std::printf(
        "%-10s 2000/1000 tables: -S %.2fx, -M %.2fx (target at most 2.2x: %s); -S %.1f statements per "
        "table (at most 11: %s); -M within 1.5x of the baseline: %s\n",
        name, singleRatio, multiRatio, singleRatio <= 2.2 && multiRatio <= 2.2 ? "met" : "NOT met", perTable,
        perTable <= 11 ? "met" : "NOT met", ok ? "met" : "NOT met");
    return perTable <= 11;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return bench::exitCodeOf([&] {
        if (argc == 5 && QLatin1String(argv[1]) == QLatin1String("--child"))
            return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         QLatin1String(argv[4]) == QLatin1String("S"));
        std::vector<int> sizes = {1000, 2000};
        if (argc > 1 && std::find(sizes.begin(), sizes.end(), std::atoi(argv[1])) == sizes.end())
            sizes.push_back(std::atoi(argv[1]));
        bool ok = true;
        bench::forEachEngine(
            [&](db::Engine engine, const char* name) { ok = run(engine, name, sizes) && ok; });
        return ok ? 0 : 1;
    });
}
