/*
 * Runs short scripts through the interpreter and compares a plain-text record of what they wrote,
 * or of the error that ended them, with the text expected. The table kCases feeds one
 * parameterised test, whose fixture holds the clock at a set time so that Now has a known answer.
 * Two tests stand outside the table: one compiles and runs a script directly to read the wording
 * of a runtime error, the other compares the interpreter's text for many doubles with what CStr
 * gives.
 */
#include "ScriptHarness.h"
#include "QtPrinters.h"

#include "Clock.h"
#include "Vb.h"

#include <cmath>
#include <iomanip>
#include <vector>

#include <gtest/gtest.h>

namespace {

using qorx::script::test::runSnippet;

// One row of the table. It holds plain pointers to string literals, which live as long as the
// program, so copies that gtest makes of a row stay valid. The braces in kCases fill the members
// by position, so their order here must not change.
struct LanguageCase
{
    // Becomes the last part of the test's name, so gtest needs it to be unique within the table
    // and made of ASCII letters, digits or underscores; a space or a dash would be refused when
    // the tests are registered.
    const char* name;
    // Statements end with \n, and the lines and columns in expected errors count from 1 in this
    // text. Letters beyond ASCII are written as Latin-1 escapes; the literal is split after such
    // an escape where the next letter is a hex digit, as in "gr\xf6\xdf" "e", because the compiler
    // would otherwise read the e as part of the escape.
    const char* script;
    const char* expected;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of LanguageCase.
// Without it a failure would print the bytes of the struct, which are only pointers, in place of
// the case's name.
void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

// gtest builds a new fixture object for each row, so the clock is set and reset around every
// single script and no row depends on one that ran before.
class LanguageTest : public ::testing::TestWithParam<LanguageCase>
{
protected:
    // The expected text for Now, "3/5/2004 7:08:09 AM", rests on this moment. Its one-digit parts
    // also show that month, day and hour are written without a leading zero, while minutes and
    // seconds keep theirs.
    void SetUp() override { qorx::Clock::setFixed(QDateTime(QDate(2004, 3, 5), QTime(7, 8, 9))); }
    // gtest calls this after a failed expectation too, so the fixed time is given up before tests
    // outside this fixture run in the same process.
    void TearDown() override { qorx::Clock::reset(); }
};

// Errors need no path of their own here: an uncaught one is part of the record, so a script that
// should fail is checked by the same comparison as one that should write values.
TEST_P(LanguageTest, GivesWhatTheScriptRecorded)
{
    // The reference is to the copy of the row that gtest keeps for this test, so it holds for the
    // whole body.
    const LanguageCase& c = GetParam();
    // Both texts are read as Latin-1, where each byte is one character: \xC9 in a script and in
    // its expected record both become U+00C9. Read as UTF-8, such single bytes would be invalid
    // and turn into replacement characters. The texts end at their first zero byte, so a row
    // cannot hold one.
    EXPECT_EQ(runSnippet(QString::fromLatin1(c.script)), QString::fromLatin1(c.expected));
}

// The function the legacy generator writes into every script, as it writes it.
#define COLUMN_CHECK                                                                                         \
    "Function RecordColumnValue(varValue, strSeparator, strColumn)\n"                                        \
    "\tIf InStr(1, varValue & \"\", strSeparator) > 0 Then\n"                                               \
    "\t\tErr.Raise 999,, \"The value of \" & strColumn & \" holds the column separator \" & strSeparator & " \
    "\": \" & varValue\n"                                                                                    \
    "\tEnd If\n"                                                                                             \
    "\tRecordColumnValue = varValue\n"                                                                       \
    "End Function\n"

const LanguageCase kCases[] = {
    // Values
    {"EmptyActsAsZeroAndAsEmptyText", "Out.Write x + 1, x & \"a\", IsEmpty(x), x = 0, x = \"\"",
     "Long:1,String:a,Boolean:True,Boolean:True,Boolean:True"},
    {"NullPropagatesExceptThroughConcatenation",
     "Out.Write Null + 1, Null & \"a\", Null & Null, Null = Null, Len(Null)", "Null,String:a,Null,Null,Null"},
    {"IfNullIsFalse", "If Null Then\n Out.Write 1\nElse\n Out.Write 2\nEnd If", "Long:2"},
    {"NotNullIsNull", "Out.Write Not Null, Null And False, Null Or True", "Null,Boolean:False,Boolean:True"},
    {"LongOverflowsToDouble", "Out.Write 2147483647 + 1, 65536 * 65536, -(-2147483647 - 1)",
     "Double:2147483648,Double:4294967296,Double:2147483648"},
    {"NamesMayHoldLatin1Letters",
     "gr\xf6\xdf"
     "e = 2\n\xc9t\xe9 = gr\xd6\xdf"
     "e + 1\nOut.Write \xe9t\xe9",
     "Long:3"},
    {"NumbersWithAnExponentAreDoubles", "Out.Write 1E3, 1.5E2, 25e-1, 2E+1 + 1, -1E-2, 12E0, 1e308 * 0",
     "Double:1000,Double:150,Double:2.5,Double:21,Double:-0.01,Double:12,Double:0"},
    {"WholeNumbersStayLong", "Out.Write 7 \\ 2, 7 Mod 3, 6 / 3, 1 + True", "Long:3,Long:1,Double:2,Long:0"},
    {"TextPlusNumberAddsAndTextPlusTextJoins", "Out.Write \"1\" + 1, \"1\" + \"1\"", "Double:2,String:11"},
    {"TextsOfDigitsReadAsTheNumbersTheyWrite",
     "Out.Write \"0.01\" * 2, \"-12.50\" * 2, \" 1.5 \" * 2, \"1.\" * 2, \".5\" * 2, \"+3\" * 1, \"1e2\" * 1, "
     "\"0.1\" + 0.2, \"9007199254740993\" * 1, \"-\" & \"\" = 0, IsNumeric(\"1.2.3\"), IsNumeric(\"-.\")",
     "Double:0.02,Double:-25,Double:3,Double:2,Double:1,Double:3,Double:100,Double:0.3,Double:9.00719925474099E+15,"
     "Boolean:False,Boolean:False,Boolean:False"},
    {"NumberAgainstTextComparesAsNumbersWhenTheTextReadsAsOne",
     "Out.Write 10 < \"9\", 10 = \"10.0\", 10 < \"abc\"", "Boolean:False,Boolean:True,Boolean:True"},
    {"TextComparesByCharacterCode", "Out.Write \"a\" < \"B\", \"abc\" = \"ABC\"",
     "Boolean:False,Boolean:False"},
    // Precedence: Xor, Or, And, Not, comparisons, &, + -, Mod, \, * /, unary minus.
    {"UnaryMinusBindsBeforeEveryOperator",
     "Out.Write -2 * 3, 2 - -3, - - 4, 10 - 2 - 3, 2 * 3 Mod 4, 7 \\ 2 * 2",
     "Long:-6,Long:5,Long:4,Long:5,Long:2,Long:1"},
    {"NotTakesTheComparisonsAndSumsAfterIt",
     "Out.Write Not 1 = 2, Not 1 = 1 Or True, 1 + Not 0 + 1, -Not 0 = 1",
     "Boolean:True,Boolean:True,Long:-1,Long:1"},
    {"LogicalOperatorsByLevel", "Out.Write 1 < 2 = True, 1 Or 2 And 4 Xor 1, \"a\" & 1 + 2 & \"b\" = \"a3b\"",
     "Boolean:True,Long:0,Boolean:True"},
    {"BooleansAreMinusOneAndZero", "Out.Write CLng(True), True And 3, Not 0", "Long:-1,Long:3,Long:-1"},
    {"ConversionsRoundHalvesToEven", "Out.Write CLng(2.5), CLng(3.5), CInt(\"12\"), CDbl(\"1.5\")",
     "Long:2,Long:4,Long:12,Double:1.5"},
    {"DatesReadAndPrintInTheRegionalFormat",
     "Out.Write CDate(\"2003-02-11 09:30:00\"), CDate(\"2003-02-11\") + 1, Now",
     "Date:2/11/2003 9:30:00 AM,Date:2/12/2003,Date:3/5/2004 7:08:09 AM"},
    {"ConstantsOfTheLanguage",
     "Out.Write Asc(vbTab), Len(vbCrLf), Asc(vbCr), Asc(vbLf), IsNull(Null), Nothing Is Nothing",
     "Long:9,Long:2,Long:13,Long:10,Boolean:True,Boolean:True"},
    {"TextFunctions",
     "Out.Write UCase(\"ab\"), LCase(\"AB\"), Mid(\"abcdef\", 2, 3), Left(\"abc\", 2), Right(\"abc\", 2), "
     "Trim(\"  a  \"), LTrim(\" a\"), RTrim(\"a \"), InStr(\"abc\", \"c\"), InStr(2, \"abab\", \"a\"), "
     "Replace(\"a-b-c\", \"-\", \"+\"), Space(2) & \"|\", Chr(65), Len(123)",
     "String:AB,String:ab,String:bcd,String:ab,String:bc,String:a,String:a,String:a,Long:3,Long:3,"
     "String:a+b+c,String:  |,String:A,Long:3"},
    {"UCaseOfPlainTextsAndOfTextsBeyondPlainLetters",
     "Out.Write UCase(\"`az{@AZ09\"), UCase(\"ABC\"), UCase(\"\"), UCase(\"a\" & Chr(233) & \"z\"), "
     "UCase(Chr(233)), UCase(12), IsNull(UCase(Null))",
     "String:`AZ{@AZ09,String:ABC,String:,String:A\xC9Z,String:\xC9,String:12,Boolean:True"},
    // Their capitals (U+0178, U+039C) are no Latin-1 characters; ß has no capital of one letter.
    {"UCaseKeepsALetterWhoseCapitalIsNoLatinOneCharacter",
     "Out.Write UCase(Chr(255)), UCase(\"a\" & Chr(181) & Chr(255) & Chr(223) & Chr(254))",
     "String:\xFF,String:A\xB5\xFF\xDF\xDE"},
    {"SplitUBoundAndJoin",
     "a = Split(\"x|y|z\", \"|\")\nOut.Write UBound(a), LBound(a), a(1), Join(a, \",\"), UBound(Split(\"\", "
     "\"|\"))",
     "Long:2,Long:0,String:y,String:x,y,z,Long:-1"},
    {"IsNumericOfTextsAndValues",
     "Out.Write IsNumeric(\" 12 \"), IsNumeric(\"1a\"), IsNumeric(Empty), IsNumeric(Null)",
     "Boolean:True,Boolean:False,Boolean:True,Boolean:False"},
    {"ArraysAreValues", "Dim a(1)\na(0) = 1\nb = a\nb(0) = 2\nOut.Write a(0), b(0), UBound(a)",
     "Long:1,Long:2,Long:1"},
    // "x = x & ..." appends to the text x holds; what the right side reads is as before.
    {"AppendingKeepsAnotherHolderOfTheText", "s = \"a\"\nt = s\ns = s & \"b\"\nOut.Write s, t",
     "String:ab,String:a"},
    {"AppendingATextToItselfUsesItsOldValue", "s = \"a\"\ns = s & s & s\nOut.Write s", "String:aaa"},
    {"AppendingReadsTheTextBeforeAProcedureChangesIt",
     "Function f\n s = \"z\"\n f = \"!\"\nEnd Function\ns = \"a\"\ns = s & f() & s\nOut.Write s",
     "String:a!z"},
    // ... also where the right side calls procedures that read or change it.
    {"AppendingWhileAProcedureReadsTheText",
     "Function f\n f = s & \"!\"\nEnd Function\ns = \"a\"\ns = s & f() & f()\nOut.Write s", "String:aa!a!"},
    {"AppendingWhileAProcedureAssignsTheText",
     "Function g\n s = \"z\"\n g = \"!\"\nEnd Function\ns = \"a\"\ns = s & g() & \"b\"\nOut.Write s",
     "String:a!b"},
    {"AppendingWhileAProcedureAppendsToTheText",
     "Function h\n s = s & \"q\"\n h = \"!\"\nEnd Function\ns = \"a\"\ns = s & h() & h()\nOut.Write s",
     "String:a!!"},
    {"AppendingWithinAProcedureTheAppendingStatementCalls",
     "Function w(v)\n w = v\nEnd Function\nFunction k\n t = \"x\"\n t = t & w(\"1\") & \"y\"\n k = t\nEnd "
     "Function\ns = \"a\"\ns = s & k() & w(\"2\")\nOut.Write s",
     "String:ax1y2"},
    {"AppendingWithAProcedureThatFailsLeavesTheText",
     "Function w(v)\n w = v\nEnd Function\nOn Error Resume Next\ns = \"a\"\ns = s & w(\"b\") & (1 / "
     "0)\nOut.Write s, "
     "Err.Number",
     "String:a,Long:11"},
    {"AppendingThroughAByRefAliasUsesTheOldValue",
     "Sub add(t, u)\n t = t & \"b\" & u\nEnd Sub\ns = \"a\"\nadd s, s\nOut.Write s", "String:aba"},
    {"AppendingThatFailsLeavesTheText",
     "On Error Resume Next\ns = \"a\"\ns = s & \"b\" & (1 / 0)\nOut.Write s, Err.Number", "String:a,Long:11"},
    {"AssigningANewTextLeavesAnotherHolderOfTheOldOne",
     "s = \"abc\" & \"d\"\nt = s\ns = \"x\" & \"y\"\nu = s\ns = s & \"z\"\nOut.Write s, t, u",
     "String:xyz,String:abcd,String:xy"},
    // x that holds no text takes the general way, or the one for "x = a & x".
    {"AppendingToWhatIsNoText",
     "n = 5\nn = n & \"a\"\nu = Null\nu = u & Null\ne = e & \"b\"\nm = 1\nm = m & m\nOut.Write n, u, e, m",
     "String:5a,Null,String:b,String:11"},
    {"AppendingANumberAndNullToAText", "s = \"a\"\ns = s & 1 & Null & 2.5\nOut.Write s", "String:a12.5"},
    // ... and where the right side reads a piece of the text itself, which it sees as it was.
    {"AppendingAPieceOfItselfUsesItsOldValue",
     "s = \"ab\"\nFor i = 1 To 3\n s = s & Mid(s, Len(s), 1) & Len(s)\nNext\nOut.Write s", "String:abb22446"},
    {"AppendingAPieceOfItselfKeepsAnotherHolderOfTheText",
     "s = \"a\"\nt = s\ns = s & Mid(s, 1, 1)\nOut.Write s, t", "String:aa,String:a"},
    {"AppendingAPieceOfItselfThroughAByRefAlias",
     "Sub add(t, u)\n t = t & Mid(u, 1, 1) & u\nEnd Sub\ns = \"ab\"\nadd s, s\nOut.Write s", "String:abaab"},
    {"AppendingAPieceOfItselfThatFailsLeavesTheText",
     "On Error Resume Next\ns = \"a\"\ns = s & Mid(s, 1, 1) & (1 / 0)\nOut.Write s, Err.Number",
     "String:a,Long:11"},
    // A procedure that reaches no variable but its own cannot see the text grow; one that reaches
    // it through another procedure, also one that calls it back, sees it as it was.
    {"AppendingWithAProcedureThatKeepsToItsOwnVariables",
     "Function w(v)\n Dim t\n t = v & \"!\"\n w = t\nEnd Function\ns = \"a\"\ns = s & w(\"b\") & w(\"c\")\nOut.Write s",
     "String:ab!c!"},
    {"AppendingWithAProcedureThatReadsTheTextThroughAnother",
     "Function r\n r = s\nEnd Function\nFunction w\n w = r()\nEnd Function\ns = \"x\"\ns = s & w() & w()\nOut.Write s",
     "String:xxx"},
    {"AppendingWithProceduresThatCallEachOtherAndReadTheText",
     "Function a(n)\n If n > 0 Then a = b(n - 1) Else a = s\nEnd Function\nFunction b(n)\n b = a(n)\nEnd Function\n"
     "s = \"x\"\ns = s & a(0)\ns = s & b(1) & b(1)\nOut.Write s",
     "String:xxxxxx"},
    {"AppendingWithAProcedureThatPassesTheTextOnByReference",
     "Sub grow(t)\n t = t & \"!\"\nEnd Sub\nFunction w(v)\n grow v\n w = \"b\"\nEnd Function\ns = \"a\"\ns = s & w(s) & "
     "s\nOut.Write s",
     "String:aba!"},
    // "x = a & x" puts a in front of the text x holds; a is evaluated before x is read.
    {"PrependingKeepsAnotherHolderOfTheText", "s = \"b\"\nt = s\ns = \"a\" & s\nOut.Write s, t",
     "String:ab,String:b"},
    {"PrependingReadsTheTextAfterWhatGoesInFront",
     "Function f\n s = \"z\"\n f = \"!\"\nEnd Function\ns = \"a\"\ns = f() & s\nOut.Write s", "String:!z"},
    {"PrependingAPieceOfItself", "s = \"ab\"\ns = Mid(s, 2, 1) & s\ns = (s) & s\nOut.Write s", "String:babbab"},
    {"PrependingNumbersAndNull",
     "s = \"a\"\ns = 1.5 & s\ns = Null & s\ns = 2 & \"-\" & s\nOut.Write s", "String:2-1.5a"},
    {"PrependingToWhatIsNoText",
     "s = Null\ns = \"a\" & s\nn = 5\nn = \"a\" & n\nu = Null\nu = Null & u\nOut.Write s, n, u",
     "String:a,String:a5,Null"},
    {"PrependingThroughAByRefParameter", "Sub p(t)\n t = \"x\" & t\nEnd Sub\ns = \"a\"\np s\nOut.Write s",
     "String:xa"},
    {"PrependingThatFailsLeavesTheText",
     "On Error Resume Next\ns = \"a\"\ns = (1 / 0) & s\nOut.Write s, Err.Number", "String:a,Long:11"},
    // A built-in's call site that ran before hands its arguments over where they lie, in a
    // condition too, and fails at its name as the first time.
    {"BuiltinsGiveTheSameRoundAfterRound",
     "For i = 1 To 3\n If i = 2 Then v = Null Else v = \"ab\"\n If IsNull(v) Then n = n + 1\n"
     " If Len(v) = 2 Then m = m + 1\n s = s & Space(i) & UCase(v) & \";\"\nNext\nOut.Write n, m, s\n"
     "For i = 1 To 2\n k = 2 - i\n x = Mid(\"abc\", k)\nNext",
     "Long:1,Long:2,String: AB;  ;   AB;|5 at 10:6"},
    {"PrependingAnArrayIsATypeMismatch", "Dim a(1)\ns = \"x\"\ns = a & s", "13 at 3:7"},
    // "x = a & b ..." joins its pieces before x takes them: a piece sees x as it was, and x keeps
    // its text when a piece fails.
    // Pieces of every length and numbers of both kinds go into the room of the text they join.
    {"AppendingPiecesOfEveryLengthAndNumbers",
     "s = \"\"\nFor i = 0 To 18\n s = s & Left(\"abcdefghijklmnopqr\", i) & \"|\"\nNext\n"
     "t = \"\"\nt = t & -2147483647 & \";\" & 2.5 & \";\" & -0.01 & \";\" & 1.5E2 & \";\" & 2147483647 + 1\n"
     "Out.Write s, t",
     "String:|a|ab|abc|abcd|abcde|abcdef|abcdefg|abcdefgh|abcdefghi|abcdefghij|abcdefghijk|abcdefghijkl|abcdefghijklm|abcdefghijklmn|abcdefghijklmno|abcdefghijklmnop|abcdefghijklmnopq|abcdefghijklmnopqr|,"
     "String:-2147483647;2.5;-0.01;150;2147483648"},
    {"JoiningAroundTheTextItself", "s = \"a\"\nFor i = 1 To 2\n s = \"<\" & s & \">\"\nNext\nOut.Write s",
     "String:<<a>>"},
    {"JoiningReadsTheTextAfterAProcedureAssignsIt",
     "Function f\n s = \"z\"\n f = \"!\"\nEnd Function\ns = \"a\"\ns = \"<\" & f() & s\nOut.Write s", "String:<!z"},
    {"JoiningWithinTheProceduresAJoinCalls",
     "Function w(v)\n t = \"[\" & v & \"]\"\n w = t\nEnd Function\ns = \"<\" & w(\"a\") & w(w(\"b\")) & \">\"\n"
     "Out.Write s",
     "String:<[a][[b]]>"},
    {"JoiningThatFailsLeavesTheText",
     "On Error Resume Next\ns = \"a\"\ns = \"b\" & s & (1 / 0)\nOut.Write s, Err.Number", "String:a,Long:11"},
    {"JoiningNullsOnlyGivesNull", "s = \"a\"\ns = Null & Null\nt = 1\nt = Null & Null & 2\nOut.Write s, t",
     "Null,String:2"},
    {"JoiningAnArrayIsATypeMismatch", "Dim a(1)\ns = \"x\"\ns = \"y\" & a", "13 at 3:9"},
    // A chain of constants and variables gives a text of its own each time it runs, which a
    // variable that keeps it still holds after the next run; Null only when every piece is Null.
    {"ATextJoinedAgainLeavesTheOneKeptBefore",
     "Function keep(v)\n keep = v\nEnd Function\nFor i = 1 To 3\n s = keep(\"<\" & i & \">\")\n t = t & s\n"
     " If i = 1 Then first = s\nNext\nb = Null\nOut.Write first, t, \"k\" & s & b & 1.5 & 2, b & Null, b & 7",
     "String:<1>,String:<1><2><3>,String:k<3>1.52,Null,String:7"},
    {"AnArrayInAJoinIsATypeMismatch", "Dim a(1)\nOut.Write \"y\" & a", "13 at 2:15"},
    {"AnArrayFirstInAJoinIsATypeMismatch", "Dim a(1)\nOut.Write a & \"y\" & \"z\"", "13 at 2:13"},
    // Procedures
    {"ArgumentsPassByReferenceByDefault", "Sub s(a)\n a = 2\nEnd Sub\nx = 1\ns x\nOut.Write x", "Long:2"},
    {"ByValCopies", "Sub s(ByVal a)\n a = 2\nEnd Sub\nx = 1\ns x\nOut.Write x", "Long:1"},
    {"ParenthesesPassAValue", "Sub s(a)\n a = 2\nEnd Sub\nx = 1\ns (x)\nCall s(x)\nOut.Write x", "Long:2"},
    {"ByRefThroughCallWithParentheses", "Sub s(a, b)\n b = a & \"!\"\nEnd Sub\nCall s(\"x\", y)\nOut.Write y",
     "String:x!"},
    {"FunctionReturnsByItsName", "Function f(a)\n f = a * 2\nEnd Function\nOut.Write f(3), f(f(1))",
     "Long:6,Long:4"},
    {"ImplicitNamesInAProcedureAreLocal", "Dim g\nSub s\n g = 1\n l = 2\nEnd Sub\ns\nOut.Write g, l",
     "Long:1,Empty"},
    {"ScriptLevelNamesAreGlobalWithoutDim", "t = 5\nSub s\n t = t + 1\nEnd Sub\ns\nOut.Write t", "Long:6"},
    {"ExitSubLeavesTheProcedure", "Sub s\n Out.Write 1\n Exit Sub\n Out.Write 2\nEnd Sub\nCall s", "Long:1"},
    {"ExitFunctionKeepsTheResultSoFar",
     "Function f\n f = 3\n Exit Function\n f = 4\nEnd Function\nOut.Write f", "Long:3"},
    {"EmptyArgumentsAreLeftOut",
     "On Error Resume Next\nErr.Raise 665,,\"Execution of Batch Cancelled\"\n"
     "Out.Write Err.Number, Err.Description, Err.Source",
     "Long:665,String:Execution of Batch Cancelled,String:"},
    // The record writer's column check as the generator writes it, answered without a walk of its
    // statements where a look at the text decides, and as written everywhere else.
    {"ColumnCheckGivesItsValueOfEveryKind",
     COLUMN_CHECK
     "Set b = CreateObject(\"Test.Box\")\nb.Value = \"x\"\n"
     "Out.Write RecordColumnValue(\"ab\", \"|\", \"t.a\"), RecordColumnValue(2.5, \"|\", \"t.b\"), "
     "RecordColumnValue(7, \"|\", \"t.c\"), RecordColumnValue(CDate(\"2003-02-11 13:05:00\"), \"|\", "
     "\"t.d\"), "
     "RecordColumnValue(Empty, \"|\", \"t.e\"), RecordColumnValue(Null, \"|\", \"t.f\"), "
     "RecordColumnValue(True, \"|\", \"t.g\"), RecordColumnValue(\"\", \"\", \"t.h\"), "
     "RecordColumnValue(b, \"|\", \"t.i\"), RecordColumnValue(-1E-7, \"|\", \"t.j\")",
     "String:ab,Double:2.5,Long:7,Date:2/11/2003 1:05:00 "
     "PM,Empty,Null,Boolean:True,String:,String:x,Double:-1E-07"},
    {"ColumnCheckGivesAValueEvaluatedForItBack",
     COLUMN_CHECK
     "s = \"ab\"\nx = RecordColumnValue(s & \"c\", \"|\", \"t.a\")\ny = RecordColumnValue(Mid(s, 2), \"|\", \"t.b\")\n"
     "z = RecordColumnValue(s, \"|\", \"t.c\") & RecordColumnValue(1 + 1, \"|\", \"t.d\")\nOut.Write x, y, z, s",
     "String:abc,String:b,String:ab2,String:ab"},
    {"ColumnCheckRaisesTheScriptsErrorWhereTheSeparatorStands",
     COLUMN_CHECK
     "On Error Resume Next\n"
     "x = RecordColumnValue(\"a|b\", \"|\", \"t.a\")\nOut.Write Err.Number, Err.Description, "
     "IsEmpty(x)\nErr.Clear\n"
     "x = RecordColumnValue(\"a\", \"\", \"t.b\")\nOut.Write Err.Number\nErr.Clear\n"
     "x = RecordColumnValue(125, 2, \"t.c\")\nOut.Write Err.Number\nErr.Clear\n"
     "s = \"q\"\nx = RecordColumnValue(s, s, \"t.d\")\nOut.Write Err.Number\nErr.Clear\n"
     "x = RecordColumnValue(CDate(\"2003-02-11\"), \"/\", \"t.e\")\nOut.Write Err.Number\nErr.Clear\n"
     "x = RecordColumnValue(-1E-7, \"E\", \"t.f\")\nOut.Write Err.Number\nErr.Clear\n"
     "x = RecordColumnValue(\"abc\", \"B\", \"t.g\")\nOut.Write Err.Number, x",
     "Long:999,String:The value of t.a holds the column separator |: "
     "a|b,Boolean:True|Long:999|Long:999|Long:999|"
     "Long:999|Long:999|Long:0,String:abc"},
    // A call site that ran before answers its column check itself: as an appended piece, a joined
    // piece, a condition's operand and a value assigned, with its value passed, a constant or one
    // evaluated for it, until a value holding the separator raises the script's own error.
    {"ColumnCheckGivesTheSameRoundAfterRound",
     COLUMN_CHECK
     "On Error Resume Next\nFor i = 1 To 3\n v = Mid(\"ab|\", i, 1)\n"
     " r = r & RecordColumnValue(v, \"|\", \"t.a\") & \";\"\n"
     " j = RecordColumnValue(v, \"|\", \"t.b\") & RecordColumnValue(10, \"|\", \"t.c\") & i\n"
     " q = RecordColumnValue(v & \"\", \"|\", \"t.d\")\n"
     " If RecordColumnValue(v, \"|\", \"t.e\") = \"b\" Then n = n + 1\n"
     " Out.Write Err.Number, r, j, q, n\n If i = 3 Then Out.Write Err.Description\n Err.Clear\nNext",
     "Long:0,String:a;,String:a101,String:a,Empty|Long:0,String:a;b;,String:b102,String:b,Long:1|"
     "Long:999,String:a;b;,String:b102,String:b,Long:1|String:The value of t.e holds the column separator |: |"},
    {"FunctionsAlmostLikeTheColumnCheckRunAsWritten",
     "Function Third(v, s, c)\n\tIf InStr(1, v & \"\", s) > 0 Then\n\t\tErr.Raise 999\n\tEnd If\n\tThird = "
     "c\nEnd Function\n"
     "Function Later(v, s, c)\n\tIf InStr(2, v & \"\", s) > 0 Then\n\t\tErr.Raise 998\n\tEnd If\n\tLater = "
     "v\nEnd Function\n"
     "Function Padded(v, s, c)\n\tIf InStr(1, v & \" \", s) > 0 Then\n\t\tErr.Raise 997\n\tEnd If\n\tPadded "
     "= v\nEnd Function\n"
     "Function Copied(ByVal v, s, c)\n\tIf InStr(1, v & \"\", s) > 0 Then\n\t\tErr.Raise 996\n\tEnd If\n\tv "
     "= v & \"!\"\n\tCopied = v\nEnd Function\n"
     "On Error Resume Next\nOut.Write Third(\"a\", \"|\", \"c\"), Later(\"|a\", \"|\", \"c\"), Copied(\"a\", "
     "\"|\", \"c\")\n"
     "x = Padded(\"a\", \" \", \"c\")\nOut.Write Err.Number",
     "String:c,String:|a,String:a!|Long:997"},
    // Control flow
    {"BlockAndOneLineIf",
     "x = 2\nIf x = 1 Then\n y = \"a\"\nElseIf x = 2 Then\n y = \"b\"\nElse\n y = \"c\"\nEnd If\n"
     "If x = 2 Then z = 1 : w = 2 Else z = 3\nOut.Write y, z, w",
     "String:b,Long:1,Long:2"},
    // A condition holds as the truth of its value: Null does not, Not of a number is bitwise, and
    // Err holds while its Number is not 0.
    {"ConditionsOfIfHoldAsTheirValues",
     "n = Null\nIf n = 1 Then a = 1 Else a = 2\nIf Not 1 Then b = 1 Else b = 2\nIf Not Null Then c = 1 Else c = 2\n"
     "If Not (1 = 1) Then d = 1 Else d = 2\ns = \"b\"\nt = \"a\"\nIf s > t Then e = 1 Else e = 2\n"
     "If Len(s & t) >= 2 Then f = 1 Else f = 2\nIf -1 Then g = 1 Else g = 2\nOut.Write a, b, c, d, e, f, g",
     "Long:2,Long:1,Long:2,Long:2,Long:1,Long:1,Long:1"},
    {"IfErrHoldsWhileErrHasANumber",
     "On Error Resume Next\nx = 1 / 0\nIf Err Then a = Err.Number\nErr.Clear\nIf Err Then b = 1 Else b = 2\n"
     "If Not Err Then c = 1 Else c = 2\nOut.Write a, b, c",
     "Long:11,Long:2,Long:1"},
    {"DoWhileNotAMember",
     "Set b = CreateObject(\"Test.Box\")\nb.Value = False\nDo While Not b.Value\n k = k + 1\n If k = 2 Then b.Value = True\n"
     "Loop\nDo Until Not k < 5\n k = k + 1\nLoop\nOut.Write k",
     "Long:5"},
    {"AConditionComparingAnArrayIsATypeMismatch", "Dim a(1)\nIf a = 1 Then x = 1", "13 at 2:6"},
    {"AConditionNegatingAnArrayIsATypeMismatch", "Dim a(1)\nx = 0\nIf Not a Then x = 1", "13 at 3:4"},
    {"SelectCaseWithColonAfterTheLabel",
     "Sub s(v)\nSelect Case v\nCase \"M\":\n\tr = 1\nCase \"F\", \"W\":\n\tr = 2\n"
     "Case Else\n\tr = 3\nEnd Select\nOut.Write r\nEnd Sub\ns \"M\"\ns \"W\"\ns \"X\"",
     "Long:1|Long:2|Long:3"},
    {"DoLoopsTestBeforeOrAfter",
     "i = 0\nDo While i < 3\n i = i + 1\nLoop\nj = 5\nDo\n j = j + 1\nLoop Until j > 0\n"
     "k = 0\nDo Until k = 2\n k = k + 1\nLoop\nOut.Write i, j, k",
     "Long:3,Long:6,Long:2"},
    {"ForCountsUpAndDownWithStep",
     "For i = 1 To 3\n s = s & i\nNext\nFor i = 10 To 1 Step -4\n s = s & \",\" & i\nNext i\n"
     "Out.Write s, i",
     "String:123,10,6,2,Long:-2"},
    {"ExitDoAndExitFor",
     "For i = 1 To 10\n If i = 3 Then Exit For\nNext\nDo\n j = j + 1\n If j = 4 Then Exit Do\nLoop\n"
     "Out.Write i, j",
     "Long:3,Long:4"},
    {"WithKeepsItsObjectWhenTheVariableIsReassigned",
     "Set b = CreateObject(\"Test.Box\")\nb.Value = 1\nSet c = CreateObject(\"Test.Box\")\nc.Value = 2\n"
     "With b\n Set b = c\n Out.Write .Value\n .Value = 3\nEnd With\nOut.Write b.Value, c.Value",
     "Long:1|Long:2,Long:2"},
    {"AMemberIsCalledOnTheObjectItsVariableHeldBeforeTheArgumentsRan",
     "Function F\n Set b = c\n F = 0\nEnd Function\nSet b = CreateObject(\"Test.Box\")\nb.Value = 1\n"
     "Set c = CreateObject(\"Test.Box\")\nc.Value = 2\nOut.Write b.Value(F()), b.Value",
     "Long:1,Long:2"},
    {"ObjectsStandForTheirDefaultMember",
     "Set b = CreateObject(\"Test.Box\")\nb.Value = 4\nx = b\nOut.Write x + b, b Is b",
     "Long:8,Boolean:True"},
    // Errors
    {"ResumeNextGoesOnWithTheNextStatement",
     "On Error Resume Next\nx = 1 / 0\nOut.Write Err.Number\nErr.Clear\nOut.Write CLng(Err)",
     "Long:11|Long:0"},
    {"ResumeNextCatchesWhatLeavesACalledProcedure",
     "Sub inner\n x = 1 / 0\n Out.Write \"after\"\nEnd Sub\nSub outer\n On Error Resume Next\n inner\n"
     " Out.Write Err.Number\nEnd Sub\nouter",
     "Long:11"},
    {"AnErrorLeavesProceduresWithoutResumeNext",
     "Sub inner\n Err.Raise 999,, \"stop\"\nEnd Sub\nSub outer\n inner\n"
     " Out.Write \"not here\"\nEnd Sub\nouter",
     "999 at 2:6"},
    {"ResumeNextInsideABlockGoesOnInTheBlock",
     "On Error Resume Next\nFor i = 1 To 2\n x = \"a\" * i\n Out.Write i\nNext", "Long:1|Long:2"},
    {"OnErrorGoToZeroStopsResuming",
     "On Error Resume Next\nx = 1 / 0\nOn Error GoTo 0\nOut.Write CLng(Err)\ny = 1 / 0", "Long:0|11 at 5:7"},
    {"TypeMismatchNamesTheOperator", "x = \"abc\" * 2", "13 at 1:11"},
    {"NullWhereAValueIsNeeded", "x = CLng(Null)", "94 at 1:5"},
    {"SubscriptOutOfRange", "Dim a(2)\nx = a(3)", "9 at 2:6"},
    {"UnknownMember", "Set b = CreateObject(\"Test.Box\")\nb.Nope 1", "438 at 2:3"},
    {"MemberOfAnEmptyVariable", "x.Close", "424 at 1:3"},
    {"MemberOfNothing", "Set x = Nothing\nx.Close", "91 at 2:3"},
    {"UnknownClassCannotBeCreated", "Set x = CreateObject(\"Scripting.Dictionary\")", "429 at 1:9"},
    {"SetNeedsAnObject", "Set x = 1", "424 at 1:9"},
    {"RunawayRecursionStops", "Sub s\n s\nEnd Sub\ns", "28 at 2:2"},
    {"TextsStopAtTheLongestLength", "s = Space(67108864)\nOut.Write Len(s)\ns = s & \"x\"",
     "Long:67108864|14 at 3:7"},
};

// Must follow kCases, since ValuesIn takes its length from the array type. The lambda replaces
// gtest's running index with the row's name, so one rule can be run alone with a filter such as
// Rules/LanguageTest.GivesWhatTheScriptRecorded/ByValCopies. Adding a row to the table is enough
// to add a test.
INSTANTIATE_TEST_SUITE_P(Rules, LanguageTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LanguageCase>& i) { return std::string(i.param.name); });

// Goes around runSnippet, because the record of an uncaught error holds only its number and place,
// such as "11 at 5:7", and not its wording.
TEST(LanguageErrorTest, RuntimeErrorDescriptionNamesTheLine)
{
    using namespace qorx::script;
    // The division stands on the second line with its operator in column 7, which is the place the
    // message must name. The script compiles without errors, and the failure comes only when it
    // runs.
    CompiledScript compiled = compileScript(QStringLiteral("x = 1\ny = x / 0"), {});
    // Fatal on purpose: with compile errors present there would be no point in running the
    // program, and what followed would hide the real cause.
    ASSERT_TRUE(compiled.errors.empty());
    // Declared after compiled, so it is destroyed first and the compiled script is still there for
    // as long as the interpreter exists.
    Interpreter interpreter(compiled.program);
    // Only ScriptError is handled here. Any other exception leaves the body, and gtest reports the
    // test as failed by default.
    try {
        // The first statement succeeds and the second raises the error. The script has no On Error
        // Resume Next, so the error leaves this call as a C++ exception.
        interpreter.runScriptLevel();
        // Reached only when the run ends normally. FAIL records the failure and returns from the
        // test, so the handler below does not run for it.
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        // The place is part of the description that C++ code reads. The table's scripts that raise
        // an error with their own text and read Err.Description back get that text without such an
        // ending.
        EXPECT_EQ(e.description(), QStringLiteral("Division by zero (line 2, column 7)"));
    }
}

// A number's text is what CStr writes, whichever way the run finds it: decimals of up to six
// places and more, of fifteen digits and more, near 1E-5 and 2^31 (where the quick way for short
// decimals ends) and beyond, sums and products of them, both signs.
TEST(NumberTextTest, ANumberIsWrittenAsCStrWritesIt)
{
    using namespace qorx::script;
    // Values picked for their edges. The nextafter calls give the doubles directly beside 1E-5 and
    // just below 2^31, so a limit that is off by one step is noticed. 0.1 + 0.2 and the thirds
    // need more than fifteen digits, 5e-324 and 1.797...e308 are the smallest and largest positive
    // doubles, and 9007199254740993 has no double of its own and is stored as ...992.
    std::vector<double> values = {0.1 + 0.2, 1.0 / 3, 2.0 / 3, 1e-5, std::nextafter(1e-5, 0.0), std::nextafter(1e-5, 1.0),
                                  9.99999e-6, 2147483648.0, std::nextafter(2147483648.0, 0.0), 2147483647.999999,
                                  2147483647.5, 1e15, 1e15 - 1, 999999999999999.0, 123456789.123456,
                                  1234567890.123456, 123456789012345.6, 0.000123456789012345, 4.35, 0.015, 1.005,
                                  5e-324, 1.7976931348623157e308, 9007199254740993.0};
    // Indexed by the number of decimal places. These powers of ten are exact as doubles, so one
    // division is rounded only once and gives the double nearest to the decimal meant.
    const double scales[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    // The upper bound must stay the last index of scales; a further place needs a further entry
    // there.
    for (int places = 0; places <= 8; ++places) {
        // The step grows with m because m / 50 is a whole-number division: every number up to 50
        // is taken, then 52, 54 and so on, and near 10000 about every 200th. This covers short
        // decimals densely and longer ones with few values.
        for (qint64 m = 0; m < 20000; m += 1 + m / 50)
            values.push_back(double(m) / scales[places]);
        // Each of these is taken with its three neighbours on both sides, at every scale. For
        // instance 2147483647123456 with six places gives 2147483647.123456, a six-place decimal
        // just under 2^31, and 2^53 is where doubles stop holding every whole number.
        for (const qint64 m : {qint64(2147483647), qint64(2147483648), qint64(999999999999999), qint64(1) << 53,
                               qint64(123456789012345), qint64(2147483647123456)})
            for (int step = -3; step <= 3; ++step)
                values.push_back(double(m + step) / scales[places]);
    }
    // The count is taken once, before the loop. The body appends to the same vector, so testing
    // against values.size() would never end.
    for (size_t i = 0, n = values.size(); i < n; ++i) {
        // A copy, not a reference: the push_back calls below may move the vector's storage, and a
        // reference into it would then dangle.
        const double v = values[i];
        // For the zeros in the list this gives -0.0, so negative zero is compared too.
        values.push_back(-v);
        // Doubling the largest double overflows to infinity, so infinities of both signs... are
        // not assured here, but the positive one is compared as well.
        values.push_back(v * 2);
        // Rounding in the product matters: 0.1 * 3 is not the double nearest to 0.3.
        values.push_back(v * 3);
        // On large values the sum lands on the nearest double: 1e15 + 0.1 becomes
        // 1000000000000000.125, since doubles there lie 0.125 apart.
        values.push_back(v + 0.1);
        // Mostly gives decimals that do not end, such as 1 / 7, so the rounding of the last
        // written digit is tried.
        values.push_back(v / 7);
    }
    // Counts every mismatch, while only the first ten are printed, so that a broken conversion
    // does not flood the log.
    int wrong = 0;
    for (const double v : values) {
        // The value goes through the interpreter's own Value and text conversion, the same kind of
        // step a script takes when it joins a number to a text. CStr serves as the reference.
        const QString text = ops::toString(Value(v));
        // The order of the two tests matters: ++wrong runs only when the texts differ. The
        // eleventh mismatch is still counted but adds no message. ADD_FAILURE does not leave the
        // loop, and seventeen digits are enough to tell any two doubles apart, so the printed
        // value can be used to repeat a failure.
        if (text != qorx::vb::CStr(v) && ++wrong <= 10)
            ADD_FAILURE() << std::setprecision(17) << v << " is written " << text.toStdString() << ", CStr writes "
                          << qorx::vb::CStr(v).toStdString();
    }
    // Gives the total behind the ten printed samples. The list is six times as long as before the
    // loop that extends it: each value itself and five derived from it.
    EXPECT_EQ(wrong, 0) << "of " << values.size() << " values";
}

} // namespace
