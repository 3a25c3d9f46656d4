/*
 * Checks the script text that Construct_code_to_open_recordset builds from one SQL select. Each
 * test passes its statements through open(), which fills three strings: the code that opens the
 * recordset and its loop, the loop's name, and the null checks for its columns. The same call also
 * adds connection and recordset texts to the fixture's shared state, so some tests compare those
 * members as well. The statement's source is looked up under SRC_INFO of the loaded document, and
 * a refused statement leaves its message in state.ErrorMessage.
 */
#include "LegacyRecordset.h"
#include "LegacyFragments.h"
#include "LegacyTestSupport.h"

#include <gtest/gtest.h>

using namespace qorx::scriptgen::legacy;
using namespace qorx::scriptgen::legacy::test;

namespace {

// The values are picked for their edge cases: a bare double quote in the DSN and an escaped one in
// the password, a skip count of 2 in DATA_TXT and an empty one in CUST_TXT.
const char* const Sources = R"(<R TYPE="M" TARGETTABLES="r"><INFO><SRC_INFO>
<T><DSN>CUST"DSN</DSN><LOGN>reader</LOGN><PSWD>p&quot;w</PSWD><SFLD>t_a|t_b|</SFLD></T>
<DATA_TXT><NSKP>2</NSKP><SFLD>data_x|data_y|</SFLD></DATA_TXT>
<CUST_TXT><NSKP></NSKP></CUST_TXT>
</SRC_INFO></INFO></R>)";

class Recordset : public StateFixture
{
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        load(QString::fromLatin1(Sources));
    }
    // Each call works through a new LegacyRecordset over the same state, so what a second query
    // knows of the first, such as a connection already set up, comes from state.
    bool open(const QString& statement, QString& code, QString& loop, QString& nullCheck)
    {
        return LegacyRecordset(state).Construct_code_to_open_recordset(statement, SubKind, code, loop,
                                                                       nullCheck);
    }
};

TEST_F(Recordset, ThreeColumnsOfADatabaseTable)
{
    QString code, loop, nullCheck;
    ASSERT_TRUE(open(QStringLiteral("select a, b, c from t"), code, loop, nullCheck))
        << state.ErrorMessage.toStdString();
    const QString sql = Q + " Select a , " + Q + " & _ " + CRLF + In(2) + Q + "b , c " + Q + " & _ " + CRLF +
                        In(2) + Q + " From t" + Q;
    QString binding, values, nulls;
    for (const char* c : {"a", "b", "c"}) {
        const QString v = QString::fromLatin1(c);
        const int i = v[0].unicode() - 'a';
        binding += CRLF + In(5) + "Set fld" + v + " = .Fields(" + QString::number(i) + ")";
        values += CRLF + In(5) + v + " = fld" + v + ".value";
        nulls += CRLF + In(4) + "If IsNull(" + v + ")" + T + "Then" + CRLF + In(5) + v + " = " + Q + Q +
                 CRLF + In(4) + "End if";
    }
    auto errorBlock = [](int level) {
        return CRLF + CRLF + In(level) + "If Err Then " + CRLF + In(level + 1) + "ObjBadFile.close" + CRLF +
               In(level + 1) + "Call HandleErrors" + CRLF + In(level + 1) + "Exit  Sub " + CRLF + In(level) +
               "End If " + CRLF + CRLF + In(level);
    };
    // Order matters in the generated script: the fields are bound once, after the check for an
    // empty recordset and before the loop, and their values are read again in every pass. An error
    // check follows the Execute, so a failed query is caught before With uses the recordset.
    EXPECT_EQ(code, errorBlock(1) + CRLF + In(1) + "SQLQuery = " + sql + CRLF + CRLF + In(1) +
                        "Set VarRs_t = ObjCn_t.Execute( SQLQuery )" + CRLF + errorBlock(1) + CRLF + In(1) +
                        "With VarRs_t" + CRLF + CRLF + In(2) + "If Not .BOF and Not .EOF then " + CRLF +
                        In(3) + binding + CRLF + In(3) + "Do while Not .EOF " + CRLF + In(4) + values +
                        errorBlock(4));
    EXPECT_EQ(loop, QStringLiteral("t"));
    // The null checks come back apart from code, which lets the caller choose where in the loop
    // body they go.
    EXPECT_EQ(nullCheck, nulls);
    // The level is left at 4 and not put back to 1, because With, If and Do while are still open
    // and the loop body has yet to be written.
    EXPECT_EQ(state.LngIndentLevel, 4);
    // A new connection: declared, created and opened (every double quote of its values doubled so
    // that none ends the literal), closed, and released by HandleErrors with its recordset.
    EXPECT_EQ(state.connectionDeclarations, CRLF + T + "dim Objcn_t");
    // The DSN CUST"DSN is expected as "CUST""DSN", and the password, p"w once its entity is read,
    // as "p""w".
    EXPECT_EQ(state.connectionOpening, CRLF + T + "Set ObjCn_t =  CreateObject(" + Q + "ADODB.Connection" +
                                           Q + ")" + CRLF + T + "ObjCn_t.Open " + Q + "CUST" + Q + Q + "DSN" +
                                           Q + " , " + Q + "reader" + Q + " , " + Q + "p" + Q + Q + "w" + Q);
    EXPECT_EQ(state.connectionClosing, CRLF + T + "ObjCn_t.Close" + CRLF + T + "Set ObjCn_t = Nothing");
    EXPECT_EQ(state.connectionObjects, QStringLiteral("ObjCn_t|"));
    EXPECT_EQ(state.recordsetObjects, QStringLiteral("VarRs_t|"));
}

TEST_F(Recordset, AliasesNameTheFieldVariables)
{
    QString code, loop, nullCheck;
    ASSERT_TRUE(
        open(QStringLiteral("select t.code:code, t.name as nm, t.name from t"), code, loop, nullCheck));
    // The column written with a colon is expected at level 4, one step further left than the other
    // two at level 5. Without an alias, the point of t.name turns into "_", since a plain VBScript
    // name cannot hold a point.
    EXPECT_TRUE(code.contains(CRLF + In(4) + "Set fldcode = .Fields(0)")) << code.toStdString();
    EXPECT_TRUE(code.contains(CRLF + In(5) + "Set fldnm = .Fields(1)"));
    EXPECT_TRUE(code.contains(CRLF + In(5) + "Set fldt_name = .Fields(2)"));
    EXPECT_TRUE(code.contains(CRLF + In(4) + "code = fldcode.value"));
}

TEST_F(Recordset, AFlatFileGoesThroughTheTextDriverAndSkipsItsLeadingRows)
{
    state.legacy.DataFileFullPath = QStringLiteral("/data/a\"b");
    QString code, loop, nullCheck;
    ASSERT_TRUE(open(QStringLiteral("select data_x from [data#txt]"), code, loop, nullCheck));
    // The "#" of [data#txt] becomes "_" in the loop name, which matches the element DATA_TXT,
    // while the From text further down keeps the source as it was written.
    EXPECT_EQ(loop, QStringLiteral("data_txt"));
    const QString next = QStringLiteral(" & _ ") + CRLF + In(2) + Q;
    EXPECT_EQ(state.connectionOpening,
              CRLF + T + "Set ObjCn_data_txt =  CreateObject(" + Q + "ADODB.Connection" + Q + ")" + CRLF + T +
                  "ObjCn_data_txt.open " + Q + "Driver={Microsoft Text Driver (*.txt; *.csv)};" + Q + next +
                  "Dbq=/data/a" + Q + Q + "b;" + Q + next + "DefaultDir=/data/a" + Q + Q + "b;" + Q + next +
                  "Uid=Admin;Pwd=;" + Q + next + "Extensions=asc,csv,tab,txt;" + Q + next +
                  "Persist Security Info=False" + Q);
    // NSKP is 2, so two MoveNext calls drop the leading rows before the reading loop starts.
    EXPECT_TRUE(code.contains(CRLF + In(4) + "For IntRecCount = 1 to 2" + CRLF + In(4) + T + ".MoveNext" +
                              CRLF + In(4) + "Next" + CRLF + In(4) + "Do while Not .EOF "))
        << code.toStdString();
    EXPECT_TRUE(code.contains(Q + " From [data#txt]" + Q));
}

TEST_F(Recordset, TwoSourcesNameOneConnectionAndAnEmptySkipCountSkipsNothing)
{
    QString code, loop, nullCheck;
    ASSERT_TRUE(open(QStringLiteral("select x from [cust#txt],[addr#txt]"), code, loop, nullCheck))
        << state.ErrorMessage.toStdString();
    EXPECT_EQ(loop, QStringLiteral("cust_txt_addr_txt"));
    EXPECT_FALSE(code.contains(QStringLiteral("IntRecCount")));
}

TEST_F(Recordset, ASecondQueryOnTheSameSourceOpensNoSecondConnection)
{
    QString code, loop, nullCheck;
    ASSERT_TRUE(open(QStringLiteral("select a from t"), code, loop, nullCheck));
    const QString opening = state.connectionOpening;
    // The connection is recognised whatever the case of the source name, but the recordset list
    // takes VarRs_T beside VarRs_t. The script can use ObjCn_T without a second opening because
    // VBScript names ignore case.
    ASSERT_TRUE(open(QStringLiteral("select b from T"), code, loop, nullCheck));
    EXPECT_EQ(state.connectionOpening, opening);
    EXPECT_EQ(state.connectionDeclarations.count(QStringLiteral("dim")), 1);
    EXPECT_EQ(state.recordsetObjects, QStringLiteral("VarRs_t|VarRs_T|"));
    EXPECT_TRUE(code.contains(QStringLiteral("Set VarRs_T = ObjCn_T.Execute( SQLQuery )")));
}

TEST_F(Recordset, WhereGroupAndOrderPartsContinueTheSqlText)
{
    QString code, loop, nullCheck;
    ASSERT_TRUE(
        open(QStringLiteral("select a from t where a = varstrX and q = @@@x@@@ group by a order by a"), code,
             loop, nullCheck));
    const QString next = QStringLiteral(" & _ ") + CRLF + In(2) + Q;
    // The value of varstrX is known only when the script runs, so the SQL text is broken off
    // around it and replace() doubles its apostrophes there: O'Brien would arrive as 'O''Brien'.
    // The literal between @@@ marks is fixed and goes straight into the text as 'x'.
    EXPECT_TRUE(code.contains(Q + " From t" + Q + next + " Where  a ='" + Q + " & replace(varstrX," + Q +
                              "'" + Q + "," + Q + "''" + Q + ") & " + Q + "' and q = 'x' " + Q + next +
                              " Group by a " + Q + next + " Order by a" + Q))
        << code.toStdString();
}

TEST_F(Recordset, SelectAllReadsTheColumnsOfAFlatFileAndRefusesADatabaseTable)
{
    QString code, loop, nullCheck;
    ASSERT_TRUE(open(QStringLiteral("select * from [data#txt]"), code, loop, nullCheck));
    // The columns come from the SFLD list data_x|data_y|, whose closing "|" adds no third, empty
    // column.
    EXPECT_TRUE(code.contains(Q + " Select data_x , " + Q + " & _ " + CRLF + In(2) + Q + "data_y " + Q))
        << code.toStdString();
    EXPECT_TRUE(code.contains(QStringLiteral("Set flddata_y = .Fields(1)")));

    EXPECT_FALSE(open(QStringLiteral("select * from t"), code, loop, nullCheck));
    EXPECT_EQ(state.ErrorMessage,
              QStringLiteral("ERROR in Construct_code_to_open_recordset :218 - select * needs the "
                             "field list") +
                  CRLF + QStringLiteral("Hint : Query : select * from t"));
    EXPECT_TRUE(log().contains(state.ErrorMessage + CRLF));
}

TEST_F(Recordset, BadStatementsFailWithTheirError)
{
    struct Case
    {
        const char* statement;
        const char* error;
    };
    // "group" without "by" gets the same message as text with no select at all. The unknown source
    // is looked up in upper case, so its message names NOWHERE.
    const Case cases[] = {
        {"x = 1",
         "ERROR in Construct_code_to_open_recordset :218 - XML File Corrupt. No Select query in the Select "
         "part."},
        {"select a from t group a",
         "ERROR in Construct_code_to_open_recordset :218 - XML File Corrupt. No Select "
         "query in the Select part."},
        {"select a from nowhere",
         "ERROR in Construct_code_to_open_recordset :91 - Object variable or With block "
         "variable not set: the document has no SRC_INFO/NOWHERE element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        QString code, loop, nullCheck;
        EXPECT_FALSE(open(QString::fromLatin1(c.statement), code, loop, nullCheck));
        EXPECT_EQ(state.ErrorMessage.toStdString(),
                  std::string(c.error) + "\r\nHint : Query : " + c.statement);
    }
}

} // namespace
