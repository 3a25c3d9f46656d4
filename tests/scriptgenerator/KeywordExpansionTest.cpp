/*
 * Checks how StatementExpander swaps a migrate line for a main query's code and a dump line for a
 * dump's code. The fixture loads one small document for each test; expand() runs a text through
 * the expander, and the whole result is compared, line ends included. Two tables drive the
 * ordinary cases. The other tests cover a keyword on the first line, neighbouring keywords, and
 * the failures, where the flag, message, log or untouched output is checked.
 */
#include "ScriptGenTestSupport.h"
#include "StatementExpander.h"
#include "StepFixture.h"

using namespace qorx::scriptgen;
using namespace qorx::scriptgen::test;

namespace {

// loop0001 and loop0002 migrate each other and self0001 migrates itself, so none of them can end
// normally. DUMP-1 is the sole dump, which makes 7 a missing number.
const QString KeywordXml = QStringLiteral(R"(<ACORD400 TYPE="F" TARGETTABLES="acord400">
<INFO><ACORD400><TFLD><ORDN TYPE="L" COMB="N"/></TFLD><IND/></ACORD400></INFO>
<PRE-CONDITIONS>x</PRE-CONDITIONS>
<acord401>select x</acord401>
<acord402>select y</acord402>
<loop0001>migrate loop0002</loop0001>
<loop0002>migrate loop0001</loop0002>
<self0001>
migrate self0001
</self0001>
<DUMP-1 TARGET="acord400"><ORDN TYPE="0">1</ORDN></DUMP-1>
</ACORD400>)");

class KeywordExpansion : public StepFixture
{
protected:
    void SetUp() override { load(KeywordXml); }
    QString expand(const QString& text, bool& ok)
    {
        // The marker shows whether a failed expansion left its output alone. Since ok is set to
        // true here, the value a test gives it beforehand has no effect.
        QString result = QStringLiteral("<unchanged>");
        ok = true;
        StatementExpander(state).ExpandMigrateDumpKeywords(text, result, ok);
        return result;
    }
};

struct KeywordCase
{
    const char* name;
    const char* line;
    bool expanded;
    const char* after; // what stays behind the inserted code
};

// Main query of acord401 as it is inserted: a line feed and a tab before its one line.
const QString QueryCode = QStringLiteral("\n\tselect x");

// A code must have eight characters once its blanks are gone: acord 401 counts as acord401, while
// acord40 has seven and acord4011 nine, so those lines stay. A bar before the keyword makes it
// comment; a bar after it leaves the keyword live and the comment is kept.
const KeywordCase MigrateCases[] = {
    {"plain", "migrate acord401", true, ""},
    {"capitals", "MIGRATE acord401", true, ""},
    {"tab between", "Migrate\tacord401", true, ""},
    {"blanks around", "  migrate   acord401  ", true, ""},
    {"blank inside code", "migrate acord 401", true, ""},
    {"code of seven", "migrate acord40", false, ""},
    {"code of nine", "migrate acord4011", false, ""},
    {"comment before", "|* migrate acord401", false, ""},
    {"code before comment", "x = 1 | migrate acord401", false, ""},
    {"comment after", "migrate acord401 | read the orders", true, "| read the orders"},
    {"word inside a name", "var.migrate.acord401", false, ""},
};

// 1.0 finds DUMP-1 just as 1 does. The last case holds both dump and a 1, but inside a name and an
// assignment.
const KeywordCase DumpCases[] = {
    {"plain", "dump 1", true, ""},
    {"capitals", "DUMP 1", true, ""},
    {"no blank", "dump1", true, ""},
    {"number with point", "dump 1.0", true, ""},
    {"comment after", "Dump 1 | first", true, "| first"},
    {"comment before", "|dump 1", false, ""},
    {"not a number", "dump x", false, ""},
    {"no number", "dump", false, ""},
    {"word in code", "var.lng.dumped.rec = 1", false, ""},
};

} // namespace

TEST_F(KeywordExpansion, MigrateLinesAreExpandedOnlyWhenTheyHoldAKeyword)
{
    for (const KeywordCase& c : MigrateCases) {
        SCOPED_TRACE(c.name);
        const QString text =
            QStringLiteral("\n\tfirst\n\t") + QString::fromLatin1(c.line) + QStringLiteral("\n\tlast");
        bool ok = false;
        const QString result = expand(text, ok);
        ASSERT_TRUE(ok);
        // The line feed and tab before the keyword go with it, and the code comes in between two
        // CR LF pairs. A trailing comment follows the second pair directly, without its old
        // indentation.
        const QString expected = c.expanded ? QStringLiteral("\n\tfirst") + CRLF + QueryCode + CRLF +
                                                  QString::fromLatin1(c.after) + QStringLiteral("\n\tlast")
                                            : text;
        EXPECT_EQ(result.toStdString(), expected.toStdString());
    }
}

TEST_F(KeywordExpansion, DumpLinesAreExpandedOnlyWhenTheyHoldANumber)
{
    state.settings.RecCounting = true; // keeps the dump code short: the counting block only
    const QString dumpCode = expectedCountingBlock(1, SimulationCall, QStringLiteral("acord400"));
    for (const KeywordCase& c : DumpCases) {
        SCOPED_TRACE(c.name);
        const QString text =
            QStringLiteral("\n\tfirst\n\t") + QString::fromLatin1(c.line) + QStringLiteral("\n\tlast");
        bool ok = false;
        const QString result = expand(text, ok);
        ASSERT_TRUE(ok);
        const QString expected = c.expanded ? QStringLiteral("\n\tfirst") + CRLF + dumpCode + CRLF +
                                                  QString::fromLatin1(c.after) + QStringLiteral("\n\tlast")
                                            : text;
        EXPECT_EQ(result.toStdString(), expected.toStdString());
    }
}

TEST_F(KeywordExpansion, KeywordAtTheVeryStartReplacesTheFirstLine)
{
    bool ok = false;
    // Nothing stands before the keyword, so the result opens with the CR LF; the line feed before
    // next survives.
    EXPECT_EQ(expand(QStringLiteral("migrate acord401\nnext"), ok).toStdString(),
              (CRLF + QueryCode + CRLF + QStringLiteral("\nnext")).toStdString());
}

TEST_F(KeywordExpansion, ConsecutiveKeywordsAreEachExpandedOnce)
{
    // The inserted code is shorter than the keyword line it replaces; the next keyword must
    // neither be skipped nor searched inside the inserted code.
    bool ok = false;
    // Using acord401 again after its first expansion has ended is no cycle. Each keyword brings a
    // CR LF before and after its code, so two pairs stand between neighbours.
    const QString result =
        expand(QStringLiteral("\n\tmigrate acord401\n\tmigrate acord402\n\tmigrate acord401"), ok);
    ASSERT_TRUE(ok);
    const QString expected =
        CRLF + QueryCode + CRLF + CRLF + QStringLiteral("\n\tselect y") + CRLF + CRLF + QueryCode + CRLF;
    EXPECT_EQ(result.toStdString(), expected.toStdString());
}

TEST_F(KeywordExpansion, MissingMainQueryFailsWithItsMessages)
{
    bool ok = true;
    const QString result = expand(QStringLiteral("\n\tmigrate acord499"), ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(result, QStringLiteral("<unchanged>"));
    EXPECT_EQ(state.ErrorMessage, QStringLiteral(" XML FILE contains NO INFORMATION  about  acord499 node."));
    EXPECT_EQ(log().toStdString(),
              (QStringLiteral("xacord4000.xml XML FILE contains NO INFORMATION  about  acord499 node.") +
               CRLF + CRLF + QStringLiteral(" Error Encountered while processing the Migrate Node:acord499") +
               CRLF)
                  .toStdString());
}

TEST_F(KeywordExpansion, MainQueryThatMigratesItselfEndsWithAnError)
{
    // The first start is a direct cycle; the second runs loop0001, loop0002 and back to loop0001.
    for (const char* start : {"migrate self0001", "migrate loop0001"}) {
        SCOPED_TRACE(start);
        bool ok = true;
        expand(QString::fromLatin1(start), ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(state.ErrorMessage.contains(QStringLiteral("migrates itself")))
            << state.ErrorMessage.toStdString();
        // Both starts share one state, so an entry left by the first failure would still be there
        // for the second.
        EXPECT_TRUE(state.activeMainQueries.isEmpty());
    }
}

TEST_F(KeywordExpansion, MissingDumpFailsWithItsLogLine)
{
    bool ok = true;
    expand(QStringLiteral("\n\tdump 7"), ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(log().toStdString(),
              (QStringLiteral(" No Mappings maintained for the dump number: 7") + CRLF + CRLF).toStdString());
}
