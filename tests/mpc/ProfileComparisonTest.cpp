// The profile comparison driver on both engines: the golden run, the pre-condition, the run
// number and folder rules, and failures that must never read as a successful run.

#include "QtPrinters.h"

#include "Clock.h"
#include "CompMPRF.h"
#include "CurrentError.h"
#include "MpcFixture.h"
#include "QorxError.h"
#include "StatementFaults.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

using namespace qorx;
namespace mf = qorx::test::mpcfixture;

namespace {

// The tables a comparison writes: run headers, table differences and field differences. Tests
// compare snapshots of all three to show that nothing was stored.
const QStringList kRunTables = {"zqmpc100", "zqmpc110", "zqmpc150"};

// Gives each test a freshly filled repository, a fixed clock, an empty current-error record and a
// temporary folder of its own, so that run numbers start at 1 and the golden texts hold.
class ProfileComparisonTest : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        // A skip in the base class only returns from that function, so it has to be asked for here
        // before the connection is used.
        if (IsSkipped())
            return;
        mf::build(connection());
        Clock::setFixed(mf::fixedNow());
        CurrentError::clear();
    }
    void TearDown() override
    {
        // The fixed time is set through static calls and would otherwise stay in force for later
        // tests in the same process.
        Clock::reset();
        RepositoryTest::TearDown();
    }

    // A driver set up as a host sets it for the fixture's two profiles.
    std::unique_ptr<mpc::CompMPRF> driver()
    {
        // Each run gets a new driver, because a successful DoCompare changes the state of the old
        // one: filesPath then names the run folder, no longer the folder set here.
        auto d = std::make_unique<mpc::CompMPRF>();
        d->setConnectionString(repoString());
        d->setSourceMigrationProfile(mf::Standard);
        d->setTargetMigrationProfile(mf::Customised);
        d->setFilesPath(m_dir.path());
        d->setSeparator("|");
        return d;
    }

    // DoCompare makes this folder itself below the files path, so its absence shows that a run was
    // refused before it touched the disk.
    QString runRoot() const { return m_dir.path() + "/MPCRun"; }
    // Turns each row into one text with "|" between the values. NULL is written as "<null>" so
    // that it cannot be taken for an empty string, a difference the type X field row depends on.
    QStringList rows(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        db::Rows r = connection().query(sql, params);
        while (r.next()) {
            QStringList values;
            for (int i = 0; i < r.columnCount(); ++i)
                values << (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
            out << values.join('|');
        }
        return out;
    }
    QString status(int run)
    {
        return connection().scalar("select stat from zqmpc100 where mpcr = ?", {run}).toString();
    }

    test::TempDir m_dir;
};

TEST_P(ProfileComparisonTest, TheGoldenRunWritesItsLogAndFilesAndLoadsBothTables)
{
    auto d = driver();
    ASSERT_TRUE(d->DoCompare()) << d->getErrorDescription().toStdString();

    const QString folder = runRoot() + "/" + mf::RunFolderName;
    // The files path has moved from the temporary folder to the run folder, written with the
    // platform's own separators.
    EXPECT_EQ(d->filesPath(), QDir::toNativeSeparators(folder));
    EXPECT_EQ(mf::fileBytes(folder + "/LogFileMPC.txt"), mf::goldenLog());
    EXPECT_EQ(mf::fileBytes(folder + "/zqmpc110.dat"), mf::goldenTablesFile());
    EXPECT_EQ(mf::fileBytes(folder + "/zqmpc150.dat"), mf::goldenFieldsFile());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              (QStringList{"LogFileMPC.txt", "zqmpc110.dat", "zqmpc150.dat"}));

    EXPECT_EQ(d->getRunNumber(), 1);
    // The getter gives a whole number, so 2.5 becomes 2 and 3.5 becomes 4. The comparison object
    // below still holds the exact run numbers, which are the keys of the difference rows.
    EXPECT_EQ(d->getSourceDDCRun(), 2); // 2.5: a half goes to the even neighbour
    EXPECT_EQ(d->getTargetDDCRun(), 4); // 3.5
    EXPECT_EQ(d->comparison().sourceRun(), mf::SourceRun);
    EXPECT_EQ(d->comparison().targetRun(), mf::TargetRun);
    EXPECT_EQ(d->getStandardSourceApplication(), "SRC61");
    EXPECT_EQ(d->getStandardTargetApplication(), "ERP61");
    EXPECT_EQ(d->getCustomizedSourceApplication(), "SRC62");
    EXPECT_EQ(d->getCustomizedTargetApplication(), "ERP62");
    EXPECT_EQ(d->getErrorNumber(), 0);
    EXPECT_FALSE(CurrentError::get().isSet());

    // Start and end are equal because the clock does not advance during the run.
    EXPECT_EQ(rows("select mpcr, sprf, spds, tprf, tpds, sdat, stat, edat from zqmpc100"),
              QStringList{"1|11|Standard 6.1|12|Customised 6.2|2027-03-14 09:05:07|S|2027-03-14 09:05:07"});
    // The stored rows differ from the golden file in one place: tc new 001 now reads "Can be
    // mapped from source". That action is set after the upload, from the matching N row of source
    // run 2.5. The order by ctyp also moves the U row to the end.
    EXPECT_EQ(
        rows("select mpcr, ctyp, cpac, cmod, flno, actn from zqmpc110 order by ctyp, cpac, cmod, flno"),
        (QStringList{"1|C|tc|ibd|001|MapObject to be changed", "1|C|td|sls|401|MapObject to be changed",
                     "1|N|tc|new|001|Can be mapped from source", "1|N|tc|new|002|MapObject to be maintained",
                     "1|N|tc|new|003|MapObject to be maintained", "1|R|tc|old|001|MapObject to be removed",
                     "1|U|tc|ibd|002|No action"}));
    // The empty last column of the type X line arrives in the table as NULL, not as an empty
    // string.
    EXPECT_EQ(
        rows("select mpcr, ctyp, cpac, cmod, flno, fdnm, actn from zqmpc150 order by cpac, cmod, flno, fdnm"),
        (QStringList{
            "1|U|tc|ibd|001|dsca|MapRules need not be modified", "1|C|tc|ibd|001|item|MapRule to be changed",
            "1|N|tc|ibd|001|kitm2|MapRules to be maintained", "1|R|tc|ibd|001|oldf|MapRules to be removed",
            "1|X|tc|ibd|001|wrng|<null>", "1|C|td|sls|401|oqua|MapRule to be changed"}));
}

// Whatever part of the pre-condition is missing, nothing is made or written, the error properties
// keep what they held, and the current-error record names the pre-condition.
TEST_P(ProfileComparisonTest, AMissingPreconditionMakesNothingAndFillsTheCurrentErrorRecord)
{
    struct Case
    {
        const char* name;
        const char* change; // SQL that takes one part of the pre-condition away, and its undoing
        const char* undo;
        int standard;
        const char* foundApplications;
    };
    // Each undo must restore exactly the rows its change touched, since all cases share one
    // repository. Setting stat to 'R' reaches runs 1, 2.5 and 2.7 but not run 3, which has 'E'; no
    // other run has 'R', so the undo finds just those three.
    const Case cases[] = {
        {"unknown standard profile", nullptr, nullptr, 99, ""},
        {"unknown customised profile", "update zqmap100 set mprf = 112 where mprf = 12",
         "update zqmap100 set mprf = 12 where mprf = 112", mf::Standard, "SRC61/ERP61/"},
        {"no finished source run", "update zqddc100 set stat = 'R' where spln = 'SRC61' and stat = 'S'",
         "update zqddc100 set stat = 'S' where stat = 'R'", mf::Standard, "SRC61/ERP61/SRC62/ERP62"},
        {"target run without ignored reference modes", "update zqddc100 set refm = 0 where spln = 'ERP61'",
         "update zqddc100 set refm = 1 where spln = 'ERP61'", mf::Standard, "SRC61/ERP61/SRC62/ERP62"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = driver();
        // An earlier failure stays in the error properties.
        d->setFilesPath(m_dir.path() + "/missing");
        // This call fails on the path, after the pre-condition has been met, so it also leaves all
        // four application codes filled in.
        ASSERT_FALSE(d->DoCompare());
        ASSERT_EQ(d->getErrorNumber(), 1);
        const QString earlier = d->getErrorDescription();
        // The change comes after the first failing call, because that call needs the complete
        // pre-condition.
        if (c.change)
            connection().exec(c.change);

        CurrentError::clear();
        d->setFilesPath(m_dir.path());
        d->setSourceMigrationProfile(c.standard);
        EXPECT_FALSE(d->DoCompare());
        // The record and the error properties both hold number 1 here, so only the descriptions
        // tell the two failures apart. That is why the earlier text is kept and compared below.
        EXPECT_EQ(CurrentError::get().number, 1);
        EXPECT_EQ(CurrentError::get().description,
                  "Parameters could not be set due to any of the pre-condition is failed");
        EXPECT_EQ(d->getErrorNumber(), 1);
        EXPECT_EQ(d->getErrorDescription(), earlier);
        // What a lookup reached stays readable; the earlier call had found all four.
        if (c.standard != 99) {
            EXPECT_TRUE(
                QStringList({d->getStandardSourceApplication(), d->getStandardTargetApplication(),
                             d->getCustomizedSourceApplication(), d->getCustomizedTargetApplication()})
                    .join('/')
                    .startsWith(c.foundApplications));
        }
        EXPECT_FALSE(QDir(runRoot()).exists());
        EXPECT_EQ(test::tableRows(connection(), kRunTables), QStringList{});
        if (c.undo)
            connection().exec(c.undo);
    }
}

TEST_P(ProfileComparisonTest, AFilesPathThatIsNoFolderFailsWithNumberOne)
{
    struct Case
    {
        const char* name;
        QString path;
        QString description;
    };
    // An existing plain file shows that the path must be a folder and not merely exist.
    QFile plain(m_dir.file("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const Case cases[] = {
        {"empty", "", "Path  does not exists."},
        {"missing", m_dir.file("nowhere"), "Path " + m_dir.file("nowhere") + " does not exists."},
        {"a file", m_dir.file("plain.txt"), "Path " + m_dir.file("plain.txt") + " does not exists."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = driver();
        d->setFilesPath(c.path);
        EXPECT_FALSE(d->DoCompare());
        EXPECT_EQ(d->getErrorNumber(), 1);
        EXPECT_EQ(d->getErrorDescription(), c.description);
        // A wrong path is reported through the error properties only, the reverse of a failed
        // pre-condition, which fills only the current-error record.
        EXPECT_FALSE(CurrentError::get().isSet());
        EXPECT_EQ(test::tableRows(connection(), kRunTables), QStringList{});
    }
}

// Run numbers: the next free one, a given free one, a given one in use (refused unless its rows
// are to be removed, "Yes" exactly), and the 16-bit limit.
TEST_P(ProfileComparisonTest, RunNumbersAreTakenOrRefusedWithoutMixingTwoRuns)
{
    struct Case
    {
        const char* name;
        int existing; // a finished run already stored with one row in each table; 0: none
        int runNumber;
        const char* overWrite;
        bool ok;
        int run;             // GetRunNumber after the call
        long errorNumber;    // when !ok
        QString description; // when !ok
        bool existingKept;
    };
    // The highest number is 32767: with that run stored, the next would be 32768 and is refused,
    // as is a given 40000. With run 4 stored, "Yes" and no number, run 4 stays and the new run
    // becomes 5.
    const Case cases[] = {
        {"empty table", 0, 0, "", true, 1, 0, {}, true},
        {"after the highest", 7, 0, "", true, 8, 0, {}, true},
        {"a given free number", 7, 5, "", true, 5, 0, {}, true},
        {"a given number in use", 5, 5, "", false, 0, 1, "Run 5 already exists.", true},
        {"in use, overwrite in other letters", 5, 5, "yes", false, 0, 1, "Run 5 already exists.", true},
        {"in use, overwrite", 5, 5, "Yes", true, 5, 0, {}, false},
        {"overwrite without a number removes run 0 only", 4, 0, "Yes", true, 5, 0, {}, true},
        {"beyond 16 bits", 32767, 0, "", false, 0, 6, "Overflow", true},
        {"a given number beyond 16 bits", 0, 40000, "", false, 0, 6, "Overflow", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from empty run tables and no run folders, so the next free number
        // depends only on the run the case stores itself.
        connection().exec("delete from zqmpc150");
        connection().exec("delete from zqmpc110");
        connection().exec("delete from zqmpc100");
        QDir(runRoot()).removeRecursively();
        if (c.existing) {
            connection().exec(
                "insert into zqmpc100 (mpcr, sprf, spds, tprf, tpds, sdat, stat, edat) "
                "values (?, 1, 'old', 2, 'old', '2026-01-01 00:00:00', 'S', '2026-01-01 00:00:01')",
                {c.existing});
            connection().exec(
                "insert into zqmpc110 values (?, 'C', 'zz', 'old', '001', 'MapObject to be changed')",
                {c.existing});
            connection().exec(
                "insert into zqmpc150 values (?, 'C', 'zz', 'old', '001', 'f', 'MapRule to be changed')",
                {c.existing});
        }
        // Taken after the old run is stored, so that a refused call must leave that run exactly as
        // it was.
        const QStringList before = test::tableRows(connection(), kRunTables);
        auto d = driver();
        d->setRunNumber(c.runNumber);
        d->setOverWrite(c.overWrite);
        EXPECT_EQ(d->DoCompare(), c.ok);
        if (c.ok) {
            EXPECT_EQ(d->getRunNumber(), c.run);
            EXPECT_EQ(status(c.run), "S");
            // Seven is the number of lines in the golden tables file. If the old row of run 5
            // survived an overwrite, the count would be 8.
            EXPECT_EQ(connection().scalar("select count(*) from zqmpc110 where mpcr = ?", {c.run}).toInt(),
                      7);
        } else {
            EXPECT_EQ(d->getErrorNumber(), c.errorNumber);
            EXPECT_EQ(d->getErrorDescription(), c.description);
            EXPECT_EQ(test::tableRows(connection(), kRunTables), before);
        }
        if (c.existing) {
            // Counting by run number alone would not do: after an overwrite the new run has the
            // same number, and only 'zz' separates old rows from new ones.
            const int oldRows =
                connection()
                    .scalar("select count(*) from zqmpc150 where mpcr = ? and cpac = 'zz'", {c.existing})
                    .toInt();
            EXPECT_EQ(oldRows, c.existingKept ? 1 : 0);
            if (c.existingKept) {
                EXPECT_EQ(status(c.existing), "S");
            }
        }
    }
}

// Application codes name the run folder that is deleted and made anew: a code that could reach
// elsewhere is refused before anything is made.
TEST_P(ProfileComparisonTest, UnsafeApplicationCodesAreRefusedBeforeAnythingIsMade)
{
    for (const QString code : {"", ".", "..", "../x", "a/b", "a\\b"}) {
        SCOPED_TRACE(code.toStdString());
        // The code is changed in the profile and in the comparison runs together. With only one of
        // them changed, no target run would match and the pre-condition would fail before the code
        // is looked at.
        connection().exec("update zqmap100 set tapp = ? where mprf = 12", {code});
        connection().exec("update zqddc100 set tpln = ? where tpln = 'ERP62'", {code});
        auto d = driver();
        EXPECT_FALSE(d->DoCompare());
        EXPECT_EQ(d->getErrorNumber(), 5);
        // The message names profile 12, the one whose code was changed; the three other codes stay
        // valid.
        EXPECT_EQ(d->getErrorDescription(),
                  "Application code \"" + code + "\" of profile 12 cannot be part of a folder name");
        EXPECT_FALSE(QDir(runRoot()).exists());
        EXPECT_EQ(test::tableRows(connection(), kRunTables), QStringList{});
        // Both tables get the old code back before the next case, whose update looks for 'ERP62'
        // again.
        connection().exec("update zqmap100 set tapp = 'ERP62' where mprf = 12");
        connection().exec("update zqddc100 set tpln = 'ERP62' where tpln = ?", {code});
    }
}

TEST_P(ProfileComparisonTest, AnEmptySeparatorIsRefusedBeforeAnythingIsMade)
{
    auto d = driver();
    d->setSeparator("");
    EXPECT_FALSE(d->DoCompare());
    // The same number 5 as for a refused application code, so the description is what tells the
    // two apart.
    EXPECT_EQ(d->getErrorNumber(), 5);
    EXPECT_EQ(d->getErrorDescription(), "Separator is empty: the bulk-load files need a column separator");
    EXPECT_FALSE(QDir(runRoot()).exists());
    EXPECT_EQ(test::tableRows(connection(), kRunTables), QStringList{});
}

TEST_P(ProfileComparisonTest, AnExistingRunFolderIsReplacedAndSiblingsStay)
{
    const QString folder = runRoot() + "/" + mf::RunFolderName;
    ASSERT_TRUE(QDir().mkpath(folder + "/old"));
    ASSERT_TRUE(QDir().mkpath(runRoot() + "/2-other"));
    QFile stale(folder + "/old/stale.txt");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // Leaves the stale file without write permission. On Windows such a file cannot simply be
    // deleted, so replacing the folder has to cope with it.
    QFile::setPermissions(folder + "/old/stale.txt", QFileDevice::ReadOwner);

    ASSERT_TRUE(driver()->DoCompare());
    EXPECT_FALSE(QFile::exists(folder + "/old"));
    EXPECT_TRUE(QDir(runRoot() + "/2-other").exists());
    // Equal bytes also show that the log was started anew.
    EXPECT_EQ(mf::fileBytes(folder + "/LogFileMPC.txt"), mf::goldenLog());
}

// A stored value that holds the separator cannot be loaded: the bulk copy fails, the run ends with
// status "E" and the error of the load, DoCompare still returns True, and no row of the file is in
// the table.
TEST_P(ProfileComparisonTest, AFailedBulkCopyEndsTheRunWithErrors)
{
    // The line becomes 1|R|tc|old|0|2|MapObject to be removed, which has seven columns for a table
    // of six. The comparison itself still works, so the first failure is the upload.
    connection().exec("update zqddc140 set flno = '0|2' where runn = 3.5 and cpac = 'tc' and cmod = 'old'");
    auto d = driver();
    ASSERT_TRUE(d->DoCompare());
    EXPECT_EQ(status(1), "E");
    EXPECT_EQ(d->getErrorNumber(), 1);
    const QString folder = runRoot() + "/" + mf::RunFolderName;
    // The folder part has the platform's separators, but the file name is joined with "/", so on
    // Windows the expected path mixes both.
    EXPECT_TRUE(d->getErrorDescription().startsWith("The bulk copy of " + QDir::toNativeSeparators(folder) +
                                                    "/zqmpc110.dat into zqmpc110 failed: "))
        << d->getErrorDescription().toStdString();
    const QList<QByteArray> log = mf::fileBytes(folder + "/LogFileMPC.txt").split('\n');
    ASSERT_EQ(log.size(), 10); // nine lines, each ended by CR LF
    EXPECT_EQ(log[5], "\tUpload of 'Tables' started at " + mf::Now.toLatin1() + "\r");
    EXPECT_TRUE(
        log[6].startsWith("\tErrors: In Tables CloseANDUploadFiles . No/Description1/The bulk copy of "));
    EXPECT_EQ(log[7], "\tErrors:Upload of 'Tables' " + mf::Now.toLatin1() + "\r");
    EXPECT_EQ(log[8], "Getting Summary Info Ended with Errors\r");
    // The error text comes from a copy that needs access data for the database, and the log must
    // not carry the password along.
    EXPECT_FALSE(log[6].contains(QByteArray("Password")));
    // The good lines ahead of the bad one are not kept either. The field table is empty because
    // the run ends before the field step, as the short log shows.
    EXPECT_EQ(connection().scalar("select count(*) from zqmpc110").toInt(), 0);
    EXPECT_EQ(connection().scalar("select count(*) from zqmpc150").toInt(), 0);
}

// Any statement that fails makes DoCompare return False or ends the run with "E" or leaves it
// running ("R"): never a run reported as finished. Rows of other runs and every table the
// comparison only reads stay as they were.
TEST_P(ProfileComparisonTest, AFailureAtAnyStatementIsNeverReportedAsASuccessfulRun)
{
    connection().exec(
        "insert into zqmpc100 (mpcr, sprf, spds, tprf, tpds, sdat, stat, edat) "
        "values (9, 1, 'other', 2, 'other', '2026-01-01 00:00:00', 'S', '2026-01-01 00:00:01')");
    connection().exec("insert into zqmpc110 values (9, 'C', 'tc', 'ibd', '001', 'MapObject to be changed')");
    const QStringList readTables = {"zqmap100", "zqmap120", "zqddc100", "zqddc140", "zqddc150"};
    const QStringList readBefore = test::tableRows(connection(), readTables);
    const QStringList otherRun =
        rows("select * from zqmpc100 where mpcr = 9") + rows("select * from zqmpc110 where mpcr = 9");
    // Runs one comparison with the statement numbered failAt made to fail, counting from 1; 0
    // makes none fail and serves to count them. Returns the result of DoCompare with the text of
    // that statement, which is empty for 0 because value gives a default outside the list.
    auto run = [&](quint64 failAt, quint64* count = nullptr) {
        connection().exec("delete from zqmpc150 where mpcr <> 9");
        connection().exec("delete from zqmpc110 where mpcr <> 9");
        connection().exec("delete from zqmpc100 where mpcr <> 9");
        auto d = driver();
        // A fixed number lets the checks ask for status(3) in every round; with run 9 stored, the
        // next free number would be 10.
        d->setRunNumber(3);
        // The bulk copies run here, so that the loop stays fast.
        d->comparison().setBulkCopyRunner(mf::loadInProcess(repoString()));
        // Set up after the clean-up and the driver, so that the deletes above are neither counted
        // nor made to fail.
        test::StatementFaults faults(failAt);
        faults.coverNewConnections();
        const bool ok = d->DoCompare();
        if (count)
            *count = faults.count();
        return std::make_pair(ok, faults.statements().value(qsizetype(failAt) - 1));
    };
    quint64 n = 0;
    ASSERT_TRUE(run(0, &n).first);
    ASSERT_EQ(status(3), "S");
    // Guards the loop: if the statements were not seen at all, n would be 0 and the test would
    // pass without checking anything.
    ASSERT_GT(n, 8u);
    for (quint64 k = 1; k <= n; ++k) {
        const auto [ok, statement] = run(k);
        // Placed after the call because the text of the failing statement is known only then.
        SCOPED_TRACE("statement " + std::to_string(k) + ": " + statement.toStdString());
        // DoCompare may return true after a failure, as with a failed bulk copy, but then the
        // stored status has to be "E". The next check also rules out "S" when it returns false.
        EXPECT_TRUE(!ok || status(3) == "E");
        EXPECT_NE(status(3), "S");
        EXPECT_EQ(test::tableRows(connection(), readTables), readBefore);
        EXPECT_EQ(rows("select * from zqmpc100 where mpcr = 9") +
                      rows("select * from zqmpc110 where mpcr = 9"),
                  otherRun);
    }
}

// Two comparisons started together: the first is held inside its reservation of the next number
// until the second has finished or stands still, waiting for it. Each must get a number and a run
// folder of its own; the first one's files are the golden ones, untouched by the second.
TEST_P(ProfileComparisonTest, ComparisonsStartedTogetherTakeDifferentNumbersAndKeepBothFolders)
{
    using Steady = std::chrono::steady_clock;
    // Guards all the flags and counters below, which the two worker threads and the test thread
    // share.
    std::mutex m;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
    bool secondDone = false;
    int secondStatements = 0;
    Steady::time_point secondLast;

    // Carries a thread's results back, so that the checks can be made on the test thread after
    // both joins.
    struct Outcome
    {
        bool ok = false;
        int run = -1;
        QString error;
    };
    const QString repository = repoString();
    auto compare = [&](db::StatementHook hook, Outcome& out) {
        // Has to come before the driver is made, since the hook applies to connections opened from
        // then on.
        db::Connection::setStatementHookOfNewConnections(std::move(hook));
        {
            auto d = driver();
            d->comparison().setBulkCopyRunner(mf::loadInProcess(repository));
            out.ok = d->DoCompare();
            out.run = d->getRunNumber();
            out.error = d->getErrorDescription();
        }
        // The hooks refer to local variables of this test and must not outlive it. The driver is
        // gone by now, so the setting is cleared and idle connections are given up.
        db::Connection::setStatementHookOfNewConnections({});
        db::releaseIdleConnections();
    };
    // Stops the first comparison at its header insert. Waiting gives up the mutex, so the second
    // comparison can go on recording its statements. Once held is true, later inserts pass
    // straight through.
    auto holdAtHeader = [&](const QString& sql) {
        if (!sql.startsWith("insert into zqmpc100", Qt::CaseInsensitive))
            return;
        std::unique_lock<std::mutex> lock(m);
        if (held)
            return;
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    };
    // Notes when the second comparison last issued a statement; a long gap means it is waiting for
    // the first.
    auto watch = [&](const QString&) {
        std::lock_guard<std::mutex> lock(m);
        ++secondStatements;
        secondLast = Steady::now();
    };
    auto release = [&] {
        std::lock_guard<std::mutex> lock(m);
        released = true;
        changed.notify_all();
    };

    Outcome first;
    Outcome second;
    std::thread firstThread([&] { compare(holdAtHeader, first); });
    {
        // The second thread starts only after the first is held, which settles who gets number 1.
        // After 20 seconds the test goes on anyway, and the check of held below reports it.
        std::unique_lock<std::mutex> lock(m);
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return held; });
    }
    std::thread secondThread([&] {
        compare(watch, second);
        std::lock_guard<std::mutex> lock(m);
        secondDone = true;
        changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        // Standing still cannot be signalled: it is looked for every few milliseconds.
        const auto still = std::chrono::milliseconds(100);
        const auto deadline = Steady::now() + std::chrono::seconds(20);
        // Waiting for the second to finish is not enough: if it waits for the first one's
        // reservation, neither could go on. So 100 ms without a statement ends the wait too. At
        // least one statement must have been seen, because secondLast holds no real time before
        // that.
        while (!secondDone && !(secondStatements > 0 && Steady::now() - secondLast > still) &&
               Steady::now() < deadline)
            changed.wait_for(lock, std::chrono::milliseconds(5));
    }
    // Called in every case, even after a timeout, because the first join would otherwise never
    // return.
    release();
    firstThread.join();
    secondThread.join();

    EXPECT_TRUE(held);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    ASSERT_TRUE(second.ok) << second.error.toStdString();
    EXPECT_EQ(first.run, 1);
    EXPECT_EQ(second.run, 2);
    EXPECT_EQ(rows("select mpcr, stat from zqmpc100 order by mpcr"), (QStringList{"1|S", "2|S"}));
    EXPECT_EQ(rows("select mpcr, count(*) from zqmpc110 group by mpcr order by mpcr"),
              (QStringList{"1|7", "2|7"}));
    const QString firstFolder = runRoot() + "/" + mf::RunFolderName;
    EXPECT_EQ(mf::fileBytes(firstFolder + "/LogFileMPC.txt"), mf::goldenLog());
    EXPECT_EQ(mf::fileBytes(firstFolder + "/zqmpc110.dat"), mf::goldenTablesFile());
    EXPECT_EQ(mf::fileBytes(firstFolder + "/zqmpc150.dat"), mf::goldenFieldsFile());
    // Only the file names are compared for the second run, since its lines start with 2 and not
    // with the 1 of the golden files.
    EXPECT_EQ(QDir(runRoot() + "/2-SRC61-ERP61-SRC62-ERP62").entryList(QDir::Files),
              (QStringList{"LogFileMPC.txt", "zqmpc110.dat", "zqmpc150.dat"}));
}

// A failure anywhere up to the first statement after the run number is reserved, or a run folder
// that cannot be made, leaves no header row of the run behind; another run stays as it was.
TEST_P(ProfileComparisonTest, AFailureAfterTheReservationLeavesNoHeaderRow)
{
    connection().exec(
        "insert into zqmpc100 (mpcr, sprf, spds, tprf, tpds, sdat, stat, edat) "
        "values (9, 1, 'other', 2, 'other', '2026-01-01 00:00:00', 'S', '2026-01-01 00:00:01')");
    const QStringList before = test::tableRows(connection(), kRunTables);
    // Run 9 is stored and no number is given, so every round takes 10, the next free one.
    const QString folder = runRoot() + "/10-SRC61-ERP61-SRC62-ERP62";
    auto run = [&](quint64 failAt, QStringList* statements = nullptr) {
        connection().exec("delete from zqmpc150 where mpcr <> 9");
        connection().exec("delete from zqmpc110 where mpcr <> 9");
        connection().exec("delete from zqmpc100 where mpcr <> 9");
        // The folder of the round before must be gone, or the check that no folder exists would
        // see the old one.
        QDir(runRoot()).removeRecursively();
        auto d = driver();
        d->comparison().setBulkCopyRunner(mf::loadInProcess(repoString()));
        test::StatementFaults faults(failAt);
        faults.coverNewConnections();
        const bool ok = d->DoCompare();
        if (statements)
            *statements = faults.statements();
        return ok;
    };
    QStringList clean;
    ASSERT_TRUE(run(0, &clean));
    // Position, counted from 1, of the commit that makes the header row permanent. The two checks
    // after it make sure that it was found and that one more statement follows, which the loop
    // also makes fail.
    const int reserved = test::firstCommitAfter(clean, "insert into zqmpc100");
    ASSERT_GT(reserved, 0);
    ASSERT_LT(reserved, clean.size());
    // Up to the commit, a failure means the header was never stored. In the last round it is
    // already committed, so a rollback no longer removes it and the driver has to take it out
    // itself.
    for (int k = 1; k <= reserved + 1; ++k) {
        SCOPED_TRACE("statement " + std::to_string(k) + ": " + clean[k - 1].toStdString());
        EXPECT_FALSE(run(quint64(k)));
        EXPECT_EQ(test::tableRows(connection(), kRunTables), before);
        // The folder is made between the commit and the statement after it, so only the last round
        // finds one, with a log that ends in the failure.
        if (k <= reserved) {
            EXPECT_FALSE(QDir(folder).exists());
        } else {
            EXPECT_TRUE(mf::fileBytes(folder + "/LogFileMPC.txt").endsWith("Run could not be created.\r\n"));
        }
    }

    // A name too long for the file system: the folder cannot be made once the number is taken.
    const QString longCode(300, 'E');
    connection().exec("update zqmap100 set tapp = ? where mprf = 12", {longCode});
    connection().exec("update zqddc100 set tpln = ? where tpln = 'ERP62'", {longCode});
    // No statement is made to fail here; the failure has to come from making the folder.
    EXPECT_FALSE(run(0));
    EXPECT_EQ(test::tableRows(connection(), kRunTables), before);
}

// Parameterised tests do not run until they are instantiated.
QORX_INSTANTIATE_REPOSITORY_TEST(ProfileComparisonTest);

} // namespace
