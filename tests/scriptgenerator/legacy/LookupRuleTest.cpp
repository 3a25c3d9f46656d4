/*
 * Checks how get_code lookups in rule texts are rewritten, either into calls of generated script
 * functions or, for a rule that is nothing but the lookup, into a Select Case in place. The
 * fixture loads a small document and a set of conversion codes into the shared state, and the
 * tests then pass rule texts to LookupRule or withLookupCalls. The rewritten text comes back to
 * the caller, while the functions it calls gather in state.lookupFunctions, so a test must
 * translate first and look at the functions afterwards. Tables of cases cover field rules, texts
 * outside a rule, lone lookups and the errors for lookups that cannot be written.
 */
#include "LookupRule.h"
#include "LegacyTestSupport.h"

#include <gtest/gtest.h>

using namespace qorx::scriptgen::legacy;
using namespace qorx::scriptgen::legacy::test;

namespace {

// The least that load() needs here: a root whose TARGETTABLES gives the target table, and an INFO
// child for ObjInfoNode.
const char* const Document = R"X(<TCIBD001 TYPE="M" TARGETTABLES="tcibd001"><INFO/></TCIBD001>)X";

// Within an element "~|~" parts the pairs and "-" parts a value from its result, so SEX turns M
// into 1 and F into 2. The other codes are there for their names: A-B and A.B both become A_B in a
// function name, and unit and UNIT differ in letter case alone.
const char* const Codes =
    R"(<CONVERSION-CODES><SEX>M-1~|~F-2</SEX><ABC>a-b</ABC><A-B>x-1</A-B><A.B>x-2</A.B>)"
    R"(<unit>x-3</unit><UNIT>x-4</UNIT></CONVERSION-CODES>)";

// GoogleTest builds a new fixture object for each test, so the functions and the names already
// taken never carry over from one case to the next.
class LookupFixture : public StateFixture
{
protected:
    void SetUp() override
    {
        // An override replaces the base version, so it has to be called by hand; without it the
        // clock would not be fixed for these tests.
        StateFixture::SetUp();
        load(QString::fromLatin1(Document));
        // The state keeps a node handle into the code document, which the fixture owns, so the
        // codes stay readable for as long as the test runs.
        loadConversionCodes(QString::fromLatin1(Codes));
    }
    // Translates a rule for column C of table tcibd001. That pair is where var_tcibd001_c in the
    // expected texts comes from, with the column in lower case.
    QString withCalls(const char* rule)
    {
        return LookupRule(state, QStringLiteral("tcibd001"), QStringLiteral("C"))
            .withCalls(QString::fromLatin1(rule));
    }
    // The names of the script's lookup functions, in the order they were made.
    QStringList functions() const
    {
        // The 9 is the length of "Function ": in "Function get_code_ABC(CodeValue)" the
        // parenthesis stands at 21, so 12 characters from position 9 give get_code_ABC. "End
        // Function" lines do not start with the word and are passed over, and with no functions
        // made the list is empty.
        QStringList names;
        for (const QString& line : state.lookupFunctions.split(CRLF))
            if (line.startsWith(QStringLiteral("Function ")))
                names << line.mid(9, line.indexOf(QLatin1Char('(')) - 9);
        return names;
    }
};

struct CallCase
{
    // Becomes the suffix of the test's name, so it must be unique in its table and hold letters
    // and digits only.
    const char* name;
    const char* rule;
    const char* expected;
    // In the order of their making and without repeats: a code looked up twice is listed once, and
    // a nested lookup comes after the one around it.
    QStringList functions;
};

// The fixture already descends from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class LookupCalls : public LookupFixture, public ::testing::WithParamInterface<CallCase>
{
};

// Each lookup becomes a call of its code's function where it stands, whatever stands around it;
// the rest of the rule keeps its bytes.
TEST_P(LookupCalls, StandWhereTheLookupStood)
{
    const CallCase& c = GetParam();
    EXPECT_EQ(withCalls(c.rule).toStdString(), std::string(c.expected));
    // Must follow the translation above, which is what fills the list read here.
    EXPECT_EQ(functions(), c.functions);
}

// Names are told apart without regard to letter case, as VBScript does: after get_code_unit the
// code UNIT gets get_code_UNIT_2, just as A.B gets get_code_A_B_2 after A-B. Blanks around the
// code and the value go, but a "_" continuation stays inside the call. Text between select and
// selectdo is left alone, while the body up to endselect is translated. A lookup standing as a
// statement, even after Then or Else, becomes an assignment to the field's variable.
INSTANTIATE_TEST_SUITE_P(
    Rules, LookupCalls,
    ::testing::Values(
        CallCase{"TwoLookupsInOneRule",
                 "x = get_code(\"SEX\", a) & get_code(\"ABC\", b)",
                 "x = get_code_SEX(a) & get_code_ABC(b)",
                 {"get_code_SEX", "get_code_ABC"}},
        CallCase{"OneCodeTwice",
                 "x = get_code(\"SEX\", a) & \"/\" & get_code(\"SEX\", b)",
                 "x = get_code_SEX(a) & \"/\" & get_code_SEX(b)",
                 {"get_code_SEX"}},
        CallCase{"InAnElseIf",
                 "If a = 1 Then\r\nx = 1\r\nElseIf get_code(\"SEX\", v) = \"1\" Then\r\nx = 2\r\nEnd If",
                 "If a = 1 Then\r\nx = 1\r\nElseIf get_code_SEX(v) = \"1\" Then\r\nx = 2\r\nEnd If",
                 {"get_code_SEX"}},
        CallCase{"InALoopsConditions",
                 "Do While get_code(\"SEX\", v) <> \"1\"\r\nv = \"M\"\r\nLoop\r\nDo\r\nv = \"F\"\r\n"
                 "Loop Until get_code(\"SEX\", v) = \"2\"",
                 "Do While get_code_SEX(v) <> \"1\"\r\nv = \"M\"\r\nLoop\r\nDo\r\nv = \"F\"\r\n"
                 "Loop Until get_code_SEX(v) = \"2\"",
                 {"get_code_SEX"}},
        CallCase{"InACase",
                 "Select Case get_code(\"SEX\", v)\r\nCase get_code(\"ABC\", w)\r\nx = 1\r\nEnd Select",
                 "Select Case get_code_SEX(v)\r\nCase get_code_ABC(w)\r\nx = 1\r\nEnd Select",
                 {"get_code_SEX", "get_code_ABC"}},
        CallCase{"Nested",
                 "x = get_code(\"SEX\", get_code ( \"ABC\" ,  v ) & \"M\")",
                 "x = get_code_SEX(get_code_ABC(v) & \"M\")",
                 {"get_code_SEX", "get_code_ABC"}},
        CallCase{"StatementsOfTheirOwnGiveTheFieldItsValue",
                 "If a Then get_code(\"SEX\", v) Else get_code(\"ABC\", v)\r\nget_code(\"SEX\", w) ' last",
                 "If a Then var_tcibd001_c = get_code_SEX(v) Else var_tcibd001_c = get_code_ABC(v)\r\n"
                 "var_tcibd001_c = get_code_SEX(w) ' last",
                 {"get_code_SEX", "get_code_ABC"}},
        CallCase{"ContinuedOnTheNextLine",
                 "x = get_code(\"SEX\", _\r\n  v) & \"a\"",
                 "x = get_code_SEX(_\r\n  v) & \"a\"",
                 {"get_code_SEX"}},
        CallCase{"InsideLiteralsAndCommentsNoLookup",
                 "x = \"get_code(\"\"SEX\"\", v)\" ' get_code(\"NOSUCH\", v)",
                 "x = \"get_code(\"\"SEX\"\", v)\" ' get_code(\"NOSUCH\", v)",
                 {}},
        CallCase{"InASelectsBodyButNotInItsSql",
                 "select * from t where t_a = get_code(@@@SEX@@@, v) selectdo\r\n"
                 "If get_code(\"ABC\", t_a) = \"b\" Then get_code(\"SEX\", t_b)\r\nendselect",
                 "select * from t where t_a = get_code(@@@SEX@@@, v) selectdo\r\n"
                 "If get_code_ABC(t_a) = \"b\" Then var_tcibd001_c = get_code_SEX(t_b)\r\nendselect",
                 {"get_code_ABC", "get_code_SEX"}},
        CallCase{
            "CodesNoNameCanHoldAndLetterCases",
            "x = get_code(\"A-B\", v) & get_code(\"A.B\", v) & get_code(\"unit\", v) & get_code(\"UNIT\", v)",
            "x = get_code_A_B(v) & get_code_A_B_2(v) & get_code_unit(v) & get_code_UNIT_2(v)",
            {"get_code_A_B", "get_code_A_B_2", "get_code_unit", "get_code_UNIT_2"}}),
    [](const ::testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

struct TextCase
{
    const char* name;
    const char* text;
    const char* expected;
    // Empty where the text holds no lookup outside literals and comments.
    QStringList functions;
};

class LookupCallsInTexts : public LookupFixture, public ::testing::WithParamInterface<TextCase>
{
};

// Outside a field's rule (the pre-condition, a main query's row body, the variables, a function)
// a lookup is a call of its code's function where it stands too; with no field to give a value
// to, a lookup that is a statement of its own stays a call.
TEST_P(LookupCallsInTexts, StandWhereTheLookupStood)
{
    const TextCase& c = GetParam();
    // Takes no table or column, unlike LookupRule, so the result can never name a field's
    // variable.
    EXPECT_EQ(withLookupCalls(state, QString::fromLatin1(c.text)).toStdString(), std::string(c.expected));
    EXPECT_EQ(functions(), c.functions);
}

// NOSUCH is not among the codes, yet it raises no error inside a comment, a literal or the SQL of
// a select: lookups there are not even resolved. The last case mixes a tab, quotes and a bare line
// feed to show that a text without lookups comes back unchanged, with no line ends normalised.
INSTANTIATE_TEST_SUITE_P(
    Texts, LookupCallsInTexts,
    ::testing::Values(
        TextCase{"APreconditionsCondition",
                 "  If get_code ( \"SEX\" ,  \"M\" )   =  \"1\" Then  \r\n migrate items  \r\n End If  ",
                 "  If get_code_SEX(\"M\")   =  \"1\" Then  \r\n migrate items  \r\n End If  ",
                 {"get_code_SEX"}},
        TextCase{"ARowBodysElseIfAndLoop",
                 "If a = 1 Then\r\nx = 1\r\nElseIf get_code(\"SEX\", items_sex) = \"2\" Then\r\nx = 2\r\n"
                 "End If\r\nDo While get_code(\"ABC\", v) <> \"b\"\r\nv = \"a\"\r\nLoop\r\ndump 1",
                 "If a = 1 Then\r\nx = 1\r\nElseIf get_code_SEX(items_sex) = \"2\" Then\r\nx = 2\r\n"
                 "End If\r\nDo While get_code_ABC(v) <> \"b\"\r\nv = \"a\"\r\nLoop\r\ndump 1",
                 {"get_code_SEX", "get_code_ABC"}},
        TextCase{"ASelectdoBodyButNotItsSql",
                 "select * from t where t_a = get_code(@@@NOSUCH@@@, v) selectdo\r\n"
                 "If get_code(\"SEX\", t_s) = \"1\" Then dump 1\r\nendselect",
                 "select * from t where t_a = get_code(@@@NOSUCH@@@, v) selectdo\r\n"
                 "If get_code_SEX(t_s) = \"1\" Then dump 1\r\nendselect",
                 {"get_code_SEX"}},
        TextCase{
            "AFunction",
            "Function F(u)\r\n\tF = UCase(get_code(\"SEX\", u)) ' get_code(\"NOSUCH\", u)\r\nEnd Function",
            "Function F(u)\r\n\tF = UCase(get_code_SEX(u)) ' get_code(\"NOSUCH\", u)\r\nEnd Function",
            {"get_code_SEX"}},
        TextCase{"TheVariables",
                 "\r\nDim k\r\nk = get_code(\"ABC\", \"a\") & get_code(\"ABC\", k)\r\n",
                 "\r\nDim k\r\nk = get_code_ABC(\"a\") & get_code_ABC(k)\r\n",
                 {"get_code_ABC"}},
        TextCase{"AStatementOfItsOwnStaysACall",
                 "If a Then get_code(\"SEX\", v) Else get_code(\"ABC\", v)",
                 "If a Then get_code_SEX(v) Else get_code_ABC(v)",
                 {"get_code_SEX", "get_code_ABC"}},
        TextCase{"NoLookupKeepsEveryByte",
                 "x = \"get_code(\"\"SEX\"\", v)\t|&<'\" ' get_code(\"NOSUCH\", v)\r\n\tGet_Code_SEX = 1\n",
                 "x = \"get_code(\"\"SEX\"\", v)\t|&<'\" ' get_code(\"NOSUCH\", v)\r\n\tGet_Code_SEX = 1\n",
                 {}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST_F(LookupFixture, AFunctionTakesNoNameTheScriptUses)
{
    // Has to come before the translation, since a name is chosen when the code is first looked up.
    // The reserved Get_Code_SEX differs in letter case only, and still pushes the new function to
    // get_code_SEX_2.
    reserveNames(state, QStringLiteral("Function Get_Code_SEX(x)\r\n\tGet_Code_SEX = x\r\nEnd Function"));
    EXPECT_EQ(withCalls("x = get_code(\"SEX\", v) & 1"), QStringLiteral("x = get_code_SEX_2(v) & 1"));
}

TEST_F(LookupFixture, EachCodesFunctionIsAFunctionOverItsPairs)
{
    // The returned text does not matter here; two lookups of one code are made to show that its
    // function is written once.
    withCalls("x = get_code(\"ABC\", v) & get_code(\"ABC\", w)");
    // Compared as a whole, so the line break in front and the missing one at the end count too. A
    // value without a pair falls to Case Else and gives Empty.
    EXPECT_EQ(state.lookupFunctions, CRLF + "Function get_code_ABC(CodeValue)" + CRLF + T +
                                         "Select Case CodeValue" + CRLF + T + "Case " + Q + "a" + Q + ":" +
                                         CRLF + T + T + "get_code_ABC = " + Q + "b" + Q + CRLF + T +
                                         "Case Else" + CRLF + T + T + "get_code_ABC = Empty" + CRLF + T +
                                         "End Select" + CRLF + "End Function");
}

struct WholeCase
{
    const char* name;
    const char* rule;
    // When true, no function may be made either.
    bool alone; // the rule keeps a Select Case in place of the lookup's line
};

class LookupAlone : public LookupFixture, public ::testing::WithParamInterface<WholeCase>
{
};

// A rule that is the lookup alone (the call, or a variable given it, on the rule's last line,
// after lines that compute what it looks up) keeps the Select Case that sets the field's variable
// in place of its line; any other rule calls the code's function.
TEST_P(LookupAlone, KeepsItsSelectCaseAndAnyOtherRuleCallsTheFunction)
{
    const WholeCase& c = GetParam();
    QString code;
    // Failure can show as a false result with the reason in state.ErrorMessage, hence the message
    // printed here; the script text comes back through code.
    ASSERT_TRUE(LookupRule(state, QStringLiteral("tcibd001"), QStringLiteral("C"))
                    .translate(QString::fromLatin1(c.rule), SubKind, code))
        << state.ErrorMessage.toStdString();
    if (c.alone) {
        // Only the end is compared, because lines before the lookup, such as v = "M", stay in
        // front of the Select Case. The field's variable is set even where the rule gave the
        // lookup to x.
        EXPECT_TRUE(code.endsWith("Select Case v" + CRLF + "Case " + Q + "M" + Q + ":" + CRLF + T +
                                  "var_tcibd001_c = " + Q + "1" + Q + CRLF + "Case " + Q + "F" + Q + ":" +
                                  CRLF + T + "var_tcibd001_c = " + Q + "2" + Q + CRLF + "Case Else" + CRLF +
                                  T + "var_tcibd001_c = Empty" + CRLF + "End Select"))
            << code.toStdString();
        EXPECT_TRUE(state.lookupFunctions.isEmpty());
    } else {
        EXPECT_FALSE(code.contains(QStringLiteral("Select Case"))) << code.toStdString();
        EXPECT_TRUE(code.contains(QStringLiteral("get_code_SEX("))) << code.toStdString();
        // With two nested lookups the outer one's function is made first, so the first name is
        // get_code_SEX in these cases as well.
        EXPECT_EQ(functions().first(), QStringLiteral("get_code_SEX"));
    }
}

// A comment on the lookup's own line and blank lines after it still leave the lookup alone, but a
// comment line of its own below it does not. A lookup inside an If is not alone either, although
// it is a statement by itself.
INSTANTIATE_TEST_SUITE_P(
    Rules, LookupAlone,
    ::testing::Values(WholeCase{"TheCall", "  get_code ( \"SEX\" ,  v )  ", true},
                      WholeCase{"AVariableGivenTheCallAfterLines",
                                "v = \"M\"\r\nx = get_code(\"SEX\", v) ' note\r\n\r\n", true},
                      WholeCase{"LinesAfterTheCall", "x = get_code(\"SEX\", v)\r\nx = x & \"!\"", false},
                      WholeCase{"ACommentLineAfterTheCall", "x = get_code(\"SEX\", v)\r\n' note", false},
                      WholeCase{"PartOfAnExpression", "x = \"<\" & get_code(\"SEX\", v)", false},
                      WholeCase{"TwoLookups", "get_code(\"SEX\", get_code(\"ABC\", v))", false},
                      WholeCase{"InsideAnIf", "If a Then\r\nget_code(\"SEX\", v)\r\nEnd If", false}),
    [](const ::testing::TestParamInfo<WholeCase>& info) { return std::string(info.param.name); });

struct BadLookup
{
    const char* name;
    const char* rule;
    // The number carried by the QorxError: 217 for an unknown code, 5 for a lookup that is not
    // well formed.
    long number;
    // A part of the description, not necessarily the whole of it.
    const char* text;
};

class BadLookups : public LookupFixture, public ::testing::WithParamInterface<BadLookup>
{
};

// An unknown conversion code is error 217 wherever the lookup stands; a lookup without a code and
// a value in parentheses cannot be written.
TEST_P(BadLookups, AreRefusedWithTheirError)
{
    const BadLookup& c = GetParam();
    try {
        QString code;
        // The result is ignored, since these errors must arrive as exceptions and not as a false
        // return. Reaching FAIL means nothing was thrown; it records the failure and returns, so
        // the handler below does not see it.
        LookupRule(state, QStringLiteral("tcibd001"), QStringLiteral("C"))
            .translate(QString::fromLatin1(c.rule), SubKind, code);
        FAIL() << "no error";
    } catch (const qorx::QorxError& e) {
        EXPECT_EQ(e.number(), c.number);
        EXPECT_TRUE(e.description().contains(QLatin1String(c.text))) << e.description().toStdString();
    }
}

// Outside a field's rule as in it.
TEST_P(BadLookups, AreRefusedWithTheirErrorInAnyText)
{
    const BadLookup& c = GetParam();
    try {
        // Runs the same table through the free function, so both ways in must agree on number and
        // text.
        withLookupCalls(state, QString::fromLatin1(c.rule));
        FAIL() << "no error";
    } catch (const qorx::QorxError& e) {
        EXPECT_EQ(e.number(), c.number);
        EXPECT_TRUE(e.description().contains(QLatin1String(c.text))) << e.description().toStdString();
    }
}

// A line break without "_" ends the statement, so in UnclosedOnItsLine the parenthesis on the next
// line does not close the call; the same break after "_" is accepted in ContinuedOnTheNextLine.
INSTANTIATE_TEST_SUITE_P(
    Rules, BadLookups,
    ::testing::Values(BadLookup{"UnknownCodeAlone", "get_code(\"NOSUCH\", v)", 217,
                                "Conversion code NOSUCH not present in Conversion code XML. Cannot proceed."},
                      BadLookup{"UnknownCodeInACondition", "If get_code(\"NOSUCH\", v) = 1 Then x = 1", 217,
                                "Conversion code NOSUCH not present in Conversion code XML. Cannot proceed."},
                      BadLookup{"NoComma", "x = 1 & get_code(\"SEX\")", 5,
                                "get_code needs a conversion code and a value"},
                      BadLookup{"UnclosedOnItsLine", "x = get_code(\"SEX\", v\r\n)", 5,
                                "get_code needs a conversion code and a value"}),
    [](const ::testing::TestParamInfo<BadLookup>& info) { return std::string(info.param.name); });

} // namespace
