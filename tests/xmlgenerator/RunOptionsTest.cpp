/*
 * Runs the XML generator as a host does: set its properties, call GenerateXMLFile, then read the
 * counts, the error text and the log. The runs go through one struct that ties the generator to an
 * in-memory repository and log, a temporary folder and a fixed clock. Sample rows are edited
 * before that struct is built from them. Setters that normalise or act at once, such as the range
 * bounds and the folder clearing, are checked without a run.
 */
#include "ClsXMLGenerator.h"
#include "GeneratorFixture.h"

#include "Clock.h"
#include "ComponentRegistry.h"
#include "TextStream.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::xmlgen;
using namespace qorx::xmlgen::test;

namespace {

// The fixed clock is global state, so two of these must not overlap in time: the first one
// destroyed would reset the clock under the other.
struct Generator
{
    explicit Generator(RepositoryRows rows = sampleRows())
        : log(TextStream::memory()), repository(std::make_shared<MemoryRepository>(std::move(rows)))
    {
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)));
        g.setRepository(repository);
        g.setMigrationProfile(1);
        g.setLogStream(log.get());
        g.setXmlPath(temp.path());
    }
    ~Generator() { Clock::reset(); }

    qorx::test::TempDir temp;
    // Declared before g, which is handed the raw pointer: members are destroyed in reverse order,
    // so the stream outlives the generator.
    std::unique_ptr<TextStream> log;
    std::shared_ptr<MemoryRepository> repository;
    ClsXMLGenerator g;
};

// Which outcome a header in a status gets under a generation option.
enum class Outcome { Written, NotSelected, SkippedError, SkippedNoMappings };

struct StatusCase
{
    const char* name;
    int option; // -1: never set
    const char* stat;
    Outcome outcome;
    const char* logPart; // a text the log holds
};

class StatusOptions : public ::testing::TestWithParam<StatusCase>
{
};

// NotSelected and SkippedNoMappings both add 1 to withoutMappings. What separates them is
// noOfXMLGenerated, which is 0 when the status kept the object out and 1 when it was picked and
// then skipped. An object skipped for its error status gives written 0, errors 1 and
// noOfXMLGenerated 1, so that number does not count written files.
TEST_P(StatusOptions, SelectAndDecideByStatus)
{
    const StatusCase& c = GetParam();
    RepositoryRows rows = sampleRows();
    Record& header = rows.rows(QStringLiteral("zqmap120")).back();
    header[QStringLiteral("stat")] = QString::fromLatin1(c.stat);
    // The case name also drives the data: with the prefix NoRules both fields become null, so
    // renaming such a case changes what it tests.
    if (QLatin1String(c.name).startsWith(QLatin1String("NoRules"))) {
        header[QStringLiteral("prtx")] = QVariant();
        header[QStringLiteral("comt")] = QVariant();
    }
    Generator gen(rows);
    // Leaving the option unset differs from option 0: status V is written when unset but not
    // selected under 0.
    if (c.option >= 0)
        gen.g.setGenerationOption(c.option);
    gen.g.setSelectedObjects(QStringLiteral("tdcus001"));
    ASSERT_TRUE(gen.g.GenerateXMLFile()) << gen.g.errorDescription().toStdString();
    const RunCounts& n = gen.g.lastCounts();
    EXPECT_EQ(n.written, c.outcome == Outcome::Written ? 1 : 0);
    EXPECT_EQ(n.errors, c.outcome == Outcome::SkippedError ? 1 : 0);
    EXPECT_EQ(n.withoutMappings,
              c.outcome == Outcome::NotSelected || c.outcome == Outcome::SkippedNoMappings ? 1 : 0);
    EXPECT_EQ(gen.g.noOfXMLGenerated(), c.outcome == Outcome::NotSelected ? 0 : 1);
    EXPECT_TRUE(gen.log->text().contains(QString::fromLatin1(c.logPart))) << gen.log->text().toStdString();
}

// Status E shows the difference between the two highest options: 4 picks the object and skips it,
// 5 writes it. Status C stays out even under 5, because the checked-out flag is not set here. The
// skip texts include their leading tabs, one for the error status and two for the others.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusOptions,
    ::testing::Values(
        StatusCase{"UnsetExportsVerified", -1, "V", Outcome::Written, "SUCCESSFULLY"},
        StatusCase{"UnsetExportsError", -1, "E", Outcome::Written, "SUCCESSFULLY"},
        StatusCase{"UnsetSkipsMaintained", -1, "M", Outcome::NotSelected, "WARNING:-"},
        StatusCase{"DefaultGeneratedOnly", 0, "V", Outcome::NotSelected, "WARNING:-"},
        StatusCase{"DefaultGeneratedTakesG", 0, "G", Outcome::Written, "SUCCESSFULLY"},
        StatusCase{"MaintainedOnly", 1, "M", Outcome::Written, "SUCCESSFULLY"},
        StatusCase{"VerifiedOnly", 2, "G", Outcome::NotSelected, "WARNING:-"},
        StatusCase{"GeneratedAndVerified", 3, "V", Outcome::Written, "SUCCESSFULLY"},
        StatusCase{"OptionFourSkipsError", 4, "E", Outcome::SkippedError,
                   "\tConversion Object tdcus001 in Profile No. 1 V-R-C  - v001-01-cust Skipped as STATUS is ** ERROR **\r\n"},
        StatusCase{"AllWritesError", 5, "E", Outcome::Written, "SUCCESSFULLY"},
        StatusCase{"CommentOnly", 5, "D", Outcome::SkippedNoMappings,
                   "\t\tConversion Object tdcus001 in Profile No. 1 V-R-C  - v001-01-cust Skipped as STATUS is "
                   "*Comment-Only*\r\n"},
        StatusCase{"NoRulesMaintained", 4, "M", Outcome::SkippedNoMappings,
                   "\t\tConversion Object tdcus001 in Profile No. 1 V-R-C  - v001-01-cust Skipped as *No Rules "
                   "Maintained*\r\n"},
        StatusCase{"CheckedOutNeedsTheFlag", 5, "C", Outcome::NotSelected, "WARNING:-"}),
    [](const auto& info) { return std::string(info.param.name); });

// An unknown option is stored but leaves the status list alone: after ONLY_MAINTAINED and then 7,
// the list is still 'M'.
TEST(GenerationOption, UnknownValueKeepsTheList)
{
    ClsXMLGenerator g;
    EXPECT_EQ(g.statusList(), QStringLiteral("'V','G','E'"));
    g.setGenerationOption(ONLY_MAINTAINED);
    g.setGenerationOption(7);
    EXPECT_EQ(g.statusList(), QStringLiteral("'M'"));
    EXPECT_EQ(g.generationOption(), 7);
}

// Table numbers keep their last three characters and are filled with zeros on the left. Packages
// keep their first two characters, and a short module is filled with blanks on the right. A bound
// that was not set reads as blanks of its width, as packageTo shows.
TEST(RangeBounds, CutLowerCasedAndPadded)
{
    ClsXMLGenerator g;
    g.setTableFrom(QStringLiteral("7"));
    g.setTableTo(QStringLiteral("1234"));
    g.setPackageFrom(QStringLiteral("ABC"));
    g.setModuleFrom(QStringLiteral("A"));
    EXPECT_EQ(g.tableFrom(), QStringLiteral("007"));
    EXPECT_EQ(g.tableTo(), QStringLiteral("234"));
    EXPECT_EQ(g.packageFrom(), QStringLiteral("ab"));
    EXPECT_EQ(g.moduleFrom(), QStringLiteral("a  "));
    EXPECT_EQ(g.packageTo(), QStringLiteral("  "));
}

// With neither a selection nor bounds, the blank bounds are printed as they are, so the runs of
// spaces belong to the expected text.
TEST(GenerationRun, RangeWithoutBoundsFailsWith123ShowingBlanks)
{
    Generator gen;
    EXPECT_FALSE(gen.g.GenerateXMLFile());
    const QString text = QStringLiteral("123-No Mapping Objects exists to generate XML Files for the selected Range  "
                                        "         TO          Please select a valid range.");
    EXPECT_EQ(gen.g.errorDescription(), text);
    EXPECT_EQ(gen.log->text(), text + QStringLiteral("\r\n"));
}

// The profile is checked before the range: no bounds are set here either, yet the error is 111 and
// not 123.
TEST(GenerationRun, MissingProfileFailsWith111)
{
    Generator gen;
    gen.g.setMigrationProfile(42);
    EXPECT_FALSE(gen.g.GenerateXMLFile());
    EXPECT_EQ(gen.g.errorDescription(), QStringLiteral("111-Migration Profile No. 42 not available."));
    EXPECT_EQ(gen.log->text(), QStringLiteral("111-Migration Profile No. 42 not available.\r\n"));
}

// A depth of 0 is no error: the run returns true and counts the selected object as one without
// mappings.
TEST(GenerationRun, ProfileWithoutDepthWritesNothing)
{
    RepositoryRows rows = sampleRows();
    rows.rows(QStringLiteral("zqmap100")).front()[QStringLiteral("deph")] = 0;
    Generator gen(rows);
    gen.g.setSelectedObjects(QStringLiteral("tdcus001"));
    ASSERT_TRUE(gen.g.GenerateXMLFile());
    EXPECT_EQ(gen.g.noOfXMLGenerated(), 0);
    EXPECT_EQ(gen.g.lastCounts().withoutMappings, 1);
}

// The zqmap105 row leads from v001/01/cust to d001/01/cust, where a header with status C is added.
// With the flag on, the run fails on that copy, which proves that it was used. With the flag off,
// the same rows give a written file.
TEST(GenerationRun, CheckedOutCopyIsTakenFromTheDevelopmentVrc)
{
    RepositoryRows rows = sampleRows();
    rows.rows(QStringLiteral("zqmap100")).front()[QStringLiteral("scme")] = QStringLiteral("Y");
    rows.add(QStringLiteral("zqmap105"), {{"mprf", 1}, {"vers", QStringLiteral("v001")}, {"rele", QStringLiteral("01")},
                                          {"cust", QStringLiteral("cust")}, {"dver", QStringLiteral("d001")},
                                          {"drel", QStringLiteral("01")}, {"dcus", QStringLiteral("cust")}});
    // The checked-out copy expires the object, so the log shows which copy was found.
    addHeader(rows, 1, QStringLiteral("d001"), QStringLiteral("01"), QStringLiteral("cust"), QStringLiteral("tdcus001"),
              QStringLiteral("C"));
    {
        Generator gen(rows);
        gen.g.setSelectedObjects(QStringLiteral("tdcus001"));
        gen.g.setConsiderCheckedOut(true);
        ASSERT_TRUE(gen.g.GenerateXMLFile());
        EXPECT_EQ(gen.g.statusList(), QStringLiteral("'V','G','E','C'"));
        // The copy has no main query of its own: its document fails with 120.
        EXPECT_EQ(gen.g.lastCounts().errors, 1);
        EXPECT_TRUE(gen.log->text().contains(QStringLiteral("\t\tERROR: 120:No Mainquery for the Table tdcus001\r\n")))
            << gen.log->text().toStdString();
    }
    {
        Generator gen(rows);
        gen.g.setSelectedObjects(QStringLiteral("tdcus001"));
        ASSERT_TRUE(gen.g.GenerateXMLFile());
        EXPECT_EQ(gen.g.lastCounts().written, 1);
    }
}

// A dictionary of many tables without any mapping object.
class ManyTables : public MemoryRepository
{
public:
    explicit ManyTables(int count) : MemoryRepository(sampleRows()), m_count(count) {}
    // Ignores its arguments and splits the index into thousands and rest, so 32999 becomes zz,
    // 032, 999. The codes stay distinct and three digits wide below one million.
    TableCodeList targetTables(const QString&, const QStringList&) override
    {
        TableCodeList rows;
        for (int i = 0; i < m_count; ++i)
            rows.push_back(TableCode{QStringLiteral("zz"), QString::number(i / 1000).rightJustified(3, QLatin1Char('0')),
                                     QString::number(i % 1000).rightJustified(3, QLatin1Char('0'))});
        return rows;
    }

private:
    int m_count;
};

// 33000 is above 32767, the largest signed 16-bit value, so a 16-bit counter would show up in the
// count, the running number or the totals.
TEST(GenerationRun, CountsGoOnPast32767)
{
    Generator gen;
    gen.g.setRepository(std::make_shared<ManyTables>(33000));
    gen.g.setSelectedObjects(QStringLiteral("x"));
    ASSERT_TRUE(gen.g.GenerateXMLFile()) << gen.g.errorDescription().toStdString();
    EXPECT_EQ(gen.g.lastCounts().withoutMappings, 33000);
    const QString log = gen.log->text();
    EXPECT_TRUE(log.contains(QStringLiteral("(33000.)\t")));
    EXPECT_TRUE(log.contains(QStringLiteral("Doesn't Have Mappings               =  33,000\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("TOTAL          =  33,000\r\n")));
}

TEST(GenerationRun, DatabaseFailureStopsTheRunWithItsError)
{
    Generator gen;
    gen.repository->failReads(true);
    gen.g.setSelectedObjects(QStringLiteral("tdcus001"));
    EXPECT_FALSE(gen.g.GenerateXMLFile());
    EXPECT_EQ(gen.g.errorDescription(), QStringLiteral("-2147467259-connection lost"));
}

// With a null stream the run returns false, and the reason can be read from errorDescription
// alone.
TEST(GenerationRun, WithoutLogStreamTheErrorStillReachesTheHost)
{
    Generator gen;
    gen.g.setLogStream(nullptr);
    gen.g.setSelectedObjects(QStringLiteral("tdcus001"));
    EXPECT_FALSE(gen.g.GenerateXMLFile());
    EXPECT_TRUE(gen.g.errorDescription().startsWith(QStringLiteral("91-")));
}

// Passing true empties the folder at the call itself, without a run, so the path has to be set
// first. The folder stays, and a read-only file inside it must go too.
TEST(ClearXMLDirectory, EmptiesOnlyTheGivenFolderAndTrimsThePath)
{
    qorx::test::TempDir temp;
    const QString out = temp.file(QStringLiteral("out"));
    QDir().mkpath(out + QStringLiteral("/tdcus"));
    QFile f(out + QStringLiteral("/tdcus/old.XML"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    f.setPermissions(QFileDevice::ReadOwner);
    QFile sibling(temp.file(QStringLiteral("keep.txt")));
    ASSERT_TRUE(sibling.open(QIODevice::WriteOnly));
    sibling.close();

    ClsXMLGenerator g;
    // Blanks around the path are dropped; if kept, they would name another folder and old.XML
    // would survive.
    g.setXmlPath(QStringLiteral("  ") + out + QStringLiteral(" "));
    g.setClearXmlDirectory(false);
    EXPECT_EQ(g.xmlPath(), out);
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/tdcus/old.XML")));
    g.setClearXmlDirectory(true);
    EXPECT_TRUE(QDir(out).exists());
    EXPECT_TRUE(QDir(out).isEmpty());
    EXPECT_TRUE(QFile::exists(temp.file(QStringLiteral("keep.txt"))));
}

// These are the real folders of the machine running the test, so the refusal alone protects their
// contents. A path that was not set does nothing and reports nothing.
TEST(ClearXMLDirectory, RefusesRootAndHomeAndIgnoresEmptyPath)
{
    for (const QString& path : {QStringLiteral("/"), QDir::homePath()}) {
        SCOPED_TRACE(path.toStdString());
        ClsXMLGenerator g;
        g.setXmlPath(path);
        g.setClearXmlDirectory(true);
        EXPECT_TRUE(QDir(path).exists());
        EXPECT_FALSE(g.errorDescription().isEmpty());
    }
    ClsXMLGenerator g;
    g.setClearXmlDirectory(true);
    EXPECT_EQ(g.errorDescription(), QString());
}

// Works on the object as a plain QObject. Property names match whatever their case, and the value
// still passes through the padding of the setter, as 5 comes back as 005.
TEST(Component, CreatedByClassNameWithItsProperties)
{
    std::unique_ptr<QObject> o = ComponentRegistry::instance().create(QStringLiteral("Qorx20XMLGenerator.ClsXMLGenerator"));
    ASSERT_TRUE(o);
    late::setProperty(o.get(), QStringLiteral("tablefrom"), QStringLiteral("5"));
    EXPECT_EQ(late::property(o.get(), QStringLiteral("TableFrom")).toString(), QStringLiteral("005"));
    EXPECT_EQ(late::property(o.get(), QStringLiteral("TraverseGeneration")).toBool(), true);
    EXPECT_EQ(late::property(o.get(), QStringLiteral("NoOfXMLGenerated")).toInt(), 0);
}

} // namespace
