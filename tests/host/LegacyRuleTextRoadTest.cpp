// The sample legacy profile on each engine, with rules and queries whose literals, comments and
// keywords a line scanner would misread: generate-legacy-xml, generate-legacy-scripts and
// run-script write the rows the rules say.

#include "HostRun.h"
#include "SampleRows.h"
#include "TempDir.h"
#include "TestRepository.h"
#include "TextStream.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

const QString Samples = QStringLiteral(QORX_SAMPLES_DIR);

// What a case changes in the sample profile's items object (tcibd001), and the column of its data
// file whose values it checks, one per record.
struct RoadCase
{
    const char* name;
    const char* field; // a rule of this field, or none
    const char* rule;
    int ruleType;
    const char* query; // the items' main query, or none
    const char* precondition;
    int column;
    const char* values; // joined with ","
};

const RoadCase kCases[] = {
    // A doubled quote belongs to its literal: the field after it is still a field.
    {"ADoubledQuoteInALiteral", "dsca", "\"say \"\"hi\"\" \" & items.unit", 0, nullptr, nullptr, 1,
     "say \"hi\" PCS,say \"hi\" PCS,say \"hi\" PCS"},
    {"ANameAgainstALiteral", "dsca", "\"unit:\"&items.unit&\".\"", 0, nullptr, nullptr, 1,
     "unit:PCS.,unit:PCS.,unit:PCS."},
    // An apostrophe pairs on its line: one without a partner there is a comment, and the literal
    // on the next line is a literal, in a main query and in a select of rule text.
    {"AnApostropheOfAMainQueryPairsOnItsLine", nullptr, nullptr, 0,
     "select * from items ' every item but one\r\nwhere items.item_no <> 'NUT-M8'", nullptr, 0,
     "BOLT-M8-40,DRILL-HSS-8"},
    {"AnApostropheOfASelectInRuleTextPairsOnItsLine", nullptr, nullptr, 0, nullptr,
     "select * from items ' every item but one\r\nwhere items.item_no <> 'NUT-M8'\r\nselectdo\r\ndump 1\r\n"
     "endselect",
     0, "BOLT-M8-40,DRILL-HSS-8"},
    // An expression made one statement keeps the code that follows a comment on a later line,
    // a lookup's closing parenthesis included, whatever the comment holds.
    {"AParenthesisInTheCommentOfALookup", "dsca", "get.code(\"UNIT\", items.unit ' the (unit\r\n)", 0,
     nullptr, nullptr, 1, "pcs,pcs,pcs"},
    {"ALookupWithACommentBeforeMoreCode", "dsca", "get.code(\"UNIT\", items.unit) ' the unit\r\n& \"x\"", 0,
     nullptr, nullptr, 1, "pcsx,pcsx,pcsx"},
    {"AnExpressionWithACommentBeforeMoreCode", "dsca",
     "items.item_no & get.code(\"UNIT\", items.unit) ' the unit\r\n& \"x\"", 0, nullptr, nullptr, 1,
     "BOLT-M8-40pcsx,NUT-M8pcsx,DRILL-HSS-8pcsx"},
    // empty(), default() and target( inside a literal or a comment are text.
    {"AnEmptyCallInALiteral", "dsca", "var.tcibd001_dsca = \"empty()\"", 1, nullptr, nullptr, 1,
     "empty(),empty(),empty()"},
    {"ADefaultCallInAComment", "dsca", "var.tcibd001_dsca = items.unit ' not default()", 1, nullptr, nullptr,
     1, "PCS,PCS,PCS"},
    // An empty() in an expression's comment neither changes the comment nor keeps the value from
    // being cut to the field's length (35).
    {"AnEmptyCallInTheCommentOfAnExpression", "dsca", "items.description & items.description ' not empty()",
     0, nullptr, nullptr, 1,
     "Hex bolt M8 x 40, zincHex bolt M8 x,Hex nut M8, zincHex nut M8, zinc,HSS drill bit 8 mmHSS drill bit 8 "
     "m"},
    {"ATargetReferenceInALiteral", "dsca", "var.tcibd001_dsca = \"target(tcstat.active)\"", 1, nullptr,
     nullptr, 1, "target(tcstat.active),target(tcstat.active),target(tcstat.active)"},
};

// The sample's own texts of what the cases change.
const RoadCase kSample[] = {
    {"SampleDescription", "dsca", "items.description", 0, nullptr, nullptr, 0, ""},
    {"SamplePrice", "cprc", "var.tcibd001_cprc = LatestPrice(nPrice)", 1, "select * from items",
     "migrate items", 0, ""},
};

class LegacyRuleTextRoad : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The sample repository as the demo makes it, then its rows into the engine's repository.
        const QString sample = temp.file(QStringLiteral("sample.db"));
        ASSERT_EQ(runQorx({"init", "--repo", sample}).rc, 0);
        qorx::test::copyFolder(Samples + QStringLiteral("/dictionary/erp6"),
                               temp.file(QStringLiteral("erp6")));
        const HostRun dictionary = runQorx({"load-dictionary", "--repo", sample, "--application", "ERP6",
                                            "--folder", temp.file(QStringLiteral("erp6"))});
        ASSERT_EQ(dictionary.rc, 0) << dictionary.err.toStdString();
        {
            auto legacy = qorx::db::Connection::open(source, qorx::db::OpenMode::CreateIfMissing);
            qorx::test::execSampleFile(*legacy, Samples + QStringLiteral("/legacy/source.sql"));
        }
        const HostRun imported = runQorx({"import-source", "--repo", sample, "--application", "LEGACY",
                                          "--source", source, "--all", "--files", temp.path()});
        ASSERT_EQ(imported.rc, 0) << imported.err.toStdString();
        auto from = qorx::db::Connection::open(sample);
        qorx::test::execSampleFile(*from, Samples + QStringLiteral("/legacyxml/demo.sql"));
        qorx::test::copyRepositoryRows(*from, connection());
        QDir().mkpath(xml);
        QFile::copy(Samples + QStringLiteral("/legacy/item_prices.csv"),
                    QDir(xml).filePath(QStringLiteral("item_prices.csv")));
    }

    void apply(const RoadCase& c)
    {
        if (c.field)
            connection().exec(
                QStringLiteral(
                    "update zqmap140 set mrul = ?, type = ? where mprf = 2 and tflno = ? and fdnm = ?"),
                {QString::fromLatin1(c.rule), c.ruleType, QStringLiteral("001"),
                 QString::fromLatin1(c.field)});
        if (c.query)
            connection().exec(
                QStringLiteral(
                    "update zqmap130 set qury = ? where mprf = 2 and tflno = ? and sflno = ? and icod = ?"),
                {QString::fromLatin1(c.query), QStringLiteral("001"), QStringLiteral("items"),
                 QStringLiteral("S")});
        if (c.precondition)
            connection().exec(QStringLiteral("update zqmap120 set prtx = ? where mprf = 2 and tflno = ?"),
                              {QString::fromLatin1(c.precondition), QStringLiteral("001")});
    }

    // The values of a column of the items' data file, one per record, after the whole road.
    // With `split` the run takes the items split by number whose number follows "C", up to "Z".
    QString road(const RoadCase& c, bool split = false)
    {
        const QString scripts = temp.file(QStringLiteral("scripts-") + QString::fromLatin1(c.name));
        const QString data = temp.file(QStringLiteral("run-") + QString::fromLatin1(c.name));
        QStringList splitting;
        if (split)
            splitting << QStringLiteral("--split");
        const HostRun written = runQorx(QStringList{"generate-legacy-xml", "--repo", repoString(),
                                                    "--profile", "2", "--objects", "tcibd001", "--out", xml} +
                                        splitting);
        EXPECT_EQ(written.rc, 0) << written.out.toStdString() << written.err.toStdString();
        const HostRun generated =
            runQorx({"generate-legacy-scripts", "--xml", xml, "--out", scripts, "--driver", "SQLL2"});
        EXPECT_EQ(generated.rc, 0) << generated.out.toStdString() << generated.err.toStdString();
        if (split) {
            const QString ranges = temp.file(QStringLiteral("ranges-") + QString::fromLatin1(c.name));
            QFile file(ranges);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(qorx::readLatin1File(QDir(xml).filePath(QStringLiteral("splitinfo.xml")))
                           .replace(QStringLiteral("<from></from>"), QStringLiteral("<from>C</from>"))
                           .replace(QStringLiteral("<to></to>"), QStringLiteral("<to>Z</to>"))
                           .toLatin1());
            splitting << ranges;
        }
        const HostRun run =
            runQorx(QStringList{"run-script", QDir(scripts).filePath(QStringLiteral("tcibd001.vbs")),
                                "--data", xml, "--out", data} +
                    splitting);
        EXPECT_EQ(run.rc, 0) << run.out.toStdString() << run.err.toStdString();
        if (written.rc != 0 || generated.rc != 0 || run.rc != 0)
            return {};
        QStringList values;
        for (const QString& line : qorx::readLatin1File(QDir(data).filePath(QStringLiteral("tcibd001.dat")))
                                       .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            values << line.section(QLatin1Char('|'), c.column, c.column).trimmed();
        return values.join(QLatin1Char(','));
    }

    qorx::test::TempDir temp;
    const QString source = temp.file(QStringLiteral("legacy.db"));
    const QString xml = temp.file(QStringLiteral("xml"));
};

TEST_P(LegacyRuleTextRoad, TheRowsAreTheRulesWhateverTheirLiteralsHold)
{
    for (const RoadCase& c : kCases) {
        SCOPED_TRACE(c.name);
        apply(c);
        EXPECT_EQ(road(c).toStdString(), std::string(c.values));
        for (const RoadCase& sample : kSample)
            apply(sample);
    }
}

// "Select<TAB>Case" opens no SQL statement: the apostrophes of the comment after it are the
// comment's, and the rule reaches the document, and the script, as the statements it is.
TEST_P(LegacyRuleTextRoad, SelectTabCaseIsNoSqlSelect)
{
    const RoadCase c = {"SelectTabCase",
                        "cprc",
                        "Select\tCase items.unit ' the unit's code, 'PCS' or another\r\nCase \"PCS\"\r\n"
                        "\tvar.tcibd001_cprc = 1\r\nCase Else\r\n\tvar.tcibd001_cprc = 2\r\nEnd Select",
                        1,
                        nullptr,
                        nullptr,
                        6,
                        "1,1,1"};
    apply(c);
    const HostRun written = runQorx({"generate-legacy-xml", "--repo", repoString(), "--profile", "2",
                                     "--objects", "tcibd001", "--out", xml});
    ASSERT_EQ(written.rc, 0) << written.out.toStdString() << written.err.toStdString();
    const HostRun document =
        runQorx({"legacy-file", "decipher", QDir(xml).filePath(QStringLiteral("tcibd/xtcibd0010"))});
    ASSERT_EQ(document.rc, 0) << document.err.toStdString();
    EXPECT_TRUE(document.out.contains(QStringLiteral("Select \t Case items_unit ' the unit's code")))
        << document.out.toStdString();
    EXPECT_TRUE(document.out.contains(QStringLiteral("'PCS' or another"))) << document.out.toStdString();
    // Every item's unit is PCS: the script the document makes gives each price 1.
    EXPECT_EQ(road(c).toStdString(), std::string(c.values));
}

// get_code in a literal or a comment calls nothing: the expression reaches the document as one,
// and the script gives each item what it says.
TEST_P(LegacyRuleTextRoad, GetCodeInALiteralOrACommentCallsNothing)
{
    const RoadCase c = {"GetCodeAsText", "dsca", "items.unit & \" get_code\" ' not get_code", 0, nullptr,
                        nullptr,         1,      "PCS get_code,PCS get_code,PCS get_code"};
    apply(c);
    EXPECT_EQ(road(c).toStdString(), std::string(c.values));
    const HostRun document =
        runQorx({"legacy-file", "decipher", QDir(xml).filePath(QStringLiteral("tcibd/xtcibd0010"))});
    ASSERT_EQ(document.rc, 0) << document.err.toStdString();
    EXPECT_TRUE(document.out.contains(QStringLiteral("<DSCA TYPE = \"0\">"))) << document.out.toStdString();
}

// What a case changes in the texts of the items object around its rules; a null text keeps the
// sample's. With `split` the items are split by their number, and the run takes those after "C"
// up to "Z".
struct ObjectCase
{
    const char* name;
    const char* precondition;
    const char* variables;
    const char* library; // the included library function's definition
    bool split;
    int column;
    const char* values;
};

const char* const SamplePrecondition = "migrate items";
const char* const SampleVariables = "Dim nPrice\r\nDim varstr_item\r\n#include <latestprice>";
const char* const SampleLibrary =
    "table item_prices.csv\r\nFunction LatestPrice(p)\r\n\tLatestPrice = CDbl(p)\r\nEnd Function";

// "migrate", "#include" and "table" are statements where they are words of the code: inside a
// literal or a comment, or as part of a longer name, they are text. The items' price (column 6)
// comes from the included library function over the price list its table declaration names.
TEST_P(LegacyRuleTextRoad, StatementsAreWordsOfTheCode)
{
    const ObjectCase cases[] = {
        {"AMigrateInAComment", "' migrate items once\r\nmigrate items", nullptr, nullptr, true, 0,
         "DRILL-HSS-8,NUT-M8"},
        {"AMigrateInALiteral", "vNote = \"migrate items\"\r\nmigrate items", nullptr, nullptr, true, 0,
         "DRILL-HSS-8,NUT-M8"},
        {"AWordThatBeginsWithMigrate", "migrated = 1\r\nmigrate items", nullptr, nullptr, true, 0,
         "DRILL-HSS-8,NUT-M8"},
        {"AQuoteInACommentBeforeAnInclude", nullptr,
         "Dim nPrice ' in \"\r\nDim varstr_item\r\n#include <latestprice>", nullptr, false, 6,
         "0.19,0.05,4.1"},
        {"AnApostropheInALiteralBeforeAnInclude", nullptr,
         "Dim nPrice\r\nDim varstr_item : varstr_item = \"it's\" : #include <latestprice>", nullptr, false, 6,
         "0.19,0.05,4.1"},
        {"AQuoteInACommentBeforeATable", nullptr, nullptr,
         "' prices in \"\r\ntable item_prices.csv\r\nFunction LatestPrice(p)\r\n\tLatestPrice = CDbl(p)\r\n"
         "End Function",
         false, 6, "0.19,0.05,4.1"},
    };
    connection().exec(QStringLiteral("insert into zqmap300 (ttbl, stbl, flst) values (?, ?, ?)"),
                      {QStringLiteral("tcibd001"), QStringLiteral("items"), QStringLiteral("item_no")});
    for (const ObjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto given = [](const char* text, const char* sample) {
            return QString::fromLatin1(text ? text : sample);
        };
        connection().exec(
            QStringLiteral("update zqmap120 set prtx = ?, vari = ? where mprf = 2 and tflno = ?"),
            {given(c.precondition, SamplePrecondition), given(c.variables, SampleVariables),
             QStringLiteral("001")});
        connection().exec(QStringLiteral("update zqlib100 set fdef = ? where fnam = ?"),
                          {given(c.library, SampleLibrary), QStringLiteral("latestprice")});
        const RoadCase road = {c.name, nullptr, nullptr, 0, nullptr, nullptr, c.column, c.values};
        EXPECT_EQ(this->road(road, c.split).toStdString(), std::string(c.values));
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(LegacyRuleTextRoad);

} // namespace
