/*
 * Each test passes one text through replaceEmptyDefaultTarget and compares the output string
 * exactly, blanks and line ends included. References written target(...) are resolved from
 * repository rows, while empty() and default() take their value from the variables text set on the
 * harness context. A call that succeeds returns true and fills the output; one that fails returns
 * false, empties the output and leaves its message in the harness log. That log is compared as a
 * whole, so a harness must not carry messages from one expectation into the next.
 */
#include "LegacyFixture.h"
#include "LegacyValueRewriter.h"

#include <gtest/gtest.h>

namespace qorx::xmlgen::legacy::test {
namespace {

// The key tckitm.purchased is cpac "tc" joined to cdom "kitm", then a dot and ctnm "purchased";
// its value is cnst "001". The second row exists but holds a single blank, which is a different
// case from a constant that has no row, such as sold.
RepositoryRows constantRows()
{
    RepositoryRows r;
    for (const auto& [name, value] : {std::pair{"purchased", "001"}, {"blank", " "}})
        r.add(QStringLiteral("zqddi230"), {{"appl", QStringLiteral("ERP")},
                                           {"cpac", QStringLiteral("tc")},
                                           {"cdom", QStringLiteral("kitm")},
                                           {"ctnm", QString::fromLatin1(name)},
                                           {"cnst", QString::fromLatin1(value)}});
    return r;
}

struct TargetCase
{
    // Used just to label a failed assertion, since all cases run inside one test.
    const char* name;
    QString text;
    QString resolved;
};

class TargetReferences : public BackendTest
{
};

// target(constant) stands for the constant's value in the target application's dictionary.
TEST_P(TargetReferences, ResolveThroughTheTargetDictionary)
{
    LegacyHarness h(repositoryWith(constantRows()));
    // The keyword matches in any case and with blanks or tabs around the bracket and the dot, so
    // "TARGET \t ( tckitm . purchased ) + 1" gives "001 + 1". A constant without a row still
    // counts as success: the keyword goes, the bracket stays, and the message follows a bar, which
    // starts a comment in these texts.
    const TargetCase cases[] = {
        {"NoKeyword", "x = 1", "x = 1"},
        {"Compact", "x = target(tckitm.purchased)", "x = 001"},
        {"CapitalsAndBlanks", "x = TARGET \t ( tckitm . purchased ) + 1", "x = 001 + 1"},
        {"TwoReferences", "target(tckitm.purchased)target(tckitm.purchased)", "001001"},
        {"SomethingBeforeTheBracket", "x = targets(tckitm.purchased)", "x = targets(tckitm.purchased)"},
        {"NoClosingBracket", "x = target(tckitm.purchased", "x = target(tckitm.purchased"},
        {"MissingConstant", "x = target(tckitm.sold)",
         "x = (tckitm.sold)| ENUM Constant tckitm.sold NOT FOUND in the DATA DICTIONARY"},
        {"BlankValueLeavesTheReference", "x = target(tckitm.blank)", "x = target(tckitm.blank)"},
        {"ReferenceInsideALiteralIsText", "x = \"target(tckitm.purchased)\" & target(tckitm.purchased)",
         "x = \"target(tckitm.purchased)\" & 001"},
    };
    for (const TargetCase& c : cases) {
        QString out;
        ASSERT_TRUE(LegacyValueRewriter(h.ctx).replaceEmptyDefaultTarget(SourceAppl, TargetAppl, c.text, out))
            << c.name;
        EXPECT_EQ(out, c.resolved) << c.name;
    }
    // One harness serves the whole loop, so this shows that even the missing constant and the
    // unclosed bracket log nothing.
    EXPECT_TRUE(h.log().isEmpty());
}

QORX_INSTANTIATE_BACKEND_TEST(TargetReferences);

TEST(TargetReferencesOfALegacyTarget, StayAsWritten)
{
    LegacyHarness h(constantRows());
    // The rows do hold the constant, so the unchanged text comes from this flag and not from a
    // failed lookup.
    h.ctx.targetIsLegacy = true;
    QString out;
    ASSERT_TRUE(LegacyValueRewriter(h.ctx).replaceEmptyDefaultTarget(
        SourceAppl, TargetAppl, QStringLiteral("x = target(tckitm.purchased)"), out));
    EXPECT_EQ(out, QStringLiteral("x = target(tckitm.purchased)"));
}

TEST(TargetReferencesOfABrokenRepository, FailInsteadOfTurningIntoZero)
{
    // The test keeps its own pointer so that it can make reads fail after the harness has been
    // built on the same repository.
    auto repository = std::make_shared<xmlgen::test::MemoryRepository>(constantRows());
    LegacyHarness h(repository);
    repository->failReads(true);
    // Filled beforehand so that the check for an empty result proves the failing call clears it.
    QString out = QStringLiteral("left over");
    EXPECT_FALSE(LegacyValueRewriter(h.ctx).replaceEmptyDefaultTarget(
        SourceAppl, TargetAppl, QStringLiteral("x = target(tckitm.purchased)"), out));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(h.log(),
              QStringLiteral("\t\tERROR:in Replace_Target()  ErrNo.-2147467259:connection lost\r\n"));
}

struct EmptyCase
{
    // Becomes part of the generated test name, so it must be unique in the list and hold just
    // letters, digits or underscores.
    const char* name;
    QString text;
    QString resolved;
};

class EmptyAndDefault : public ::testing::TestWithParam<EmptyCase>
{
};

// The variables text: a line of six words or more whose sixth holds no double quote declares a
// number; any other declares a text. The first line that holds the name decides.
const QString Variables = QStringLiteral("dim nQtyMax ' a number of pieces\n"
                                         "dim nQty ' number: pieces ( 0 )\n"
                                         "dim sName ' text, default \"\" \n"
                                         "dim sCity");

TEST_P(EmptyAndDefault, AssignmentsGetTheVariablesEmptyValue)
{
    LegacyHarness h;
    h.ctx.variablesText = Variables;
    QString out;
    ASSERT_TRUE(
        LegacyValueRewriter(h.ctx).replaceEmptyDefaultTarget(SourceAppl, TargetAppl, GetParam().text, out))
        << h.log().toStdString();
    EXPECT_EQ(out, GetParam().resolved);
}

// An assignment is rewritten as a line of its own, and the rest of its line is dropped up to a bar
// or apostrophe outside a literal. In "a = 1\nnQty = empty()\nb = 2" the line feed before nQty is
// replaced by " \r\n " and the one before b stays. The name nQty also occurs in the nQtyMax line,
// which comes first; both declare numbers, so the value is 0 either way. Unlike target, these
// keywords are case sensitive.
INSTANTIATE_TEST_SUITE_P(
    Statements, EmptyAndDefault,
    ::testing::Values(
        EmptyCase{"NumberVariable", "nQty = empty()", " \r\n nQty = 0 \r\n "},
        EmptyCase{"NameInsideAnEarlierDeclaration", "nQtyMax = empty ( )", " \r\n nQtyMax = 0 \r\n "},
        EmptyCase{"SixthWordWithAQuote", "sName=empty()", " \r\n sName = \" \" \r\n "},
        EmptyCase{"ShortDeclaration", "sCity = default()", " \r\n sCity = \" \" \r\n "},
        EmptyCase{"RestOfTheLineIsDropped", "sCity = empty() & \"x\"", " \r\n sCity = \" \" \r\n "},
        EmptyCase{"CommentStaysBehind", "sCity = empty() | why", " \r\n sCity = \" \" \r\n | why"},
        EmptyCase{"CallInACommentIsLeft", "x = 1 | sCity = empty()", "x = 1 | sCity = empty()"},
        EmptyCase{"CallAfterAnApostropheIsLeft", "x = 1 ' sCity = empty()", "x = 1 ' sCity = empty()"},
        EmptyCase{"ApostropheCommentStaysBehind", "sCity = empty() ' why", " \r\n sCity = \" \" \r\n ' why"},
        EmptyCase{"CallInALiteralIsLeft", "sCity = \"empty()\"", "sCity = \"empty()\""},
        EmptyCase{"BarInALiteralIsText", "sCity = \"a|b\" & default()", " \r\n sCity = \" \" \r\n "},
        EmptyCase{"CapitalCallIsLeft", "sCity = Empty()", "sCity = Empty()"},
        EmptyCase{"LineOfItsOwnInsideAText", "a = 1\nnQty = empty()\nb = 2",
                  "a = 1 \r\n nQty = 0 \r\n \nb = 2"},
        EmptyCase{"DefaultInsideALiteralIsText", "sCity = \"a = default()\" & sName",
                  "sCity = \"a = default()\" & sName"},
        EmptyCase{"BothKeywords", "nQty = empty()\nsCity = default()",
                  " \r\n nQty = 0 \r\n  \r\n sCity = \" \" \r\n "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmptyAndDefaultErrors, AnUndeclaredVariableFailsWith999)
{
    // No declarations at all and declarations that lack zz must end in the same error.
    for (const QString& variables : {QString(), Variables}) {
        LegacyHarness h;
        h.ctx.variablesText = variables;
        QString out = QStringLiteral("left over");
        EXPECT_FALSE(LegacyValueRewriter(h.ctx).replaceEmptyDefaultTarget(
            SourceAppl, TargetAppl, QStringLiteral("zz = empty()"), out));
        EXPECT_TRUE(out.isEmpty());
        // The statement follows "for rules" without a blank, hence "ruleszz = empty()".
        EXPECT_EQ(h.log(), QStringLiteral(
                               "\t\tERROR:in Replace_Empty_Default()  ErrNo. 999: Variable zz Not declared. "
                               "Please declare the variable in Variable/include section of Zelk. \r\n"
                               "Hint : for ruleszz = empty()\r\n"));
    }
}

} // namespace
} // namespace qorx::xmlgen::legacy::test
