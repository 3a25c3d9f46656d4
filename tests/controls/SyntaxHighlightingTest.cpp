/*
 * Checks the tokenizer that decides the colour of each character in a line, and the function that
 * picks the lines to colour again after a change. Lines of text go through finalClasses, and the
 * result is compared as a string of letters, one for each character. Other tests look at the
 * stages around it: the ordered painting steps, the word lists, the default colours and the merged
 * runs. The range tests need a QTextDocument but no widget.
 */
#include "Qorx21SyntTextBox.h"
#include "SyntaxHighlighting.h"

#include <QTextDocument>

#include <gtest/gtest.h>

using namespace qorx::textbox;

namespace {

// One letter per character: Comment, String, Reserved, Function/object, Delimiter, Normal.
std::string classes(const QString& line, const QString& commentChar = DefaultCommentChar)
{
    // Indexed by the value of the enum, so the letters must stay in the order of SyntaxTypes.
    static const char letters[] = "CSRFDN";
    std::string s;
    for (SyntaxTypes t : finalClasses(line, commentChar))
        s += letters[t];
    return s;
}

struct LineCase
{
    const char* name;
    QString line;
    // Takes effect only when it is a single character; with an empty or longer string no comment
    // is recognised.
    QString commentChar;
    std::string expected;
};

class TokenizerTest : public ::testing::TestWithParam<LineCase>
{};

TEST_P(TokenizerTest, ColoursEachCharacter)
{
    EXPECT_EQ(classes(GetParam().line, GetParam().commentChar), GetParam().expected);
}

// Has to stand before the table that uses it, because objects at namespace scope are initialised
// in the order in which they are written.
const QString bar = QStringLiteral("|");

// With "#" as comment character, the line "a | b # c" gives N for a, D for the blank, the bar and
// the next blank, N for b, D for a blank, and C from "#" to the end: NDDDNDCCC. An unterminated
// string likewise runs on to the end of the line, taking delimiters with it.
const LineCase lineCases[] = {
    {"ReservedWordInLowerCase", QStringLiteral("dim"), bar, "RRR"},
    {"ReservedWordInCapitals", QStringLiteral("DIM x"), bar, "RRRDN"},
    {"FieldNameAndNumberAreNormal", QStringLiteral("qty 12"), bar, "NNNDNN"},
    {"DottedNameIsThreeTokens", QStringLiteral("obj.Mid"), bar, "NNNDFFF"},
    {"UnderscoreAndDigitsStayInOneWord", QStringLiteral("my_var1"), bar, "NNNNNNN"},
    {"OrderByIsTwoReservedWords", QStringLiteral("Order By"), bar, "RRRRRDRR"},
    {"OrderByWrittenTogetherIsNormal", QStringLiteral("OrderBy"), bar, "NNNNNNN"},
    {"RuleLanguageKeywords", QStringLiteral("migrate dump selectdo"), bar, "RRRRRRRDRRRRDRRRRRRRR"},
    {"WordAfterDoubleBlankOfList", QStringLiteral("Filter"), bar, "FFFFFF"},
    {"CommentAfterBlank", QStringLiteral("a | b"), bar, "NDCCC"},
    {"CommentRightAfterWord", QStringLiteral("ab|c"), bar, "NNCC"},
    {"CommentCharInsideStringIsText", QStringLiteral("\"a|b\""), bar, "SSSSS"},
    {"DelimiterInsideStringEndsAsString", QStringLiteral("\"a,b\" c"), bar, "SSSSSDN"},
    {"UnterminatedStringRunsToLineEnd", QStringLiteral("x \"ab, c"), bar, "NDSSSSSS"},
    {"WordRunsStraightIntoQuote", QStringLiteral("x\"y\""), bar, "NSSS"},
    {"TabIsDelimiter", QStringLiteral("\tIf"), bar, "DRR"},
    {"OtherCommentChar", QStringLiteral("a | b # c"), QStringLiteral("#"), "NDDDNDCCC"},
    {"EmptyCommentCharRecognisesNone", QStringLiteral("a | b"), QString(), "NDDDN"},
    {"TwoCharacterCommentCharRecognisesNone", QStringLiteral("a|b"), QStringLiteral("||"), "NDN"},
    {"EmptyLine", QString(), bar, ""},
};

INSTANTIATE_TEST_SUITE_P(Lines, TokenizerTest, ::testing::ValuesIn(lineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tokenizer, DelimiterInStringIsColouredFirstAndStringOverIt)
{
    const std::vector<ColorStep> steps = tokenizeLine(QStringLiteral("\"a,b\""), DefaultCommentChar);
    // The steps are colour, start and length, and a later step paints over an earlier one. The
    // comma at 2 is first coloured as a delimiter and then covered by the string from 0 to 4, so
    // reversing the order would leave it in the delimiter's colour.
    const std::vector<ColorStep> expected = {{ColorDelimiter, 2, 1}, {ColorString, 0, 5}};
    EXPECT_EQ(steps, expected);
}

TEST(Tokenizer, WordListsHoldTheirEntriesVerbatim)
{
    // Words are counted, not phrases: "Group By" adds two. Skipping empty parts keeps the double
    // blanks in the list out of the count.
    EXPECT_EQ(ReservedWords.split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), 60);
    EXPECT_EQ(FuncObjWords.split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), 106);
    EXPECT_TRUE(ReservedWords.contains(QStringLiteral(" Group By  Order By  Having ")));
    EXPECT_TRUE(FuncObjWords.contains(QStringLiteral(" FileSystemObject  Filter ")));
    // The outer blanks give the first and last words a blank on both sides, like the words between
    // them.
    EXPECT_TRUE(ReservedWords.startsWith(QLatin1Char(' ')) && ReservedWords.endsWith(QLatin1Char(' ')));
    EXPECT_EQ(Delimiters.size(), 27);
}

TEST(Tokenizer, DefaultColours)
{
    const ColorTable t = initColors();
    EXPECT_EQ(t[ColorComment], QColor(0, 128, 0));
    EXPECT_EQ(t[ColorString], QColor(255, 0, 255));
    EXPECT_EQ(t[ColorReserved], QColor(0, 0, 255));
    EXPECT_EQ(t[ColorFuncObj], QColor(255, 0, 0));
    EXPECT_EQ(t[ColorDelimiter], QColor(0, 0, 0));
    EXPECT_EQ(t[ColorNormal], QColor(0, 0, 0));
}

TEST(Tokenizer, RunsMergeNeighboursOfTheSameColour)
{
    // Normal words and delimiters are both black: one run.
    const std::vector<ColorRun> runs = colorRuns(QStringLiteral("a, b Dim"), DefaultCommentChar, initColors());
    // "a, b " makes up the first five characters, all black, and "Dim" starts the blue run at 5.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].length, 5);
    EXPECT_EQ(runs[1].start, 5);
    EXPECT_EQ(runs[1].color, QColor(0, 0, 255));
}

// Caret positions before and after a change, with the first and last block to colour, counted from
// 0 and both included.
struct RangeCase
{
    const char* name;
    int previous;
    int caret;
    BlockRange expected;
};

class RecolourRangeTest : public ::testing::TestWithParam<RangeCase>
{};

// "abc" "def" "ghi": blocks start at positions 0, 4 and 8; the text is 11 long.
TEST_P(RecolourRangeTest, CoversTheChangedLines)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("abc\ndef\nghi"));
    EXPECT_EQ(recolourRange(doc, GetParam().previous, GetParam().caret), GetParam().expected);
}

// Typing from 4 to 5 also takes in block 0, because position 3, just before the change, still
// belongs to it. Going back from 10 to 5 needs block 1 alone. A previous position of 12 lies past
// the end at 11, which shows that text was removed, so the range runs on to the last block.
const RangeCase rangeCases[] = {
    {"TypingMidLineColoursThatLine", 5, 6, {1, 1}},
    {"TypingAtLineStartColoursTheLineAbove", 4, 5, {0, 1}},
    {"CaretNearTheStartColoursFromTheFirstLine", 1, 2, {0, 0}},
    {"PasteOverSeveralLines", 2, 10, {0, 2}},
    {"CaretMovedBackwards", 10, 5, {1, 1}},
    {"CaretBeyondTheShortenedTextColoursToTheEnd", 12, 5, {1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Ranges, RecolourRangeTest, ::testing::ValuesIn(rangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
