// The host's compare-dictionaries command and the driver through invoke: what a user sees, the
// exit codes, and the applications it refuses before a run starts.

#include "DdcTestSupport.h"

#include "HostRun.h"
#include "RepositoryFixture.h"
#include "TerminalRun.h"
#include "TestRepository.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::test::ddc;
using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

// Each test starts with dictionaries A1 and B2 and one legacy application; tests that need
// differences edit B2 before they run the command.
class CompareCommand : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // lines below would use a repository that was not set up.
        if (IsSkipped())
            return;
        m_folder = repo().folder() + "/cmp";
        QDir().mkpath(m_folder);
        test::fixture::addDictionary(connection(), "A1");
        test::fixture::addDictionary(connection(), "B2");
        test::fixture::addLegacyApplication(connection());
    }

    // Puts the repository and folder in front of the caller's arguments, so a test names only what
    // it varies, and a case for a missing argument lacks just that one.
    HostRun compare(const QStringList& more)
    {
        return runQorx(QStringList{"compare-dictionaries", "--repo", repoString(), "--folder", m_folder} +
                       more);
    }

    QString m_folder;
};

TEST_P(CompareCommand, PrintsTheRunAndItsCounts)
{
    // A row missing from the target is counted under R: this one gives the R 1 of zqddc140 below.
    connection().exec("delete from zqddi140 where appl = 'B2' and flno = '401'");
    // A field that differs between the two sides is counted under C, here the C 1 of zqddc150.
    connection().exec("update zqddi150 set mand = 'Y' where appl = 'B2' and fdnm = 'odat'");
    const HostRun r = compare({"--source", "A1", "--target", "B2"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // Compared as a whole, so the order of the tables and the absolute folder path count as much
    // as the numbers.
    EXPECT_EQ(r.out, "Run 1: S\n"
                     "Folder: " +
                         QDir(m_folder).absoluteFilePath("DDCRuns/1-A1-B2") +
                         "\n"
                         "zqddc230: N 0 R 0 U 4 C 0\n"
                         "zqddc220: N 0 R 0 U 9 C 0\n"
                         "zqddc160: N 0 R 0 U 2 C 0\n"
                         "zqddc150: N 0 R 0 U 12 C 1\n"
                         "zqddc200: N 0 R 0 U 3 C 0\n"
                         "zqddc140: N 0 R 1 U 1 C 1\n");
    EXPECT_TRUE(r.err.contains("comparing A1 with B2")) << r.err.toStdString();
}

// On a terminal the run shows how far it is, on one line rewritten in place that ends with the
// dictionary rows read and the result lines written; anywhere else standard error has today's
// lines only. Standard output is the same either way, and the same as the counts printed
// elsewhere.
TEST_P(CompareCommand, ShowsHowFarItIsOnATerminalOnly)
{
    connection().exec("delete from zqddi140 where appl = 'B2' and flno = '401'");
    connection().exec("update zqddi150 set mand = 'Y' where appl = 'B2' and fdnm = 'odat'");
    // The fixed number with --overwrite lets the same run be made three times; otherwise the run
    // number in the output could differ and the texts could not be compared.
    const QStringList run{"--source", "A1", "--target", "B2", "--run", "7", "--overwrite"};
    // What the command prints where its standard error is no terminal, as in every other test.
    const HostRun printed = compare(run);
    ASSERT_EQ(printed.rc, 0) << printed.err.toStdString();
    ASSERT_TRUE(printed.out.startsWith("Run 7: S\n")) << printed.out.toStdString();
    const QByteArray started = "compare-dictionaries: comparing A1 with B2 ...\n";
    struct Case
    {
        const char* name;
        bool terminal;
        // On a terminal this is only how the text must end, since the progress shown in between
        // depends on timing; through a pipe it is the whole text.
        QByteArray err;
    };
    // 34 result lines (the counts printed), each of a row of one side or of a row of both.
    const Case cases[] = {
        {"Terminal", true, "\rqorx compare-dictionaries: 67 record(s) read, 34 written\n"},
        {"Pipe", false, started},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const test::TerminalRun r = test::runQorxProgram(
            QStringList{"compare-dictionaries", "--repo", repoString(), "--folder", m_folder} + run,
            k.terminal);
        EXPECT_EQ(r.rc, 0) << r.terminal.toStdString();
        EXPECT_EQ(QString::fromUtf8(r.out), printed.out);
        if (k.terminal) {
            // The carriage return right after the opening line shows that progress starts on a
            // line of its own and does not overwrite that message.
            EXPECT_TRUE(r.terminal.startsWith(started + "\rqorx compare-dictionaries: "))
                << r.terminal.toStdString();
            EXPECT_TRUE(r.terminal.endsWith(k.err)) << r.terminal.toStdString();
        } else {
            EXPECT_EQ(r.terminal, k.err);
        }
    }
}

TEST_P(CompareCommand, ARunThatEndsWithErrorsExitsWith1)
{
    // A '|' inside a value is enough to end the run with errors. The run is still numbered and
    // printed with state E, and only the exit code and standard error tell a script that it
    // failed.
    connection().exec("update zqddi160 set chld = 'it|em' where appl = 'B2' and sern = 1");
    const HostRun r = compare({"--source", "A1", "--target", "B2"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.startsWith("Run 1: E\n")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("the run ended with errors")) << r.err.toStdString();
}

TEST_P(CompareCommand, LegacyApplicationsAreComparedWithLegacy)
{
    // The application is compared with itself, so its one zqldc141 row must come out as unchanged.
    const HostRun r = compare({"--source", "LEGACY1", "--target", "LEGACY1", "--legacy"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("zqldc141: N 0 R 0 U 1 C 0\n")) << r.out.toStdString();
    // The run's name occurs twice in the path, once for the run's folder and once for the folder
    // inside it that holds the data files.
    EXPECT_TRUE(QFile::exists(m_folder + "/DDCRuns/1-LEGACY1-LEGACY1/1-LEGACY1-LEGACY1/ZQLDC141.dat"));
}

struct Refusal
{
    const char* name;
    QStringList args;
    // 2 stands for a command line that cannot be used as written, 1 for well-formed arguments
    // whose values are refused, such as an unknown application or an empty separator.
    int rc;
    // Only a part of the message, looked for anywhere in standard error.
    const char* message;
};

TEST_P(CompareCommand, RefusesWhatItCannotCompare)
{
    const Refusal cases[] = {
        {"UnknownApplication", {"--source", "A1", "--target", "ZZ"}, 1, "ZZ is not in the repository"},
        {"LegacyWithoutLegacy", {"--source", "A1", "--target", "LEGACY1"}, 1, "compare it with --legacy"},
        {"DictionaryWithLegacy",
         {"--source", "LEGACY1", "--target", "B2", "--legacy"},
         1,
         "without --legacy"},
        {"MissingTarget", {"--source", "A1"}, 2, "--source, --target and --folder are required"},
        {"RunIsNoNumber", {"--source", "A1", "--target", "B2", "--run", "one"}, 2, "--run needs a number"},
        {"UnexpectedArgument",
         {"--source", "A1", "--target", "B2", "extra"},
         2,
         "unexpected argument 'extra'"},
        {"EmptySeparator", {"--source", "A1", "--target", "B2", "--separator", ""}, 1, "separator"},
    };
    for (const Refusal& k : cases) {
        SCOPED_TRACE(k.name);
        const HostRun r = compare(k.args);
        EXPECT_EQ(r.rc, k.rc);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(k.message))) << r.err.toStdString();
    }
    // Checked once after the loop, so it covers all the cases: a refusal leaves neither a run row
    // nor a folder behind.
    EXPECT_EQ(connection().scalar("select count(*) from zqddc100").toInt(), 0);
    EXPECT_FALSE(QDir(m_folder + "/DDCRuns").exists());
}

TEST_P(CompareCommand, TheDriverRunsThroughInvoke)
{
    // The driver takes database, server, user and password as separate properties, so the
    // repository string is split into them first.
    const ddc::BulkCopySettings b = bulkCopyFor(repoString());
    const HostRun r =
        runQorx({"invoke", "Qorx20DDC.CompareDDC", "ActiveConnection=" + repoString(), "SourceApplication=A1",
                 "TargetApplication=B2", "FilesPath=" + m_folder, "Separator=|", "IgnoreFldNum=1",
                 "DatabaseName=" + b.databaseName, "DatabaseServerName=" + b.serverName,
                 "DatabaseUserName=" + b.userName, "DatabasePassword=" + b.password,
                 "DatabaseType=SQL SERVER", "CompareDD", "No", "--print", "GetRunNumber"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Result: True\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("GetRunNumber: 1\n")) << r.out.toStdString();
    // Read from the table rather than from the printed output, which shows that the run was stored
    // as well as reported.
    EXPECT_EQ(connection().scalar("select fdno from zqddc100").toInt(), 1);
}

// Without this the tests above would be defined but not run.
QORX_INSTANTIATE_REPOSITORY_TEST(CompareCommand);

} // namespace
