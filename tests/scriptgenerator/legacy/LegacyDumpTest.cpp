/*
 * Checks the VBScript text that LegacyDump::ProcessDump writes for one numbered DUMP node of a
 * small in-memory document. The fixture loads that document and two-part conversion codes into a
 * shared state, runs InfoStep first when the driver is an L1 one, and then lets ProcessDump fill a
 * string. Tests compare that string with text built from the same indent and quote helpers, so
 * spaces and line breaks count. What does not go into the string is read from the state
 * afterwards: the error message, the lookup functions and the index keys.
 */
#include "LegacyDump.h"
#include "InfoStep.h"
#include "LegacyTestSupport.h"

#include <gtest/gtest.h>

using namespace qorx::scriptgen::legacy;
using namespace qorx::scriptgen::legacy::test;

namespace {

// Target table tcibd001: A a string of 10, B a long, C an enumeration, PRIC an array of
// doubles; index 1 on A and B, index 2 (duplicates allowed) on C.
const char* const Document = R"X(<TCIBD001 TYPE="M" TARGETTABLES="tcibd001"><INFO><TCIBD001><TFLD>
<A COMB="N" CHLD="" TYPE="S" LENG="10" BDEC="0" ADEC="0"/><B COMB="N" CHLD="" TYPE="L" LENG="4" BDEC="0" ADEC="0"/>
<C COMB="N" CHLD="" TYPE="E" LENG="3" BDEC="0" ADEC="0"/><PRIC COMB="N" CHLD="" TYPE="D" LENG="0" BDEC="15" ADEC="4"/>
<U COMB="N" CHLD="" TYPE="U" LENG="0" BDEC="0" ADEC="0"/><X TYPE="S"/>
</TFLD><IND><IND-1 NUMB="1" PART="A|B" DUPL="N" ACTI="Y"/><IND-2 NUMB="2" PART="C" DUPL="Y" ACTI="Y"/></IND>
</TCIBD001><TCIBD002><TFLD><A TYPE="S"/></TFLD><IND><IND-1 NUMB="1" PART="A" DUPL="N" ACTI="N"/></IND></TCIBD002>
<TCIBD003><TFLD><A TYPE="S"/></TFLD><IND/></TCIBD003></INFO>
<DUMP-1 TARGET="tcibd001"><A TYPE="0">a</A><B TYPE = "0">b</B></DUMP-1>
<DUMP-2 TARGET="tcibd001"/>
<DUMP-3 TARGET="tcibd001"><A TYPE="0">a
</A><X TYPE="2">x</X><C TYPE="1" TVAR="var_tcibd001_c"> get_code ( &amp;quot;SEX&amp;quot; ,  src.sex )  </C></DUMP-3>
<DUMP-4 TARGET="tcibd001"><PRIC-3 TYPE="1" TVAR="var_tcibd001_pric(3)">get_code("ABC", v)</PRIC-3><U TYPE="0">u</U></DUMP-4>
<DUMP-5 TARGET="tcibd001"><A TYPE="1" TVAR="var_tcibd001_a">get_code("EMPTY", v)</A><B TYPE="1" TVAR="v">Get_Code("SEX", v)</B></DUMP-5>
<DUMP-6 TARGET="tcibd001"><NONE TYPE="0">n</NONE></DUMP-6>
<DUMP-7 TARGET="tcibd002"><A TYPE="0">a</A></DUMP-7>
<DUMP-8 TARGET="tcibd003"><A TYPE="0">a</A></DUMP-8>
<DUMP-9 TARGET="tcibd001"><C TYPE="1" TVAR="v">get_code("NOSUCH", v)</C></DUMP-9>
<DUMP-10 TARGET="tcibd001"><A TYPE="0">Replace(a,&#9;"&#9;",&#9;"_")</A></DUMP-10>
<DUMP-11 TARGET="tcibd001"><C TYPE="1" TVAR="v">var_tcibd001_c = a &amp;amp; get_code("SEX", src.sex)</C></DUMP-11>
<DUMP-12 TARGET="tcibd001"><C TYPE="1" TVAR="v">var_tcibd001_c = get_code("SEX", get_code("EMPTY", v))</C></DUMP-12>
<DUMP-13 TARGET="tcibd001"><C TYPE="1" TVAR="v">var_tcibd001_c = get_code("SEX", v)
var_tcibd001_c = var_tcibd001_c &amp;amp; "!"</C></DUMP-13>
<DUMP-14 TARGET="tcibd001"><C TYPE="1" TVAR="v">var_tcibd001_c = "get_code(1, 2)"</C></DUMP-14>
</TCIBD001>)X";

// A code's pairs are separated by ~|~ and a hyphen parts the value looked up from the value given:
// M-1 becomes Case "M" assigning "1". ABC holds the odd cases, a pair with two hyphens and a value
// with a double quote, and EMPTY a code without pairs.
const char* const Codes =
    R"(<CONVERSION-CODES><SEX>M-1~|~F-2</SEX><ABC>a-b-c~|~q"-1</ABC><EMPTY></EMPTY></CONVERSION-CODES>)";

// Every test starts from the state inherited from StateFixture. Those that need to change the
// state between loading and dumping call prepare and ProcessDump themselves; the others go through
// dump.
class Dump : public StateFixture
{
protected:
    // The driver has to be the same one the dump is meant for, since it is given to the load and
    // decides whether InfoStep runs. The fatal assertion inside leaves just this function, so a
    // caller carries on after a failure here.
    void prepare(qint32 driver)
    {
        load(QString::fromLatin1(Document), driver);
        loadConversionCodes(QString::fromLatin1(Codes));
        // The expected texts are indented with In(2), so this level and theirs must change
        // together.
        state.LngIndentLevel = 2;
        // L1 records end in keys composed from the target table's indexes. InfoStep works those
        // key expressions out, so it has to run before ProcessDump; the tests for the other
        // drivers do without it.
        if (isL1Driver(driver)) {
            ASSERT_TRUE(qorx::scriptgen::InfoStep(state, qorx::scriptgen::InfoStep::Variant::Legacy)
                            .ProcessInfoNode(QStringLiteral("tcibd001,tcibd002,tcibd003")))
                << state.ErrorMessage.toStdString();
        }
    }
    // Loads everything again on each call, so one test can dump several nodes or drivers in turn.
    // The state is left as ProcessDump made it, which lets a test look at lookupFunctions
    // afterwards.
    QString dump(qint32 number, qint32 driver)
    {
        prepare(driver);
        QString out;
        // A fatal assertion cannot be used in a function that returns a value, so a failure is
        // recorded and whatever text was written is still returned.
        EXPECT_TRUE(LegacyDump(state).ProcessDump(number, SubKind, out)) << state.ErrorMessage.toStdString();
        return out;
    }
};

// The block that closes a dump's text. The script counts records and asks CheckForCancel once the
// counter passes 100, that is at 101, and sets it back to 0 when the answer is false. The mixed
// spelling of "End If" and "End if" belongs to the exact comparison.
QString cancelCheck(int level)
{
    const QString i = In(level);
    return CRLF + i + "nCancelCheck=nCancelCheck + 1" + CRLF + i + "If nCancelCheck > 100 Then" + CRLF + i +
           T + "if CheckForCancel()= false then" + CRLF + i + T + T + "nCancelCheck = 0" + CRLF + i + T +
           "End If" + CRLF + i + "End if";
}

// Each field after the first is appended by a statement of its own, not by a continued line. The
// leading space is part of the generated text.
const QString More = QStringLiteral(" Str_Record_Value = Str_Record_Value & ");

// A value of the record, refused at run time when it holds the separator.
QString V(const QString& value, const QString& column, const QString& separator = QStringLiteral("|"))
{
    // V("b", "b") gives RecordColumnValue(b, "|", "tcibd001.b"). The table name is fixed, so this
    // helper fits dumps into tcibd001 alone. The separator goes in as given: a caller whose
    // separator has a quote must pass it already doubled.
    return "RecordColumnValue(" + value + ", " + Q + separator + Q + ", " + Q + "tcibd001." + column + Q +
           ")";
}

// DUMP-2 has no field elements, so what remains is the frame around a record: the AddRecord call,
// the error branch that also writes the bad file, the record count, the commit call and the cancel
// check. The whole text is compared, including spaces at line ends such as the one after "End If".
TEST_F(Dump, AnEmptyDumpUnderDirectTarvoStillHandsOverCountsCommitsAndChecks)
{
    const QString i = In(2);
    EXPECT_EQ(dump(2, DIRECTTARVO),
              CRLF + CRLF + CRLF + i + "Str_Record_Value = " + CRLF + CRLF + i +
                  "IntRetValue = Objtcibd001Tarvo.AddRecord(Str_Record_Value, Asc(" + Q + "|" + Q + "))" +
                  CRLF + CRLF + i + "If IntRetValue <> 0 then " + CRLF + i + T + "ObjLog.WriteLine (" + Q +
                  "ERROR: " + Q + " & IntRetValue & " + Q + " - " + Q + " & " + Q + " Tarvo KVD Error." + Q +
                  ")" + CRLF + i + T + "ObjBadFile.WriteLine (Str_Record_Value)" + CRLF + i + "End If " +
                  CRLF + CRLF + i + "tcibd001IntRecordCount =  tcibd001IntRecordCount + 1 " + CRLF + CRLF +
                  i + "Call CheckAndCommit(999)" + CRLF + CRLF + CRLF + i + "If ERR then " + CRLF + CRLF + i +
                  "Objerr.ErrorMessage = Err.Description" + CRLF + i + T + "ObjLog.WriteLine (" + Q +
                  "ERROR: " + Q + " & IntRetValue & " + Q + " - " + Q + " & err.Description)" + CRLF + i +
                  "End If " + cancelCheck(2));
}

// For values a and b the drivers differ in the tail of the record: the direct one gives a|b|,
// SQLL2 gives a|b|0|0, and OracleL2 and DB2L2 give a|b|0|0| with one more separator.
TEST_F(Dump, TheRecordJoinsEveryFieldWithTheSeparatorAfterEachOne)
{
    const QString i = In(2);
    EXPECT_TRUE(dump(1, DIRECTTARVO)
                    .startsWith(CRLF + CRLF + CRLF + i + "Str_Record_Value = " + V("a", "a") + " & " + Q +
                                "|" + Q + CRLF + i + T + T + More + V("b", "b") + " & " + Q + "|" + Q + CRLF +
                                i + T + T + " " + CRLF + CRLF + i + "IntRetValue"));
    // Stops after the second 0 without a separator, so that the drivers that close the record with
    // one can add it.
    const QString sqlTail =
        More + V("b", "b") + " & " + Q + "|" + Q + CRLF + i + T + T + More + "0 & " + Q + "|" + Q + " & 0";
    // File drivers hand the record to a data file object where the direct driver calls AddRecord;
    // no record count or commit call stands between that and the cancel check.
    const QString fileLine =
        CRLF + CRLF + i + "Objtcibd001DatFile.WriteLine(Str_Record_Value)" + cancelCheck(2);
    EXPECT_EQ(dump(1, SQLL2), CRLF + CRLF + i + " Str_Record_Value = " + V("a", "a") + " & " + Q + "|" + Q +
                                  CRLF + i + T + T + sqlTail + fileLine);
    EXPECT_EQ(dump(1, OracleL2), CRLF + CRLF + i + " Str_Record_Value = " + V("a", "a") + " & " + Q + "|" +
                                     Q + CRLF + i + T + T + sqlTail + " & " + Q + "|" + Q + fileLine);
    // DB2L2 writes its record as OracleL2 does: no loop takes pairs of characters 255 out of it,
    // which would take them out of the source's texts.
    EXPECT_EQ(dump(1, DB2L2), CRLF + CRLF + i + " Str_Record_Value = " + V("a", "a") + " & " + Q + "|" + Q +
                                  CRLF + i + T + T + sqlTail + " & " + Q + "|" + Q + fileLine);
    EXPECT_FALSE(dump(1, InformixL2).contains(QStringLiteral("Correction")));
}

// The separator is written in three places: as an argument of RecordColumnValue, between the
// fields and inside Asc. A VBScript literal needs its quotes doubled in each, so a"b has to appear
// as "a""b"; a single quote would end the literal early.
TEST_F(Dump, ASeparatorWithAQuoteIsDoubledInTheLiteral)
{
    prepare(DIRECTTARVO);
    state.legacy.Column_Separator = QStringLiteral("a\"b");
    QString out;
    ASSERT_TRUE(LegacyDump(state).ProcessDump(1, SubKind, out));
    EXPECT_TRUE(
        out.contains("Str_Record_Value = " + V("a", "a", QStringLiteral("a\"\"b")) + " & \"a\"\"b\""));
    EXPECT_TRUE(out.contains(QStringLiteral("Asc(\"a\"\"b\")")));
}

// The rule in DUMP-3 is escaped twice, so after XML parsing it still reads &quot;SEX&quot; and has
// spaces around its parts. The lookup must be recognised all the same. A TYPE 0 field puts its
// expression straight into the record, while a TYPE 1 field puts in the variable its code has set.
TEST_F(Dump, GetCodeBecomesASelectCaseThatSetsTheFieldVariable)
{
    const QString i = In(2);
    const QString out = dump(3, DIRECTTARVO);
    // The expression field loses its line break; the field of another type adds nothing.
    EXPECT_TRUE(out.contains("Str_Record_Value = " + V("a", "a") + " & \"|\"" + CRLF + i + T + T + More +
                             V("var_tcibd001_c", "c") + " & " + Q + "|" + Q))
        << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("x & ")));
    // The Select Case has to come before the record, which reads var_tcibd001_c. Case Else sets
    // the variable to Empty, so a value without a pair does not keep the code of the row before.
    EXPECT_TRUE(out.startsWith(
        CRLF + CRLF + i + "'For Field - C" + CRLF + CRLF + i + "Select Case src.sex" + CRLF + i + "Case " +
        Q + "M" + Q + ":" + CRLF + i + T + "var_tcibd001_c = " + Q + "1" + Q + CRLF + i + "Case " + Q + "F" +
        Q + ":" + CRLF + i + T + "var_tcibd001_c = " + Q + "2" + Q + CRLF + i + "Case Else" + CRLF + i + T +
        "var_tcibd001_c = Empty" + CRLF + i + "End Select" + CRLF + i + CRLF))
        << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("get_code")));
}

// The assigned variable comes from TVAR, so the element PRIC-3 fills var_tcibd001_pric(3). For the
// pair a-b-c the two assignments run one after the other, which leaves "c" in the variable.
TEST_F(Dump, GetCodeOfAnArrayElementEmptyCodesAndSeveralHyphens)
{
    const QString four = dump(4, DIRECTTARVO);
    // Each hyphen of a pair assigns; a double quote in a value is doubled.
    EXPECT_TRUE(four.contains("Case " + Q + "a" + Q + ":" + CRLF + In(2) + T + "var_tcibd001_pric(3) = " + Q +
                              "b" + Q + ":" + CRLF + In(2) + T + "var_tcibd001_pric(3) = " + Q + "c" + Q))
        << four.toStdString();
    EXPECT_TRUE(four.contains("Case " + Q + "q" + Q + Q + Q + ":"));
    // A code without pairs still gives a valid Select Case with Case Else alone, so the field
    // becomes Empty whatever v holds.
    const QString five = dump(5, DIRECTTARVO);
    EXPECT_TRUE(five.contains("Select Case v" + CRLF + In(2) + "Case Else" + CRLF + In(2) + T +
                              "var_tcibd001_a = Empty" + CRLF + In(2) + "End Select"))
        << five.toStdString();
    // Another letter case is no get_code: the rule is translated as code.
    EXPECT_TRUE(five.contains(QStringLiteral("Get_Code")));
}

// The rule of DUMP-10 has three tabs: one after each comma, which go, and one between quotes,
// which is data and stays. Dropping that one too would make Replace search for an empty string.
TEST_F(Dump, AnExpressionKeepsTheTabsOfItsLiteralsAndLosesTheOthers)
{
    EXPECT_TRUE(dump(10, SQLL2).contains(V(QStringLiteral("Replace(a,\"\t\",\"_\")"), "a")))
        << dump(10, SQLL2).toStdString();
}

// The Select Case of a lookup, indented by `i`, that gives `variable` the code SEX of `subject`.
QString sexCase(const QString& i, const QString& subject, const QString& variable)
{
    // The text ends at End Select without a line break, so whoever uses it adds its own.
    return "Select Case " + subject + CRLF + i + "Case " + Q + "M" + Q + ":" + CRLF + i + T + variable +
           " = " + Q + "1" + Q + CRLF + i + "Case " + Q + "F" + Q + ":" + CRLF + i + T + variable + " = " +
           Q + "2" + Q + CRLF + i + "Case Else" + CRLF + i + T + variable + " = Empty" + CRLF + i +
           "End Select";
}

// The script's function for the code SEX: a Select Case over its argument that gives the
// function its value.
QString sexFunction()
{
    // Starts with a line break and ends without one, so the functions of several codes can be
    // joined directly. VBScript returns what is assigned to the function's own name, hence that
    // name as the variable.
    return CRLF + "Function get_code_SEX(CodeValue)" + CRLF + T +
           sexCase(T, QStringLiteral("CodeValue"), QStringLiteral("get_code_SEX")) + CRLF + "End Function";
}

// A Select Case can stand in for a lookup that is the whole rule, but here it would lose the "a &"
// in front. The lookup becomes a function call, and the function's text is collected in the state,
// apart from the dump's own text.
TEST_F(Dump, ALookupInsideAnExpressionIsACallWhereItStands)
{
    const QString out = dump(11, DIRECTTARVO);
    EXPECT_TRUE(out.contains(QStringLiteral("var_tcibd001_c  =  a  &  get_code_SEX(src.sex)")))
        << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Select Case"))) << out.toStdString();
    EXPECT_EQ(state.lookupFunctions, sexFunction());
}

TEST_F(Dump, ALookupInsideAnotherOnesValueIsACallInsideTheCall)
{
    const QString out = dump(12, DIRECTTARVO);
    EXPECT_TRUE(out.contains(QStringLiteral("var_tcibd001_c  =  get_code_SEX(get_code_EMPTY(v))")))
        << out.toStdString();
    // The outer code's function first, as the rule names it first.
    EXPECT_TRUE(state.lookupFunctions.startsWith(sexFunction() + CRLF + "Function get_code_EMPTY(CodeValue)"))
        << state.lookupFunctions.toStdString();
    // Another field of the script that looks the code up calls the same function.
    QString other;
    // Runs on the state the first dump left. Calling dump() would load the document again, and the
    // test could not show that a function already collected is not added a second time.
    ASSERT_TRUE(LegacyDump(state).ProcessDump(11, SubKind, other)) << state.ErrorMessage.toStdString();
    EXPECT_EQ(state.lookupFunctions.count(QStringLiteral("Function get_code_SEX(")), 1);
}

// The rule of DUMP-13 has a second line that uses the result of the first, so replacing the whole
// rule by a Select Case would drop the "!" it appends.
TEST_F(Dump, TheLinesAfterALookupStay)
{
    const QString out = dump(13, DIRECTTARVO);
    const qsizetype call = out.indexOf(QStringLiteral("var_tcibd001_c  =  get_code_SEX(v)"));
    // Must be fatal: the next search starts at this position, and -1 would make indexOf start from
    // the end of the text.
    ASSERT_GE(call, 0) << out.toStdString();
    EXPECT_GT(out.indexOf(QStringLiteral("var_tcibd001_c  =  var_tcibd001_c  &  \"!\""), call), call)
        << out.toStdString();
}

// The quoted text keeps its single space after the comma, whereas code outside literals is written
// with its operators spaced out.
TEST_F(Dump, AGetCodeInsideALiteralIsNoLookup)
{
    const QString out = dump(14, DIRECTTARVO);
    EXPECT_FALSE(out.contains(QStringLiteral("Select Case"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\"get_code(1, 2)\""))) << out.toStdString();
}

// The key pieces of index 1, on A and B, are mk_str1 and mk_str2, and C of index 2 is mk_str3.
// Index 2 allows duplicates, so its key is followed by the one of index 1: mk_str3 & mk_str1 &
// mk_str2. The hash call follows the field's type, and the string one also takes the length, 10
// for A.
TEST_F(Dump, L1DriversHashTheKeyFieldsAndAppendTheComposedKeys)
{
    const QString i = In(2);
    const QString out = dump(1, SQLL1);
    EXPECT_EQ(out, CRLF + CRLF + i + CRLF + i + "' FOR FIELD *** A ****" + CRLF + i +
                       "mk_str1 = ObjHash.Get_Hash_String(a,10)" + CRLF + i + "' FOR FIELD *** B ****" +
                       CRLF + i + "mk_str2 = ObjHash.Get_Hash_Long(b)" + CRLF + CRLF + i +
                       " Str_Record_Value = " + V("a", "a") + " & " + Q + "|" + Q + CRLF + i + T + T + More +
                       V("b", "b") + " & " + Q + "|" + Q + CRLF + i + T + T + More + "0 & " + Q + "|" + Q +
                       " & 0 & " + Q + "|" + Q + " & mk_str1 & mk_str2 & " + Q + "|" + Q + " & _ " + CRLF +
                       i + T + T + "mk_str3 & mk_str1 & mk_str2 & " + Q + "|" + Q + CRLF + CRLF + i +
                       "Objtcibd001DatFile.WriteLine(Str_Record_Value)" + cancelCheck(2));
    // A field of a type without a hash function gets the comment lines only; one without an
    // entry gets none; the byte conversion of DB2 goes into the value.
    const QString four = dump(4, DB2L1);
    // PRIC takes part in no index, so it needs no hash although the dump gives it a value.
    EXPECT_FALSE(four.contains(QStringLiteral("FOR FIELD *** PRIC")));
    EXPECT_EQ(dump(3, DB2L1).count(
                  QStringLiteral("mk_str3 = ObjHash.Get_Hash_Byte(ObjCnv.to_Enum_Db2(var_tcibd001_c))")),
              1);
}

// Pieces are numbered in the order the indexes first use a field. IND-2 makes B mk_str1; K stands
// for A|B, so A becomes mk_str2 and the key is mk_str2 & mk_str1. IND-3 allows duplicates, in
// lower case, and comes after that index, so A's piece is followed by the whole of its key. NUMB
// 1.4 is read as 1.
TEST_F(Dump, KeysOfIndexesAreScriptExpressionsWithoutDanglingJoins)
{
    // An index allowing duplicates before the primary one has no primary key to add: its key
    // stays a whole expression; a combined key field contributes its children; no declarations.
    load(QStringLiteral(R"(<R TYPE="M" TARGETTABLES="t"><INFO><T><TFLD><A COMB="N"/><B COMB="N"/>
<K COMB="Y" CHLD="A|B"/></TFLD><IND><IND-2 NUMB="2" PART="B" DUPL="Y" ACTI="Y"/>
<IND-1 NUMB="1.4" PART="K" DUPL="N" ACTI="Y"/><IND-3 NUMB="x" PART="A" DUPL="y" ACTI="Y"/></IND></T></INFO></R>)"),
         SQLL1);
    ASSERT_TRUE(qorx::scriptgen::InfoStep(state, qorx::scriptgen::InfoStep::Variant::Legacy)
                    .ProcessInfoNode(QStringLiteral("t")));
    ASSERT_EQ(state.ArrIndexInfo.size(), 3u);
    EXPECT_EQ(state.ArrIndexInfo[0].StrKeyExpression, QStringLiteral("mk_str1"));
    EXPECT_EQ(state.ArrIndexInfo[1].LngNumber, 1);
    EXPECT_EQ(state.ArrIndexInfo[1].StrKeyExpression, QStringLiteral("mk_str2 & mk_str1"));
    EXPECT_EQ(state.ArrIndexInfo[2].LngNumber, 0); // a number that does not read as one is 0
    EXPECT_EQ(state.ArrIndexInfo[2].StrKeyExpression, QStringLiteral("mk_str2 & mk_str2 & mk_str1"));
    EXPECT_EQ(state.StrMkStrDeclarations, QString());
}

// tcibd002 has one index, with ACTI "N": its column stays in the record as "", so the column count
// does not change. tcibd003 has no index at all, so the record ends after the separator that
// follows the second 0.
TEST_F(Dump, AnInactiveIndexGivesAnEmptyColumnAndNoIndexNoKeyColumns)
{
    EXPECT_TRUE(dump(7, OracleL1).contains(QStringLiteral(" & 0 & \"|\" & \"\" & \"|\"")));
    const QString none = dump(8, OracleL1);
    EXPECT_TRUE(none.contains(QStringLiteral(" & 0 & \"|\"") + CRLF)) << none.toStdString();
    // A join sign at the end of a line with nothing after it would not be valid VBScript.
    EXPECT_FALSE(none.contains(QStringLiteral("\"|\" & ") + CRLF));
}

// Both failures come back as false from ProcessDump, with the dump's number added to the message
// as a hint on a line of its own; the log must end with the same text.
TEST_F(Dump, ErrorsNameTheDump)
{
    struct Case
    {
        qint32 number;
        qint32 driver;
        const char* error;
    };
    const Case cases[] = {
        {7, DIRECTTARVO,
         "ERROR in ProcessDump :216 - XML file Corrupt.Dump node DUMP-7 is missing. Cannot Proceed."},
        {9, DIRECTTARVO,
         "ERROR in ProcessDump :217 - Conversion code NOSUCH not present in Conversion code XML. Cannot "
         "proceed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        prepare(c.driver);
        QString out;
        // The node can be removed in the second round as well because prepare has loaded the
        // document again. Dump 9 does not depend on it and fails on its unknown code.
        ASSERT_TRUE(state.ObjRootNode.remove_child("DUMP-7"));
        EXPECT_FALSE(LegacyDump(state).ProcessDump(c.number, SubKind, out));
        EXPECT_EQ(state.ErrorMessage.toStdString(),
                  std::string(c.error) + "\r\n Hint : Dump Number : " + std::to_string(c.number));
        EXPECT_TRUE(log().endsWith(state.ErrorMessage + CRLF));
    }
}

// DUMP-6 names a field that the table's field list does not have. The error is raised for that
// field, so the hint names table and field, run together, and not the dump's number.
TEST_F(Dump, AFieldWhoseConversionFailsFailsTheDump)
{
    prepare(SQLL2);
    QString out;
    EXPECT_FALSE(LegacyDump(state).ProcessDump(6, SubKind, out));
    EXPECT_TRUE(state.ErrorMessage.startsWith(QStringLiteral("ERROR:91 - ")))
        << state.ErrorMessage.toStdString();
    EXPECT_TRUE(state.ErrorMessage.endsWith(QStringLiteral("Hint : Field tcibd001NONE")));
}

// 40000 is above 32767, the largest signed 16-bit value. DUMP-1 itself is sound, as the other
// tests show, so the rate alone makes the dump fail; the error is reported instead of a wrapped
// number reaching the script.
TEST_F(Dump, ACommitRateBeyondSixteenBitsIsAnOverflow)
{
    prepare(DIRECTTARVO);
    state.legacy.CommitRate = 40000;
    QString out;
    EXPECT_FALSE(LegacyDump(state).ProcessDump(1, SubKind, out));
    EXPECT_EQ(state.ErrorMessage, QStringLiteral("ERROR in ProcessDump :6 - Overflow") + CRLF +
                                      QStringLiteral(" Hint : Dump Number : 1"));
}

} // namespace
