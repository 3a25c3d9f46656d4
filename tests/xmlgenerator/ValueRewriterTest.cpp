/*
 * Checks the rewriting of the shorthands target(...), empty() and default() into concrete values.
 * The table of cases sends one text at a time through replaceEmptyDefaultTarget, which finds a
 * variable's type in the context's varSectionText and looks up constants and domains in the
 * repository. The tests after it cover the failures: a variable without a declaration, a look-up
 * that throws, and a malformed constant reference. varSectionText has to be set before the call,
 * since the type of an assigned variable comes from nowhere else.
 */
#include "GeneratorFixture.h"
#include "ValueRewriter.h"

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::xmlgen;
using namespace qorx::xmlgen::test;

namespace {

// The order of the lines matters. var.ab stands before var.a and its line contains that name too,
// so var.a = empty() takes the type long and gives 0, not the 0.0 of a double. var.str carries its
// length 8 in brackets, while var.one has none and is filled with 1 blank.
const QString Variables = QStringLiteral("long var.ab\r\r\ndouble var.a\r\r\nlong var.qty\r\r\ndouble var.real\r\r\n"
                                         "string var.str(8)\r\r\nstring var.one\r\r\nlong var.d\r\r\n"
                                         "extern domain tsdate var.utc\r\r\nstatic domain tsstat var.e\r\r\n"
                                         "record var.rec\r\r\n");

RepositoryRows rowsWithDateDomain()
{
    RepositoryRows rows = sampleRows();
    // The domain tsdate is stored as cpac ts and cdom date. Its type K is what turns var.utc =
    // empty() into utc(0,0).
    rows.add(QStringLiteral("zqddi220"), {{"appl", QStringLiteral("sapp")}, {"cpac", QStringLiteral("ts")},
                                          {"cdom", QStringLiteral("date")}, {"type", QStringLiteral("K")}, {"leng", 0}});
    return rows;
}

struct RewriteCase
{
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // characters that GoogleTest allows there.
    const char* name;
    const char* input;
    const char* expected;
};

class ReplaceEmptyDefaultTarget : public ::testing::TestWithParam<RewriteCase>
{
};

TEST_P(ReplaceEmptyDefaultTarget, RewritesShorthands)
{
    GeneratorHarness h(rowsWithDateDomain());
    h.ctx.varSectionText = Variables;
    // The old content shows that the result replaces the text in out, even when there is nothing
    // to rewrite.
    QString out = QStringLiteral("stale");
    ASSERT_TRUE(ValueRewriter(h.ctx).replaceEmptyDefaultTarget(QStringLiteral("sapp"), QStringLiteral("tapp"),
                                                               QString::fromLatin1(GetParam().input), out))
        << h.log().toStdString();
    EXPECT_EQ(out, QString::fromLatin1(GetParam().expected));
    // An unknown constant passes this check as well: it is reported by a comment inside the
    // rewritten text, not through the log or the return value.
    EXPECT_EQ(h.log(), QString());
}

// A rewritten assignment is set off by a blank, CR LF and a blank on either side. In
// LineInTheMiddle this takes the place of the LF before the line and the CR after it, so a keeps
// its CR and b its LF, which gives the mixed line ends of the expected text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceEmptyDefaultTarget,
    ::testing::Values(
        RewriteCase{"NothingToRewrite", "x = 1", "x = 1"},
        RewriteCase{"TargetWithBlanksBeforeBracket", "a = target \t(tdstat.open)", "a = 3"},
        RewriteCase{"TargetFollowedByLettersIsNoCall", "a = targetx(tdstat.open)",
                    "a = targetx(tdstat.open)"},
        RewriteCase{"OnlyFirstUpperCaseTargetIsFound", "a = TARGET(tdstat.open) + TARGET(tdstat.open)",
                    "a = 3 + TARGET(tdstat.open)"},
        RewriteCase{"UnknownConstantIsCommented", "a = target(tdstat.nope)",
                    "a = (tdstat.nope)| ENUM Constant tdstat.nope NOT FOUND in the DATA DICTIONARY"},
        RewriteCase{"EmptyLong", "var.qty = empty()", " \r\n var.qty = 0 \r\n "},
        RewriteCase{"EmptyDouble", "var.real = empty()", " \r\n var.real = 0.0 \r\n "},
        RewriteCase{"EmptyStringWithLength", "var.str = empty()",
                    " \r\n var.str = String.Set$(\" \",8) \r\n "},
        RewriteCase{"EmptyStringWithoutLength", "var.one = empty()",
                    " \r\n var.one = String.Set$(\" \",1) \r\n "},
        RewriteCase{"DefaultKeepsItsComment", "var.d = default() | old rule",
                    " \r\n var.d = 0 \r\n | old rule"},
        RewriteCase{"LineInTheMiddle", "a\r\nvar.qty = empty()\r\nb", "a\r \r\n var.qty = 0 \r\n \nb"},
        RewriteCase{"CallInsideCommentStays", "x | var.qty = empty()", "x | var.qty = empty()"},
        RewriteCase{"CallWithoutAssignmentStays", "if isempty(x) then", "if isempty(x) then"},
        RewriteCase{"FirstLineNamingTheVariableWins", "var.a = empty()", " \r\n var.a = 0 \r\n "},
        RewriteCase{"UtcDomain", "var.utc = empty()", " \r\n var.utc = utc(0,0) \r\n "},
        RewriteCase{"EnumerationDomainAfterStorageWord", "var.e = empty()", " \r\n var.e = 0 \r\n "},
        RewriteCase{"TypeWithoutEmptyValueKeepsItsCall", "var.rec = empty()", "var.rec = empty()"},
        // A literal is data: a call, a comment sign or an "=" inside one is text.
        RewriteCase{"TargetInsideALiteralStays", "a = \"target(tdstat.open)\" & target(tdstat.open)",
                    "a = \"target(tdstat.open)\" & 3"},
        RewriteCase{"CallInsideALiteralStays", "var.str = \"empty()\"", "var.str = \"empty()\""},
        RewriteCase{"BarInsideALiteralIsNoComment", "var.qty = empty() + len(\"a|b\") | note",
                    " \r\n var.qty = 0 \r\n | note"},
        RewriteCase{"EqualsInsideALiteralIsNoAssignment", "f(\"a=b\", empty())", "f(\"a=b\", empty())"}),
    [](const auto& info) { return std::string(info.param.name); });

// These plain tests share the fixture's name but form a suite of their own: the table runs as
// Cases/ReplaceEmptyDefaultTarget, so a filter that starts with the bare name misses it.
TEST(ReplaceEmptyDefaultTarget, UndeclaredVariableFailsWith999)
{
    GeneratorHarness h;
    h.ctx.varSectionText = Variables;
    QString out;
    EXPECT_FALSE(ValueRewriter(h.ctx).replaceEmptyDefaultTarget(QStringLiteral("sapp"), QStringLiteral("tapp"),
                                                                QStringLiteral("var.zz = empty()"), out));
    EXPECT_EQ(out, QString());
    const QString line = QStringLiteral("\t\tERROR:in Replace_Empty_Default()  ErrNo. 999: Variable var.zz Not declared. "
                                        "Please declare the variable in Variable/include section of Zelk. ");
    // The log holds the message with a line end, errorDescription the same message without one.
    EXPECT_EQ(h.log(), line + QStringLiteral("\r\n"));
    EXPECT_EQ(h.ctx.errorDescription, line);
}

TEST(ReplaceEmptyDefaultTarget, EmptyVariableSectionFailsWith999)
{
    GeneratorHarness h;
    QString out;
    EXPECT_FALSE(ValueRewriter(h.ctx).replaceEmptyDefaultTarget(QStringLiteral("sapp"), QStringLiteral("tapp"),
                                                                QStringLiteral("var.qty = empty()"), out));
    EXPECT_TRUE(h.log().contains(QStringLiteral("ErrNo. 999: Variable var.qty Not declared.")));
}

// An enumeration look-up whose database fails.
class BrokenConstants : public MemoryRepository
{
public:
    BrokenConstants() : MemoryRepository(sampleRows()) {}
    // Throwing is different from returning an empty optional: the look-up itself failed, so
    // nothing is known about the constant.
    std::optional<QVariant> enumConstant(const QString&, const QString&) override
    {
        throw QorxError(-2147467259, QStringLiteral("Database"), QStringLiteral("server closed the connection"));
    }
};

TEST(ReplaceEmptyDefaultTarget, DatabaseFailureInConstantLookupIsAnErrorNotZero)
{
    GeneratorHarness h(std::make_shared<BrokenConstants>());
    QString out;
    EXPECT_FALSE(ValueRewriter(h.ctx).replaceEmptyDefaultTarget(QStringLiteral("sapp"), QStringLiteral("tapp"),
                                                                QStringLiteral("a = target(tdstat.open)"), out));
    // The number and text of the exception are passed on, but not its source name, Database.
    EXPECT_EQ(h.ctx.errorDescription, QStringLiteral("\t\tERROR:in Replace_Empty_Default_Target()  ErrNo.-2147467259:"
                                                     "server closed the connection"));
}

TEST(EnumConstant, MalformedReferenceGivesZero)
{
    GeneratorHarness h;
    // Without the closing bracket no name can be taken out, and the result is 0 with no look-up
    // error. Blanks are dropped before the look-up, so "( td stat.open )" finds tdstat.open and
    // gives 3.
    EXPECT_EQ(ValueRewriter(h.ctx).enumConstant(QStringLiteral("tapp"), QStringLiteral("(tdstat.open")), QStringLiteral("0"));
    EXPECT_EQ(ValueRewriter(h.ctx).enumConstant(QStringLiteral("tapp"), QStringLiteral("( td stat.open )")),
              QStringLiteral("3"));
}

} // namespace
