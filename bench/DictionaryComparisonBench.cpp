// Times a dictionary comparison run (CompareDD) of two generated dictionaries of 2,000 tables
// and 60,000 fields each, the target with about 2% of its objects changed, added or removed,
// against a floor: the twelve ordered reads of both applications' dictionary tables (in the
// comparison's own order, nulls first, which the tables' indexes hold on both engines), and the
// bulk loads of the six result files that the run wrote. Then the same at twice the size, and a
// legacy run (CompareLgcyDD) of 2,000 legacy tables x 30 columns against its reads and loads, at
// both sizes too.
// On SQLite, and on PostgreSQL when QORX_BENCH_PG (or QORX_TEST_PG) holds a server's connection
// string. A run should cost at most twice its floor, and twice the size at most 2.3 times the time.
// Every time is the best of three. The peak memory of `qorx compare-dictionaries` (with --legacy
// for the legacy pair) over the same repository, run as a child process, is measured at both
// sizes (SCALE times the tables for the larger, 2 by default); the larger should stay within 1.2
// times the smaller.
//
//   bench_ddc [TABLES [FIELDS_PER_TABLE [SCALE]]]

#include "BenchSupport.h"
#include "ChildRun.h"
#include "CompareDDC.h"
#include "DictionaryLoader.h"
#include "Merge.h"
#include "QorxError.h"
#include "TextStream.h"
#include "db/BulkCopy.h"
#include "db/BulkLoader.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace qorx;

namespace {

// Each time is the best of a few, so that a busy machine does not decide the ratio.
constexpr int kRepeats = 3;

// Zero stands for no time yet, so the first measurement is taken as it is. From 0, times of 120,
// 110 and 130 ms give 120, 110 and 110.
qint64 best(qint64 sofar, qint64 now)
{
    return sofar == 0 ? now : std::min(sofar, now);
}

// What one comparison scenario yields on one engine at one size. The times are the lowest of
// kRepeats measurements in milliseconds, and 0 in a time or in the peak means that nothing was
// measured.
struct Timing
{
    // Set as the last step, after the runs and their floor have both been timed. An early return
    // or an exception leaves it false, and report() then prints FAILED whatever the ratio is.
    bool ok = false;
    qint64 runMs = 0;
    // readMs and loadMs together make the floor that runMs is held against.
    qint64 readMs = 0;
    qint64 loadMs = 0;
    long peakKb = 0; // of the command over the same repository, in its own process
    QString changes; // the run's rows other than U
};

// The peak memory of one `qorx compare-dictionaries` of the pair in its own process, in kB;
// 0 when it did not end well.
long commandPeakKb(const QString& connection, const QString& folder, bool legacy = false)
{
    // The command gets a folder of its own, so that its result files do not replace those of the
    // in-process runs, which loadAgain() still needs afterwards.
    QDir().mkpath(folder);
    // The program goes by its full path because posix_spawn does not search PATH; qorx is expected
    // in the same directory as this benchmark.
    QStringList args{QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"),
                     QStringLiteral("compare-dictionaries"),
                     QStringLiteral("--repo"),
                     connection,
                     QStringLiteral("--source"),
                     legacy ? QStringLiteral("L1") : QStringLiteral("SRC"),
                     QStringLiteral("--target"),
                     legacy ? QStringLiteral("L2") : QStringLiteral("TGT"),
                     QStringLiteral("--folder"),
                     folder};
    if (legacy)
        args << QStringLiteral("--legacy");
    // runChild() discards the child's output, so the exit code is the only sign of a failed
    // comparison. A failure gives 0, which reportMemory() treats as above the limit.
    const bench::ChildRun run = bench::runChild(args);
    return run.exitCode == 0 ? run.peakKb : 0;
}

// Loads the generated dictionary in `folder` under the application code `appl`. Both applications
// are loaded from the same folder, so they start out equal and the differences come from
// changeTarget() alone.
void loadDictionary(const std::shared_ptr<db::Connection>& c, const db::BcpTarget& target,
                    const QString& folder, const QString& appl)
{
    dict::DictionaryLoader loader;
    dict::DictionaryLoadSettings& s = loader.settings();
    s.application = appl;
    s.description = QStringLiteral("generated");
    s.sourceDirectory = folder;
    s.dataBaseType = QStringLiteral("SQL SERVER");
    s.dataBaseName = target.database;
    s.dataBaseServer = target.server;
    s.dataBaseUserName = target.user;
    s.password = target.password;
    loader.setConnection(c);
    // The loader reports failure by its return value. Turning that into a QorxError brings it to
    // the same catch as database errors, where the repository is still dropped.
    if (!loader.load())
        throw QorxError(1, QStringLiteral("bench"),
                        QStringLiteral("load of %1 failed: %2").arg(appl, loader.error()));
}

// About 2% of the target's objects: tables removed and added (with their fields, child fields and
// indexes), fields and indexes changed, a domain changed and a constant added.
void changeTarget(db::Connection& c, const QString& appl)
{
    // The edits form one transaction that is committed at the end, so the comparison meets either
    // the complete set of changes or none of it.
    db::WriteTransaction t(c);
    // Table 003 disappears from the modules below m20, along with the rows that hang on it in the
    // other three tables. Leaving one of them out would keep rows without their table.
    for (const char* table : {"zqddi140", "zqddi150", "zqddi160", "zqddi200"})
        c.exec(QStringLiteral("delete from %1 where appl = ? and flno = '003' and cmod < 'm20'")
                   .arg(QLatin1String(table)),
               {appl});
    // The added tables are copies of table 004 under the number 904. The values go in by position,
    // so the select list has to follow the column order of zqddi140, and 904 must not already
    // exist in those modules.
    c.exec("insert into zqddi140 select appl, cpac, cmod, '904' from zqddi140 where appl = ? and flno = "
           "'004' and cmod < 'm20'",
           {appl});
    // The copied table also gets the fields of table 004. Again there is no column list on the
    // insert, so the order of the selected names must match zqddi150.
    c.exec("insert into zqddi150 select appl, cpac, cmod, '904', fdnm, fdno, comb, cdom, dept, mand, iniv, "
           "rffd, refm, "
           "dsca from zqddi150 where appl = ? and flno = '004' and cmod < 'm20'",
           {appl});
    // Field f007 of table 010 changes in all modules that have it, since there is no limit on cmod
    // here. Adding 1 makes the new value differ whatever the old one was, except null, which stays
    // null.
    c.exec("update zqddi150 set dept = dept + 1 where appl = ? and fdnm = 'f007' and flno = '010'", {appl});
    c.exec("update zqddi200 set dupl = 'Y' where appl = ? and indn = 1 and flno = '005'", {appl});
    c.exec("update zqddi220 set leng = leng + 1 where appl = ? and cpac = 'ta' and cdom = 'dom2'", {appl});
    // The new constant takes its key from the existing row v1 of the same domain, so nothing is
    // inserted when that row is absent.
    c.exec("insert into zqddi230 select appl, cpac, cdom, 'v6', '006', 'Value 6' from zqddi230 where appl = "
           "? and "
           "cpac = 'tb' and cdom = 'dom3' and ctnm = 'v1'",
           {appl});
    t.commit();
}

// Gives a text such as "zqddc230 1, zqddc220 4" for the report line, with the tables in the order
// passed in. Rows with a null ctyp are not counted, since the SQL comparison is not true for them.
QString changesOf(db::Connection& c, const QStringList& tables, double run)
{
    QStringList out;
    for (const QString& t : tables)
        out << QStringLiteral("%1 %2").arg(t).arg(
            c.scalar(QStringLiteral("select count(*) from %1 where runn = ? and ctyp <> 'U'").arg(t), {run})
                .toLongLong());
    return out.join(QStringLiteral(", "));
}

// Reads every row and every value of an ordered read.
qint64 readAll(db::Connection& c, const QString& sql, const QVariantList& params)
{
    // Each column is asked for by value, so the timing covers handing the values over and not just
    // stepping through the rows. The count of non-null values gives the loop a result; the callers
    // here ignore it.
    qint64 n = 0;
    db::Rows rows = c.query(sql, params);
    while (rows.next())
        for (int i = 0; i < rows.columnCount(); ++i)
            n += rows.value(i).isNull() ? 0 : 1;
    return n;
}

// The result files of a run, loaded again alone into their emptied tables.
qint64 loadAgain(db::Connection& c, const db::BcpTarget& target, const QString& folder,
                 const QStringList& tables, double run)
{
    // The rows of the run have to go first, as the same files are about to be loaded again under
    // the same run number. This happens before the timer starts, so the deletes are not part of
    // the floor.
    for (const QString& t : tables)
        c.exec(QStringLiteral("delete from %1 where runn = ?").arg(t), {run});
    QElapsedTimer timer;
    timer.start();
    for (const QString& t : tables) {
        // The source is the result files that the last run left in `folder`, so nothing may clear
        // or overwrite that folder between the run and this call.
        const db::BcpOutcome o =
            db::runBulkCopy(target, t, folder, QDir(folder).filePath(QStringLiteral("again_") + t + ".TXT"));
        if (!o.ok)
            throw QorxError(1, QStringLiteral("bench"),
                            QStringLiteral("load of %1 failed: %2").arg(t, o.message));
    }
    return timer.elapsed();
}

// Gives the comparison its connection, its two applications, its folder and its bulk-load login.
// It is called before every repeat, outside the timed part. The separator is the same "|" that the
// callers pass to bcpTargetFor(). The returned pointer is the caller's own object, not a new one.
ddc::CompareDDC* configure(ddc::CompareDDC& d, const std::shared_ptr<db::Connection>& c,
                           const db::BcpTarget& target, const QString& source, const QString& appl,
                           const QString& folder)
{
    d.setConnection(c);
    d.setSourceApplication(source);
    d.setTargetApplication(appl);
    d.setFilesPath(folder);
    d.setSeparator(QStringLiteral("|"));
    d.setDatabaseName(target.database);
    d.setDatabaseServerName(target.server);
    d.setDatabaseUserName(target.user);
    d.setDatabasePassword(target.password);
    d.setDatabaseType(QStringLiteral("SQL SERVER"));
    return &d;
}

// Measures one CompareDD scenario in a fresh repository: load the same dictionary twice, alter the
// target, time the runs, take the command's peak memory, then time the floor. The floor comes last
// because it reloads the files of the final run. The repository is dropped on the failure return,
// after a QorxError and at the normal end.
Timing compareDictionaries(db::Engine engine, const QString& dictionary, const QString& work,
                           const QString& admin)
{
    Timing timing;
    // Created before the try, so that the drop after the catch always has a repository to work on.
    const bench::Repository repo = bench::createRepository(engine, work, admin);
    try {
        const db::BcpTarget target = db::bcpTargetFor(repo.connectionString, QStringLiteral("|"));
        auto c = db::Connection::open(repo.connectionString);
        loadDictionary(c, target, dictionary, QStringLiteral("SRC"));
        loadDictionary(c, target, dictionary, QStringLiteral("TGT"));
        changeTarget(*c, QStringLiteral("TGT"));

        const QString folder = work + QStringLiteral("/cmp");
        QDir().mkpath(folder);
        ddc::CompareDDC d;
        QElapsedTimer timer;
        for (int i = 0; i < kRepeats; ++i) {
            configure(d, c, target, QStringLiteral("SRC"), QStringLiteral("TGT"), folder);
            // The number left by the previous repeat is reset to 0. After the call, runNumber()
            // identifies the new run and is used to look up its row in zqddc100.
            d.setRunNumber(0);
            timer.start();
            const bool ran = d.CompareDD(QStringLiteral("No"));
            timing.runMs = best(timing.runMs, timer.elapsed());
            // A true return is not enough: the run's header must also hold status S. Otherwise a
            // run that stopped early could pass as a fast one.
            const QString status =
                c->scalar("select stat from zqddc100 where runn = ?", {d.runNumber()}).toString();
            if (!ran || status != QLatin1String("S")) {
                std::fprintf(stderr, "run failed (%s): %d %s\n", qPrintable(status), d.getErrorNumber(),
                             qPrintable(d.getErrorDescription()));
                bench::dropRepository(repo);
                return timing;
            }
        }
        const QStringList results{"zqddc230", "zqddc220", "zqddc160", "zqddc150", "zqddc200", "zqddc140"};
        // d still holds the number of the last repeat here, so the counts and the reloads below
        // concern that run alone, not the earlier ones.
        timing.changes = changesOf(*c, results, d.runNumber());
        timing.peakKb = commandPeakKb(repo.connectionString, work + QStringLiteral("/command"));

        // inputs[i] is read in the order of keys[i], so the two lists must be kept in step when a
        // table is added or moved.
        const QStringList inputs{"zqddi230", "zqddi220", "zqddi160", "zqddi150", "zqddi200", "zqddi140"};
        const QStringList keys{"cpac, cdom, ctnm",
                               "cpac, cdom",
                               "cpac, cmod, flno, fdnm, sern",
                               "cpac, cmod, flno, fdnm",
                               "cpac, cmod, flno, indn",
                               "cpac, cmod, flno"};
        // The floor gets the same number of repeats as the run, so that both sides of the ratio
        // are a best of three. One pass reads six tables for two applications, which makes the
        // twelve reads.
        for (int r = 0; r < kRepeats; ++r) {
            timer.restart();
            for (int i = 0; i < inputs.size(); ++i)
                for (const char* appl : {"SRC", "TGT"})
                    readAll(*c,
                            QStringLiteral("select * from %1 where appl = ? order by %2")
                                .arg(inputs[i], ddc::keyOrder(keys[i].split(QStringLiteral(", ")))),
                            {QString::fromLatin1(appl)});
            timing.readMs = best(timing.readMs, timer.elapsed());
            // loadAgain() keeps its own timer, so its deletes count neither as reads nor as loads.
            timing.loadMs = best(timing.loadMs, loadAgain(*c, target, d.filesPath(), results, d.runNumber()));
        }
        timing.ok = true;
    } catch (const QorxError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
    }
    // The connection and the comparison object went out of scope with the try block, so they no
    // longer hold the database open when it is dropped.
    bench::dropRepository(repo);
    return timing;
}

// Two legacy applications of `tables` tables x `columns` columns, written as bulk-load files and
// loaded; the target with about 2% of its tables removed or added and of its columns changed.
void addLegacyApplications(db::Connection& c, const QString& folder, int tables, int columns)
{
    // Both passes write to the same two file names, so the files of L1 must be loaded before the
    // pass for L2 begins.
    for (const char* appl : {"L1", "L2"}) {
        // The command finds a legacy application by its header, which names no target dictionary.
        c.exec(QStringLiteral("insert into zqddi100 (appl, dsca, extn) values (?, 'generated', 0)"),
               {QString::fromLatin1(appl)});
        const bool target = qstrcmp(appl, "L2") == 0;
        auto tableFile = TextStream::open(folder + QStringLiteral("/zqlgy140.dat"), TextStream::Mode::Write);
        auto columnFile = TextStream::open(folder + QStringLiteral("/zqlgy150.dat"), TextStream::Mode::Write);
        for (int t = 0; t < tables; ++t) {
            // One table in a hundred is missing from the target: with 2,000 tables, t = 7, 107 and
            // so on to 1907, which makes 20.
            if (target && t % 100 == 7)
                continue;
            // Another one in a hundred is renamed in the target, which counts as one table removed
            // and one added. For t = 108 the source has T000108 and the target T100108.
            const QString name =
                QStringLiteral("T%1").arg(t + (target && t % 100 == 8 ? 100000 : 0), 6, 10, QLatin1Char('0'));
            tableFile->writeLine(
                QStringList{appl, "zq", "tbl", name, name, "DSN", "user", "pw", ""}.join('|'));
            for (int k = 1; k <= columns; ++k) {
                // In two tables of every hundred, column C003 gets the length 99 in the target
                // instead of 10 + 3 = 13. With 2,000 tables that is 40 changed columns.
                const bool changed = target && t % 50 == 9 && k == 3;
                columnFile->writeLine(QStringList{appl, "zq", "tbl", name, QString::number(k),
                                                  QStringLiteral("C%1").arg(k, 3, 10, QLatin1Char('0')),
                                                  QStringLiteral("column %1").arg(k), k % 3 ? "S" : "I", "0",
                                                  "0", QString::number(changed ? 99 : 10 + k)}
                                          .join('|'));
            }
        }
        // Closing comes before the loads, since lines still held in a buffer would be missing from
        // the files that bulkLoad() reads.
        tableFile->close();
        columnFile->close();
        db::bulkLoad(c, QStringLiteral("zqlgy140"), folder + QStringLiteral("/zqlgy140.dat"));
        db::bulkLoad(c, QStringLiteral("zqlgy150"), folder + QStringLiteral("/zqlgy150.dat"));
    }
}

// The legacy counterpart of compareDictionaries(), with the same sequence and the same rules for
// failure and clean-up. It differs in generating its own input, in calling CompareLgcyDD and in
// having two tables per application, so its floor is four reads and two loads.
Timing compareLegacy(db::Engine engine, int tables, int columns, const QString& work, const QString& admin)
{
    Timing timing;
    const bench::Repository repo = bench::createRepository(engine, work, admin);
    try {
        const db::BcpTarget target = db::bcpTargetFor(repo.connectionString, QStringLiteral("|"));
        auto c = db::Connection::open(repo.connectionString);
        addLegacyApplications(*c, work, tables, columns);
        const QString folder = work + QStringLiteral("/lcmp");
        QDir().mkpath(folder);
        ddc::CompareDDC d;
        QElapsedTimer timer;
        for (int i = 0; i < kRepeats; ++i) {
            configure(d, c, target, QStringLiteral("L1"), QStringLiteral("L2"), folder);
            d.setRunNumber(0);
            timer.start();
            const bool ran = d.CompareLgcyDD(QStringLiteral("No"));
            timing.runMs = best(timing.runMs, timer.elapsed());
            const QString status =
                c->scalar("select stat from zqddc100 where runn = ?", {d.runNumber()}).toString();
            if (!ran || status != QLatin1String("S")) {
                std::fprintf(stderr, "legacy run failed (%s): %d %s\n", qPrintable(status),
                             d.getErrorNumber(), qPrintable(d.getErrorDescription()));
                bench::dropRepository(repo);
                return timing;
            }
        }
        timing.changes = changesOf(*c, {"zqldc140", "zqldc150"}, d.runNumber());
        timing.peakKb = commandPeakKb(repo.connectionString, work + QStringLiteral("/command"), true);
        // The legacy result files lie one level deeper, in a subfolder named like the folder
        // itself: for a path ending in /lcmp they are in /lcmp/lcmp.
        const QString legacyFolder = d.filesPath() + QStringLiteral("/") + QDir(d.filesPath()).dirName();
        for (int r = 0; r < kRepeats; ++r) {
            timer.restart();
            for (const char* appl : {"L1", "L2"}) {
                readAll(*c,
                        "select * from zqlgy140 where appl = ? order by " +
                            ddc::keyOrder({"cpac", "cmod", "flno"}),
                        {QString::fromLatin1(appl)});
                readAll(*c,
                        "select * from zqlgy150 where appl = ? order by " +
                            ddc::keyOrder({"cpac", "cmod", "flno", "flna"}),
                        {QString::fromLatin1(appl)});
            }
            timing.readMs = best(timing.readMs, timer.elapsed());
            timing.loadMs = best(
                timing.loadMs, loadAgain(*c, target, legacyFolder, {"ZQLDC150", "ZQLDC140"}, d.runNumber()));
        }
        timing.ok = true;
    } catch (const QorxError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
    }
    bench::dropRepository(repo);
    return timing;
}

// Prints one result line and tells whether the run succeeded within twice its floor. For example,
// a run of 900 ms against reads of 300 and loads of 200 gives 900 / 500 = 1.80, which is within
// the limit.
bool report(const char* engine, const char* what, const Timing& t)
{
    const qint64 floor = t.readMs + t.loadMs;
    const double ratio = floor > 0 ? double(t.runMs) / double(floor) : 0.0;
    const QString peak =
        t.peakKb > 0 ? QStringLiteral("%1 kB").arg(t.peakKb) : QStringLiteral("not measured");
    std::printf(
        "%-10s %-34s run %6lld ms | floor %6lld ms (reads %lld, loads %lld) | ratio %.2f %s | peak %s | "
        "not U: %s\n",
        engine, what, static_cast<long long>(t.runMs), static_cast<long long>(floor),
        static_cast<long long>(t.readMs), static_cast<long long>(t.loadMs), ratio,
        !t.ok ? "FAILED" : (ratio <= 2.0 ? "(within 2x)" : "(ABOVE 2x)"), qPrintable(peak),
        qPrintable(t.changes));
    // A full benchmark takes a while, and output sent to a file or pipe is buffered, so flushing
    // shows each result as soon as it is there.
    std::fflush(stdout);
    return t.ok && ratio <= 2.0;
}

// The larger run's peak memory against the smaller's.
bool reportMemory(const char* engine, const Timing& base, const Timing& larger, int tables)
{
    // A peak of 0 on either side makes the quotient 0, and 0 is rejected below, so a missing
    // measurement fails the check. Going from 50,000 kB to 58,000 kB gives 1.16 and passes.
    const double memory = base.peakKb > 0 ? double(larger.peakKb) / double(base.peakKb) : 0.0;
    std::printf("%-10s %-34s %.2f times the peak memory at %d tables %s\n", engine, "", memory, tables,
                memory > 0 && memory <= 1.2 ? "(within 1.2x)" : "(ABOVE 1.2x)");
    return memory > 0 && memory <= 1.2;
}

// Runs both scenarios on one engine, first at the base size and then at `larger` times the size.
// The base has to come first because the later pass is judged against it. The result is true only
// if all the limits checked on the way were kept.
bool runEngine(const char* name, db::Engine engine, int tables, int fields, int larger, const QString& work,
               const QString& admin)
{
    bool ok = true;
    Timing base;
    for (int scale : {1, larger}) {
        const QString dictionary = work + QStringLiteral("/dd%1").arg(scale);
        // The folder name depends on the scale alone, so a second engine finds the dictionary of
        // the first and compares the same data without generating it again.
        if (!QDir(dictionary).exists())
            bench::generateDictionary(dictionary, tables * scale, fields);
        const QString what = QStringLiteral("CompareDD %1 x %2").arg(tables * scale).arg(fields);
        const Timing t =
            compareDictionaries(engine, dictionary, work + QStringLiteral("/run%1").arg(scale), admin);
        // The call stands before `&& ok` on purpose: the other way round, one failure would
        // suppress the report lines that follow.
        ok = report(name, qPrintable(what), t) && ok;
        if (scale == 1) {
            // Without a base time there is nothing to divide by, and both the growth and the
            // memory comparison are left out.
            base = t;
        } else if (base.runMs > 0) {
            const double growth = double(t.runMs) / double(base.runMs);
            // The allowance follows the scale: 2 times the tables may take 2.3 times as long, 4
            // times the tables 4.6 times.
            const double allowed = 1.15 * larger;
            std::printf("%-10s %-34s %.2f times the run at %d tables %s\n", name,
                        qPrintable(QStringLiteral("  %1 times the size:").arg(larger)), growth, tables,
                        growth <= allowed ? "(within 1.15x the size)" : "(ABOVE 1.15x the size)");
            ok = reportMemory(name, base, t, tables) && ok && growth <= allowed;
        }
    }
    // For the legacy pair only the memory is compared between the sizes; its run time is held
    // against its own floor but has no growth limit.
    Timing legacyBase;
    for (int scale : {1, larger}) {
        // The column count is fixed at 30, so FIELDS_PER_TABLE on the command line does not affect
        // the legacy scenario.
        const Timing legacy =
            compareLegacy(engine, tables * scale, 30, work + QStringLiteral("/legacy%1").arg(scale), admin);
        ok = report(name, qPrintable(QStringLiteral("CompareLgcyDD %1 x 30").arg(tables * scale)), legacy) &&
             ok;
        if (scale == 1)
            legacyBase = legacy;
        else
            ok = reportMemory(name, legacyBase, legacy, tables) && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help"))) {
        std::printf("Usage: bench_ddc [TABLES [FIELDS_PER_TABLE [SCALE]]]   (default 2000 30 2)\n");
        return 0;
    }
    const int tables = args.size() > 1 ? args[1].toInt() : 2000;
    const int fields = args.size() > 2 ? args[2].toInt() : 30;
    // At least 2, because a scale of 1 would make both passes use the same folders and leave no
    // larger run to compare. Text that is not a number reads as 0 and also becomes 2.
    const int larger = args.size() > 3 ? std::max(2, args[3].toInt()) : 2;
    QTemporaryDir work;
    // Set before the first run, so that the temporary files go into the directory that is removed
    // at the end. The child processes inherit the variable through the environment that runChild()
    // passes on.
    qputenv("QORX_TEMP", (work.path() + QStringLiteral("/temp")).toLocal8Bit());
    // These folders must exist beforehand: the legacy scenario writes its bulk-load files straight
    // into its work folder without creating it.
    for (const QString& sub : {QStringLiteral("run1"), QStringLiteral("run%1").arg(larger),
                               QStringLiteral("legacy1"), QStringLiteral("legacy%1").arg(larger)})
        QDir().mkpath(work.path() + QLatin1Char('/') + sub);

    bool ok = runEngine("SQLite", db::Engine::SQLite, tables, fields, larger, work.path(), {});
    const QString admin = bench::postgresAdmin();
    // PostgreSQL is measured even when SQLite has missed a limit, and that earlier result still
    // counts. Having no server only prints a note and does not change the exit code.
    if (!admin.isEmpty())
        ok =
            runEngine("PostgreSQL", db::Engine::PostgreSQL, tables, fields, larger, work.path(), admin) && ok;
    else
        std::printf("PostgreSQL skipped: set QORX_BENCH_PG to a server's connection string\n");
    return ok ? 0 : 1;
}
