// The run driver on both engines: numbering, the run folder and its log, the run header, the
// outcome of a failed worker, and the input it refuses before it touches anything.

#include "DdcTestSupport.h"

#include "Clock.h"
#include "CompareDDC.h"
#include "QorxError.h"
#include "RepositoryFixture.h"
#include "RunNumber.h"
#include "StatementFaults.h"
#include "TestRepository.h"
#include "TextStream.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <thread>

using namespace qorx;
using namespace qorx::ddc;
using namespace qorx::test::ddc;
using qorx::test::fixture::insertRow;

namespace {

// Most tests build a CompareDDC with driver(), run it with CompareDD and judge it from outside: by
// header and result rows read through the fixture's own connection, and by the files below m_root.
// The clock stands still from SetUp to TearDown, so log lines and header times can be compared as
// exact text. Several tests rely on a repository without run headers, where the first run takes
// number 1 and its folder is DDCRuns/1-A1-B2. The last test makes the statements of a reservation
// fail one by one and checks that the earlier run survives.
const QString A1 = QStringLiteral("A1");
const QString B2 = QStringLiteral("B2");

class Driver : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        // A skip inside the base SetUp returns only from that function, so it has to be asked for
        // here before repo() is used.
        RepositoryTest::SetUp();
        if (IsSkipped())
            return;
        Clock::setFixed(fixedTime());
        m_root = repo().folder() + QStringLiteral("/cmp");
        QDir().mkpath(m_root);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp. The reset keeps the fixed time from reaching
        // tests that run later in the same process.
        Clock::reset();
        RepositoryTest::TearDown();
    }

    // Gives a driver that is set up but not yet run, on a connection of its own, so a test can
    // still change a setting before CompareDD. Run 0 leaves the choice of the number to the
    // driver; another value asks for that number.
    std::unique_ptr<CompareDDC> driver(double run = 0, const QString& source = A1, const QString& target = B2)
    {
        auto d = std::make_unique<CompareDDC>();
        d->setConnection(db::Connection::open(repoString()));
        d->setSourceApplication(source);
        d->setTargetApplication(target);
        d->setFilesPath(m_root);
        d->setSeparator(QStringLiteral("|"));
        const BulkCopySettings b = bulkCopyFor(repoString());
        d->setDatabaseName(b.databaseName);
        d->setDatabaseServerName(b.serverName);
        d->setDatabaseUserName(b.userName);
        d->setDatabasePassword(b.password);
        d->setDatabaseType(QStringLiteral("SQL SERVER"));
        d->setRunNumber(run);
        return d;
    }

    // Adds the header of a finished run: status S, the three flags 0, start and end at the fixed
    // time. The values go in by position, in the column order given at headers().
    void addRunHeader(double run, const QString& source, const QString& target)
    {
        insertRow(connection(), "zqddc100", {run, source, target, kTimeStamp, "S", 0, 0, 0, kTimeStamp});
    }

    // The header rows, as "run|spln|tpln|sdat|stat|fdno|comb|refm|edat" with the run in its text form.
    QStringList headers()
    {
        QStringList out;
        db::Rows rows = connection().query("select * from zqddc100 order by runn, spln");
        while (rows.next()) {
            QStringList v{runNumberTextOf(rows.value(0))};
            for (int i = 1; i < rows.columnCount(); ++i)
                v << (rows.isNull(i) ? QString() : rows.value(i).toString());
            out << v.join('|');
        }
        return out;
    }

    // Fifteen significant digits hide the binary noise of tenths, and the g format drops trailing
    // zeros: 1.1 reads "1.1" and 1 reads "1".
    static QString runNumberTextOf(const QVariant& v) { return QString::number(v.toDouble(), 'g', 15); }

    QString m_root;
};

struct NumberingCase
{
    const char* name;
    QList<std::tuple<double, const char*, const char*>> earlier; // runs, sources, targets
    double expected;
};

TEST_P(Driver, NewRunsAreNumberedByPairInTenthsAndNeverShareANumber)
{
    // A known pair goes on a tenth above its own run: after 2.3 it gets 2.4, although another pair
    // already has 7.4. A new pair takes the next whole number above the largest run, so 7.4 leads
    // to 8. From 3.9 the next tenth is 4: the pair takes it when it is free, but gets 5 when X and
    // Y already hold 4.
    const NumberingCase cases[] = {
        {"First", {}, 1},
        {"NextTenthOfThePair", {{2.3, "A1", "B2"}, {7.4, "X", "Y"}}, 2.4},
        {"NewPairAfterTheLargest", {{7.4, "X", "Y"}}, 8},
        {"TenthsReachAnotherPairsRun", {{3.9, "A1", "B2"}, {4, "X", "Y"}}, 5},
        {"TenthsReachAFreeWholeNumber", {{3.9, "A1", "B2"}}, 4},
    };
    for (const NumberingCase& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case numbers from its own earlier headers only. The run folders of previous cases
        // stay, which does no harm because the expected numbers all differ.
        connection().exec("delete from zqddc100");
        for (const auto& [run, source, target] : k.earlier)
            addRunHeader(run, source, target);
        auto d = driver();
        ASSERT_TRUE(d->CompareDD("No")) << d->getErrorDescription().toStdString();
        // The doubles are compared exactly, so a number that carries a rounding error from adding
        // tenths would fail.
        EXPECT_EQ(d->runNumber(), k.expected);
        const QString name = runNumberText(k.expected) + "-A1-B2";
        // After the run filesPath() names the run's folder, no longer the folder that was set.
        EXPECT_EQ(QDir::cleanPath(d->filesPath()), QDir::cleanPath(m_root + "/DDCRuns/" + name));
        EXPECT_TRUE(QFile::exists(m_root + "/DDCRuns/" + name + "/LogFileDDC.txt"));
        EXPECT_EQ(connection().scalar("select count(*) from zqddc100 where runn = ?", {k.expected}).toInt(),
                  1);
    }
}

TEST_P(Driver, ARunWritesItsFolderItsLogAndItsHeader)
{
    test::fixture::addDictionary(connection(), A1);
    test::fixture::addDictionary(connection(), B2);
    // A folder of the same name is replaced, not added to.
    QDir().mkpath(m_root + "/DDCRuns/1-A1-B2");
    writeLatin1File(m_root + "/DDCRuns/1-A1-B2/stale.dat", "old");
    auto d = driver();
    // The header checked below shows both settings: refm is 1, while fdno stays 0.
    d->setIgnoreRefMode(1);
    d->setIgnoreFldNum(2); // only 1 sets a flag
    ASSERT_TRUE(d->CompareDD("No")) << d->getErrorDescription().toStdString();
    const QString folder = m_root + "/DDCRuns/1-A1-B2";
    QStringList files = QDir(folder).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files,
              QStringList({"LogFileDDC.txt", "Upload_zqddc140Err.TXT", "Upload_zqddc150Err.TXT",
                           "Upload_zqddc160Err.TXT", "Upload_zqddc200Err.TXT", "Upload_zqddc220Err.TXT",
                           "Upload_zqddc230Err.TXT", "zqddc140.dat", "zqddc150.dat", "zqddc160.dat",
                           "zqddc200.dat", "zqddc220.dat", "zqddc230.dat"}));
    const QStringList log = fileLines(folder + "/LogFileDDC.txt");
    // Three opening lines, 8 progress lines of the domains at 3 to 10, the end of the domains and
    // start of the tables at 11 and 12, 16 progress lines of the tables at 13 to 28, and the
    // closing line at 29.
    ASSERT_EQ(log.size(), 3 + 8 + 2 + 16 + 1);
    EXPECT_EQ(log.mid(0, 3), QStringList({"DDC Process Started ", "Date:" + kTimeStamp,
                                          "Compare Domains Started " + kTimeStamp}));
    EXPECT_EQ(log[11], "Compare Domains ended Successfully " + kTimeStamp);
    EXPECT_EQ(log[12], "Compare Tables Started" + kTimeStamp);
    EXPECT_EQ(log.last(), "Compare Tables ended Successfully " + kTimeStamp);
    EXPECT_TRUE(log[3].startsWith("\t'Modified Enums' checking started at "));
    EXPECT_TRUE(log[13].startsWith("\tModified 'Child Fields' checking started at "));
    EXPECT_EQ(headers(), QStringList({"1|A1|B2|" + kTimeStamp + "|S|0|0|1|" + kTimeStamp}));
    EXPECT_EQ(resultRows(connection(), "zqddc140", 1).size(), 3);
}

TEST_P(Driver, AFailedDomainWorkerEndsTheRunWithE)
{
    test::fixture::addDictionary(connection(), A1);
    test::fixture::addDictionary(connection(), B2);
    // The description now contains the separator of the result files, which makes the domain
    // comparison fail.
    connection().exec("update zqddi230 set edes = 'Fr|ee' where appl = 'B2' and ctnm = 'free'");
    auto d = driver();
    // A failed worker does not make CompareDD return false or set an error number. The failure
    // shows only in the log and in status E of the header.
    EXPECT_TRUE(d->CompareDD("No"));
    const QString folder = m_root + "/DDCRuns/1-A1-B2";
    const QStringList log = fileLines(folder + "/LogFileDDC.txt");
    ASSERT_GE(log.size(), 2);
    // The closing line of the tables is written even though their worker never started, as the
    // absent zqddc160.dat shows.
    EXPECT_EQ(log.mid(log.size() - 2), QStringList({"Compare Domains ended with Errors",
                                                    "Compare Tables ended with Errors " + kTimeStamp}));
    EXPECT_FALSE(QFile::exists(folder + "/zqddc160.dat")) << "the table worker ran";
    EXPECT_EQ(d->getErrorNumber(), 0);
    EXPECT_EQ(headers(), QStringList({"1|A1|B2|" + kTimeStamp + "|E|0|0|0|" + kTimeStamp}));
}

TEST_P(Driver, OverWriteReplacesTheRunsRows)
{
    test::fixture::addDictionary(connection(), A1);
    test::fixture::addDictionary(connection(), B2);
    ASSERT_TRUE(driver()->CompareDD("No"));
    const QStringList first = resultRows(connection(), "zqddc150", 1);
    // Asks for number 1, which the first run took because there was no header before it.
    auto again = driver(1);
    EXPECT_FALSE(again->CompareDD("yes")) << "only \"Yes\" overwrites";
    auto d = driver(1);
    ASSERT_TRUE(d->CompareDD("Yes")) << d->getErrorDescription().toStdString();
    // Equal rows show that the old ones were removed before the new ones were loaded; otherwise
    // each would appear twice.
    EXPECT_EQ(resultRows(connection(), "zqddc150", 1), first);
    EXPECT_EQ(headers().size(), 1);
}

// One refused input: the settings that differ from a good run, then the error number and a part of
// the text expected for them.
struct BadInput
{
    const char* name;
    double run;
    const char* source;
    const char* separator;
    bool missingFolder;
    int number;
    const char* text; // part of the description
};

TEST_P(Driver, BadInputIsRefusedBeforeAnythingIsTouched)
{
    // This run serves the ExistingRun case, where the number is refused although it belongs to
    // another pair. It is also the row that must come through every case unchanged.
    addRunHeader(3, "X", "Y");
    const QStringList before = headers();
    // The application codes become part of the folder name, so path separators and ".." would lead
    // out of DDCRuns. A separator with a line break would split a row of a result file over
    // several lines.
    const BadInput cases[] = {
        {"NegativeRun", -1, "A1", "|", false, 5, "negative"},
        {"TwoDecimalPlaces", 2.15, "A1", "|", false, 5, "decimal place"},
        {"RunBeyondTheColumn", 1e9, "A1", "|", false, 5, "larger"},
        {"ExistingRun", 3, "A1", "|", false, 5, "exists already"},
        {"EmptySeparator", 0, "A1", "", false, 5, "separator"},
        {"SeparatorWithLineBreak", 0, "A1", "|\r\n", false, 5, "separator"},
        {"EmptyCode", 0, "", "|", false, 5, "source application code"},
        {"CodeWithSlash", 0, "../A1", "|", false, 5, "source application code"},
        {"CodeWithBackslash", 0, "A\\1", "|", false, 5, "source application code"},
        {"DotCode", 0, "..", "|", false, 5, "source application code"},
        {"MissingFolder", 0, "A1", "|", true, 1, "does not exists."},
    };
    for (const BadInput& k : cases) {
        SCOPED_TRACE(k.name);
        auto d = driver(k.run, QString::fromLatin1(k.source));
        d->setSeparator(QString::fromLatin1(k.separator));
        if (k.missingFolder)
            d->setFilesPath(m_root + "/missing");
        EXPECT_FALSE(d->CompareDD("No"));
        EXPECT_EQ(d->getErrorNumber(), k.number);
        EXPECT_TRUE(d->getErrorDescription().contains(QString::fromLatin1(k.text)))
            << d->getErrorDescription().toStdString();
        EXPECT_EQ(headers(), before);
        // Not even DDCRuns may have been created. The folder is shared by the cases, so something
        // left by one would fail the following ones too.
        EXPECT_EQ(QDir(m_root).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
    auto d = driver(0);
    d->setFilesPath(m_root + "/missing");
    d->CompareDD("No");
    EXPECT_EQ(d->getErrorDescription(), "Path " + m_root + "/missing does not exists.");
}

TEST_P(Driver, RunsStartedTogetherTakeDifferentNumbers)
{
    const QString repo = repoString();
    const BulkCopySettings b = bulkCopyFor(repo);
    // A thread whose run fails leaves its -1, which then shows in the comparison. Each thread
    // writes only its own element, so no lock is needed.
    std::vector<double> numbers(4, -1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < numbers.size(); ++i)
        threads.emplace_back([&, i] {
            // Every thread has its own driver and connection. The repository text and the
            // bulk-copy settings are fetched before the threads start and are only read here.
            CompareDDC d;
            d.setConnection(db::Connection::open(repo));
            d.setSourceApplication(A1);
            d.setTargetApplication(B2);
            d.setFilesPath(m_root);
            d.setSeparator(QStringLiteral("|"));
            d.setDatabaseName(b.databaseName);
            d.setDatabaseServerName(b.serverName);
            d.setDatabaseUserName(b.userName);
            d.setDatabasePassword(b.password);
            if (d.CompareDD(QStringLiteral("No")))
                numbers[i] = d.runNumber();
        });
    for (std::thread& t : threads)
        t.join();
    // Which thread gets which number is open, so only the sorted set counts: the first run takes
    // 1, the others of the same pair the next tenths.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, std::vector<double>({1, 1.1, 1.2, 1.3}));
}

TEST_P(Driver, AFailedReservationLeavesTheEarlierRunAsItWas)
{
    const QStringList tables{"zqddc100", "zqddc150", "zqddc140"};
    // Restores run 1 with its header and one row in each of two result tables. It empties the
    // tables first, because a successful overwrite leaves other rows behind.
    const auto earlierRun = [this] {
        for (const char* t : {"zqddc100", "zqddc150", "zqddc140"})
            connection().exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        addRunHeader(1, A1, B2);
        insertRow(connection(), "zqddc150", {1, "U", "tc", "ibd", "001", "item"});
        insertRow(connection(), "zqddc140", {1, "U", "tc", "ibd", "001"});
    };
    earlierRun();
    const QStringList before = test::tableRows(connection(), tables);
    int commit = 0;
    // Counted on the second clean run: the first one also creates the table of the run journal.
    for (int pass = 0; pass < 2; ++pass) {
        earlierRun();
        auto c = db::Connection::open(repoString());
        test::StatementFaults count;
        count.cover(*c);
        auto d = driver(1);
        // Replaces the connection opened by driver(), since only statements on the covered
        // connection are counted or made to fail.
        d->setConnection(c);
        ASSERT_TRUE(d->CompareDD("Yes")) << d->getErrorDescription().toStdString();
        commit = test::firstCommitAfter(count.statements(), "delete from zqddc141");
    }
    // With 0 the loop below would not run at all and the test would pass without checking
    // anything.
    ASSERT_GT(commit, 0);
    // The commit itself is included: as long as it has not succeeded, the deletions of the
    // overwrite must not take effect.
    for (int k = 1; k <= commit; ++k) {
        SCOPED_TRACE(k);
        earlierRun();
        // Removes the run folder left by the counting passes, so that the last check speaks of
        // this attempt alone.
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root);
        auto c = db::Connection::open(repoString());
        test::StatementFaults fault{static_cast<quint64>(k)};
        fault.cover(*c);
        auto d = driver(1);
        d->setConnection(c);
        EXPECT_FALSE(d->CompareDD("Yes"));
        EXPECT_EQ(test::tableRows(connection(), tables), before);
        EXPECT_FALSE(QDir(m_root + "/DDCRuns/1-A1-B2").exists());
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(Driver);

} // namespace
