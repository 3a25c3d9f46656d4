/*
 * Tests the helpers that prepare rule texts: normalising, rewriting outside literals, recognising
 * field references, searching without case, checking XML and formatting error numbers. Fixed pairs
 * of input and result pin down the exact blanks. Where a rule must hold for all inputs, the tests
 * compare instead: random texts against their own literals, the search against Qt's, and the
 * section check against the strict parser.
 */
#include "RuleText.h"
#include "QtPrinters.h"
#include "XmlCheck.h"

#include "QorxError.h"

#include <gtest/gtest.h>

#include <random>

using namespace qorx;
using namespace qorx::xmlgen;

namespace {

struct NormaliseCase
{
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    const char* input;
    const char* expected;
};

class NormaliseRuleText : public ::testing::TestWithParam<NormaliseCase>
{
};

TEST_P(NormaliseRuleText, SpacesOperatorsAndKeepsLiterals)
{
    const NormaliseCase& c = GetParam();
    EXPECT_EQ(normaliseRuleText(QString::fromLatin1(c.input)), QString::fromLatin1(c.expected));
}

// The expected texts all end in two blanks that the input does not have. An operator gains one
// blank on each side, so "a b=c" becomes "a b = c" plus the two at the end, and in "x.y=:a" the
// pair "=:" is framed as one. Inside quotes nothing is spaced or shortened: the two blanks and the
// tab in 'x\ty  z' stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormaliseRuleText,
    ::testing::Values(NormaliseCase{"OperatorGetsBlanksOnBothSides", "a b=c", "a b = c  "},
                      NormaliseCase{"PointStarStaysTogether", "select tabcd001.* from tabcd001",
                                    "select tabcd001.*  from tabcd001  "},
                      NormaliseCase{"OperatorPairStaysTogether", "where x.y=:a", "where x.y =: a  "},
                      NormaliseCase{"LiteralKeepsItsOperators", "a=\"x=y\"", "a = \"x=y\"  "},
                      NormaliseCase{"LineBreaksBecomeBlankFramedBreaks", "a\r\nb", "a  \r\n b  "},
                      NormaliseCase{"ComparisonIsEscapedOnce", "a<b", "a &lt; b  "},
                      NormaliseCase{"ThreeBlanksBecomeTwo", "a   b", "a  b  "},
                      NormaliseCase{"LiteralsOfBothKindsKeepTheirBytes", "a='x\ty  z' and b=\"p-q|r\"",
                                    "a = 'x\ty  z' and b = \"p-q|r\"  "},
                      NormaliseCase{"QuoteInsideAnSqlLiteralIsText", "a='it\"s'", "a = 'it\"s'  "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NormaliseRuleText, UnpairedQuoteOnFirstLineFailsWith124)
{
    // The error is caught by hand because both its number and its description are checked; FAIL()
    // covers the case that nothing is thrown.
    try {
        normaliseRuleText(QStringLiteral("a = \"open"));
        FAIL() << "no error";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), 124);
        EXPECT_EQ(e.description(), QStringLiteral("Closing double quotes missing."));
    }
}

// A literal left open on a later line runs to the end of its line and is copied as it stands; the
// operators before it are spaced as any others.
TEST(NormaliseRuleText, UnpairedQuoteOnLaterLineKeepsItsLiteral)
{
    // The blanks added round an operator come on top of those already there, so "b = " ends up
    // with two on each side, while "b=" in the second text gets one. The minus in "x-y" stays
    // unframed because it belongs to the open literal.
    EXPECT_EQ(normaliseRuleText(QStringLiteral("select a\r\nwhere b = \"open")),
              QStringLiteral("select a  \r\n where b  =  \"open   "));
    EXPECT_EQ(normaliseRuleText(QStringLiteral("select a\r\nwhere b=\"x-y")),
              QStringLiteral("select a  \r\n where b = \"x-y   "));
}

// Whatever a select text holds, the normalisation gives every literal back as it was (escaped once,
// as the whole text is).
TEST(NormaliseRuleText, KeepsEveryLiteral)
{
    // None of these pieces holds a quote, so quotes come only from the complete literals below and
    // no text has an unpaired one.
    static const char* const pieces[] = {"a",  "t.x", " ", "  ",  "\t",    "\r\n",  "\n",
                                         "\r", "=",   "<", ">",   "&",     "-",     ":",
                                         "(",  ")",   "|", ". *", "where", "order", ","};
    static const char* const literals[] = {"'x\ty'",  "'p|q'",   "'a & b'",  "'c<d'",
                                           "'it''s'", "\"e-f\"", "\"g | h\""};
    // The fixed seed repeats the same texts on every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(68);
    // A count of 0 is possible, so the empty text is covered too. The coin picks a literal in one
    // of five draws on average.
    std::uniform_int_distribution<int> count(0, 24), piece(0, int(std::size(pieces)) - 1),
        literal(0, int(std::size(literals)) - 1), coin(0, 4);
    const auto literalsOf = [](const QString& text) {
        QStringList found;
        for (const lex::Run& run : lex::literalRuns(text, lex::QueryTextSyntax))
            if (run.literal)
                found << run.text;
        return found;
    };
    for (int i = 0; i < 20000; ++i) {
        QString text;
        for (int k = count(random); k > 0; --k)
            text +=
                QString::fromLatin1(coin(random) == 0 ? literals[literal(random)] : pieces[piece(random)]);
        // The expected literals are read from the assembled text, not noted while drawing. Two
        // drawn side by side, such as 'p|q' and 'c<d', put two single quotes together, which is
        // also how a quote inside a literal is written.
        QStringList expected;
        for (const QString& l : literalsOf(text))
            expected << escapeText(l);
        const QString normalised = normaliseRuleText(text);
        // ASSERT stops at the first bad text, where EXPECT could report thousands.
        ASSERT_EQ(literalsOf(normalised), expected)
            << text.toStdString() << "\n -> " << normalised.toStdString();
    }
}

TEST(IsOperatorChar, ExactlyTheFifteenOperators)
{
    const QString ops = QStringLiteral("=!#><&*+):(-/?\\");
    // Going through all codes from 1 to 255 also proves that no other character in this range is
    // taken for an operator, such as the bar, the comma or the point. Code 0 is checked on its own
    // below.
    for (int code = 1; code < 256; ++code) {
        const QChar c(code);
        // Names the character code in a failure message, which would otherwise show only true and
        // false.
        SCOPED_TRACE(code);
        EXPECT_EQ(isOperatorChar(c), ops.contains(c));
    }
    EXPECT_FALSE(isOperatorChar(QChar()));
}

TEST(QuoteAwareRewrite, BlanksInsideLiteralsStay)
{
    EXPECT_EQ(removeBlanksOutsideLiterals(QStringLiteral("a = \"x  y\" + b")),
              QStringLiteral("a=\"x  y\"+b"));
    // A literal that is never closed reaches to the end of the text, so its two blanks stay.
    EXPECT_EQ(removeBlanksOutsideLiterals(QStringLiteral("\"open  end")), QStringLiteral("\"open  end"));
}

TEST(QuoteAwareRewrite, CallsInsideLiteralsAreNotReplaced)
{
    // With the last argument 1 the plain empty() is replaced and EMPTY() stays; the next call
    // leaves that argument out, and both spellings of default() are replaced.
    EXPECT_EQ(replaceOutsideLiterals(QStringLiteral("\"empty()\"+empty()+EMPTY()"), QStringLiteral("empty()"),
                                     QStringLiteral("0"), 1),
              QStringLiteral("\"empty()\"+0+EMPTY()"));
    EXPECT_EQ(replaceOutsideLiterals(QStringLiteral("default()+Default()"), QStringLiteral("default()"),
                                     QStringLiteral("2")),
              QStringLiteral("2+2"));
    // Positions count from 1: the quoted part takes characters 1 to 11, the blank is 12, and the
    // call outside the literal starts at 13.
    EXPECT_EQ(findOutsideLiterals(QStringLiteral("\"target(x)\" target(y)"), QStringLiteral("target(")), 13);
}

TEST(FieldReference, TableCodePointFieldName)
{
    // Characters 6 to 8 are "010" here and must read as a number, the point must be the ninth
    // character, and a name must follow it.
    EXPECT_TRUE(isFieldReference(QStringLiteral("tsrcx010.stat")));
    EXPECT_FALSE(isFieldReference(QStringLiteral("tsrcx010.")));   // only 9 characters
    EXPECT_FALSE(isFieldReference(QStringLiteral("tsrcxa10.stat"))); // no number in 6 to 8
    EXPECT_FALSE(isFieldReference(QStringLiteral("tsrcx010stat")));
    EXPECT_TRUE(isFieldReference(QStringLiteral("tsrcx 10.stat"))); // a number with a blank before it
}

TEST(IndexOfNoCase, FindsAsTheLibrarysCaseInsensitiveSearch)
{
    // Letters beyond ASCII that fold to ASCII ones (Kelvin sign, long s) and others that do not.
    const QString texts[] = {QString(),
                             QStringLiteral("x = Target (a.b) + target(c.d)"),
                             QStringLiteral("TARGE"),
                             QStringLiteral("var.n = EMPTY()\r\nvar.m = Empty()"),
                             QStringLiteral("\u00c4nderung: default() | \u00fcber"),
                             QStringLiteral("a\u017fk \u212aey key"),
                             QStringLiteral("\u212a\u212a")};
    const char* finds[] = {"target", "empty", "default", "key", "sk", "k"};
    for (const QString& text : texts)
        for (const char* find : finds)
            for (qsizetype from = 0; from <= text.size() + 1; ++from)
                EXPECT_EQ(indexOfNoCase(text, QLatin1StringView(find), from),
                          text.indexOf(QLatin1StringView(find), from, Qt::CaseInsensitive))
                    << text.toStdString() << " / " << find << " from " << from;
}

TEST(IsValidXml, OneElementOnly)
{
    // Blanks and line breaks round the single element are accepted; a second element, bare text or
    // an empty text is not.
    EXPECT_TRUE(isValidXml(QStringLiteral(" <A>x</A>\r\n")));
    EXPECT_FALSE(isValidXml(QStringLiteral("<A>x</A><B/>")));
    EXPECT_FALSE(isValidXml(QStringLiteral("<A>a < b</A>")));
    EXPECT_FALSE(isValidXml(QStringLiteral("text")));
    EXPECT_FALSE(isValidXml(QString()));
    // The strict check: the lenient DOM took these.
    EXPECT_FALSE(isValidXml(QStringLiteral("<A>x & y</A>")));
    // XML predefines only the five entities used in the next line, so the HTML name nbsp is
    // undefined here, while a numeric reference such as &#13; needs no definition.
    EXPECT_FALSE(isValidXml(QStringLiteral("<A>&nbsp;</A>")));
    EXPECT_TRUE(isValidXml(QStringLiteral("<A>&amp;&lt;&gt;&quot;&apos;&#13;</A>")));
}

// The section check takes a short cut for plainly well-formed text; its answer must be the strict
// parser's for every text, the short cut's subset and its edges alike.
class SectionCheckAgreesWithTheParser : public ::testing::TestWithParam<const char*>
{
};

TEST_P(SectionCheckAgreesWithTheParser, OnTheText)
{
    // Read as UTF-8, not Latin-1 as in the cases above, because some of the texts hold characters
    // beyond Latin-1.
    const QString text = QString::fromUtf8(GetParam());
    // The two answers are compared with each other, so a new text can be added to the list without
    // stating whether it is well formed.
    EXPECT_EQ(isValidXml(text), qorx::isWellFormedXml(text)) << GetParam();
}

// Many texts come in near pairs that differ in one detail, such as "]]" and "]]>" in the content,
// or "<" and ">" in an attribute value, where XML allows only one of the two. The tests are named
// by position, so a text inserted in the middle renumbers those after it; the failure message
// prints the text itself.
INSTANTIATE_TEST_SUITE_P(
    Texts, SectionCheckAgreesWithTheParser,
    ::testing::Values("<A>x</A>", " <INFO>\r\n <T> <F DOMA = \"d\" COMB = 'N' >  </F> \r\n</T>\r\n </INFO>\r\n",
                      "<A/>", "<A></B>", "<A><B></A></B>", "<A x=\"1\" x=\"2\"/>", "<A x=\"1\"y=\"2\"/>",
                      "<A x=1/>", "<A x=\"a<b\"/>", "<A x=\"a>b\"/>", "<A x=\"a&b\"/>", "<A x=\"&quot;\"/>",
                      "<A>]]></A>", "<A>]]</A>", "<A>] ]></A>", "<A>a\x01b</A>", "<A>\u00e9\u00ff</A>",
                      "<A>\u0085</A>", "<A>\uFFFE</A>", "<A><!-- c --></A>", "<A><![CDATA[x]]></A>", "<?xml version=\"1.0\"?><A/>",
                      "<A>&#65;</A>", "<A>&#0;</A>", "<a:b/>", "<A xmlns:a=\"u\"><a:b/></A>", "<xmlA/>", "<1A/>",
                      "<A-1._b/>", "<\u00c4/>", "<A>x</A> ", "<A>x</A> y", "x<A/>", "<A>", "<A", "</A>", "<A></A ",
                      "<A></A\t>", "< A/>", "<A / >", "<A/ >", "<A>&amp</A>", "<A>&AMP;</A>", "<A x='\"'/>",
                      "\uFEFF<A/>", "<A>\t\r\n</A>"));

TEST(ErrorNumberText, BlankBeforeNonNegative)
{
    // The blank stands where a minus sign would, so 522 gives four characters, and 0 counts as
    // non-negative.
    EXPECT_EQ(errorNumberText(522), QStringLiteral(" 522"));
    EXPECT_EQ(errorNumberText(0), QStringLiteral(" 0"));
    EXPECT_EQ(errorNumberText(-5), QStringLiteral("-5"));
}

} // namespace
