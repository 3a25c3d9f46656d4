// qorx compare-profiles and the two comparison classes invoked by name, on both engines: what a
// user sees, the exit codes, and the golden run through the host.

#include "QtPrinters.h"

#include "Clock.h"
#include "HostRun.h"
#include "MpcFixture.h"
#include "RepositoryFixture.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace qorx;
namespace mf = qorx::test::mpcfixture;
using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

// Gives each test a repository seeded with the profile data, a fixed time and its own output
// folder. The commands work on the same repository as connection(), so a test can change rows
// before a run and read the results after it.
class CompareProfilesCommand : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        // A skip in the base SetUp only leaves that function, so it has to be tested here before
        // any data is built.
        if (IsSkipped())
            return;
        mf::build(connection());
        // The fixed time makes the results repeatable, so the run folder can be a constant name
        // and the files can be compared byte for byte.
        Clock::setFixed(mf::fixedNow());
    }
    void TearDown() override
    {
        // The time is set through a static call and would otherwise outlast this test. GoogleTest
        // calls TearDown for skipped tests too, where there is nothing to undo.
        Clock::reset();
        RepositoryTest::TearDown();
    }
    QStringList compare(const QStringList& more = {}) const
    {
        // Extra arguments go at the end. BadInputGetsAClearErrorAndMakesNothing relies on each
        // option being followed directly by its value in this list.
        return QStringList{"compare-profiles", "--repo", repoString(), "--standard", "11",
                           "--customised",     "12",     "--folder",   m_dir.path()} +
               more;
    }
    QString runFolder() const
    {
        // The command prints the folder with the platform's separators, so the expected text needs
        // the same form.
        return QDir::toNativeSeparators(m_dir.path() + "/MPCRun/" + mf::RunFolderName);
    }

    test::TempDir m_dir;
};

TEST_P(CompareProfilesCommand, ComparesTheProfilesAndRefusesToMixARunNumberInUse)
{
    // The four runs build on each other: the first creates run 1, the second collides with it, the
    // third replaces it and the fourth must get a new number.
    const HostRun first = runQorx(compare());
    ASSERT_EQ(first.rc, 0) << first.err.toStdString();
    EXPECT_EQ(first.out,
              "Run: 1\nSource DDC run: 2.5\nTarget DDC run: 3.5\nFolder: " + runFolder() + "\nStatus: S\n");
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(mf::fileBytes(runFolder() + "/LogFileMPC.txt"), mf::goldenLog());
    EXPECT_EQ(mf::fileBytes(runFolder() + "/zqmpc110.dat"), mf::goldenTablesFile());
    EXPECT_EQ(mf::fileBytes(runFolder() + "/zqmpc150.dat"), mf::goldenFieldsFile());
    EXPECT_EQ(connection().scalar("select actn from zqmpc110 where cmod = 'new' and flno = '001'").toString(),
              "Can be mapped from source");

    // Naming a used number without --overwrite is refused with exit code 1, and nothing goes to
    // standard output.
    const HostRun again = runQorx(compare({"--run", "1"}));
    EXPECT_EQ(again.rc, 1);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "qorx compare-profiles: error 1: Run 1 already exists.\n");

    const HostRun replaced = runQorx(compare({"--run", "1", "--overwrite"}));
    EXPECT_EQ(replaced.rc, 0) << replaced.err.toStdString();
    // Seven rows, not 14, show that the old rows of run 1 were replaced and not added to. The file
    // check below shows the same for the data file.
    EXPECT_EQ(connection().scalar("select count(*) from zqmpc110").toInt(), 7);
    EXPECT_EQ(mf::fileBytes(runFolder() + "/zqmpc110.dat"), mf::goldenTablesFile());

    // With no --run the command picks the number itself, here 2 because run 1 exists.
    const HostRun next = runQorx(compare());
    EXPECT_EQ(next.rc, 0) << next.err.toStdString();
    EXPECT_TRUE(next.out.startsWith("Run: 2\n"));
}

TEST_P(CompareProfilesCommand, AFailedBulkCopyExitsOneWithTheRunEndedWithErrors)
{
    // The changed number holds a '|', which is also the column separator, so its line in the bulk
    // file splits into one column too many. The change is made in run 3.5, the target side of the
    // comparison.
    connection().exec("update zqddc140 set flno = '0|2' where runn = 3.5 and cmod = 'old'");
    const HostRun run = runQorx(compare());
    EXPECT_EQ(run.rc, 1);
    // The run has already begun when the copy fails, so the usual report is still printed, with
    // status E, and the reason goes to the error output.
    EXPECT_TRUE(run.out.endsWith("Status: E\n")) << run.out.toStdString();
    EXPECT_TRUE(
        run.err.startsWith("qorx compare-profiles: the run ended with errors (error 1: The bulk copy of "))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith("); see " + runFolder() + "/LogFileMPC.txt\n")) << run.err.toStdString();
    // The run's own row is kept and marked E, unlike the refused input in the next test, which
    // leaves no row at all.
    EXPECT_EQ(connection().scalar("select stat from zqmpc100 where mpcr = 1").toString(), "E");
}

TEST_P(CompareProfilesCommand, BadInputGetsAClearErrorAndMakesNothing)
{
    struct Case
    {
        const char* name;
        QStringList args;
        int rc;
        QString errStart;
    };
    // Exit code 1 goes with errors raised by the comparison itself, which carry an error number.
    // Exit code 2 goes with a command line that cannot be understood. The value 70000 is a valid
    // whole number but lies above 65535, so it passes the option check and fails later as an
    // overflow.
    const Case cases[] = {
        {"unknown profile",
         {"--standard", "99"},
         1,
         "qorx compare-profiles: error 1: Parameters could not be set due to any of the pre-condition is "
         "failed\n"},
        {"missing folder",
         {"--folder", m_dir.file("nowhere")},
         1,
         "qorx compare-profiles: error 1: Path " + m_dir.file("nowhere") + " does not exists.\n"},
        {"empty separator",
         {"--separator", ""},
         1,
         "qorx compare-profiles: error 5: Separator is empty: the bulk-load files need a column separator\n"},
        {"profile beyond 16 bits",
         {"--customised", "70000"},
         1,
         "qorx compare-profiles: error 6: Overflow\n"},
        {"no number",
         {"--standard", "eleven"},
         2,
         "qorx compare-profiles: --standard, --customised and --run take whole numbers\n"},
        {"separator without a value",
         {"--separator"},
         2,
         "qorx compare-profiles: --separator needs a value\n"},
        {"unknown option", {"--force"}, 2, "qorx compare-profiles: unknown option --force\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A later option replaces the fixture's value of the same name.
        QStringList args = compare();
        // Merges the case into the default arguments. For --standard 99, the option is found at
        // index 3, index 4 changes from 11 to 99, and the extra step skips the value already used.
        for (qsizetype i = 0; i < c.args.size(); ++i) {
            const qsizetype at = args.indexOf(c.args[i]);
            // indexOf gives -1 for an option that is not in the list, and index 0 is the command
            // name, so only a later position counts. An option with no value after it is never
            // merged.
            if (at > 0 && i + 1 < c.args.size() && c.args[i].startsWith("--") &&
                !c.args[i + 1].startsWith("--")) {
                args[at + 1] = c.args[i + 1];
                ++i;
            } else {
                // Options the defaults lack, such as --separator and --force, are added at the
                // end; a value that follows one is added on the next pass.
                args << c.args[i];
            }
        }
        const HostRun run = runQorx(args);
        EXPECT_EQ(run.rc, c.rc);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.startsWith(c.errStart)) << run.err.toStdString();
        // Neither a run folder nor a run row may exist, so the refusal has to come before anything
        // is created. The cases share one repository and folder, so leftovers of one case would
        // also fail those after it.
        EXPECT_FALSE(QDir(m_dir.path() + "/MPCRun").exists());
        EXPECT_EQ(connection().scalar("select count(*) from zqmpc100").toInt(), 0);
    }
}

TEST_P(CompareProfilesCommand, BothClassesRunByName)
{
    // Arguments of the form name=value set properties, a bare name calls a method, and the names
    // after --print are read once the call is done. The settings stand before DoCompare because it
    // works from them.
    const QStringList driver{"invoke",
                             "Qorx20MPCSummary.CompMPRF",
                             "ConnectionString=" + repoString(),
                             "SourceMigrationProfile=11",
                             "TargetMigrationProfile=12",
                             "FilesPath=" + m_dir.path(),
                             "Separator=|",
                             "DoCompare",
                             "--print",
                             "GetRunNumber",
                             "GetSourceDDCRun",
                             "GetTargetDDCRun",
                             "GetCustomizedTargetApplication"};
    const HostRun run = runQorx(driver);
    // Both outputs are shown on failure because invoke reports the object's current error on
    // standard output, as the unknown profile below shows.
    ASSERT_EQ(run.rc, 0) << run.err.toStdString() << run.out.toStdString();
    // The runs 2.5 and 3.5 come back here as 2 and 4: a half is rounded to the even neighbour.
    // Rounding halves up would give 3 and 4. The compare-profiles command prints the unrounded
    // values.
    EXPECT_EQ(run.out, "Result: True\nGetRunNumber: 1\nGetSourceDDCRun: 2\nGetTargetDDCRun: 4\n"
                       "GetCustomizedTargetApplication: ERP62\n");

    // The first eight arguments end with DoCompare, which drops --print and the getters. Index 3
    // is the source profile, so inserting or moving an argument in the list above means changing
    // both numbers.
    QStringList unknown = driver.mid(0, 8);
    unknown[3] = "SourceMigrationProfile=99";
    const HostRun missing = runQorx(unknown);
    EXPECT_EQ(missing.rc, 1);
    EXPECT_EQ(missing.out, "Result: False\nCurrent error: 1: Parameters could not be set due to any of the "
                           "pre-condition is failed\n");

    // The summary of run 1 again, driven by name with its log appended to a file.
    connection().exec("delete from zqmpc150");
    // With both tables emptied, the rows counted at the end must come from the summary call and
    // not from the earlier comparison.
    connection().exec("delete from zqmpc110");
    const db::ConnectionInfo info = db::ConnectionInfo::parse(repoString());
    // For SQLite the data source serves as the database name and the server name stays empty. For
    // the other engine the catalog is the database and the data source is the server.
    const bool sqlite = info.engine == db::Engine::SQLite;
    const QString log = m_dir.file("summary.log");
    // This call depends on the first invoke having succeeded, since it reuses run 1 and the folder
    // made for it.
    const HostRun summary = runQorx(
        {"invoke", "Qorx20MPCSummary.SummaryInfo", "ActiveConnection=" + repoString(),
         "LogFileStream=stream:" + log, "RunNumber=1", "SourceRun=2.5", "TargetRun=3.5",
         "StandardMigrationProfile=11", "FilesPath=" + runFolder(), "Separator=|",
         "DatabaseName=" + (sqlite ? info.dataSource : info.initialCatalog),
         "DatabaseServerName=" + (sqlite ? QString() : info.dataSource), "DatabaseUserName=" + info.userId,
         "DatabasePassword=" + info.password, "ConnectionString=" + repoString(), "GetSummaryInfo"});
    ASSERT_EQ(summary.rc, 0) << summary.out.toStdString() << summary.err.toStdString();
    // The summary writes only the tab-indented lines of the full log, so the expected text is
    // filtered from the golden log. Splitting removes the line ends, and each one is put back.
    QByteArray summaryLines;
    for (const QByteArray& line : mf::goldenLog().split('\n'))
        if (line.startsWith('\t'))
            summaryLines += line + '\n';
    EXPECT_EQ(mf::fileBytes(log), summaryLines);
    EXPECT_EQ(connection().scalar("select count(*) from zqmpc150").toInt(), 6);
}

// TEST_P bodies run only for the parameters supplied by an instantiation, so a new fixture class
// needs its own line like this one.
QORX_INSTANTIATE_REPOSITORY_TEST(CompareProfilesCommand);

// The whole road: two dictionaries compared by qorx compare-dictionaries, then the profiles on
// them compared over the run it made.
class ProfilesOverDictionaryRuns : public test::RepositoryTest
{
};

// Follows three planted differences through both commands: a removed table, a changed field and a
// new table must each come out as the matching advice.
TEST_P(ProfilesOverDictionaryRuns, ComparesTwoProfilesOverTheRunOfTheirDictionaries)
{
    db::Connection& c = connection();
    test::fixture::addDictionary(c, "A1");
    test::fixture::addDictionary(c, "B2");
    // B2 drops tdsls401, makes tdsls400.odat mandatory and has tcibd001, which A1 lacks.
    c.exec("delete from zqddi140 where appl = 'B2' and flno = '401'");
    c.exec("update zqddi150 set mand = 'Y' where appl = 'B2' and fdnm = 'odat'");
    c.exec("delete from zqddi140 where appl = 'A1' and cpac = 'tc'");
    // Profile 21 stands on dictionary A1 and profile 22 on B2, the same pair that
    // compare-dictionaries is given below.
    test::fixture::insertRow(c, "zqmap100",
                             {21, "A1", "A1", "B61A", "01", "STD1", {}, {}, {}, "On A1", "N", 1});
    test::fixture::insertRow(c, "zqmap100",
                             {22, "B2", "B2", "B61A", "01", "CUS2", {}, {}, {}, "On B2", "N", 1});
    // Only the standard profile gets table entries, for 400 and 401. The table tcibd001 has none,
    // which fits its advice that it can be mapped.
    for (const char* flno : {"400", "401"})
        test::fixture::insertRow(
            c, "zqmap120",
            {21, "B61A", "01", "STD1", "td", "sls", flno, "", "M", "admin", "", "", "", "", "", 0});
    test::TempDir dir;
    // This has to run before the profiles are compared, because they are judged by the differences
    // it stores.
    const HostRun dictionaries = runQorx({"compare-dictionaries", "--repo", repoString(), "--source", "A1",
                                          "--target", "B2", "--folder", dir.path(), "--ignore-field-numbers",
                                          "--ignore-combined-fields", "--ignore-reference-modes"});
    ASSERT_EQ(dictionaries.rc, 0) << dictionaries.err.toStdString();

    const HostRun profiles = runQorx({"compare-profiles", "--repo", repoString(), "--standard", "21",
                                      "--customised", "22", "--folder", dir.path()});
    ASSERT_EQ(profiles.rc, 0) << profiles.err.toStdString();
    // Both sides report run 1, since the one dictionary comparison serves as source and target run
    // alike.
    EXPECT_TRUE(profiles.out.startsWith("Run: 1\nSource DDC run: 1\nTarget DDC run: 1\n"))
        << profiles.out.toStdString();
    EXPECT_TRUE(profiles.out.endsWith("Status: S\n"));
    QStringList tables, fields;
    // The order by clause fixes the sequence of the rows, so the lists can be compared as a whole.
    for (db::Rows r =
             c.query("select ctyp, cpac, cmod, flno, actn from zqmpc110 order by ctyp, cpac, cmod, flno");
         r.next();)
        tables << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                              r.value(3).toString(), r.value(4).toString()}
                      .join('|');
    for (db::Rows r = c.query("select ctyp, fdnm, actn from zqmpc150 where flno = '400' order by fdnm");
         r.next();)
        fields << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString()}.join('|');
    // Table 400 is marked C because its field odat became mandatory, 401 is marked R because B2
    // dropped it, and tcibd001 is marked N because A1 lacks it.
    EXPECT_EQ(tables,
              (QStringList{"C|td|sls|400|MapObject to be changed", "N|tc|ibd|001|Can be mapped from source",
                           "R|td|sls|401|MapObject to be removed"}));
    // Within table 400 only odat is marked C. The fields hdst and orno stay U, so a change in one
    // field does not spread to its neighbours.
    EXPECT_EQ(fields, (QStringList{"U|hdst|MapRules need not be modified", "C|odat|MapRule to be changed",
                                   "U|orno|MapRules need not be modified"}));
}

QORX_INSTANTIATE_REPOSITORY_TEST(ProfilesOverDictionaryRuns);

} // namespace
