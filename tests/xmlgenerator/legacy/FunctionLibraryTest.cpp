/*
 * Checks how function texts from a repository are worked into a mapping's declarations. The scan
 * functions are tested first: they find a directive as a whole word and read the name that follows
 * it. FunctionLibrary builds on such directives: it takes each #include out of the variables text,
 * fetches the function body from the profiles in the parent list, removes the table declarations
 * from that body and adds their names to the table list. The fixture fills one repository with
 * functions held by several profiles, so that the choice between the copies can be tested.
 */
#include "FunctionLibrary.h"
#include "LegacyFixture.h"

#include <gtest/gtest.h>

namespace qorx::xmlgen::legacy::test {
namespace {

struct KeywordCase
{
    const char* name;
    QString text;
    QString keyword;
    // Counted from 1; 0 means that the keyword was not found.
    qint64 position;
};

class FindKeyword : public ::testing::TestWithParam<KeywordCase>
{
};

TEST_P(FindKeyword, FindsWholeWordsOutsideCommentsAndStrings)
{
    EXPECT_EQ(scan::findKeyword(1, GetParam().text, GetParam().keyword), GetParam().position);
}

// A point separates words, so "table" is found at 3 in "t.table x", but a letter on either side
// prevents a match, and the search goes on to a later occurrence. Comments and strings both end
// with their line: in x = "a followed by a line break, the open string stops there and the
// directive on the next line is found at 9. An apostrophe inside a string opens no comment, and a
// quote inside a comment opens no string.
INSTANTIATE_TEST_SUITE_P(
    Texts, FindKeyword,
    ::testing::Values(KeywordCase{"AtTheStart", "#include <f>", "#include", 1},
                      KeywordCase{"AnyLetterCase", "x = 1\r\n#INCLUDE <f>", "#include", 8},
                      KeywordCase{"AfterAnApostrophe", "x = 1 ' #include <f>", "#include", 0},
                      KeywordCase{"ApostropheOnAnEarlierLine", "' note\r\n#include <f>", "#include", 9},
                      KeywordCase{"InsideAString", "x = \"#include <f>", "#include", 0},
                      KeywordCase{"AfterAClosedString", "x = \"a\" #include <f>", "#include", 9},
                      KeywordCase{"GluedToALetterBefore", "x#include <f>", "#include", 0},
                      KeywordCase{"GluedToALetterAfter", "#includes <f>", "#include", 0},
                      KeywordCase{"SecondOccurrenceIsAWord", "tables table x", "table", 8},
                      KeywordCase{"NameWithAPoint", "t.table x", "table", 3},
                      KeywordCase{"AtTheEnd", "x table", "table", 3},
                      KeywordCase{"AfterAQuoteInACommentOnAnEarlierLine", "' 5\" pipe\r\n#include <f>", "#include", 12},
                      KeywordCase{"AfterAnApostropheInAString", "x = \"it's\" #include <f>", "#include", 12},
                      KeywordCase{"AfterAStringThatItsLineEnds", "x = \"a\r\n#include <f>", "#include", 9},
                      KeywordCase{"InsideAStringAfterAComment", "' it's\r\nx = \"table x\"", "table", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Both functions return the name without the blanks and tabs around it, or an empty string if
// there is none. They set end to the character that stopped the name: the closing bracket for an
// include, the carriage return for a table. A table name may contain a point and may end with the
// text, whereas an include name may not contain a point.
TEST(ScanNames, IncludeAndTableNames)
{
    qint64 end = 0;
    EXPECT_EQ(scan::includeName(1, QStringLiteral("  < \tcalc\t >x"), end), QStringLiteral("calc"));
    EXPECT_EQ(end, 12) << "the closing bracket";
    EXPECT_EQ(scan::includeName(1, QStringLiteral(" <calc.price>"), end), QString())
        << "a point ends the name";
    EXPECT_EQ(scan::includeName(1, QStringLiteral(" calc"), end), QString()) << "no angle brackets";
    EXPECT_EQ(scan::tableName(1, QStringLiteral(" prices.csv\r\nx"), end), QStringLiteral("prices.csv"));
    EXPECT_EQ(end, 12);
    EXPECT_EQ(scan::tableName(1, QStringLiteral(" last"), end), QStringLiteral("last"));
    EXPECT_EQ(scan::tableName(1, QStringLiteral("   \r\nx"), end), QString());
    EXPECT_EQ(scan::tableName(1, QStringLiteral(" a,b"), end), QString()) << "a comma is no terminator";
}

// Profiles 3 (parent) and 4 (revision control, development VRC d001-01-dev); functions f1 and f2
// under several profiles and VRCs.
RepositoryRows libraryRows()
{
    RepositoryRows r;
    r.add(QStringLiteral("zqmap100"), {{"mprf", 3},
                                       {"vers", QStringLiteral("v000")},
                                       {"rele", QStringLiteral("00")},
                                       {"cust", QStringLiteral("base")},
                                       {"scme", QStringLiteral("N")}});
    r.add(QStringLiteral("zqmap100"), {{"mprf", 4},
                                       {"vers", QStringLiteral("v001")},
                                       {"rele", QStringLiteral("01")},
                                       {"cust", QStringLiteral("cust")},
                                       {"scme", QStringLiteral("Y")}});
    r.add(QStringLiteral("zqmap105"), {{"mprf", 4},
                                       {"vers", QStringLiteral("v001")},
                                       {"rele", QStringLiteral("01")},
                                       {"cust", QStringLiteral("cust")},
                                       {"dver", QStringLiteral("d001")},
                                       {"drel", QStringLiteral("01")},
                                       {"dcus", QStringLiteral("dev")}});
    // The body is a QVariant so that a row without a body can be stored too.
    auto function = [&](int mprf, const char* vers, const char* rele, const char* cust, const char* name,
                        const QVariant& body) {
        r.add(QStringLiteral("zqlib100"), {{"mprf", mprf},
                                           {"vers", QString::fromLatin1(vers)},
                                           {"rele", QString::fromLatin1(rele)},
                                           {"cust", QString::fromLatin1(cust)},
                                           {"fnam", QString::fromLatin1(name)},
                                           {"fdef", body}});
    };
    function(3, "v000", "00", "base", "f1",
             QStringLiteral("table cust.txt\r\nFunction F1()\r\nEnd Function"));
    function(3, "v000", "00", "base", "f2", QStringLiteral("Function F2 of the parent"));
    // Stored as "F2" while the tests ask for "f2": function names are matched without regard to
    // letter case.
    function(4, "v001", "01", "cust", "F2", QStringLiteral("table orders\r\nFunction F2()"));
    function(4, "d001", "01", "dev", "f2", QStringLiteral("Function F2 checked out"));
    // The checked-out copy has no body. With f3 of the profile's own VRC below, it tests the
    // fallback.
    function(4, "d001", "01", "dev", "f3", QVariant());
    function(4, "v001", "01", "cust", "f3", QStringLiteral("Function F3"));
    function(4, "d001", "01", "dev", "f4", QStringLiteral("Function F4 only checked out"));
    // A table declaration with nothing but blanks after it, which makes the whole function count
    // as not found.
    function(3, "v000", "00", "base", "nameless", QStringLiteral("table  \r\n"));
    return r;
}

class IncludedFunctions : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A skip in the base SetUp only leaves that function, so this one has to stop by itself
        // before it builds a repository.
        if (IsSkipped())
            return;
        h = std::make_unique<LegacyHarness>(repositoryWith(libraryRows()));
        // Profile 4 stands before its parent 3, and a function held by both is taken from 4.
        h->ctx.parentProfileList = QStringLiteral("4,3");
    }
    std::unique_ptr<LegacyHarness> h;
};

TEST_P(IncludedFunctions, DirectivesBecomeBodiesAndTablesJoinTheSourceList)
{
    // The second directive differs in letter case and has blanks inside its brackets; both must be
    // accepted. Only the directives themselves are cut out, so their line breaks remain as empty
    // lines.
    QString variables = QStringLiteral("Dim a\r\n#include <f1>\r\n#Include < f2 >\r\nDim b");
    // The earlier text must be gone afterwards: functions is replaced, while tables is extended.
    QString functions = QStringLiteral("from an earlier document");
    QString tables = QStringLiteral("cust");
    FunctionLibrary(h->ctx).includedFunctions(variables, functions, tables);
    EXPECT_EQ(variables, QStringLiteral("Dim a\r\n\r\n\r\nDim b"));
    // f1 is only in the parent profile; f2 of the highest profile that holds it (4) wins, under
    // the profile's own VRC while checked-out copies do not count.
    EXPECT_EQ(functions, QStringLiteral("\r\n\r\nFunction F1()\r\nEnd Function\r\n\r\nFunction F2()"));
    EXPECT_EQ(tables, QStringLiteral("cust , cust.txt , orders"));
}

// Setting considerCheckedOut reverses the preference. The development VRC is asked first, and f4,
// which exists only there, can now be found.
TEST_P(IncludedFunctions, CheckedOutCopiesWinWhileTheyHaveABody)
{
    h->ctx.considerCheckedOut = true;
    QString tables;
    FunctionLibrary library(h->ctx);
    EXPECT_EQ(library.functionDefinition(QStringLiteral("f2"), tables),
              QStringLiteral("Function F2 checked out"));
    EXPECT_EQ(library.functionDefinition(QStringLiteral("f3"), tables), QStringLiteral("Function F3"))
        << "an empty checked-out copy falls back to the profile's VRC";
    EXPECT_EQ(library.functionDefinition(QStringLiteral("F4"), tables),
              QStringLiteral("Function F4 only checked out"));
}

TEST_P(IncludedFunctions, WhatCannotBeFoundFailsWithError1000)
{
    const struct
    {
        const char* name;
        QString variables;
        QString description;
    } cases[] = {
        {"PointInTheName", "#include <f1.x>", "Function name missing"},
        {"NoBrackets", "#include f1", "Function name missing"},
        {"UnknownFunction", "#include <nope>", "nopeFunction does not exist in the function repository."},
        {"OnlyCheckedOut", "#include <f4>", "f4Function does not exist in the function repository."},
        {"TableWithoutAName", "#include <nameless>",
         "namelessFunction does not exist in the function repository."},
    };
    for (const auto& c : cases) {
        QString variables = c.variables, functions, tables;
        try {
            FunctionLibrary(h->ctx).includedFunctions(variables, functions, tables);
            // Reached only if no error was thrown, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.name;
        } catch (const QorxError& e) {
            EXPECT_EQ(e.number(), 1000) << c.name;
            EXPECT_EQ(e.description(), c.description) << c.name;
        }
    }
}

QORX_INSTANTIATE_BACKEND_TEST(IncludedFunctions);

// A directive in a comment or in a string is plain text and stays. The functions text is emptied
// even so, so nothing is carried over from an earlier document.
TEST(IncludedFunctionsWithoutDirectives, LeaveTheTextAndTheListAsTheyWere)
{
    LegacyHarness h(libraryRows());
    h.ctx.parentProfileList = QStringLiteral(" 4");
    QString variables = QStringLiteral("Dim a ' #include <f1>\r\nx = \"#include <f1>\"");
    QString functions = QStringLiteral("old"), tables = QStringLiteral("t");
    FunctionLibrary(h.ctx).includedFunctions(variables, functions, tables);
    EXPECT_EQ(variables, QStringLiteral("Dim a ' #include <f1>\r\nx = \"#include <f1>\""));
    EXPECT_TRUE(functions.isEmpty());
    EXPECT_EQ(tables, QStringLiteral("t"));
}

TEST(TableDeclarations, AreTakenOutOfTheBody)
{
    QString body = QStringLiteral(
        "table prices.csv\r\nTable CUSTOMER \r\nFunction X()\r\n' table not this one\r\ntable last");
    // Unlike includedFunctions, this call overwrites the list, so the starting value must vanish.
    // Names keep their letter case, and the blank after CUSTOMER is removed from the body with the
    // declaration, while the line breaks stay.
    QString tables = QStringLiteral("replaced");
    FunctionLibrary::tableDeclarations(body, tables);
    EXPECT_EQ(tables, QStringLiteral("prices.csv , CUSTOMER , last"));
    EXPECT_EQ(body, QStringLiteral("\r\n\r\nFunction X()\r\n' table not this one\r\n"));
}

} // namespace
} // namespace qorx::xmlgen::legacy::test
