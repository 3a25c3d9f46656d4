// The field mapping grid: which rules it lists, in what order, with which proposed rule.

#include "RuleGrid.h"
#include "QorxError.h"
#include "RecodingTestBase.h"

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace qorx::test {
namespace {

using recoding::RuleGrid;

// Flattens the data rows to one string each, so that a whole grid can be compared at once. Row 0
// holds the headings and column 0 has no heading, so both loops start at 1. Of the six columns
// five are joined, which is why an empty row reads "||||".
QStringList texts(const RuleGrid& grid)
{
    QStringList out;
    for (int r = 1; r < grid.gridRowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < RuleGrid::ColumnCount; ++c)
            cells << grid.cell(r, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

class RuleGridTest : public RecodingTest
{
};

TEST_P(RuleGridTest, ListsTheRulesDomainAfterDomainAndEndsWithAnEmptyRow)
{
    // The order of this choice sets the order of the rows: orno brings its rules from tdsls400 and
    // tdsls401 before pono starts, although pono shares the package tc with dsca.
    chooseDomains({{"tc", "dsca"}, {"td", "orno"}, {"tc", "pono"}});
    const RuleGrid grid = fill();
    EXPECT_EQ(texts(grid), (QStringList{
                               "tcibd001.dsca|1|tcibd001.dsca|GetCode(\"KITM\" ,tcibd001.dsca,30 )|yes",
                               "tdsls400.orno|1|tdsls400.orno|GetCode(\"KITM\" ,tdsls400.orno,9 )|yes",
                               "tdsls401.orno|2|tdsls400.orno|GetCode(\"KITM\" ,tdsls400.orno,9 )|yes",
                               "tdsls401.pono|2|1|val(GetCode(\"KITM\" ,1,0 ))|yes",
                               "||||",
                           }));
    // One heading row, four rules and the empty last row make 6.
    EXPECT_EQ(grid.gridRowCount(), 6);
    QStringList headings;
    for (int c = 0; c < RuleGrid::ColumnCount; ++c)
        headings << grid.cell(0, c);
    EXPECT_EQ(headings,
              (QStringList{"", "Field Name", "Dump No", "Actual Rule", "Proposed Rule", "Apply Changes"}));
}

TEST_P(RuleGridTest, AStatementRuleGetsTheLookupAfterItsOwnLines)
{
    // With type 1 the rule is a statement, not an expression, so it can't be put inside GetCode.
    // Its own text stays and an assignment to var.tcibd001.dsca follows after a line break.
    exec(QStringLiteral("update zqmap140 set mrul = 'x = 1', type = 1 where fdnm = 'dsca'"));
    EXPECT_EQ(texts(fill()).first(),
              QStringLiteral("tcibd001.dsca|1|x = 1|x = 1\r\nvar.tcibd001.dsca = GetCode(\"KITM\" , "
                             "var.tcibd001.dsca,30 )|yes"));
}

TEST_P(RuleGridTest, EmptyRulesAndDomainsWithoutRulesAddNoRow)
{
    // An empty string and a null must have the same effect, so one rule is set to each; qty stands
    // for a domain that has no rule.
    exec(QStringLiteral("update zqmap140 set mrul = '' where fdnm = 'dsca'"));
    exec(QStringLiteral("update zqmap140 set mrul = null where fdnm = 'orno'"));
    chooseDomains({{"tc", "dsca"}, {"td", "orno"}, {"td", "qty"}});
    const RuleGrid grid = fill();
    EXPECT_EQ(texts(grid), QStringList{"||||"});
    EXPECT_EQ(grid.gridRowCount(), 2);
}

TEST_P(RuleGridTest, ARuleUnderTwoVrcsIsListedForEach)
{
    // The development VRC DEV1/01/CUS1 holds a copy of the rule too.
    addRule(fx::CustomerProfile, fx::Customer, QStringLiteral("tcibd001"), 1, QStringLiteral("dsca"),
            QStringLiteral("dev.dsca"), 0, fx::DevelopmentVersion);
    EXPECT_EQ(texts(fill()),
              (QStringList{"tcibd001.dsca|1|tcibd001.dsca|GetCode(\"KITM\" ,tcibd001.dsca,30 )|yes",
                           "tcibd001.dsca|1|dev.dsca|GetCode(\"KITM\" ,dev.dsca,30 )|yes", "||||"}));
}

TEST_P(RuleGridTest, OnlyTablesInTheRangeAreListed)
{
    chooseDomains({{"tc", "item"}, {"td", "orno"}});
    session.SelPackFrom = QStringLiteral("td");
    session.SelModFrom = QStringLiteral("sls");
    // The lower bound becomes tdsls401, which cuts off tdsls400.orno although its domain is
    // chosen.
    session.SelTabFrom = QStringLiteral("401");
    EXPECT_EQ(texts(fill()),
              (QStringList{"tdsls401.orno|2|tdsls400.orno|GetCode(\"KITM\" ,tdsls400.orno,9 )|yes", "||||"}));
}

// A domain the dictionary has no type row for keeps the type of the domain before it.
TEST_P(RuleGridTest, ADomainWithoutATypeKeepsThePreviousOne)
{
    fx::insertRow(connection(), QStringLiteral("zqddi150"),
                  {"ERP62", "tc", "ibd", "001", "extr", 9, "N", "tcnone", 0, "N"});
    addRule(fx::CustomerProfile, fx::Customer, QStringLiteral("tcibd001"), 1, QStringLiteral("extr"),
            QStringLiteral("src.extr"));
    // The same domain is chosen before and after pono to show the carried type. The first time
    // there is no type to carry and the rule is a bare GetCode; after pono, whose rule is wrapped
    // in val(), the same field is wrapped too.
    chooseDomains({{"tc", "none"}, {"tc", "pono"}, {"tc", "none"}});
    EXPECT_EQ(texts(fill()),
              (QStringList{"tcibd001.extr|1|src.extr|GetCode(\"KITM\" ,src.extr,0 )|yes",
                           "tdsls401.pono|2|1|val(GetCode(\"KITM\" ,1,0 ))|yes",
                           "tcibd001.extr|1|src.extr|val(GetCode(\"KITM\" ,src.extr,0 ))|yes", "||||"}));
}

TEST_P(RuleGridTest, AQuoteInTheCodeEntersTheRuleUnaltered)
{
    session.SelCode = QStringLiteral("K'I\"T;M");
    EXPECT_EQ(texts(fill()).first(),
              QStringLiteral("tcibd001.dsca|1|tcibd001.dsca|GetCode(\"K'I\"T;M\" ,tcibd001.dsca,30 )|yes"));
}

TEST_P(RuleGridTest, ANullRuleTypeOrLengthStopsTheFill)
{
    for (const char* update : {"update zqmap140 set type = null where fdnm = 'dsca'",
                               "update zqddi220 set leng = null where cdom = 'dsca'"}) {
        SCOPED_TRACE(update);
        // Both columns are restored before each case, or the null type of the first would also
        // stop the second and hide whether a null length does.
        exec(QStringLiteral("update zqmap140 set type = 0"));
        exec(QStringLiteral("update zqddi220 set leng = 30 where cdom = 'dsca'"));
        exec(QString::fromUtf8(update));
        try {
            fill();
            FAIL() << "the fill went on";
        } catch (const QorxError& e) {
            EXPECT_EQ(e.number(), err::InvalidUseOfNull);
        }
    }
}

TEST(RuleGridCells, OnlyDataRowsTakeAnApplyValueOrARuleText)
{
    // A grid that was never filled has no data row 1, so both setters must be ignored and the
    // cells read back empty.
    RuleGrid grid;
    EXPECT_FALSE(grid.isCheckable(1));
    grid.setApply(1, true);
    grid.setRuleText(1, RuleGrid::ProposedColumn, QStringLiteral("x"));
    EXPECT_EQ(grid.cell(1, RuleGrid::ApplyColumn), QString());
    EXPECT_EQ(grid.cell(1, RuleGrid::ProposedColumn), QString());
}

// TEST_P bodies run only through an instantiation; without this line the suite's tests would not
// be executed.
QORX_INSTANTIATE_REPOSITORY_TEST(RuleGridTest);

} // namespace
} // namespace qorx::test
