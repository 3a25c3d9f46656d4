// The proposed rule texts, from the worked examples and the edge cases of the rule format.

#include "RecodingRule.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace qorx::test {
namespace {

using recoding::RecodingRule;

// One row of the table: the arguments for building a rule and the exact text expected. The texts
// stay plain char pointers, so filling the static table builds no QString; the test body decodes
// them as UTF-8.
struct RuleCase
{
    const char* name;
    const char* key;
    const char* rule;
    // Zero makes the rule an expression, which the lookup encloses. The rows with 1, 5 and -1 are
    // statements: their text stays in front, and an assignment to the key's variable follows on a
    // new line.
    qint16 type;
    const char* domainType;
    qint32 length;
    const char* expected;
    // The rule of a profile whose sources are legacy tables and files: the legacy spelling, with
    // the code and the value alone.
    bool legacy = false;
};

// GoogleTest finds this function through the argument's namespace and prints the row's name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

class ApplyGetCodeTest : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(ApplyGetCodeTest, BuildsTheProposedRule)
{
    const RuleCase& c = GetParam();
    const QString key = QString::fromUtf8(c.key), rule = QString::fromUtf8(c.rule);
    // The legacy builder takes neither the domain type nor the length, so those columns have no
    // effect in a legacy row: LegacyExpression has type L and length 30, yet expects neither val(
    // ) nor a number.
    EXPECT_EQ(c.legacy ? RecodingRule::legacyGetcode(key, rule, c.type, QStringLiteral("CNV1"))
                       : RecodingRule::applygetcode(key, rule, c.type, QString::fromUtf8(c.domainType),
                                                    QStringLiteral("CNV1"), c.length),
              QString::fromUtf8(c.expected));
}

// Spacing is part of the expected text: an expression gives GetCode("CNV1" ,src.name,30 ), while a
// statement has a blank after the comma too, as in GetCode("CNV1" , var.abcde001.name,30 ). A rule
// that already holds getcode, in capitals or inside a longer word, comes back unchanged, and the
// legacy builder keeps rules with either spelling of the lookup. For an expression, a bar outside
// a string on the last line starts a comment, which is moved behind the closing parenthesis; a bar
// on an earlier line stays where it is.
const RuleCase kRules[] = {
    {"ExpressionOfAStringDomain", "abcde001.name", "src.name", 0, "S", 30, "GetCode(\"CNV1\" ,src.name,30 )"},
    {"ExpressionOfANumericDomain", "abcde001.name", "src.name", 0, "L", 0,
     "val(GetCode(\"CNV1\" ,src.name,0 ))"},
    {"StatementOfAStringDomain", "abcde001.name", "if a then\r\n\tvar.x = 1\r\nendif", 1, "S", 30,
     "if a then\r\n\tvar.x = 1\r\nendif\r\nvar.abcde001.name = GetCode(\"CNV1\" , var.abcde001.name,30 )"},
    {"StatementOfANumericDomain", "abcde001.pric(2)", "x = 1", 5, "D", 0,
     "x = 1\r\nvar.abcde001.pric(2) = val(GetCode(\"CNV1\" , var.abcde001.pric(2),0 ))"},
    {"NegativeRuleTypeIsAStatement", "abcde001.name", "x", -1, "S", 30,
     "x\r\nvar.abcde001.name = GetCode(\"CNV1\" , var.abcde001.name,30 )"},
    {"StatementEndingInALineBreakGetsAnEmptyLine", "abcde001.name", "x = 1\r\n", 1, "S", 30,
     "x = 1\r\n\r\nvar.abcde001.name = GetCode(\"CNV1\" , var.abcde001.name,30 )"},
    {"RuleAlreadyRecodedIsKept", "abcde001.name", "getCode(\"CNV1\" ,src.name,30 )", 0, "S", 30,
     "getCode(\"CNV1\" ,src.name,30 )"},
    {"GetCodeInCapitalsIsKept", "abcde001.name", "GETCODE(x)", 1, "L", 0, "GETCODE(x)"},
    {"GetCodeInsideALongerWordIsKept", "abcde001.name", "mygetcodes(src.name)", 0, "S", 30,
     "mygetcodes(src.name)"},
    {"LowerCaseDIsNotNumeric", "abcde001.name", "src.name", 0, "d", 0, "GetCode(\"CNV1\" ,src.name,0 )"},
    {"TypeBIsNotNumeric", "abcde001.name", "src.name", 0, "B", 0, "GetCode(\"CNV1\" ,src.name,0 )"},
    {"EmptyTypeIsNotNumeric", "abcde001.name", "src.name", 0, "", 0, "GetCode(\"CNV1\" ,src.name,0 )"},
    {"TypeIIsNumeric", "abcde001.name", "src.name", 0, "I", 0, "val(GetCode(\"CNV1\" ,src.name,0 ))"},
    {"TypeFIsNumeric", "abcde001.name", "src.name", 0, "F", 0, "val(GetCode(\"CNV1\" ,src.name,0 ))"},
    {"TwoLettersAreNotNumeric", "abcde001.name", "src.name", 0, "DD", 0, "GetCode(\"CNV1\" ,src.name,0 )"},
    {"NegativeLengthKeepsItsSign", "abcde001.name", "src.name", 0, "S", -4,
     "GetCode(\"CNV1\" ,src.name,-4 )"},
    {"QuotesAndSemicolonsStayAsTheyAre", "abcde001.name", "\"a;'b\"", 0, "S", 3,
     "GetCode(\"CNV1\" ,\"a;'b\",3 )"},
    // A comment inside the parentheses would swallow them.
    {"TrailingCommentFollowsTheParenthesis", "abcde001.name", "b.text | upper case later", 0, "S", 30,
     "GetCode(\"CNV1\" ,b.text,30 ) | upper case later"},
    {"TrailingCommentOfANumericExpression", "abcde001.name", "b.qty|x", 0, "L", 0,
     "val(GetCode(\"CNV1\" ,b.qty,0 ))|x"},
    {"BarInAStringIsNoComment", "abcde001.name", "\"a|b\" & b.text", 0, "S", 30,
     "GetCode(\"CNV1\" ,\"a|b\" & b.text,30 )"},
    {"BarAfterAStringIsAComment", "abcde001.name", "\"a|b\" & b.text | \"joined\" | twice", 0, "S", 30,
     "GetCode(\"CNV1\" ,\"a|b\" & b.text,30 ) | \"joined\" | twice"},
    {"CommentOfAnEarlierLineStays", "abcde001.name", "a | first\r\n+ b", 0, "S", 30,
     "GetCode(\"CNV1\" ,a | first\r\n+ b,30 )"},
    {"CommentOnALastLineOfItsOwn", "abcde001.name", "a\r\n| note", 0, "S", 30,
     "GetCode(\"CNV1\" ,a,30 )\r\n| note"},
    {"StatementKeepsItsComment", "abcde001.name", "x = 1 | one", 1, "S", 30,
     "x = 1 | one\r\nvar.abcde001.name = GetCode(\"CNV1\" , var.abcde001.name,30 )"},
    {"LegacyExpression", "abcde001.name", "src.name", 0, "L", 30, "get.code(\"CNV1\" ,src.name )", true},
    {"LegacyExpressionKeepsItsTrailingComment", "abcde001.name", "b.text | later", 0, "S", 30,
     "get.code(\"CNV1\" ,b.text ) | later", true},
    {"LegacyStatement", "abcde001.name", "x = 1", 1, "S", 30,
     "x = 1\r\nvar.abcde001.name = get.code(\"CNV1\" , var.abcde001.name )", true},
    {"LegacyRuleWithTheLegacyLookupIsKept", "abcde001.name", "get.code(\"UNIT\", src.unit)", 0, "S", 30,
     "get.code(\"UNIT\", src.unit)", true},
    {"LegacyRuleWithTheTargetLookupIsKept", "abcde001.name", "GetCode(\"CNV1\" ,src.name,30 )", 0, "S", 30,
     "GetCode(\"CNV1\" ,src.name,30 )", true},
};

// The row names become the test names, so each must be unique and hold only letters, digits or
// underscores; GoogleTest stops on others. One case can then be run alone, such as
// Rules/ApplyGetCodeTest.BuildsTheProposedRule/LegacyStatement.
INSTANTIATE_TEST_SUITE_P(Rules, ApplyGetCodeTest, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ApplyGetCode, ACodeHoldingAQuoteEntersTheRuleUnaltered)
{
    // RuleCase has no field for the conversion code, as its rows share CNV1, so this case with
    // another code calls the builder directly.
    EXPECT_EQ(RecodingRule::applygetcode(QStringLiteral("abcde001.name"), QStringLiteral("src.name"), 0,
                                         QStringLiteral("S"), QStringLiteral("C\"1"), 30),
              QStringLiteral("GetCode(\"C\"1\" ,src.name,30 )"));
}

} // namespace
} // namespace qorx::test
