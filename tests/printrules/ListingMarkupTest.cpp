/*
 * Checks the functions that colour and scan rule listings, and the printer classes built on them,
 * by comparing exact results. Two case tables drive parameterized tests: one hands a text to a
 * highlighter and compares the whole coloured string, the other runs a token collector in both
 * flavours on the same text. The closing tests cover very long input, escaping, and printer
 * objects, whose error text and token lists last from one call to the next.
 */
#include "ListingMarkup.h"
#include "QorxPrintMORules.h"

#include "ComponentRegistry.h"

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::printrules;

namespace {

// The comparison is by character, so the capital in Red and the missing quotes count. The
// constants must stay above the case tables: objects of one file are initialized in order of
// definition, and building kHighlightCases calls blue(), red() and teal().
const QString Blue = QStringLiteral("<font Color=blue>");
const QString Red = QStringLiteral("<font Color=Red>");
const QString Teal = QStringLiteral("<font Color=teal>");
const QString End = QStringLiteral("</font>");

QString blue(const char* word)
{
    return Blue + QString::fromLatin1(word) + End;
}

QString red(const char* word)
{
    return Red + QString::fromLatin1(word) + End;
}

QString teal(const QString& comment)
{
    return Teal + comment + End;
}

enum class Highlighter { Variables, Sections, Functions };

struct HighlightCase
{
    // Becomes the last part of the test's name, so it must be unique in its table and hold nothing
    // but letters, digits and underscores.
    const char* name;
    Highlighter highlighter;
    QString input;
    QString expected;
};

// Googletest finds this overload by the argument's type; without it a failing case would be shown
// as a dump of the struct's bytes.
void PrintTo(const HighlightCase& c, std::ostream* os)
{
    *os << c.name;
}

class HighlightTest : public ::testing::TestWithParam<HighlightCase>
{
};

TEST_P(HighlightTest, ColoursKeywordsAndComments)
{
    const HighlightCase& c = GetParam();
    // Anything but Variables and Sections falls through to formatFunctions, so a new enumerator
    // needs a branch of its own here.
    const QString actual = c.highlighter == Highlighter::Variables  ? ListingMarkup::formatVariables(c.input)
                           : c.highlighter == Highlighter::Sections ? ListingMarkup::formatSections(c.input)
                                                                    : ListingMarkup::formatFunctions(c.input);
    EXPECT_EQ(actual, c.expected);
}

// Expected texts are complete, tabs included: the variables highlighter puts one tab before a
// comment, or at the end of a line without one, even a blank line. A keyword repeated too soon
// after its coloured copy stays plain: in "and a and b and c" the word stands at offsets 0, 6 and
// 12, and the first and third are coloured. Lines end at CR LF, not at a line feed alone, so a
// comment runs on over a line feed and a select behind it stays part of the comment.
const HighlightCase kHighlightCases[] = {
    {"SectionWithComment", Highlighter::Sections, "Select a From T where x>1 | Check",
     blue("select") + " a " + blue("from") + " t " + blue("where") + " x>1 " + teal("| check")},
    {"VariablesWithComment", Highlighter::Variables, "Long nCount | counter",
     red("long") + " ncount \t" + teal("| counter")},
    {"VariablesWithoutCommentEndsInTab", Highlighter::Variables, "domain tcitem",
     red("domain") + " tcitem\t"},
    {"RepeatWithinResumeDistanceStaysPlain", Highlighter::Variables, "long a, long b",
     red("long") + " a, long b\t"},
    {"FirstAndThirdAndOnly", Highlighter::Sections, "and a and b and c",
     blue("and") + " a and b " + blue("and") + " c"},
    {"CapitalsAreLowerCased", Highlighter::Sections, "SELECT * FROM T",
     blue("select") + " * " + blue("from") + " t"},
    {"CommentOnlyLine", Highlighter::Sections, "| note", teal("| note")},
    {"CommentOnlyLineOfVariables", Highlighter::Variables, "| note", "\t" + teal("| note")},
    {"BlankLineOfVariablesGetsTab", Highlighter::Variables, "   ", "   \t"},
    {"BlankLineOfSectionsStays", Highlighter::Sections, "   ", "   "},
    {"BlankLineOfFunctionsStays", Highlighter::Functions, "   ", "   "},
    {"OrderByAsOneUnit", Highlighter::Sections, "Where a=1 or b=2 Order By c",
     blue("where") + " a=1 " + blue("or") + " b=2 " + blue("order by") + " c"},
    {"OrderAndByWithTwoBlanksStayPlain", Highlighter::Sections, "order  by c", "order  by c"},
    {"BarInsideQuotesStartsComment", Highlighter::Sections, "x = \"a|b\"", "x = \"a" + teal("|b\"")},
    {"FunctionsColourBothListsBlue", Highlighter::Functions, "long x select y",
     blue("long") + " x " + blue("select") + " y"},
    {"VariablesNeverColourSelect", Highlighter::Variables, "long x select y", red("long") + " x select y\t"},
    {"FinalCrLfAndEmptyLinesKept", Highlighter::Sections, "a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n"},
    {"LineFeedsAloneMakeOneLine", Highlighter::Sections, "a | x\nselect b", "a " + teal("| x\nselect b")},
    {"KeywordsInsideLongerWordsStayPlain", Highlighter::Sections, "selectdo\r\nelseif x\r\nendif",
     blue("selectdo") + "\r\n" + blue("elseif") + " x\r\n" + blue("endif")},
    {"KeywordTouchingPunctuationStaysPlain", Highlighter::Sections, "if(x) or,and (then)",
     "if(x) or,and (then)"},
    {"KeywordAfterTabAndBeforeLineEnd", Highlighter::Sections, "\tthen", "\t" + blue("then")},
    {"DefaultIncludesItsColon", Highlighter::Sections, "default: x\r\ndefault:x",
     blue("default:") + " x\r\ndefault:x"},
    {"TagsNeverGiveLaterKeywordsAWord", Highlighter::Sections, "on or", blue("on") + " " + blue("or")},
    {"EmptyText", Highlighter::Functions, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Markup, HighlightTest, ::testing::ValuesIn(kHighlightCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HighlightLimits, LongLinesAndLongTextsAreHighlightedWhole)
{
    // A line past 32,767 characters and a text past 32,768 lines print in full.
    const QString longLine = QString(40000, u'x') + QStringLiteral(" endif");
    EXPECT_EQ(ListingMarkup::formatSections(longLine), QString(40000, u'x') + u' ' + blue("endif"));

    QStringList lines;
    for (int i = 0; i < 40000; ++i)
        lines << QStringLiteral("if x");
    const QString highlighted = ListingMarkup::formatSections(lines.join(QStringLiteral("\r\n")));
    // Joining 40,000 lines puts 39,999 breaks between them and none after the last. The second
    // count looks for the complete coloured word, so a line lost or left plain lowers it.
    EXPECT_EQ(highlighted.count(QStringLiteral("\r\n")), 39999);
    EXPECT_EQ(highlighted.count(blue("if")), 40000);
}

struct TokenCase
{
    const char* name;
    QString text;
    bool dump; // GetDumpTokens, else GetMigrateTokens
    // Each token is followed by one blank, the last one too, so two dumps give "1 2 " and a text
    // without tokens gives an empty string.
    QString legacy;
    QString standard;
};

void PrintTo(const TokenCase& c, std::ostream* os)
{
    *os << c.name;
}

class TokenTest : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(TokenTest, CollectsTheTokensOfEachClass)
{
    const TokenCase& c = GetParam();
    auto collect = [&](Flavour f) {
        return c.dump ? ListingMarkup::dumpTokens(c.text, f) : ListingMarkup::migrateTokens(c.text, f);
    };
    EXPECT_EQ(collect(Flavour::Legacy), c.legacy);
    EXPECT_EQ(collect(Flavour::Standard), c.standard);
}

// In "dump x 7" the legacy scan goes on past x and takes 7, while the standard one looks at the
// next word alone and takes nothing; two blanks after dump make that next word empty. The legacy
// scan stops at a bar, the standard one reads on into the comment. As lines are split at CR LF, a
// bar followed by a mere line feed silences the legacy scan for the rest of the text, but one
// followed by CR LF ends just its own line.
const TokenCase kTokenCases[] = {
    {"CommentEndsLegacyScanOnly", "Migrate abcde001 | migrate fghij400", false, "abcde001 ",
     "abcde001 fghij400 "},
    {"DumpNumberAtADistance", "dump x 7", true, "7 ", ""},
    {"DumpNumberDirectlyAfter", "dump 7", true, "7 ", "7 "},
    {"TwoBlanksGiveAnEmptyWord", "dump  7", true, "7 ", ""},
    {"MigrateTakenAsLegacyName", "migrate migrate x", false, "migrate ", ""},
    {"KeywordCaseIgnoredTokenCaseKept", "MIGRATE TCIBD001", false, "TCIBD001 ", "TCIBD001 "},
    {"LineFeedsKeepTheScanGoing", "migrate\ntcibd001", false, "tcibd001 ", "tcibd001 "},
    {"CrLfEndsTheScan", "migrate\r\ntcibd001", false, "", ""},
    {"LegacyBarEndsTheWholeLfText", "x | y\nmigrate cust", false, "", ""},
    {"EachLineScannedAlone", "x | y\r\nmigrate cust", false, "cust ", ""},
    {"SeveralTokensInOrder", " dump 1\r\n  dump 2 | dump 3 \r\n", true, "1 2 ", "1 2 3 "},
    {"SignedAndPointNumbers", "dump -3\r\ndump +2.5\r\ndump 03", true, "-3 +2.5 03 ", "-3 +2.5 03 "},
    {"ExponentsAndWordsAreNoNumbers", "dump 1e3\r\ndump nan\r\ndump inf\r\ndump &h10", true, "", ""},
    {"EmptyText", "", true, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Markup, TokenTest, ::testing::ValuesIn(kTokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Escapers, EscapeAnglesButNotAmpersands)
{
    EXPECT_EQ(ListingMarkup::formatDocs(QStringLiteral("a<b>&\r\nc")), QStringLiteral("a&lt;b&gt;&\r\nc"));
    EXPECT_EQ(ListingMarkup::formatDumpText(QStringLiteral("first\r\nx<y>&z")),
              QStringLiteral("first\r\n\t\tx&lt;y&gt;&z"));
    EXPECT_EQ(ListingMarkup::formatDocs(QString()), QString());
    EXPECT_EQ(ListingMarkup::formatDumpText(QString()), QString());
}

TEST(PrinterClasses, AreCreatedByNameWithTheirMembersInOrder)
{
    for (const char* name :
         {"Qorx20PrintMORules.QorxPrintMORules", "Qorx20PrintMORules.QorxPrintLgyMORules"}) {
        auto printer = ComponentRegistry::instance().create(QString::fromLatin1(name));
        ASSERT_NE(printer, nullptr);
        // List equality takes order into account, so moving a property or adding one in the middle
        // fails here, for both classes.
        EXPECT_EQ(
            late::propertyNames(printer.get()),
            QStringList({"MigrationProfile", "PackageName", "ModuleName", "TableName", "Version", "Release",
                         "Customer", "Mscript", "Revision", "Docs", "ActiveConnectionString", "ErrorMessage",
                         "GetVars", "GetPreCond", "GetMainQry", "GetDumps", "GetFuncs", "GetScripts"}));
        EXPECT_EQ(late::operationNames(printer.get()),
                  QStringList({"GenerateScript", "RetrieveAndFormatPreCond", "RetrieveAndFormatMainQry",
                               "RetrieveAndFormatDumps", "RetrieveAndFormatFunctions", "FormatVariables",
                               "FormatSections", "FormatFunctions", "GetMigrateTokens", "GetDumpTokens",
                               "GetFormatDocs", "GetFormatDumpText"}));
        // Write-only properties read as nothing.
        late::setProperty(printer.get(), QStringLiteral("packagename"), QStringLiteral("tc"));
        EXPECT_EQ(late::property(printer.get(), QStringLiteral("PackageName")).toString(), QString());
    }
}

TEST(PrinterClasses, VariantFormattersWriteBackAndFailOnNull)
{
    QorxPrintMORules printer;
    // A named variable, not a temporary, because the coloured text is written back into it as well
    // as returned.
    QVariant script = QStringLiteral("IF X THEN");
    EXPECT_EQ(printer.FormatSections(script), blue("if") + " x " + blue("then"));
    EXPECT_EQ(script.toString(), blue("if") + " x " + blue("then"));

    QVariant null(QMetaType::fromType<QString>());
    ASSERT_TRUE(null.isNull());
    EXPECT_EQ(printer.FormatSections(null), QString());
    EXPECT_EQ(printer.errorMessage(), QStringLiteral("Problem In Formatting the Script"));
    // The two formatters report the same null differently: one with a sentence of its own, the
    // other with a number joined to the message without a blank.
    EXPECT_EQ(printer.FormatFunctions(null), QString());
    EXPECT_EQ(printer.errorMessage(), QStringLiteral("94Invalid use of Null"));

    // A success leaves the earlier failure's text.
    EXPECT_EQ(printer.FormatFunctions(QVariant(QStringLiteral("Long x"))), blue("long") + " x");
    EXPECT_EQ(printer.errorMessage(), QStringLiteral("94Invalid use of Null"));
}

TEST(PrinterClasses, CollectorsAppendAndLegacyClassSkipsComments)
{
    QorxPrintLgyMORules legacy;
    QorxPrintMORules standard;
    for (PrintMORulesFacade* p :
         {static_cast<PrintMORulesFacade*>(&legacy), static_cast<PrintMORulesFacade*>(&standard)}) {
        EXPECT_TRUE(p->GetDumpTokens(QStringLiteral("dump 4 | dump 5")));
        EXPECT_TRUE(p->GetDumpTokens(QString()));
        EXPECT_TRUE(p->GetMigrateTokens(QStringLiteral("migrate tdsls400")));
    }
    // The first call read "dump 4 | dump 5": the legacy printer stopped at the bar with "4 ", the
    // standard one went on to "4 5 ". Migrate tokens are kept in a list of their own.
    EXPECT_EQ(legacy.printer().dumpTokenList(), QStringLiteral("4 "));
    EXPECT_EQ(standard.printer().dumpTokenList(), QStringLiteral("4 5 "));
    EXPECT_EQ(legacy.printer().migrateTokenList(), QStringLiteral("tdsls400 "));
}

} // namespace
