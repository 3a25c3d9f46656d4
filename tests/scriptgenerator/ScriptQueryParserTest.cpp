/*
 * Runs the query parser over short statements and compares the parts it cuts out of them. Most
 * checks are rows of one table: a row parses its statement, reads one part through a selector and
 * compares the text twice, so a read must not change what is stored. The other tests cover failing
 * clauses, the static formatting and compaction helpers, the table list, and the same parsing
 * reached through a component created by class name. Blanks at the ends of expected texts count,
 * except in rows that ask for trimming. The getters take no text themselves, so a statement has to
 * be parsed before they are read.
 */
#include "ScriptQueryParser.h"
#include "ClsParseQuery.h"
#include "ComponentRegistry.h"

#include <gtest/gtest.h>

using namespace qorx::scriptgen;

namespace {

// Stands for one getter of the parser, so that a table row can name the part it wants as plain
// data, before the parser it will be read from exists.
enum class Get {
    Select,
    From,
    Where,
    Order,
    Having,
    Group,
    Before,
    AsSet,
    Do,
    EndOfSet,
    OnError,
    OnEmpty,
    After,
    Tables
};

// Maps the selector to the getter call. The switch has no default, so a compiler that warns about
// unhandled enumerators points here when one is added without a case.
QString read(ScriptQueryParser& p, Get get)
{
    switch (get) {
    case Get::Select:
        return p.SelectPart();
    case Get::From:
        return p.SelectFROMPart();
    case Get::Where:
        return p.SelectWHEREPart();
    case Get::Order:
        return p.SelectORDERPart();
    case Get::Having:
        return p.SelectHAVINGPart();
    case Get::Group:
        return p.SelectGROUPPart();
    case Get::Before:
        return p.StringBeforeSelect();
    case Get::AsSet:
        return p.SelectASSETPart();
    case Get::Do:
        return p.SelectDoPart();
    case Get::EndOfSet:
        return p.SelectEOSPart();
    case Get::OnError:
        return p.SelectERRPart();
    case Get::OnEmpty:
        return p.SelectEMPPart();
    case Get::After:
        return p.SelectENDPart();
    case Get::Tables:
        return p.AllTables();
    }
    // Reached only with a value outside the enumerators; the result is then a null string.
    return {};
}

// One row of the table: a statement, the part to read and the exact text it must give.
struct PartCase
{
    // Becomes the last piece of the test's name, so it must be unique within the table and made of
    // letters, digits or underscores; gtest rejects other characters.
    const char* name;
    const char* query;
    Get get;
    // Compared character for character, including a trailing blank such as the one in "x > 1 ".
    const char* expected;
    // Compare the part without the white space at its ends (parts that end in a comment or an
    // unterminated literal carry padding the compaction adds).
    bool trimmed = false;
};

class ParserParts : public ::testing::TestWithParam<PartCase>
{
};

// Parses the row's statement with a parser of its own, so no part or error from another row can
// leak in.
TEST_P(ParserParts, GivesThePart)
{
    const PartCase& c = GetParam();
    ScriptQueryParser parser;
    // A failed parse ends the row here and prints the parser's message, since comparing parts
    // after it would only add misleading failures.
    ASSERT_TRUE(parser.ParseQuery(QString::fromLatin1(c.query))) << parser.ErrorMessage().toStdString();
    QString part = read(parser, c.get);
    if (c.trimmed)
        part = ScriptQueryParser::TrimWhitespace(part);
    // Both sides are compared as std::string so that gtest prints a mismatch as readable text
    // rather than as a list of UTF-16 units.
    EXPECT_EQ(part.toStdString(), c.expected);
    // A part read again is the same: the stored part keeps its tidied form.
    QString again = read(parser, c.get);
    if (c.trimmed)
        again = ScriptQueryParser::TrimWhitespace(again);
    EXPECT_EQ(again.toStdString(), c.expected);
}

// Holds a select list, a from, a where and a selectdo clause plus text behind endselect, so one
// statement serves several rows and the component test. It splits into "select a, b ", "t1", "x >
// 1 ", "y = 1 " and "rest ".
const char* const Statement = "select a, b from t1 where x > 1 selectdo y = 1 endselect rest";

// Rows that share a statement read different parts of it, so a word that lands in the wrong part
// shows up twice. A select inside a selectdo body belongs to that body up to its own endselect:
// with "endselect endselect" the first closes the inner block and stays in the text, the second
// closes the outer one. Without any endselect the body runs to the end and nothing follows it. In
// "group x by y" the words before "by" are dropped, leaving "y ", and "as set with 50 rows" is
// reduced to "50 ".
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ParserParts,
    ::testing::Values(
        PartCase{"SelectListStartsWithSelect", Statement, Get::Select, "select a, b "},
        PartCase{"FromHasNoBlanks", Statement, Get::From, "t1"},
        PartCase{"WhereCompacted", Statement, Get::Where, "x > 1 "},
        PartCase{"DoBody", Statement, Get::Do, "y = 1 "},
        PartCase{"TextAfterEndselect", Statement, Get::After, "rest "},
        PartCase{"TablesOfTheFromClause", Statement, Get::Tables, "t1"},
        PartCase{"LastWordEndselectLeavesBlanks", "select a from t selectdo x endselect", Get::After, "  "},
        PartCase{"WithoutEndselectTheOpenPartTakesTheRest", "select a from t selectdo x = 1", Get::Do,
                 "x = 1 "},
        PartCase{"WithoutEndselectNothingFollows", "select a from t selectdo x = 1", Get::After, ""},
        PartCase{"WordsBeforeTheSelect", "let x = 1 select a from t", Get::Before, "let x = 1 "},
        PartCase{"NoSelectAtAllIsTextAfter", "x = 1 dump 1", Get::After, "x = 1 dump 1 "},
        PartCase{"NestedBlockStaysInTheBody",
                 "select a from t selectdo select b from u where c = (select d from v) selectdo dump 1 "
                 "endselect endselect",
                 Get::Do, "select b from u where c = (select d from v) selectdo dump 1 endselect "},
        PartCase{"NestedBlockLeavesTheOuterFrom",
                 "select a from t selectdo select b from u selectdo dump 1 endselect endselect", Get::From,
                 "t"},
        PartCase{"GroupDropsTheWordsBeforeBy", "select a from t group x by y", Get::Group, "y "},
        PartCase{"AsSetGivesTheRowCount", "select a from t as set with 50 rows selectdo x endselect",
                 Get::AsSet, "50 "},
        PartCase{"AsWithoutSetStays", "select a as t from u", Get::Select, "select a as t "},
        PartCase{"CommentStaysInTheBody",
                 "select a from t where x = 1 | note\r\n selectdo y = 2 | keep\r\n endselect", Get::Do,
                 "y = 2 |  keep", true},
        PartCase{"CommentLeavesTheWhereClause",
                 "select a from t where x = 1 | note\r\n selectdo y = 2 | keep\r\n endselect", Get::Where,
                 "x = 1 "},
        PartCase{"ApostropheInALiteralEndsTheLine", "select a from t where x = \"it's\" and y = 1",
                 Get::Where, "x = \"it", true},
        PartCase{"OrderIsTrimmedNotCompacted", "select a from t order by b ,   c", Get::Order, "b ,  c"},
        PartCase{"EndOfSetAndEmptyBodies", "select a from t selectdo x selecteos y selectempty z endselect",
                 Get::EndOfSet, "y "},
        PartCase{"EmptyResultBody", "select a from t selectdo x selecteos y selectempty z endselect",
                 Get::OnEmpty, "z "},
        PartCase{"StrayEndselectOpensNothing", "x endselect select a from t selectdo y endselect z",
                 Get::After, "z "},
        PartCase{"StrayEndselectLeavesNoSelectList", "x endselect select a from t selectdo y endselect z",
                 Get::Select, ""},
        PartCase{"NoFromClauseNoTables", "select 1", Get::Tables, ""}),
    [](const ::testing::TestParamInfo<PartCase>& info) { return std::string(info.param.name); });

// A parse of an empty text reports failure through its return value alone, so a caller that looks
// at the message sees the one from the parse before.
TEST(ScriptQueryParser, EmptyTextFailsAndKeepsTheLastError)
{
    ScriptQueryParser parser;
    // Leaves a known message in the parser: "group" is not followed by "by".
    EXPECT_FALSE(parser.ParseQuery(QStringLiteral("select a from t group y")));
    EXPECT_EQ(parser.ErrorMessage(),
              QStringLiteral("111-Syntax ERROR near As GROUP BY clause of the Select Query."));
    // The same parser has to be used again here, as a new one would have no earlier message to
    // keep.
    EXPECT_FALSE(parser.ParseQuery(QString()));
    EXPECT_EQ(parser.ErrorMessage(),
              QStringLiteral("111-Syntax ERROR near As GROUP BY clause of the Select Query."));
    // Neither text leaves a readable part behind. Qt treats null and empty strings as equal, so
    // either satisfies the comparison.
    EXPECT_EQ(parser.SelectPart(), QString());
    EXPECT_EQ(parser.SelectGROUPPart(), QString());
}

// Each row leaves out one keyword: "by" after group, "by" after order, and "with" after as set.
// The number at the start of the message tells the clauses apart.
TEST(ScriptQueryParser, ClauseWithoutItsSecondKeywordIsASyntaxError)
{
    struct Case
    {
        const char* query;
        const char* error;
    };
    const Case cases[] = {
        {"select a from t group y", "111-Syntax ERROR near As GROUP BY clause of the Select Query."},
        {"select a from t order y", "112-Syntax ERROR near ORDER BY clause of the Select Query."},
        {"select a from t as set 5 rows", "113-Syntax ERROR near AS SET WITH clause of the Select Query."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // A new parser for each row, because a message survives into the next parse and could
        // otherwise hide a row that sets none.
        ScriptQueryParser parser;
        EXPECT_FALSE(parser.ParseQuery(QString::fromLatin1(c.query)));
        EXPECT_EQ(parser.ErrorMessage().toStdString(), c.error);
    }
}

TEST(ScriptQueryParser, FormattingPutsBlanksAroundOperatorRunsAndKeepsAQualifiedStar)
{
    // The two characters of ">=" stay together as one operator, with a blank on either side; the
    // two blanks at the end are padding added by the formatting.
    EXPECT_EQ(ScriptQueryParser::FormatQueryText(QStringLiteral("a>=b")), QStringLiteral("a >= b  "));
    // The star after a dot belongs to the name, so it is not split off like a multiplication sign.
    // Only the beginning is compared, which leaves the padding at the end open.
    EXPECT_TRUE(ScriptQueryParser::FormatQueryText(QStringLiteral("select t.* from t"))
                    .startsWith(QStringLiteral("select t.*  from t")));
    const QString call = ScriptQueryParser::FormatQueryText(QStringLiteral("f(x)"));
    EXPECT_TRUE(call.startsWith(QStringLiteral("f ( x )"))) << call.toStdString();
    // Formatting, trimming and compaction in turn do not restore "f(x)": the blanks inside the
    // brackets go, but the one before the opening bracket stays, and one blank is added at the
    // end.
    EXPECT_EQ(ScriptQueryParser::CompactPartText(ScriptQueryParser::TrimWhitespace(call)),
              QStringLiteral("f (x) "));
    // Line breaks, however many, become one word of their own.
    EXPECT_EQ(ScriptQueryParser::FormatQueryText(QStringLiteral("a\r\n\r\n\nb")),
              QStringLiteral("a  \r\n b  "));
    // A literal keeps its operators unspaced.
    EXPECT_TRUE(ScriptQueryParser::FormatQueryText(QStringLiteral("x=\"a>b\""))
                    .startsWith(QStringLiteral("x = \"a>b\"")));
}

TEST(ScriptQueryParser, CompactionShrinksBlanksAroundBracketsAndSeparators)
{
    // Blanks inside the brackets and on both sides of the semicolon vanish altogether, while a
    // blank is appended after the last word.
    EXPECT_EQ(ScriptQueryParser::CompactPartText(QStringLiteral("f( x ) ; y")), QStringLiteral("f(x);y "));
    // Runs of blanks shrink to one outside the quotes; the three blanks inside the literal must
    // survive, as they are part of its value.
    EXPECT_EQ(ScriptQueryParser::CompactPartText(QStringLiteral("a   \"b   c\"  d")),
              QStringLiteral("a \"b   c\" d "));
    EXPECT_EQ(ScriptQueryParser::TrimWhitespace(QStringLiteral(" \t\r\n x \r\n")), QStringLiteral("x"));
    // A text of nothing but white space trims to an empty string.
    EXPECT_EQ(ScriptQueryParser::TrimWhitespace(QStringLiteral(" \t ")), QString());
}

// Reading the list twice guards against a getter that appends to its stored result. The alias "c"
// is not listed, and the names are joined by a semicolon in the order of the from clause.
TEST(ScriptQueryParser, TablesAreListedOnceInOrderOnEveryRead)
{
    ScriptQueryParser parser;
    ASSERT_TRUE(parser.ParseQuery(QStringLiteral("select a from customers c, orders where a = 1")));
    EXPECT_EQ(parser.AllTables(), QStringLiteral("customer;orders"));
    EXPECT_EQ(parser.AllTables(), QStringLiteral("customer;orders"));
}

// Goes through the registry and late-bound calls instead of the C++ class, so it depends on the
// registered class name and on the names of the method and properties. The method is asked for in
// lower case.
TEST(ClsParseQuery, IsCreatedByClassNameAndParses)
{
    std::unique_ptr<QObject> object =
        qorx::ComponentRegistry::instance().create(QStringLiteral("Qorx20ScriptGenerator.ClsParseQuery"));
    // The object is dereferenced below, so an unknown class name has to stop the test here.
    ASSERT_TRUE(object);
    QString statement = QString::fromLatin1(Statement);
    EXPECT_EQ(qorx::late::call(object.get(), QStringLiteral("parsequery"), {statement}).toBool(), true);
    EXPECT_EQ(qorx::late::property(object.get(), QStringLiteral("SelectFROMPart")).toString(),
              QStringLiteral("t1"));
    EXPECT_EQ(qorx::late::property(object.get(), QStringLiteral("SelectENDPart")).toString(),
              QStringLiteral("rest "));
}

} // namespace
