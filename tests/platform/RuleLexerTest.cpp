/*
 * Checks the rule lexer at three levels: the tokens of a text, word matching and splitting on top
 * of them, and runs that separate literals from code. The token table turns each result into
 * readable text, so an expected result can be written beside its source. A random test then checks
 * what must hold for every syntax in its list, whatever the input. The last tests rewrite and trim
 * runs and join them again, to show that literals come through unchanged.
 */
#include "RuleLexer.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <random>

using namespace qorx::lex;

namespace {

// The tokens written one a line as kind letter and text: B blank, E line end, C continuation,
// K comment, S string, Q SQL literal, M marked literal, N name, D number, Y symbol; an open
// literal gets a "+" after its letter.
QString shown(const QString& text, const Syntax& syntax)
{
    QString out;
    for (const Token& token : tokenize(text, syntax)) {
        // Indexed by the numeric value of the token kind, so the letters must stay in the order of
        // the TokenKind enumerators.
        static const char letters[] = "BECKSQMNDY";
        out += QLatin1Char(letters[int(token.kind)]);
        if (token.open)
            out += QLatin1Char('+');
        // A token is read back out of the text it was cut from, so both must belong together. A
        // line-end token prints its own line break as well, which is why E entries span two lines
        // in the expected strings.
        out += QLatin1Char(' ') + token.in(text).toString() + QLatin1Char('\n');
    }
    return out;
}

struct LexCase
{
    const char* name;
    const Syntax* syntax;
    // Read up to its terminating null, so a case cannot hold a null character.
    const char16_t* text;
    const char16_t* tokens;
};

class Lex : public testing::TestWithParam<LexCase>
{
};

TEST_P(Lex, ReadsTheTokensOfTheText)
{
    const LexCase& c = GetParam();
    // Compared as std::string so that a failure prints both token lists as readable text.
    EXPECT_EQ(shown(QString::fromUtf16(c.text), *c.syntax).toStdString(), QString::fromUtf16(c.tokens).toStdString());
}

// The apostrophe is what most depends on context. In legacy rule text it starts a comment, inside
// a string it is plain text, and after a select it pairs into an SQL literal. Pairing stops at the
// line end: in "b = 'x", followed by a line with 'y', the first gives K and the second Q. "Select
// Case" and "End Select" open no such statement, even with a tab or a continuation between the
// words. In QuerySyntax an apostrophe without a partner is a plain symbol instead.
const LexCase lexCases[] = {
    {"DoubledQuoteStaysInItsString", &LegacyRuleSyntax, u"\"say \"\"hi\"\" \" & cust.name",
     u"S \"say \"\"hi\"\" \"\nB  \nY &\nB  \nN cust.name\n"},
    {"StringEndsWithItsLine", &LegacyRuleSyntax, u"x = \"ab\r\ny",
     u"N x\nB  \nY =\nB  \nS+ \"ab\nE \r\n\nN y\n"},
    {"ApostropheStartsAComment", &LegacyRuleSyntax, u"x = 1 ' it''s\ny",
     u"N x\nB  \nY =\nB  \nD 1\nB  \nK ' it''s\nE \n\nN y\n"},
    {"ApostropheInAStringIsText", &LegacyRuleSyntax, u"\"it's\" & x", u"S \"it's\"\nB  \nY &\nB  \nN x\n"},
    {"SqlLiteralsInASelectOfRuleText", &LegacyRuleSyntax, u"select a from t where b = 'x''y' selectdo 'note",
     u"N select\nB  \nN a\nB  \nN from\nB  \nN t\nB  \nN where\nB  \nN b\nB  \nY =\nB  \nQ 'x''y'\nB  \n"
     u"N selectdo\nB  \nK 'note\n"},
    {"SelectApostrophesPairOnTheirLineOnly", &LegacyRuleSyntax, u"select a from t where b = 'x\nand c = 'y' endselect",
     u"N select\nB  \nN a\nB  \nN from\nB  \nN t\nB  \nN where\nB  \nN b\nB  \nY =\nB  \nK 'x\nE \n\nN and\nB  \nN c\n"
     u"B  \nY =\nB  \nQ 'y'\nB  \nN endselect\n"},
    {"SelectTabCaseOpensNoStatement", &LegacyRuleSyntax, u"Select\tCase x ' a ''b''",
     u"N Select\nB \t\nN Case\nB  \nN x\nB  \nK ' a ''b''\n"},
    {"SelectCaseAcrossAContinuation", &LegacyRuleSyntax, u"Select _\r\n  Case x 'q''",
     u"N Select\nB  \nC _\nE \r\n\nB   \nN Case\nB  \nN x\nB  \nK 'q''\n"},
    {"EndSelectOpensNoStatement", &LegacyRuleSyntax, u"End  Select ' it''s", u"N End\nB   \nN Select\nB  \nK ' it''s\n"},
    {"NamesJoinTheirDottedParts", &LegacyRuleSyntax, u"var.x$+get.code(a.b)",
     u"N var.x$\nY +\nN get.code\nY (\nN a.b\nY )\n"},
    {"ArrayElementIsOneName", &LegacyRuleSyntax, u"arr__1 = x", u"N arr__1\nB  \nY =\nB  \nN x\n"},
    {"ExponentSignBelongsToTheNumber", &LegacyRuleSyntax, u"1E-7-x1E-7+.5",
     u"D 1E-7\nY -\nN x1E\nY -\nD 7\nY +\nD .5\n"},
    {"StarAfterADottedName", &LegacyRuleSyntax, u"t.*", u"N t\nY .\nY *\n"},
    {"BarStartsATargetComment", &TargetRuleSyntax, u"\"a |b\" & a.code | note \"x",
     u"S \"a |b\"\nB  \nY &\nB  \nN a.code\nB  \nK | note \"x\n"},
    {"TabInATargetStringIsText", &TargetRuleSyntax, u"\"x\ty\"", u"S \"x\ty\"\n"},
    {"QueryApostrophesPairOnALine", &QuerySyntax, u"where a = 'p|q' | it's",
     u"N where\nB  \nN a\nB  \nY =\nB  \nQ 'p|q'\nB  \nK | it's\n"},
    {"QueryApostropheWithoutPartnerIsASymbol", &QuerySyntax, u"a'b\n'c'",
     u"N a\nY '\nN b\nE \n\nQ 'c'\n"},
    {"EntityQuotesQuote", &LegacyStoredRuleSyntax, u"&quot;a b&quot; & x", u"S &quot;a b&quot;\nB  \nY &\nB  \nN x\n"},
    {"MarkedLiteralsOfDocuments", &LegacyDocumentSyntax, u"select a from t where b = @@@x y@@@ selectdo",
     u"N select\nB  \nN a\nB  \nN from\nB  \nN t\nB  \nN where\nB  \nN b\nB  \nY =\nB  \nM @@@x y@@@\nB  \n"
     u"N selectdo\n"},
    {"LoneCarriageReturnIsALineEnd", &LegacyRuleSyntax, u"a\rb\r\n\nc", u"N a\nE \r\nN b\nE \r\n\nE \n\nN c\n"},
    {"UnderscoreInsideALineIsAName", &LegacyRuleSyntax, u"_ x", u"N _\nB  \nN x\n"},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Lex, testing::ValuesIn(lexCases),
                         [](const testing::TestParamInfo<LexCase>& info) { return std::string(info.param.name); });

TEST(Lex, KeywordsOfTwoWordsAcrossBlanksTabsAndContinuations)
{
    const QString text = QStringLiteral("Loop \t While _ \r\n x : Do  Until y : Loop\nWhile z");
    const Tokens tokens = tokenize(text, LegacyRuleSyntax);
    // Matching starts at the given token index, here the first Loop, and steps over the space, tab
    // and space before While. Upper and lower case count as equal.
    EXPECT_GE(matchWords(text, tokens, 0, {QLatin1StringView("loop"), QLatin1StringView("while")}), 0);
    qsizetype doAt = 0;
    // This search has no bound, so the text must contain the word, or it would run past the last
    // token.
    while (!isWord(text, tokens[size_t(doAt)], QLatin1StringView("do")))
        ++doAt;
    EXPECT_GE(matchWords(text, tokens, doAt, {QLatin1StringView("do"), QLatin1StringView("until")}), 0);
    // A line end without a continuation ends the statement.
    qsizetype lastLoop = qsizetype(tokens.size()) - 1;
    // Searching from the end finds the second Loop, the one with a bare line end before its While.
    while (!isWord(text, tokens[size_t(lastLoop)], QLatin1StringView("loop")))
        --lastLoop;
    EXPECT_EQ(matchWords(text, tokens, lastLoop, {QLatin1StringView("loop"), QLatin1StringView("while")}), -1);
}

// Whatever the text, the tokens cover it without a gap or an overlap, none is empty, and a line
// end stands only in a line-end token.
TEST(Lex, TokensCoverAnyTextExactly)
{
    // Chosen to collide often: quotes, comment signs, both line-end characters, the pieces of a
    // number and of an entity, and two characters from beyond ASCII.
    const char16_t alphabet[] = u"ab_.$1E-+ \t\r\n\"'|@&;()*=<>\x00ff\x0100";
    // The fixed seed makes every run try the same texts, so a failure can be repeated.
    std::mt19937 random(20261217);
    const Syntax* syntaxes[] = {&LegacyRuleSyntax, &LegacyStoredRuleSyntax, &LegacyDocumentSyntax,
                                &LegacySqlSyntax,  &TargetRuleSyntax,       &QuerySyntax};
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int length = int(random() % 40);
        // The size of the array counts its terminating null; subtracting one keeps that out of the
        // texts.
        for (int k = 0; k < length; ++k)
            text += QChar(alphabet[random() % (std::size(alphabet) - 1)]);
        // Every seventh round wraps the text in a select statement, which random letters could not
        // form from this alphabet.
        if (round % 7 == 0)
            text = QStringLiteral("select ") + text + QStringLiteral(" selectdo");
        for (const Syntax* syntax : syntaxes) {
            // Where the next token must start. A start beyond it would be a gap, one before it an
            // overlap.
            qsizetype at = 0;
            for (const Token& token : tokenize(text, *syntax)) {
                ASSERT_EQ(token.start, at) << text.toStdString();
                ASSERT_GT(token.size, 0) << text.toStdString();
                if (token.kind != TokenKind::LineEnd) {
                    ASSERT_FALSE(token.in(text).contains(QLatin1Char('\n')) ||
                                 token.in(text).contains(QLatin1Char('\r')))
                        << text.toStdString();
                }
                at = token.end();
            }
            // Catches a tail left without a token; for an empty text it holds with no tokens at
            // all.
            ASSERT_EQ(at, text.size()) << text.toStdString();
        }
    }
}

} // namespace

// The runs of a text: literals whole, the code between them as one run each; a rewrite of the code
// runs leaves the literals as they are.
TEST(LiteralRuns, CutAtLiteralsAndRewriteOnlyTheCode)
{
    const QString text = QStringLiteral("a='x\ty' | \"p|q\"\n'open");
    Runs runs = literalRuns(text, QueryTextSyntax);
    QStringList shown;
    for (const qorx::lex::Run& run : runs)
        shown << (run.literal ? QStringLiteral("L ") : QStringLiteral("C ")) + run.text;
    // The apostrophe before open has no partner, so it stays in the code run together with the
    // line end. The bar is code in this syntax and starts no comment.
    EXPECT_EQ(shown, (QStringList{"C a=", "L 'x\ty'", "C  | ", "L \"p|q\"", "C \n'open"}));
    EXPECT_EQ(joined(runs), text);
    replaceInCode(runs, u"|", u" | ");
    replaceInCode(runs, u"\t", u" \t ");
    // The bar between the literals already had a blank on each side and now has two; the bar in
    // "p|q" is untouched. The only tab lies inside a literal, so the second replacement changes
    // nothing.
    EXPECT_EQ(joined(runs), QStringLiteral("a='x\ty'  |  \"p|q\"\n'open"));
    EXPECT_TRUE(codeContains(runs, u"'open"));
    EXPECT_FALSE(codeContains(runs, u"p|q"));
    // An empty text still gives one run, not an empty list.
    EXPECT_EQ(literalRuns(QString(), QueryTextSyntax).size(), size_t(1));
}

// A statement keyword cuts the text only where it is a word of the code of its own.
TEST(SplitAtWord, CutsOnlyAtTheStatement)
{
    using qorx::lex::splitAtWord;
    const QLatin1StringView migrate("migrate");
    // The keyword itself is dropped, while the blanks and line ends around it stay with the
    // pieces. The migrate after the bar is in a comment and cuts nothing.
    EXPECT_EQ(splitAtWord(QStringLiteral("x = 1\r\nMIGRATE t1 | migrate t2\r\nmigrate\tt3"), qorx::lex::TargetRuleSyntax,
                          migrate),
              (QStringList{"x = 1\r\n", " t1 | migrate t2\r\n", "\tt3"}));
    // With no cut the whole text comes back as one piece: the word stands in a string, in a
    // comment and as the start of the longer name migrated.
    EXPECT_EQ(splitAtWord(QStringLiteral("\"migrate a\" ' migrate b\r\nmigrated c"), qorx::lex::LegacyStoredRuleSyntax,
                          migrate),
              (QStringList{"\"migrate a\" ' migrate b\r\nmigrated c"}));
}

// The blanks at the ends of a text go, never those inside a literal that stands at an end.
TEST(LiteralRuns, TrimStopsAtALiteral)
{
    // In the last case the blank between the two literals also stays, since it is at neither end.
    // A text of blanks alone trims to nothing.
    const struct
    {
        const char* text;
        const char* trimmed;
    } cases[] = {{"  a = 'x '  ", "a = 'x '"}, {"' x'  ", "' x'"}, {"   ", ""}, {"  'x' ' y '", "'x' ' y '"}};
    for (const auto& c : cases) {
        Runs runs = literalRuns(QString::fromLatin1(c.text), QueryTextSyntax);
        qorx::lex::trimRuns(runs);
        EXPECT_EQ(joined(runs), QString::fromLatin1(c.trimmed)) << c.text;
    }
}
