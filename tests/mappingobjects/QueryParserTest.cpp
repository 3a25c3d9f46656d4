/*
 * Checks how the query parser splits a query text into its clauses and blocks, and how it spaces,
 * reports and locates what it finds. Most tests run parseQuery on a literal query and then read
 * the parts. The parser keeps state between calls, and the tests pin that down: a new parse clears
 * the parts, the last error message outlives a later success, and reading a part changes what the
 * next read returns. The last test feeds random queries to the normalisation and compares the
 * literals before and after.
 */
#include "QueryParser.h"

#include "ComponentRegistry.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include <ostream>

// Readable failure output: line breaks and blanks made visible.
inline void PrintTo(const QString& s, std::ostream* os)
{
    // Works on a copy, as replace changes the string in place and the value under test is const.
    QString shown = s;
    shown.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    *os << '"' << shown.toStdString() << '"';
}

using qorx::mo::QueryParser;
using Part = QueryParser::Part;

namespace {

// One query and everything the parser must report about it. The name becomes part of the test's
// name, so it may hold only letters, digits and underscores and must be unique in the table.
struct ParseCase
{
    const char* name;
    QString query;
    // What parseQuery returns. A false result does not end the comparison: the parts read before
    // the error are checked too.
    bool result;
    std::vector<std::pair<Part, QString>> parts; // parts not listed must read empty
    // The text in front of the first select; left out in a case, it must read empty.
    QString before = {};
};

// The names stand in the order of Part's values and are picked by index. A new value needs its
// name at the same position, or the loop up to Part::Count reads a wrong name or runs past the
// array.
const char* partName(Part p)
{
    static const char* names[] = {"select", "from", "where", "group", "having", "order",
                                  "asset",  "do",   "eos",   "empty", "err",    "end"};
    return names[static_cast<int>(p)];
}

// The as set clause has a reader of its own, which returns the row count with a blank after it:
// with 10 rows reads as "10 ".
QString readPart(QueryParser& parser, Part p)
{
    return p == Part::AsSet ? parser.asSetPart() : parser.part(p);
}

const QString kCrLf = QStringLiteral("\r\n");

// The spacing in the expected texts is exact. An operator gets a blank on both sides, and one that
// already had a blank after it ends up with two: x=1 becomes x = 1, but x = 1 becomes x =  1. A
// pair such as >= stays together, while the minus in -1 is set off as well. A line end at the
// close of a part reads as two blanks, and so does the End part of a query that stops right at
// endselect.
std::vector<ParseCase> parseCases()
{
    // The cases also fix where a word counts as a keyword. The words as set open a clause after
    // where, but are plain alias text in the select and from lists. A select inside a selectdo
    // block stays in the body up to its own endselect, whereas one inside where has no endselect
    // and joins the condition. Words in a literal, or after | up to the line end, are text. An
    // apostrophe without a partner on its line opens no literal, so the selectdo on the next line
    // is still found.
    return {
        {"ClausesAndBlocks",
         "select a, b from t where x=1 selectdo y endselect z",
         true,
         {{Part::Select, "select a, b"},
          {Part::From, "t"},
          {Part::Where, "x = 1"},
          {Part::Do, "y"},
          {Part::End, "z"}}},
        {"OperatorAfterBlankGetsSecondSpace",
         "select a, b from t where x = 1 selectdo y endselect z",
         true,
         {{Part::Select, "select a, b"},
          {Part::From, "t"},
          {Part::Where, "x =  1"},
          {Part::Do, "y"},
          {Part::End, "z"}}},
        {"OperatorPairStaysTogether",
         "select a from t where a>=b",
         true,
         {{Part::Select, "select a"}, {Part::From, "t"}, {Part::Where, "a >= b"}}},
        {"SignAfterOperator",
         "select a from t where a = -1",
         true,
         {{Part::Select, "select a"}, {Part::From, "t"}, {Part::Where, "a = - 1"}}},
        {"DotStarJoined", "select x. * from t", true, {{Part::Select, "select x.*"}, {Part::From, "t"}}},
        {"UpperCaseKeywords",
         "SELECT a FROM t selectdo x From y ENDSELECT",
         true,
         {{Part::Select, "select a"}, {Part::From, "t"}, {Part::Do, "x From y"}, {Part::End, "  "}}},
        {"GroupByWordsDropped",
         "select a from t group by a having c",
         true,
         {{Part::Select, "select a"}, {Part::From, "t"}, {Part::Group, "a"}, {Part::Having, "c"}}},
        {"GroupDropsWordsBeforeBy",
         "select a from t group x by a",
         true,
         {{Part::Select, "select a"}, {Part::From, "t"}, {Part::Group, "a"}}},
        {"OrderByClause",
         "select a from t where b order by c selectdo d endselect",
         true,
         {{Part::Select, "select a"},
          {Part::From, "t"},
          {Part::Where, "b"},
          {Part::Order, "c"},
          {Part::Do, "d"},
          {Part::End, "  "}}},
        {"OrderWithoutByKeepsEarlierParts",
         "select a from t order a",
         false,
         {{Part::Select, "select a"}, {Part::From, "t"}}},
        {"AsSetRowCount",
         "select a from t where b as set with 10 rows selectdo x endselect",
         true,
         {{Part::Select, "select a"},
          {Part::From, "t"},
          {Part::Where, "b"},
          {Part::AsSet, "10 "},
          {Part::Do, "x"},
          {Part::End, "  "}}},
        {"AsSetRowsInCapitals",
         "select a from t where b as set with 10 ROWS selectdo x endselect",
         true,
         {{Part::Select, "select a"},
          {Part::From, "t"},
          {Part::Where, "b"},
          {Part::Do, "x"},
          {Part::End, "  "}}},
        {"AsAfterFromIsAlias",
         "select a from t as set with 10 rows selectdo x endselect",
         true,
         {{Part::Select, "select a"},
          {Part::From, "t as set with 10 rows"},
          {Part::Do, "x"},
          {Part::End, "  "}}},
        {"AsInSelectListIsAlias",
         "select a as b from t",
         true,
         {{Part::Select, "select a as b"}, {Part::From, "t"}}},
        {"NestedSelectStaysInBody",
         "select a from t selectdo select b from u where c endselect endselect",
         true,
         {{Part::Select, "select a"},
          {Part::From, "t"},
          {Part::Do, "select b from u where c endselect"},
          {Part::End, "  "}}},
        {"SelectInWhereNotNested",
         "select a from t where b in select c from u where d selectdo x endselect",
         true,
         {{Part::Select, "select a"},
          {Part::From, "t"},
          {Part::Where, "b in select c from u where d"},
          {Part::Do, "x"},
          {Part::End, "  "}}},
        {"TextAfterEndselectUnparsed",
         "select a from t selectdo x endselect where y from z",
         true,
         {{Part::Select, "select a"}, {Part::From, "t"}, {Part::Do, "x"}, {Part::End, "where y from z"}}},
        {"NoEndselectKeepsLastClause",
         "select a from t where b",
         true,
         {{Part::Select, "select a"}, {Part::From, "t"}, {Part::Where, "b"}}},
        {"AllBlocks",
         "select a from t selectdo d selecteos f selectempty e selecterror o endselect",
         true,
         {{Part::Select, "select a"},
          {Part::From, "t"},
          {Part::Do, "d"},
          {Part::Eos, "f"},
          {Part::Empty, "e"},
          {Part::Err, "o"},
          {Part::End, "  "}}},
        {"BlockRightAfterFrom",
         "select a from t selectempty e endselect",
         true,
         {{Part::Select, "select a"}, {Part::From, "t"}, {Part::Empty, "e"}, {Part::End, "  "}}},
        {"TextBeforeSelect",
         "abc select a from t",
         true,
         {{Part::Select, "select a"}, {Part::From, "t"}},
         "abc"},
        {"OnlyBlanksIsNotEmpty", "   ", true, {{Part::End, "   "}}},
        {"CommentHidesKeywords",
         "select a from t where b|c order\r\nselectdo y endselect",
         true,
         {{Part::Select, "select a"},
          {Part::From, "t"},
          {Part::Where, "b | c order  "},
          {Part::Do, "y"},
          {Part::End, "  "}}},
        {"LiteralAfterBlankProtected",
         "select a from t where a = \"p-q\"",
         true,
         {{Part::Select, "select a"}, {Part::From, "t"}, {Part::Where, "a =  \"p-q\""}}},
        // Literals keep their bytes; the operators around them are spaced as any others.
        {"SqlLiteralsKeepTheirBytes",
         "select a from t where a='x\ty' and b = 'p|q' and c='a & b' or d<'c<d'",
         true,
         {{Part::Select, "select a"},
          {Part::From, "t"},
          {Part::Where, "a = 'x\ty' and b =  'p|q' and c = 'a & b' or d < 'c<d'"}}},
        {"DoubledApostropheStaysInItsLiteral",
         "select a from t where b = 'it''s a-b'",
         true,
         {{Part::Select, "select a"}, {Part::From, "t"}, {Part::Where, "b =  'it''s a-b'"}}},
        {"KeywordsInsideLiteralsAreText",
         "select a from t where b = 'x order y' and c = \"from | selectdo\" selectdo z endselect",
         true,
         {{Part::Select, "select a"},
          {Part::From, "t"},
          {Part::Where, "b =  'x order y' and c =  \"from | selectdo\""},
          {Part::Do, "z"},
          {Part::End, "  "}}},
        {"ApostropheWithoutPartnerIsText",
         "select a from t where b = c'd\r\nselectdo 'e' endselect",
         true,
         {{Part::Select, "select a"},
          {Part::From, "t"},
          {Part::Where, "b =  c'd  "},
          {Part::Do, "'e'"},
          {Part::End, "  "}}},
        {"LiteralAfterOperatorProtected",
         "select a from t where a=\"p-q\"",
         true,
         {{Part::Select, "select a"}, {Part::From, "t"}, {Part::Where, "a = \"p-q\""}}},
        {"MultiLineWhere",
         "select a\r\nfrom t\r\nwhere b = 1\r\nselectdo\r\n  x = 2\r\nendselect",
         true,
         {{Part::Select, "select a  "},
          {Part::From, "t  "},
          {Part::Where, "b =  1  "},
          {Part::Do, " x =  2  "},
          {Part::End, "  "}}},
    };
}

// Adds nothing to the base; the class exists to bind the parameter type to the suite.
class ParseQueryCases : public ::testing::TestWithParam<ParseCase>
{
};

} // namespace

// Goes through every part and not just the listed ones, so text that lands in the wrong part fails
// twice: once where it is missing and once where it turned up.
TEST_P(ParseQueryCases, SplitsIntoTheExpectedParts)
{
    const ParseCase& c = GetParam();
    QueryParser parser;
    EXPECT_EQ(parser.parseQuery(c.query), c.result);
    for (int i = 0; i < static_cast<int>(Part::Count); ++i) {
        const Part p = static_cast<Part>(i);
        SCOPED_TRACE(partName(p));
        // Stays empty for a part the case does not list.
        QString expected;
        for (const auto& [part, text] : c.parts)
            if (part == p)
                expected = text;
        // Each part is read exactly once, because a read stores the cleaned text back. In
        // MultiLineWhere the from part reads as t with two blanks the first time; a second read
        // would return it without them.
        EXPECT_EQ(readPart(parser, p), expected);
    }
    EXPECT_EQ(parser.stringBeforeSelect(), c.before);
}

INSTANTIATE_TEST_SUITE_P(QueryParser, ParseQueryCases, ::testing::ValuesIn(parseCases()),
                         [](const ::testing::TestParamInfo<ParseCase>& info) {
                             return std::string(info.param.name);
                         });

// Each clause has its own number: 111 for group without by, 112 for order without by, 113 for as
// set without with. In the last case no line end follows the | and the order after it still counts
// as a keyword, unlike in CommentHidesKeywords, where a line end closes the comment.
TEST(QueryParser, SyntaxErrorsGiveNumberedMessages)
{
    struct Case
    {
        const char* query;
        QString message;
    };
    const Case cases[] = {
        {"select a from t group a",
         "ParseQuery: 111-Syntax ERROR near As GROUP BY clause of the Select Query."},
        {"select a from t order a", "ParseQuery: 112-Syntax ERROR near ORDER BY clause of the Select Query."},
        {"select a from t where b as set 10",
         "ParseQuery: 113-Syntax ERROR near AS SET WITH clause of the Select Query."},
        {"select a from t where b |c order x",
         "ParseQuery: 112-Syntax ERROR near ORDER BY clause of the Select Query."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // A new parser for each case, since a message stays in place until another failure
        // replaces it and could otherwise be taken for this case's own.
        QueryParser parser;
        EXPECT_FALSE(parser.parseQuery(QString::fromLatin1(c.query)));
        EXPECT_EQ(parser.errorMessages(), c.message);
    }
}

// An empty text returns false but sets no message of its own. A caller must go by the result of
// parseQuery and not by errorMessages, which may belong to an earlier query.
TEST(QueryParser, EmptyTextFailsWithoutTouchingTheMessage)
{
    QueryParser parser;
    EXPECT_FALSE(parser.parseQuery(QStringLiteral("select a from t order a")));
    const QString message = parser.errorMessages();
    EXPECT_FALSE(parser.parseQuery(QString()));
    EXPECT_EQ(parser.errorMessages(), message);
    // A later good parse keeps the message of the last failure.
    EXPECT_TRUE(parser.parseQuery(QStringLiteral("select a from t")));
    EXPECT_EQ(parser.errorMessages(), message);
}

// The second query has no where, no block and no endselect, so whatever these parts still held
// would come from the first one.
TEST(QueryParser, EachParseStartsFromEmptyParts)
{
    QueryParser parser;
    ASSERT_TRUE(parser.parseQuery(QStringLiteral("select a from t where b selectdo c endselect d")));
    ASSERT_TRUE(parser.parseQuery(QStringLiteral("select x from y")));
    // An empty and a null QString compare equal, so these lines ask for no text and do not tell
    // the two apart.
    EXPECT_EQ(parser.part(Part::Where), QString());
    EXPECT_EQ(parser.part(Part::Do), QString());
    EXPECT_EQ(parser.part(Part::End), QString());
    EXPECT_EQ(parser.part(Part::From), QStringLiteral("y"));
}

TEST(QueryParser, ReadingStoresTheCleanedPartBack)
{
    // A part that ends a line keeps its line break; the first read drops the break and leaves the
    // blanks before it, the second read trims those too. The saver relies on reading twice.
    QueryParser parser;
    ASSERT_TRUE(parser.parseQuery(QStringLiteral("select a from t where b|c\r\nselectdo\r\n  y endselect")));
    EXPECT_EQ(parser.part(Part::Where), QStringLiteral("b | c  "));
    EXPECT_EQ(parser.part(Part::Where), QStringLiteral("b | c"));
    // The body starts on an indented line; its line end and indent shrink to one leading blank,
    // which the second read removes.
    EXPECT_EQ(parser.part(Part::Do), QStringLiteral(" y"));
    EXPECT_EQ(parser.part(Part::Do), QStringLiteral("y"));
}

// The results fit blanks being trimmed first and line ends after them. In the second case the
// outer line ends go and the blanks they covered stay; in the fourth the trailing blanks go first,
// then the line end, and nothing is left. NUL characters at the ends go as well.
TEST(QueryParser, TrimLineBreaksCases)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  abc  "), QStringLiteral("abc")},
        {QStringLiteral("\r\n abc \r\n"), QStringLiteral(" abc ")},
        {QStringLiteral("\r\n\r\n"), QString()},
        {QStringLiteral("\r\n   "), QString()},
        {QString(QChar(0)) + QStringLiteral("x") + QString(QChar(0)), QStringLiteral("x")},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(QueryParser::trimLineBreaks(input), expected);
    }
}

// The list has table codes without their aliases, joined by semicolons in the order they appear,
// and a table used twice stands in it once. A from list inside a nested select counts too. In the
// last case the text ends within the from list, and the result is empty.
TEST(QueryParser, AllTablesCollectsEveryClosedFromList)
{
    struct Case
    {
        const char* query;
        const char* tables;
    };
    const Case cases[] = {
        {"select a from aabbb001 x , aabbb002 where b selectdo endselect", "aabbb001;aabbb002"},
        {"select a from aabbb001 where b in select c from aabbb003 where d selectdo x endselect",
         "aabbb001;aabbb003"},
        {"select a from aabbb001 where b in select c from aabbb001 where d selectdo x endselect", "aabbb001"},
        {"select a from t", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        QueryParser parser;
        ASSERT_TRUE(parser.parseQuery(QString::fromLatin1(c.query)));
        EXPECT_EQ(parser.allTables(), QString::fromLatin1(c.tables));
        EXPECT_EQ(parser.allTables(), QString::fromLatin1(c.tables))
            << "a second read must not change the list";
    }
}

// Goes through the registry and calls by name, the way a caller does that has no QueryParser type
// at hand. The names in these strings are therefore part of the interface: renaming one breaks
// such callers at run time and not at compile time.
TEST(QueryParser, ComponentIsCreatedByClassNameAndReadByName)
{
    auto object =
        qorx::ComponentRegistry::instance().create(QStringLiteral("Qorx20QueryParser.clsQueryParser"));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(qorx::late::call(object.get(), QStringLiteral("ParseQuery"),
                               {QStringLiteral("select a from t where x=1 selectdo y endselect z")}),
              QVariant(true));
    EXPECT_EQ(qorx::late::property(object.get(), QStringLiteral("SelectWHEREPart")).toString(),
              QStringLiteral("x = 1"));
    // Written in lower case, unlike the property names around it; the lookup has to accept this
    // spelling as well.
    EXPECT_EQ(qorx::late::property(object.get(), QStringLiteral("selectdopart")).toString(),
              QStringLiteral("y"));
    EXPECT_EQ(qorx::late::property(object.get(), QStringLiteral("SelectENDPart")).toString(),
              QStringLiteral("z"));
}

// The saver finds a query's top-level select and block words back in the text as written, to keep
// its parts as they were; words inside a nested select or a comment are not placed.
TEST(QueryParser, TopLevelKeywordsArePlacedInTheTextAsWritten)
{
    struct Case
    {
        const char* query;
        // Offsets count from 0 in the query as given, with CR and LF as one character each. In the
        // first case select a from t takes 15 characters and the line end two, which puts selectdo
        // at 17.
        std::vector<std::pair<const char*, int>> keywords; // word as written, offset
    };
    const Case cases[] = {
        {"select a from t\r\nselectdo\r\nx = -1\r\nendselect", {{"select", 0}, {"selectdo", 17}, {"endselect", 35}}},
        // Blanks and tabs collapsed or added by the normalisation do not shift the offsets.
        {"  select   a  from\tt where b=1 SELECTDO y+1 endselect  z", {{"select", 2}, {"SELECTDO", 31}, {"endselect", 44}}},
        {"select a from t selectdo x selecteos y selectempty z selecterror w endselect",
         {{"select", 0}, {"selectdo", 16}, {"selecteos", 27}, {"selectempty", 39}, {"selecterror", 53}, {"endselect", 67}}},
        // A nested select's own words stay inside the body.
        {"select a from t selectdo select b from u selectdo c endselect endselect",
         {{"select", 0}, {"selectdo", 16}, {"endselect", 62}}},
        // A comment hides a block word up to the end of its line.
        {"select a from t selectdo x | selecteos\r\nendselect", {{"select", 0}, {"selectdo", 16}, {"endselect", 40}}},
        // Operators glued to a word still leave it in place.
        {"select a from t where b=-1 selectdo x=y+z endselect", {{"select", 0}, {"selectdo", 27}, {"endselect", 42}}},
        {"SELECT a from t selectdo x", {{"SELECT", 0}, {"selectdo", 16}}},
        {"nothing to choose selectdo endselect", {}},
        // The normaliser's own line-break marker in the text: nothing can be placed safely.
        {"select a!~!b from t selectdo x endselect", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        QueryParser parser;
        ASSERT_TRUE(parser.parseQuery(QString::fromLatin1(c.query)));
        // An empty list has two meanings, and this flag separates them. The query without a select
        // has no words to place and still counts as placed; the one that holds the marker !~!
        // could not be placed at all.
        EXPECT_EQ(parser.keywordsPlaced(), !c.keywords.empty() || !QString::fromLatin1(c.query).contains(QStringLiteral("!~!")));
        std::vector<std::pair<QString, int>> found;
        for (const QueryParser::Keyword& k : parser.topLevelKeywords()) {
            found.emplace_back(k.word, int(k.start));
            // end is the offset just past the word: a selectdo at 17 ends at 25, so the difference
            // is its length.
            EXPECT_EQ(k.end - k.start, k.word.size());
        }
        // The expected words are turned into QString so that the comparison is by text; pairs of
        // const char* would compare addresses.
        std::vector<std::pair<QString, int>> expected;
        for (const auto& [word, at] : c.keywords)
            expected.emplace_back(QString::fromLatin1(word), at);
        EXPECT_EQ(found, expected);
    }
    // order without by makes the parse fail, so no words are reported, although the select and the
    // block words of this query are all present.
    QueryParser parser;
    EXPECT_FALSE(parser.parseQuery(QStringLiteral("select a from t order a selectdo x endselect")));
    EXPECT_TRUE(parser.topLevelKeywords().isEmpty());
    EXPECT_FALSE(parser.keywordsPlaced());
}

namespace {

// A main query of random pieces: clause words, operators, blanks, TABs, line ends of every kind and
// literals that hold what the normalisation spaces out.
QString randomQuery(std::mt19937& random)
{
    // Pieces are joined with nothing between them, so words may run together and operators may
    // pair up by chance, as < and > followed by = do.
    static const char* const pieces[] = {"a",     "t.x", " ",        "  ",        "\t",     "\r\n", "\n",
                                         "\r",    "=",   "<",        ">",         "&",      "-",    "*",
                                         "|",     ". *", "(",        ")",         "select", "from", "where",
                                         "order", "by",  "selectdo", "endselect", ","};
    // The last two entries are a lone apostrophe and a lone quote. They leave a literal open or
    // pair up with a later one and turn the pieces between them into literal text.
    static const char* const literals[] = {"'x\ty'",  "'p|q'",   "'a & b'",   "'c<d'",
                                           "'it''s'", "\"e-f\"", "\"g | h\"", "\"say \"\"hi\"\"\"",
                                           "'",       "\""};
    // Both ends of a range are drawn, hence the size less one for the indexes. A query has 0 to 24
    // pieces, so the empty text comes up too, and a coin of 0 out of 0 to 4 makes about one piece
    // in five a literal.
    std::uniform_int_distribution<int> count(0, 24), piece(0, int(std::size(pieces)) - 1),
        literal(0, int(std::size(literals)) - 1), coin(0, 4);
    QString text;
    for (int i = count(random); i > 0; --i)
        text += QString::fromLatin1(coin(random) == 0 ? literals[literal(random)] : pieces[piece(random)]);
    return text;
}

// Returns the literals in the order they occur, so comparing two such lists checks their number,
// their order and their content together. Closed literals are taken unchanged; from an open one
// just the blanks at its end are removed, while a TAB there stays.
QStringList literalsOf(const QString& text, const qorx::lex::Syntax& syntax)
{
    QStringList found;
    for (const qorx::lex::Run& run : qorx::lex::literalRuns(text, syntax))
        if (run.literal) // a literal its line leaves open ends with the blanks before the line end
            found << (run.open ? QString(run.text).remove(QRegularExpression(QStringLiteral(" +$")))
                               : run.text);
    return found;
}

} // namespace

// Whatever a query holds, the normalisation gives every literal back as it was, for the query
// texts of both parsers.
TEST(QueryParser, NormalisationKeepsEveryLiteral)
{
    // The fixed seed gives the same queries on every run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 random(68);
    for (int i = 0; i < 20000; ++i) {
        const QString query = randomQuery(random);
        // The same query is checked under both syntaxes, as they may differ in what they take for
        // a literal. The loop goes over addresses so that the two syntax objects are not copied.
        for (const qorx::lex::Syntax* syntax : {&qorx::lex::QueryTextSyntax, &qorx::lex::LegacyRuleSyntax}) {
            const QString normalised = QueryParser::normalise(query, *syntax);
            // A blank and a line end are added on the expected side, so that a literal still open
            // at the end of the query is judged as one cut off by its line end. The first mismatch
            // ends the test and prints the query with its normalised form.
            ASSERT_EQ(literalsOf(normalised, *syntax), literalsOf(query + QStringLiteral(" \r\n"), *syntax))
                << query.toStdString() << "\n -> " << normalised.toStdString();
        }
    }
}
