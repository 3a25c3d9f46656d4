// The profile comparison summary on its own, on both engines: the line each failing phase leaves
// in the log and where the summary stops, the summary procedure's error rule, and an empty run.

#include "QtPrinters.h"

#include "Clock.h"
#include "ComponentRegistry.h"
#include "MpcFixture.h"
#include "QorxError.h"
#include "SummaryInfo.h"
#include "TempDir.h"
#include "TestRepository.h"
#include "TextStream.h"
#include "db/ConnectionProperty.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace qorx;
namespace mf = qorx::test::mpcfixture;

namespace {

// The summary's own lines of a run in which every phase succeeds, phase by phase (before, after).
struct PhaseLines
{
    QString before;
    QString after;
};
const PhaseLines kPhases[] = {
    {{}, {}},
    {"'Modified Tables' checking started at ", "'Modified Tables' checking endded at "},
    {"Upload of 'Tables' started at ", "Upload of 'Tables' ended at "},
    {{}, {}},
    {"'Modified Fields' checking started at ", "'Modified Fields' checking over at "},
    {"Upload of 'Fields' started at ", "Upload of 'Fields' ended at "},
    {"'Analyse Source DDC and Update for new mappings' checking started at ",
     "'Analyse Source DDC and Update for new mappings' checking over at "},
    {"'Updation of Summary Info' started at ", "'Updating Summary Info' over at "},
};

// The log of a summary that fails in phase `failing` (1-based; 0: none fails) up to the line of
// that phase's step, and the phase's failure line.
QStringList expectedLines(int failing)
{
    QStringList lines;
    for (int p = 1; p <= 8; ++p) {
        const PhaseLines& phase = kPhases[p - 1];
        if (!phase.before.isEmpty())
            lines << "\t" + phase.before + mf::Now;
        if (p == failing)
            break;
        if (!phase.after.isEmpty())
            lines << "\t" + phase.after + mf::Now;
    }
    return lines;
}

class SummaryInfoTest : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped())
            return;
        mf::build(connection());
        Clock::setFixed(mf::fixedNow());
        connection().exec("insert into zqmpc100 (mpcr, sprf, spds, tprf, tpds, sdat, stat) "
                          "values (1, 11, 'Standard 6.1', 12, 'Customised 6.2', '2027-03-14 09:05:07', 'R')");
        m_log = TextStream::memory();
        m_connection = db::Connection::open(repoString());
    }
    void TearDown() override
    {
        Clock::reset();
        m_connection.reset();
        RepositoryTest::TearDown();
    }

    // A summary set up as the driver sets it for run 1 of the fixture.
    std::unique_ptr<mpc::SummaryInfo> summary()
    {
        const db::ConnectionInfo info = db::ConnectionInfo::parse(repoString());
        auto s = std::make_unique<mpc::SummaryInfo>();
        s->setActiveConnection(QVariant::fromValue(m_connection));
        s->setLogFileStream(m_log.get());
        s->setRunNumber(1);
        s->setSourceRun(mf::SourceRun);
        s->setTargetRun(mf::TargetRun);
        s->setStandardMigrationProfile(mf::Standard);
        s->setFilesPath(m_dir.path());
        s->setSeparator("|");
        s->setDatabaseName(info.engine == db::Engine::SQLite ? info.dataSource : info.initialCatalog);
        s->setDatabaseServerName(info.engine == db::Engine::SQLite ? QString() : info.dataSource);
        s->setDatabaseUserName(info.userId);
        s->setDatabasePassword(info.password);
        s->setConnectionString(repoString());
        return s;
    }
    QStringList logLines() const
    {
        QString text = m_log->text();
        EXPECT_TRUE(text.isEmpty() || text.endsWith("\r\n"));
        text.chop(2);
        return text.isEmpty() ? QStringList{} : text.split("\r\n");
    }

    test::TempDir m_dir;
    std::unique_ptr<TextStream> m_log;
    std::shared_ptr<db::Connection> m_connection;
};

TEST_P(SummaryInfoTest, AFailingPhaseWritesItsStepLineAndItsPhaseLineAndNothingRunsAfterIt)
{
    struct Case
    {
        const char* name;
        int phase;
        const char* failingStatement; // the summary's statement that fails, by a piece of its text
        const char* failingCopy;      // the table whose bulk copy fails
        bool missingFolder;
        QString stepLine; // the start of the step's own failure line; empty: none
        QString phaseLine;
    };
    const Case cases[] = {
        {"the tables file cannot be made", 1, nullptr, nullptr, true,
         "\tErrors: In Creating RecordSetsANDFiles . No/Description76/",
         "\tUnable to created the 'Tables' related files" + mf::Now},
        {"the table query fails", 2, "from zqddc140 d", nullptr, false,
         "\tErrors: In Tables UpdateModifiedConvObjs. No/Description",
         "\tErrors:'Modified Tables' checking ended with errors " + mf::Now},
        {"the tables do not load", 3, nullptr, "zqmpc110", false,
         "\tErrors: In Tables CloseANDUploadFiles . No/Description7/The bulk copy of ",
         "\tErrors:Upload of 'Tables' " + mf::Now},
        {"the field query fails", 5, "zqmpc110 t1", nullptr, false,
         "\tErrors: In Tables UpdateModifiedRules. No/Description",
         "\tErrors:'Modified Fields' checking ended with errors" + mf::Now},
        {"the fields do not load", 6, nullptr, "zqmpc150", false,
         "\tErrors: In Tables CloseANDUploadFiles . No/Description7/The bulk copy of ",
         "\tErrors:Upload of 'Fields' " + mf::Now},
        {"the analysis fails", 7, "update zqmpc110", nullptr, false,
         "\tErrors: In Tables Analyse Source DDC And Update For New Mapping. No/Description",
         "\tErrors:'Analyse Source DDC' checking ended with errors" + mf::Now},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log = TextStream::memory();
        auto s = summary();
        if (c.missingFolder)
            s->setFilesPath(m_dir.file("missing"));
        QStringList copies;
        s->summary().setBulkCopyRunner(
            [&](const db::BcpTarget& t, const QString& table, const QString& folder, const QString& errors) {
                copies << table;
                if (c.failingCopy && table == QLatin1String(c.failingCopy))
                    return db::BcpOutcome{false, 7, "injected"};
                return db::runBulkCopy(t, table, folder, errors);
            });
        const QString failing = c.failingStatement ? QString::fromLatin1(c.failingStatement) : QString();
        m_connection->setStatementHook([failing](const QString& sql) {
            if (!failing.isEmpty() && sql.contains(failing))
                throw QorxError(db::DatabaseError, "test", "injected statement failure");
        });
        EXPECT_FALSE(s->GetSummaryInfo());
        m_connection->setStatementHook({});

        QStringList lines = logLines();
        ASSERT_EQ(lines.size(), expectedLines(c.phase).size() + 2) << lines.join('\n').toStdString();
        EXPECT_EQ(lines.mid(0, lines.size() - 2), expectedLines(c.phase));
        EXPECT_TRUE(lines.at(lines.size() - 2).startsWith(c.stepLine))
            << lines.at(lines.size() - 2).toStdString();
        EXPECT_EQ(lines.last(), c.phaseLine);
        EXPECT_EQ(copies.size(), c.phase < 3 ? 0 : c.phase < 6 ? 1 : 2);
        // A database error's number does not fit the 16-bit property; the log has it in full.
        if (c.failingStatement) {
            EXPECT_EQ(s->getErrorNumber(), -1);
            EXPECT_TRUE(lines.at(lines.size() - 2).contains("-2147467259/injected statement failure"));
        }
        connection().exec("delete from zqmpc110");
        connection().exec("delete from zqmpc150");
    }
}

TEST_P(SummaryInfoTest, AFailedSummaryProcedureIsTheLastPhaseAndKeepsTheErrorNumber)
{
    connection().exec("delete from zqmpc100");
    auto s = summary();
    EXPECT_FALSE(s->GetSummaryInfo());
    QStringList expected = expectedLines(8);
    expected << "\tErrors:'Updating Summary Info' ended with errors" + mf::Now;
    EXPECT_EQ(logLines(), expected);
    EXPECT_EQ(s->getErrorNumber(), 0);
    EXPECT_TRUE(s->getErrorDescription().startsWith("-2147467259-"))
        << s->getErrorDescription().toStdString();
    EXPECT_TRUE(s->getErrorDescription().contains("the profile comparison run 1 does not exist"));
    // The rows are loaded before the procedure is called.
    EXPECT_EQ(connection().scalar("select count(*) from zqmpc110 where mpcr = 1").toInt(), 7);

    // Called alone after an earlier failure: the number stays, the text is "number-description".
    mpc::SummaryInfo alone;
    alone.setConnectionString(repoString());
    alone.setRunNumber(42);
    alone.setStandardMigrationProfile(mf::Standard);
    EXPECT_FALSE(alone.GetSummaryInfo()); // no log stream
    EXPECT_EQ(alone.getErrorNumber(), 91);
    EXPECT_FALSE(alone.UpdateMigCompSummary());
    EXPECT_EQ(alone.getErrorNumber(), 91);
    EXPECT_TRUE(alone.getErrorDescription().startsWith("-2147467259-"));
    EXPECT_TRUE(alone.getErrorDescription().contains("the profile comparison run 42 does not exist"));
}

TEST_P(SummaryInfoTest, AnEmptyTargetRunGivesEmptyFilesAndSucceeds)
{
    auto s = summary();
    s->setTargetRun(9);
    ASSERT_TRUE(s->GetSummaryInfo()) << s->getErrorDescription().toStdString();
    EXPECT_EQ(logLines(), expectedLines(0));
    EXPECT_EQ(mf::fileBytes(m_dir.file("zqmpc110.dat")), QByteArray());
    EXPECT_EQ(mf::fileBytes(m_dir.file("zqmpc150.dat")), QByteArray());
    EXPECT_EQ(connection().scalar("select count(*) from zqmpc110").toInt(), 0);
}

// The bulk copies write through connections of their own; an open transaction on the summary's
// connection would hold them off on SQLite until they give up.
TEST_P(SummaryInfoTest, AConnectionWithATransactionOpenIsRefusedBeforeAnyFileIsMade)
{
    auto s = summary();
    m_connection->begin();
    EXPECT_FALSE(s->GetSummaryInfo());
    m_connection->rollback();
    EXPECT_EQ(s->getErrorNumber(), 5);
    EXPECT_EQ(logLines(),
              QStringList{"\tErrors: In Getting Summary Info.No/Description5/" + s->getErrorDescription()});
    EXPECT_FALSE(QFile::exists(m_dir.file("zqmpc110.dat")));
}

QORX_INSTANTIATE_REPOSITORY_TEST(SummaryInfoTest);

} // namespace
