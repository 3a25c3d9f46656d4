/*
 * Table-driven checks of the functions that find "migrate" and "dump" declarations in rule text.
 * Each table row holds a name, an input and the expected results, and a parameterised test runs
 * once per row. Messages are flattened into one string by messagesOf(), so that icon, text and
 * order are compared in a single step. Plain tests at the end of each group cover what does not
 * fit a table.
 */
#include "RuleTextScanner.h"

#include <gtest/gtest.h>

using namespace qorx::mapeditor::scan;
using qorx::controls::PromptIcon;

namespace {

// Writes each message as icon number, colon and text, with semicolons between messages. An empty
// list gives an empty string, which is why rows without messages simply hold {}.
QString messagesOf(const QList<Message>& messages)
{
    QStringList out;
    for (const Message& m : messages)
        out << QStringLiteral("%1:%2").arg(int(m.icon)).arg(m.text);
    return out.join(QLatin1Char(';'));
}

// Prefixes in the format of messagesOf(), to be put before a message text. They stand above the
// tables that use them because objects in one source file are initialised in the order of their
// definition.
const QString critical = QString::number(int(PromptIcon::Critical)) + QLatin1Char(':');
const QString information = QString::number(int(PromptIcon::Information)) + QLatin1Char(':');

// The name becomes part of the test name, so it must be unique in its table and made of letters
// and digits. The focus flag is the expected focusPreCondition.
struct MigrateCase
{
    const char* name;
    QString text;
    QStringList sources;
    QString messages;
    bool focus;
};

class MigrateScanTest : public ::testing::TestWithParam<MigrateCase>
{};

TEST_P(MigrateScanTest, FindsTheMigrateSources)
{
    const MigrateCase& c = GetParam();
    const MigrateScan scan = parseMigrateKeyword(c.text);
    EXPECT_EQ(scan.sources, c.sources);
    EXPECT_EQ(messagesOf(scan.messages), c.messages);
    EXPECT_EQ(scan.focusPreCondition, c.focus);
}

// "Nothing found" is a list with one empty string, not an empty list. Once a source is found, the
// empty entry is gone: the result is {code}. The dump tables use the same value for their
// comments.
const QStringList none{QString()};
const QString code = QStringLiteral("abcde001");

// A valid name has eight characters, five letters and then three digits. "ab1de001" and "abcdefgh"
// break that pattern and are quoted in the message; seven or nine characters give
// TableNameNotValid. Both kinds ask for the focus, while a text ending in the keyword reports an
// error without it. Sources found before the error are kept. "remigrate" at the very end still
// counts as ending in the keyword, although "xmigrate abcde001" is no hit.
const MigrateCase migrateCases[] = {
    {"KeywordBlankCode", QStringLiteral("migrate abcde001"), {code}, {}, false},
    {"KeywordInCapitals", QStringLiteral("MIGRATE abcde001"), {code}, {}, false},
    {"LettersBeforeTheHit", QStringLiteral("xmigrate abcde001"), none, {}, false},
    {"DigitRightAfterTheHit", QStringLiteral("migrate1 abcde001"), none, {}, false},
    {"TabLineBreakThenCode", QStringLiteral("migrate\t\r\nabcde001"), {code}, {}, false},
    {"TwoSources", QStringLiteral("migrate abcde001\r\nmigrate xyzab002"), {code, QStringLiteral("xyzab002")}, {}, false},
    {"SameCodeTwiceAddedOnce", QStringLiteral("migrate abcde001 migrate abcde001"), {code}, {}, false},
    {"EndsWithTheKeyword", QStringLiteral("migrate abcde001\r\nmigrate"), {code}, critical + MigrateWithoutTable, false},
    {"EndsWithKeywordAndBlank", QStringLiteral("migrate abcde001 migrate "), {code}, critical + MigrateWithoutTable, false},
    {"EndsWithWordEndingInKeyword", QStringLiteral("remigrate"), none, critical + MigrateWithoutTable, false},
    {"DigitAmongFirstFive", QStringLiteral("migrate ab1de001"), none, critical + QStringLiteral("Invalid table name 'ab1de001'"), true},
    {"LastThreeNotNumeric", QStringLiteral("migrate abcdefgh"), none, critical + QStringLiteral("Invalid table name 'abcdefgh'"), true},
    {"SevenCharacters", QStringLiteral("migrate abcd001"), none, critical + TableNameNotValid, true},
    {"NineCharactersAfterAValidOne", QStringLiteral("migrate abcde001 migrate abcde0012"), {code}, critical + TableNameNotValid, true},
    {"NoKeyword", QStringLiteral("x = 1"), none, {}, false},
};

INSTANTIATE_TEST_SUITE_P(Texts, MigrateScanTest, ::testing::ValuesIn(migrateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MigrateScan, EmptyTextScansNothing)
{
    // Starts as true, so that the false below can only come from the call.
    bool scanned = true;
    parseMigrateKeyword(QString(), &scanned);
    EXPECT_FALSE(scanned);
}

struct DumpCase
{
    const char* name;
    QString text;
    QVector<qint16> numbers;
    QStringList comments;
    QString messages;
};

class DumpScanTest : public ::testing::TestWithParam<DumpCase>
{};

TEST_P(DumpScanTest, FindsTheDeclaredDumps)
{
    const DumpCase& c = GetParam();
    DumpLists lists;
    QList<Message> messages;
    parseDumpKeyword(c.text, lists, messages);
    EXPECT_EQ(lists.numbers, c.numbers);
    EXPECT_EQ(lists.comments, c.comments);
    EXPECT_EQ(messagesOf(messages), c.messages);
}

// As with the sources, no dump is a list holding a single 0.
const QVector<qint16> noDump{0};

// 1000 and 70000 are both refused, while -3 is accepted. 4.5 becomes 4 because halves round to the
// even number. A keyword inside a quoted string or a comment counts like any other. A missing
// number is critical when "dump" is the whole text, but information when other text comes before
// it.
const DumpCase dumpCases[] = {
    {"NumberAndComment", QStringLiteral("dump 12 | c12\r\nx"), {12}, {QStringLiteral("| c12")}, {}},
    {"NoComment", QStringLiteral("dump 5\r\n|x"), {5}, {QString()}, {}},
    {"ThousandIsTooBig", QStringLiteral("dump 1000 x"), noDump, none, {}},
    {"BeyondSixteenBits", QStringLiteral("dump 70000 x"), noDump, none, {}},
    {"WordNotNumeric", QStringLiteral("dump x1 y"), noDump, none, {}},
    {"KeywordWrittenWithItsNumber", QStringLiteral("dump12 x"), noDump, none, {}},
    {"NegativeNumber", QStringLiteral("dump -3 x"), {-3}, {QString()}, {}},
    {"FractionRoundsToEven", QStringLiteral("dump 4.5 x"), {4}, {QString()}, {}},
    {"SameDumpTwiceTakesTheLaterComment", QStringLiteral("dump 5 |a\r\ndump 5 |b\r\n"), {5}, {QStringLiteral("|b")}, {}},
    {"InsideAQuotedString", QStringLiteral("s = \"x dump 4 y\""), {4}, {QString()}, {}},
    {"InsideAComment", QStringLiteral("| dump 3 |old"), {3}, {QStringLiteral("|old")}, {}},
    {"LastWordOfTheText", QStringLiteral("x\r\ndump"), noDump, none, information + DumpWithoutNumber},
    {"WholeText", QStringLiteral("dump"), noDump, none, critical + DumpWithoutNumber},
    {"EndOfALongerWord", QStringLiteral("xdump"), noDump, none, {}},
    {"TwoDumps", QStringLiteral("dump 1 |one\r\ndump 2"), {1, 2}, {QStringLiteral("|one"), QString()}, {}},
};

INSTANTIATE_TEST_SUITE_P(Texts, DumpScanTest, ::testing::ValuesIn(dumpCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The added list keeps the first comment, so dump 3 is reported with "|a". That differs from
// lists.comments, where a repeated dump ends up with the later one. Dump 3 is also added once, not
// twice.
TEST(DumpScan, NewDumpsAreReportedWithTheirFirstComment)
{
    DumpLists lists;
    QList<Message> messages;
    parseDumpKeyword(QStringLiteral("dump 3 |a\r\ndump 3 |b\r\ndump 7"), lists, messages);
    ASSERT_EQ(lists.added.size(), 2u);
    EXPECT_EQ(lists.added[0], std::make_pair(qint16(3), QStringLiteral("|a")));
    EXPECT_EQ(lists.added[1].first, 7);
}

// The input is the text that follows the keyword "dump", so its first character is position 1.
struct CommentCase
{
    const char* name;
    QString afterKeyword;
    QString comment;
};

class DumpCommentTest : public ::testing::TestWithParam<CommentCase>
{};

TEST_P(DumpCommentTest, ReadsTheCommentOfTheDumpLine)
{
    EXPECT_EQ(dumpLineComment(GetParam().afterKeyword), GetParam().comment);
}

// Only the first 249 positions are read. After 249 blanks the bar is at position 250 and is
// missed; after 248 it is the last character read and stands alone. In the last row the bar is at
// position 2, which leaves positions 3 to 249 for 247 letters.
const CommentCase commentCases[] = {
    {"BarToEndOfLine", QStringLiteral(" 1 |abc\r\nnext"), QStringLiteral("|abc")},
    {"ControlCharactersDropped", QStringLiteral(" 1 |a\tb"), QStringLiteral("|ab")},
    {"BarAfterTheLineBreak", QStringLiteral(" 1\r\n|x"), QString()},
    {"BarAtPosition250", QString(249, QLatin1Char(' ')) + QStringLiteral("|x"), QString()},
    {"BarAtPosition249", QString(248, QLatin1Char(' ')) + QStringLiteral("|x"), QStringLiteral("|")},
    {"CutAfterPosition249", QStringLiteral(" |") + QString(300, QLatin1Char('c')), QStringLiteral("|") + QString(247, QLatin1Char('c'))},
};

INSTANTIATE_TEST_SUITE_P(Lines, DumpCommentTest, ::testing::ValuesIn(commentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NextWord, SkipsBlanksAndLineBreaksBeforeTheWord)
{
    EXPECT_EQ(nextWord(QStringLiteral("  \t \r\n  abc def")), QStringLiteral("abc"));
    EXPECT_EQ(nextWord(QString()), QString());
}

// Comparison is case-sensitive, so "abc" does not match "ABC". An empty list does not contain 0,
// unlike the single-0 list that stands for no dump.
TEST(Arrays, MembershipIsExact)
{
    EXPECT_FALSE(isInStringArray({QStringLiteral("ABC")}, QStringLiteral("abc")));
    EXPECT_TRUE(isInIntegerArray({1, 2}, 2));
    EXPECT_FALSE(isInIntegerArray({}, 0));
}

} // namespace
