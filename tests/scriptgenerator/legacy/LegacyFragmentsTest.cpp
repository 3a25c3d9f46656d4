/*
 * Checks the single pieces of a generated script against their exact text, including tabs,
 * trailing blanks and line breaks. The fixture tests load a small document and a driver into a
 * shared state, which the fragment functions read and in part change: closing a loop lowers the
 * indent level, the commit text also sets the counter declarations, and a failed conversion fills
 * the error message. Tests that call a function twice therefore adjust the state in between. The
 * remaining tests pass plain strings and need no document.
 */
#include "LegacyFragments.h"
#include "LegacyScriptGenerator.h"
#include "LegacyTestSupport.h"

#include <gtest/gtest.h>

using namespace qorx::scriptgen::legacy;
using namespace qorx::scriptgen::legacy::test;

namespace {

// Adds nothing to its base; the name serves as the suite name of the tests below.
class Fragments : public StateFixture
{
};

// The block depends on three things: the driver decides whether ObjBadFile.close comes before the
// call of HandleErrors, the indent level sets the tabs, and the kind gives the word after Exit.
// The script must close the bad file first because the block then leaves the procedure.
TEST_F(Fragments, ErrorCheckClosesTheBadFileOnlyUnderDirectTarvo)
{
    // No indent level is set here, so the single tab in the expected text relies on the level the
    // state has after loading.
    load(QStringLiteral("<R TYPE=\"M\"/>"), DIRECTTARVO);
    EXPECT_EQ(errorCheckCode(state, SubKind),
              CRLF + CRLF + T + "If Err Then " + CRLF + T + T + "ObjBadFile.close" + CRLF + T + T +
                  "Call HandleErrors" + CRLF + T + T + "Exit  Sub " + CRLF + T + "End If " + CRLF + CRLF + T);
    // Driver and level are changed in the loaded state without loading again, which shows that the
    // block is built from their values at the time of the call.
    state.legacy.Database = SQLL2;
    state.LngIndentLevel = 2;
    EXPECT_EQ(errorCheckCode(state, FunctionKind),
              CRLF + CRLF + In(2) + "If Err Then " + CRLF + In(3) + "Call HandleErrors" + CRLF + In(3) +
                  "Exit  Function " + CRLF + In(2) + "End If " + CRLF + CRLF + In(2));
}

// The two lists are handled differently: a connection is closed and then set to Nothing, a
// recordset is just set to Nothing. All connections come before the recordsets, in list order.
TEST_F(Fragments, HandleErrorsReleasesEveryConnectionAndRecordsetOfTheScript)
{
    load(QStringLiteral("<R TYPE=\"M\"/>"));
    const QString fixed = CRLF + "Sub HandleErrors()" + CRLF + T + "Objerr.ErrorMessage = Err.Description" +
                          CRLF + T + "ObjLog.WriteLine (" + Q + "ERROR: " + Q + " & CStr(Err.Number) & " + Q +
                          " - " + Q + " & Err.Description)" + CRLF + T + "Err.Clear   ' Clear the error.";
    // With nothing registered yet, the sub consists of the fixed lines and its end.
    EXPECT_EQ(handleErrorsCode(state), fixed + CRLF + "End Sub" + CRLF);
    // Every name is followed by a bar, so "ObjCn_a|ObjCn_b|" means two names. The empty piece
    // after the last bar must not produce a Close line without an object.
    state.connectionObjects = QStringLiteral("ObjCn_a|ObjCn_b|");
    state.recordsetObjects = QStringLiteral("VarRs_a|");
    EXPECT_EQ(handleErrorsCode(state), fixed + CRLF + T + " ObjCn_a.Close " + CRLF + T +
                                           " Set ObjCn_a = Nothing " + CRLF + T + " ObjCn_b.Close " + CRLF +
                                           T + " Set ObjCn_b = Nothing " + CRLF + T +
                                           " Set VarRs_a = Nothing " + CRLF + "End Sub" + CRLF);
}

// The call has two results: the returned sub, and the Dim lines left in state.counterDeclarations.
// Those lines can be placed in a script only after this call, although they stand above the sub
// there.
TEST_F(Fragments, CheckAndCommitCommitsEveryTargetTableAndDeclaresItsCounter)
{
    load(QStringLiteral("<R TYPE=\"M\" TARGETTABLES=\"zqtbl.cust,zqtbl.addr\"/>"));
    // A dot cannot be part of a VBScript name, so zqtbl.cust appears as zqtbl_cust in both the
    // counter and the object. The comparison is strictly greater: with intNrRec 999 the 1000th
    // record triggers the command, and with 0 a single pending record is enough.
    auto block = [](const QString& u) {
        return CRLF + T + "If " + u + "IntRecordCount > intNrRec Then" + CRLF + T + T + "IntRetValue = Obj" +
               u + "Tarvo.ExecDbCmd(1)" + CRLF + T + T + u + "IntRecordCount = 0 " + CRLF + T + "End If";
    };
    EXPECT_EQ(CheckAndCommit(state),
              "Sub CheckAndCommit(intNrRec)" + block("zqtbl_cust") + block("zqtbl_addr") + CRLF + "End Sub");
    EXPECT_EQ(state.counterDeclarations,
              CRLF + T + "dim zqtbl_custIntRecordCount" + CRLF + T + "dim zqtbl_addrIntRecordCount");
    // An empty list still gives a callable sub, since the scripts call it regardless. The
    // declarations must be empty as well, which proves that each call replaces them and does not
    // append to those of the call before.
    state.TargetTableList.clear();
    EXPECT_EQ(CheckAndCommit(state), "Sub CheckAndCommit(intNrRec)" + CRLF + "End Sub");
    EXPECT_EQ(state.counterDeclarations, QString());
}

TEST(LegacyFixedTexts, CommitCancelAndLogError)
{
    // The number goes into the call unchanged, so 500 lets 500 records gather and acts on the
    // 501st.
    EXPECT_EQ(CodeToCommitRecords(500), "Call CheckAndCommit(500)" + CRLF);
    EXPECT_EQ(CheckForCancel(), CRLF + "function CheckForCancel()" + CRLF + T + "CheckForCancel = False" +
                                    CRLF + T + "if fso.fileexists(strCancelFileName) then" + CRLF + T + T +
                                    "Err.Raise 665,," + Q + "Execution of Batch Cancelled" + Q + CRLF + T +
                                    T + "Exit Function" + CRLF + T + "End If" + CRLF + "End function");
    EXPECT_EQ(LogErrorFunction(), CRLF + "Function LogError(StrErrMessage)" + CRLF + T +
                                      "ObjLog.writeline(StrErrMessage)" + CRLF + "End Function");
}

// Closing runs from the inside out: .MoveNext at level 4, Loop at 3, End If and .Close at 2, End
// With and the release of the recordset at 1. The final commit with 0 and the error block come
// after Loop, still inside the If, and belong to DIRECTTARVO.
TEST_F(Fragments, ClosingALoopUnderDirectTarvoCommitsAfterAMigrateAndChecksForErrors)
{
    load(QStringLiteral("<R TYPE=\"M\"/>"));
    state.LngIndentLevel = 4;
    // The two statements inside this If are indented unequally: the ErrorMessage line stays at the
    // level of the If while the ObjLog line is one deeper. The golden scripts show the same
    // layout, so do not even it out here.
    const QString errorBlock = CRLF + CRLF + In(3) + "If ERR then " + CRLF + CRLF + In(3) +
                               "Objerr.ErrorMessage = Err.Description" + CRLF + In(4) + "ObjLog.WriteLine (" +
                               Q + "ERROR: " + Q + " & IntRetValue & " + Q + " - " + Q +
                               " & err.Description)" + CRLF + In(3) + "End If ";
    // This part is common to both drivers; the second expectation below is the first one without
    // the commit and error lines.
    const QString tail = CRLF + In(2) + "End If" + CRLF + In(2) + ".Close" + CRLF + In(1) + "End With " +
                         CRLF + In(1) + "Set VarRs_cust =  Nothing ";
    EXPECT_EQ(closeLoop(state, QStringLiteral("cust"), LoopKind::Migrate),
              CRLF + In(4) + ".MoveNext " + CRLF + In(3) + "Loop " + CRLF + CRLF + In(3) +
                  "Call CheckAndCommit(0)" + CRLF + errorBlock + tail);
    // The loop, the If and the With are closed, which takes the level from 4 down to 1, ready for
    // code that follows the With block.
    EXPECT_EQ(state.LngIndentLevel, 1);

    state.legacy.Database = OracleL2;
    // The previous call left the level at 1, so it has to be put back before a second loop can be
    // closed.
    state.LngIndentLevel = 4;
    EXPECT_EQ(closeLoop(state, QStringLiteral("cust"), LoopKind::Migrate),
              CRLF + In(4) + ".MoveNext " + CRLF + In(3) + "Loop " + tail);
}

// One text for AddFunctions and what it must become. The two texts use different encodings: the
// script is read as Latin-1, the expected text is compared with UTF-8.
struct AddCase
{
    // Used as the name of the test case, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // One byte is one character here, so \xe9 is a single letter.
    const char* script;
    // Compared with toStdString(), which gives UTF-8; the same letter must be written as the two
    // bytes \xc3\xa9.
    const char* expected;
};

class AddFunctionsCases : public ::testing::TestWithParam<AddCase>
{
};

// AddFunctions gets the function names as one comma-separated list and puts the object name and a
// dot before each call it finds. The name is written as the list spells it, so getvalue(a) becomes
// ObjLF.GetValue(a).
TEST_P(AddFunctionsCases, PrefixesWholeCallsOutsideLiteralsAndComments)
{
    const AddCase& c = GetParam();
    EXPECT_EQ(AddFunctions(QString::fromLatin1(c.script), QStringLiteral("GetValue,GetSum"),
                           QStringLiteral("ObjLF"))
                  .toStdString(),
              c.expected);
}

// A match must be a whole word: a letter, digit or underscore next to it rules it out, and so does
// a dot before it, which keeps a call that already has its object from getting a second one.
// Letters beyond ASCII count as part of a word (\xe9, \xc9), the multiplication sign \xd7 does
// not. An unclosed literal ends at its line break, so GetSum(a) stays untouched and GetSum(b) on
// the next line is changed. When adding cases, note that a C++ hex escape swallows following hex
// digits; here a bracket or a letter beyond F follows each one.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddFunctionsCases,
    ::testing::Values(AddCase{"AnyLetterCaseSpelledAsListed", "x = getvalue(a)", "x = ObjLF.GetValue(a)"},
                      AddCase{"EveryOccurrence", "x = GetValue(a) + GETSUM(b)",
                              "x = ObjLF.GetValue(a) + ObjLF.GetSum(b)"},
                      AddCase{"NotInsideLongerNames", "x = MyGetValue(a) + GetValues + GetValue_2",
                              "x = MyGetValue(a) + GetValues + GetValue_2"},
                      AddCase{"NotAfterAnObject", "x = ObjLF.GetValue(a)", "x = ObjLF.GetValue(a)"},
                      AddCase{"NotInsideLiterals", "s = \"GetValue(\" & GetValue(a)",
                              "s = \"GetValue(\" & ObjLF.GetValue(a)"},
                      AddCase{"NotInComments", "x = 1 ' GetValue(a)\r\ny = GetSum(b)",
                              "x = 1 ' GetValue(a)\r\ny = ObjLF.GetSum(b)"},
                      AddCase{"ApostropheInALiteralIsNoComment", "s = \"it's\" & GetSum(b)",
                              "s = \"it's\" & ObjLF.GetSum(b)"},
                      AddCase{"LiteralsAndCommentsEndWithTheirLine",
                              "s = \"open GetSum(a)\r\nGetSum(b) ' GetSum(c)\nGetSum(d) ' GetSum(e)",
                              "s = \"open GetSum(a)\r\nObjLF.GetSum(b) ' GetSum(c)\nObjLF.GetSum(d) ' GetSum(e)"},
                      AddCase{"RightAfterAClosedLiteral", "s = \"a\"GetSum(b)", "s = \"a\"ObjLF.GetSum(b)"},
                      AddCase{"AtTheVeryStart", "GetSum(b)", "ObjLF.GetSum(b)"},
                      AddCase{"NotWhereTheFirstLetterIsInsideAWord", "x = gGetSum(b) + sumGetSum(c) + G",
                              "x = gGetSum(b) + sumGetSum(c) + G"},
                      // Script text is single-byte; expected texts are UTF-8.
                      AddCase{"NotInsideNamesWithOtherLetters", "x = GetSu\xe9(a) + \xc9GetSum(b) + GetSum(c)",
                              "x = GetSu\xc3\xa9(a) + \xc3\x89GetSum(b) + ObjLF.GetSum(c)"},
                      AddCase{"AfterASignBeyondAscii", "x = \xd7GetSum(b)", "x = \xc3\x97ObjLF.GetSum(b)"}),
    [](const ::testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

// The condition ends up inside a VBScript string literal, so each variable closes the literal, is
// joined with & and opens it again. A varstr variable is put in SQL quotes with its own quotes
// doubled: the value a'b gives code ='a''b'. A varint variable is spliced in bare, so 5 gives qty
// =5.
TEST(LegacyFixedTexts, ModifyWhereSplicesTextAndNumberVariables)
{
    EXPECT_EQ(
        LegacyScriptGenerator::ModifyWhere(QStringLiteral("code = varstrCode and qty = varintQty")),
        QStringLiteral(" code ='\" & replace(varstrCode,\"'\",\"''\") & \"' and qty =\" & varintQty & \""));
    // The varint prefix is recognised in any letter case while the variable keeps its spelling.
    // Brackets are split off as words of their own, hence the blanks around them.
    EXPECT_EQ(LegacyScriptGenerator::ModifyWhere(QStringLiteral("(a = VARINTx)")),
              QStringLiteral("  ( a =\" & VARINTx & \" ) "));
    // Blank input comes back as it is, without the leading blank that other conditions get.
    EXPECT_EQ(LegacyScriptGenerator::ModifyWhere(QStringLiteral("   ")), QStringLiteral("   "));
    // QString compares null and empty as equal, so this accepts either as the result.
    EXPECT_EQ(LegacyScriptGenerator::ModifyWhere(QString()), QString());
}

// One field for each type the conversion test needs. The names are in upper case while the tests
// also ask for "qty" and "tcibd001", so the lookup must not depend on letter case.
const char* const TargetFields = R"(<TCIBD001 TYPE="M" TARGETTABLES="tcibd001"><INFO><TCIBD001><TFLD>
<QTY TYPE="M"/><FLAG TYPE="B"/><KIND TYPE="E"/><NAME TYPE="S"/></TFLD><IND/></TCIBD001></INFO></TCIBD001>)";

// ConvertToTargetType wraps an expression in the conversion its field type needs under the given
// driver, or hands it back unchanged. The type comes from the loaded document, not from the
// caller.
TEST_F(Fragments, ConversionCallsByFieldTypeAndDriver)
{
    struct Case
    {
        // May name an array element: QTY-2 has no entry of its own and is found through QTY.
        const char* field;
        qint32 driver;
        const char* expected;
    };
    // Type M is converted under both drivers tried here. Types B and E depend on the driver: FLAG
    // stays v under OracleL1 but is wrapped under DB2L1, and KIND is wrapped under DB2L1 but not
    // under DB2L2. Type S stays as it is.
    const Case cases[] = {
        {"QTY-2", OracleL1, "ObjCnv.to_native(v)"}, // the element of an array is looked up by its name
        {"qty", SQLL2, "ObjCnv.to_native(v)"},
        {"FLAG", OracleL1, "v"},
        {"FLAG", DB2L1, "ObjCnv.to_Byte_Db2(v)"},
        {"FLAG", SQLL1, "ObjCnv.to_Byte_MsSql(v)"},
        {"KIND", SQLL1, "ObjCnv.to_Enum_MsSql(v)"},
        {"KIND", DB2L1, "ObjCnv.to_Enum_Db2(v)"},
        {"KIND", DB2L2, "v"},
        {"NAME", SQLL1, "v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Each case loads the document anew because the driver is handed over with it.
        load(QString::fromLatin1(TargetFields), c.driver);
        QString result;
        // The text comes back through the last argument and the return value tells whether it was
        // set, so a failure ends the test before the text is compared.
        ASSERT_TRUE(ConvertToTargetType(state, QStringLiteral("tcibd001"), QString::fromLatin1(c.field),
                                        QStringLiteral("v"), result));
        EXPECT_EQ(result.toStdString(), c.expected);
    }
}

// A field missing from the document is reported in three ways that must agree: the false return
// value, the message in the state and the line in the log.
TEST_F(Fragments, AFieldTheInfoSectionLacksFailsItsConversion)
{
    load(QString::fromLatin1(TargetFields), SQLL1);
    // A marker value, to prove that a failed conversion leaves the caller's string alone.
    QString result = QStringLiteral("untouched");
    EXPECT_FALSE(ConvertToTargetType(state, QStringLiteral("tcibd001"), QStringLiteral("none"),
                                     QStringLiteral("v"), result));
    EXPECT_EQ(result, QStringLiteral("untouched"));
    EXPECT_TRUE(state.ErrorMessage.startsWith(QStringLiteral("ERROR:91 - ")))
        << state.ErrorMessage.toStdString();
    // The hint joins the table name as passed and the field name in upper case without a
    // separator: tcibd001 and none give tcibd001NONE.
    EXPECT_TRUE(state.ErrorMessage.endsWith(CRLF + "Hint : Field tcibd001NONE"));
    // The log holds the message once, followed by one line break; a second report of the same
    // error would fail here.
    EXPECT_EQ(log(), state.ErrorMessage + CRLF);
}

} // namespace
