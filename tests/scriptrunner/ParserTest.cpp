/*
 * Checks what compiling a script reports and how its text is cut into tokens. Each row of an error
 * table is compiled on its own, and its diagnostics, joined into one string, must equal the
 * expected text exactly, so a missing, additional or reordered message fails the row. A long
 * generated text covers the opposite case: it must compile without a diagnostic and keep its
 * procedures. The last test calls the tokenizer directly, because the bar is both a comment sign
 * and an ordinary character of a string.
 */
#include "Compile.h"
#include "Lexer.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using namespace qorx::script;

// Gives the diagnostics in the order the compiler lists them, one per line with no line break at
// the end; a text that compiles without errors gives an empty string.
QString diagnostics(const QString& text)
{
    // The list holds names the script may use without declaring them. No row of the table refers
    // to ObjLog, so the expected messages do not depend on it.
    const CompiledScript compiled = compileScript(text, {QStringLiteral("ObjLog")});
    QStringList lines;
    for (const Diagnostic& d : compiled.errors)
        lines << d.format(QStringLiteral("t.vbs"));
    return lines.join(QLatin1Char('\n'));
}

struct ErrorCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // characters GoogleTest accepts there, such as letters and digits.
    const char* name;
    const char* script;
    // The whole output, not a part of it. Lines and columns count from 1: in "x = Nope(1)" the
    // name starts at 1:5.
    const char* expected;
};

class ScriptErrorTest : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(ScriptErrorTest, IsReportedWithFileLineAndColumn)
{
    EXPECT_EQ(diagnostics(QString::fromLatin1(GetParam().script)), QString::fromLatin1(GetParam().expected));
}

const ErrorCase kErrorCases[] = {
    {"ClassIsNotSupported", "x = 1\nClass Box\n", "t.vbs:2:1: 'Class' is not supported"},
    {"ConstIsNotSupported", "Const k = 1", "t.vbs:1:1: 'Const' is not supported"},
    {"WhileIsNotSupported", "While x\nWend", "t.vbs:1:1: 'While' is not supported\nt.vbs:2:1: 'Wend' is not supported"},
    {"ForEachIsNotSupported", "For Each x In y\nNext", "t.vbs:1:5: 'For Each' is not supported"},
    {"IfWithoutThen", "If x = 1\n y = 2\nEnd If", "t.vbs:1:9: expected 'Then'"},
    {"IfWithoutEndIf", "If x Then\n y = 2\n", "t.vbs:3:1: expected 'End If'"},
    {"EveryBadLineIsListed", "x = \nSub s\n y = (1\nEnd Sub\nz = 1 #",
     "t.vbs:1:5: expected an expression, found end of line\nt.vbs:3:8: expected ')'\nt.vbs:5:7: '#' is not supported"},
    {"UnterminatedString", "x = \"abc\ny = 1", "t.vbs:1:5: unterminated string"},
    {"ExponentWithoutDigits", "x = 1E\ny = 2.5e+\nz = 3Ex",
     "t.vbs:1:5: '1E' is not a number\nt.vbs:2:5: '2.5e' is not a number\nt.vbs:3:5: '3E' is not a number"},
    {"ExponentBeyondTheLargestDouble", "x = 1E309", "t.vbs:1:5: '1E309' is too large a number"},
    {"LineContinuationOnlyAtTheEnd", "x = 1 _ + 2", "t.vbs:1:7: '_' continues a line only at its end"},
    {"ParenthesesAroundSeveralSubArguments", "Sub p(a, b)\nEnd Sub\np(1, 2)",
     "t.vbs:3:2: cannot use parentheses when calling a Sub"},
    {"ProcedureInsideAProcedure", "Sub a\nSub b\nEnd Sub", "t.vbs:2:1: expected 'End Sub'"},
    {"OnlyOnErrorGoToZero", "On Error GoTo 10", "t.vbs:1:15: only 'On Error GoTo 0' is supported"},
    {"LoopTestedTwice", "Do While x\nLoop Until y", "t.vbs:2:1: a loop cannot test both at 'Do' and at 'Loop'"},
    {"StrayEndIf", "x = 1\nEnd If", "t.vbs:2:1: unexpected 'End If'"},
    // Names, checked once the text parses.
    {"UnknownFunction", "x = Nope(1)", "t.vbs:1:5: 'Nope' is not defined"},
    {"UnknownProcedureStatement", "Nope 1, 2", "t.vbs:1:1: 'Nope' is not defined"},
    {"WrongNumberOfArguments", "Sub s(a)\nEnd Sub\ns 1, 2\nx = Mid(\"a\")",
     "t.vbs:3:1: 's' takes 1 argument(s), not 2\nt.vbs:4:5: 'Mid' takes 2 to 3 argument(s), not 1"},
    {"ExitOutsideItsBlock", "Exit Do\nSub s\n Exit Function\n Exit For\nEnd Sub",
     "t.vbs:1:1: 'Exit Do' outside a Do loop\nt.vbs:3:2: 'Exit Function' outside a Function\nt.vbs:4:2: 'Exit For' outside a For loop"},
    {"MemberOutsideWith", "x = .Value", "t.vbs:1:5: '.Value' outside a With block"},
    {"ProcedureDefinedTwice", "Sub s\nEnd Sub\nsub S\nEnd Sub", "t.vbs:3:1: 'S' is defined twice"},
    {"AssignmentToABuiltin", "Trim = 1", "t.vbs:1:1: cannot assign to 'Trim'"},
    {"VariableCalledAsAProcedure", "Dim x\nx", "t.vbs:2:1: 'x' is a variable, not a procedure"},
};

// A new row in the table becomes a test without a change here.
INSTANTIATE_TEST_SUITE_P(Errors, ScriptErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

// The statements of generated scripts, as the generator writes them, tab and blank placement
// included: all parse and resolve.
TEST(ScriptParserTest, GeneratedStatementFormsParse)
{
    // The odd spacing and mixed case are the point of this text, so do not tidy them. It also
    // holds an argument left out ("Err.Raise 665,,"), a colon after a Case, lines continued with
    // "_", and a last line without a line break. Sub t calls t_dump and HandleErrors before they
    // are defined, so calls must resolve against the whole text.
    const QString text = QStringLiteral(
        "'TargetTables:zqtbl.cust\r\n"
        "\r\n\tdim zqtbl_custIntRecordCount\r\n"
        "Dim fso\r\nDim strCancelFileName\r\nDim nCancelCheck\r\n"
        "Sub t()\r\n\tOn Error Resume Next\r\n\tcall t_dump\r\n\tif err then\r\n\t\tcall HandleErrors\r\n\tEnd If\r\nend sub\r\n\r\n"
        "Sub t_dump()\r\nset fso = CreateObject(\"Scripting.FileSystemObject\")\r\nnCancelCheck = 0\r\n"
        "\tObjLog.WriteLine(\"Start Execution \" & VbTab & Now()) \r\n\t"
        "\r\n\tSQLQuery = \" Select a , \" & _\r\n\t\t\"b , c \" & _\r\n\t\t\" From src\"\r\n"
        "\tIf IsNull(a)\tThen\r\n\t\ta = \"\"\r\n\tEnd if\r\n"
        "\tIf Err Then \r\n\t\tObjBadFile.close\r\n\t\tCall HandleErrors\r\n\t\tExit  Sub \r\n\tEnd If \r\n\r\n\t"
        "\tStr_Record_Value = a & \"|\"\r\n\t\t\t Str_Record_Value = Str_Record_Value & b & \"|\"\r\n\t\t\t \r\n"
        "\tIntRetValue = Objzqtbl_custTarvo.AddRecord(Str_Record_Value, Asc(\"|\"))\r\n"
        "\tIf IntRetValue <> 0 then \r\n\t\tObjLog.WriteLine (\"ERROR: \" & IntRetValue & \" - \" & \" Tarvo KVD Error.\")\r\n"
        "\t\tObjBadFile.WriteLine (Str_Record_Value)\r\n\tEnd If \r\n"
        "\tzqtbl_custIntRecordCount =  zqtbl_custIntRecordCount + 1 \r\n"
        "\tCall CheckAndCommit(999)\r\n"
        "\tnCancelCheck=nCancelCheck + 1\r\n\tIf nCancelCheck > 100 Then\r\n\t\tif CheckForCancel()= false then\r\n"
        "\t\t\tnCancelCheck = 0\r\n\t\tEnd If\r\n\tEnd if\r\n"
        "\tx  =  \"\" | a rule comment\r\n"
        "Select Case src_sex\r\nCase \"M\":\r\n\tvar_x_sex = \"1\"\r\nEnd Select\r\n"
        "End Sub\r\n"
        "Sub HandleErrors()\r\n\tObjerr.ErrorMessage = Err.Description\r\n"
        "\tObjLog.WriteLine (\"ERROR: \" & CStr(Err.Number) & \" - \" & Err.Description)\r\n"
        "\tErr.Clear   ' Clear the error.\r\nEnd Sub\r\n"
        "Sub CheckAndCommit(intNrRec)\r\n\tIf zqtbl_custIntRecordCount > intNrRec Then\r\n"
        "\t\tIntRetValue = Objzqtbl_custTarvo.ExecDbCmd(1)\r\n\t\tzqtbl_custIntRecordCount = 0 \r\n\tEnd If\r\nEnd Sub\r\n"
        "function CheckForCancel()\r\n\tCheckForCancel = False\r\n\tif fso.fileexists(strCancelFileName) then\r\n"
        "\t\tErr.Raise 665,,\"Execution of Batch Cancelled\"\r\n\t\tExit Function\r\n\tEnd If\r\nEnd function\r\n"
        "Function LogError(StrErrMessage)\r\n\tObjLog.writeline(StrErrMessage)\r\nEnd Function\r\n"
        "sub GetFromToRange(StrSrcTable,StrFrom,StrTo)\r\n\tdim strtmp\r\n\tdim arrFromTo\r\n"
        "\tstrtmp = objsplitdict.item(StrSrcTable)\r\n\tarrFromTo = split(strtmp,\"|\")\r\n"
        "\tif ubound(arrFromTo) > 0 then\r\n\t\tstrFrom = arrFromTo(0)\r\n\t\tStrTo = arrFromTo(1)\r\n\tElse \r\n"
        "\t\tstrFrom =\"\"\r\n\t\tStrTo = \"\"\r\n\tend if\r\nend sub\r\n"
        "sub RaiseError(strmsg)\r\n\tErr.raise 999,,strmsg\r\nend sub\r\n"
        "'*****************************************************************************");
    // These objects are used in the text but never declared in it; a new one used there belongs in
    // this list too.
    const CompiledScript compiled = compileScript(
        text, {QStringLiteral("ObjLog"), QStringLiteral("ObjBadFile"), QStringLiteral("Objerr"),
               QStringLiteral("Objzqtbl_custTarvo"), QStringLiteral("objsplitdict")});
    QStringList errors;
    for (const Diagnostic& d : compiled.errors)
        errors << d.format(QStringLiteral("t.vbs"));
    // Comparing the joined messages instead of their number makes a failure show each position and
    // reason.
    EXPECT_EQ(errors.join(QLatin1Char('\n')), QString());
    // Six Subs and two Functions. The count catches a procedure that is dropped or merged into
    // another without a diagnostic.
    EXPECT_EQ(compiled.program.procedures.size(), 8u);
}

TEST(ScriptLexerTest, BarStartsACommentOnlyOutsideAString)
{
    const LexResult r = tokenize(QStringLiteral("a = split(s,\"|\") | comment"));
    ASSERT_TRUE(r.errors.empty());
    // Holds the texts of the string tokens, without their quotes, not their kinds.
    QStringList kinds;
    for (const Token& t : r.tokens)
        if (t.kind == TokenKind::String)
            kinds << t.text;
    EXPECT_EQ(kinds, QStringList{QStringLiteral("|")});
    // The count proves that the second bar dropped the rest of the line: a token for "comment"
    // would raise it. The NEWLINE comes before END although the text has no line break.
    EXPECT_EQ(r.tokens.size(), 10u); // a = split ( s , "|" ) NEWLINE END
}

} // namespace
