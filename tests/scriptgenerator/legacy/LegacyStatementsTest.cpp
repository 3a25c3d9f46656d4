/*
 * Checks how the keywords migrate, dump and select in rule text become script text. A migrate
 * finds its source element in the loaded document, opens the select in S as a loop and translates
 * the row body in D, which may hold dumps; a dump writes the record code of its DUMP element.
 * LegacyStatements works on the fixture's shared state, which carries the indent level and the
 * connections from one call to the next. A failure returns false and leaves its message in
 * state.ErrorMessage. The Precondition tests check the log lines and error block put around a
 * translated precondition.
 */
#include "LegacyStatements.h"
#include "LegacyTestSupport.h"

#include <gtest/gtest.h>

using namespace qorx::scriptgen::legacy;
using namespace qorx::scriptgen::legacy::test;

namespace {

// Two sources (the customers table and a flat file, whose element names carry "_" and "."),
// two dumps.
const char* const Document =
    R"X(<TCIBD001 TYPE="M" TARGETTABLES="tcibd001"><INFO><TCIBD001><TFLD><A TYPE="S"/></TFLD>
<IND/></TCIBD001><SRC_INFO><CUST><DSN>D</DSN><LOGN>L</LOGN><PSWD>P</PSWD></CUST>
<CUST_TXT><NSKP>0</NSKP></CUST_TXT><CUST.TXT><NSKP>0</NSKP></CUST.TXT><ADDR><DSN>D</DSN><LOGN>L</LOGN><PSWD>P</PSWD></ADDR>
</SRC_INFO></INFO>
<CUST><S>select cust.a as cust_a from cust</S><D>x = cust_a
dump 1</D></CUST>
<CUST_TXT><S>select a from [cust#txt]</S><D>dump 1</D></CUST_TXT>
<CUST.TXT><S>select a from [cust#txt]</S><D>dump 2</D></CUST.TXT>
<NOBODY><S>select a from cust</S></NOBODY>
<EMPTYBODY><S>select a from cust</S><D></D></EMPTYBODY>
<BADDUMP><S>select a from cust</S><D>dump x</D></BADDUMP>
<DUMP-1 TARGET="tcibd001"><A TYPE="0">one</A></DUMP-1>
<DUMP-2 TARGET="tcibd001"><A TYPE="0">two</A></DUMP-2>
</TCIBD001>)X";

// DUMP-1 records the value one and DUMP-2 the value two, so the RecordColumnValue call in the
// output tells which dump was reached.
class Statements : public StateFixture
{
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        load(QString::fromLatin1(Document));
    }
    bool translate(const QString& text, QString& out)
    {
        return LegacyStatements(state).Process_Migrate_Dump_keywords(text, SubKind, out);
    }
};

TEST_F(Statements, MigrateLooksTheSourceUpByItsUpperCaseNameWithHashAsPoint)
{
    QString out;
    // Both elements hold the same select on [cust#txt], so the dump value is what tells them
    // apart: cust_txt leads to CUST_TXT and dump 1, cust#txt to CUST.TXT and dump 2.
    ASSERT_TRUE(translate(QStringLiteral("migrate cust_txt"), out)) << state.ErrorMessage.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Set VarRs_cust_txt = ObjCn_cust_txt.Execute( SQLQuery )")));
    EXPECT_TRUE(
        out.contains(QStringLiteral("Str_Record_Value = RecordColumnValue(one, \"|\", \"tcibd001.a\") & ")));
    out.clear();
    ASSERT_TRUE(translate(QStringLiteral("migrate cust#txt"), out)) << state.ErrorMessage.toStdString();
    EXPECT_TRUE(
        out.contains(QStringLiteral("Str_Record_Value = RecordColumnValue(two, \"|\", \"tcibd001.a\") & ")));
    // Opening a recordset leaves the level inside the loop, so a level of 1 here shows that both
    // loops were closed again.
    EXPECT_EQ(state.LngIndentLevel, 1);
}

TEST_F(Statements, AMigrateLoopUnderDirectTarvoCommitsAndChecksForErrors)
{
    QString out;
    ASSERT_TRUE(translate(QStringLiteral("migrate cust"), out));
    // The row body follows the loop opening directly; the null checks of the loop's fields
    // stand before its first dump.
    EXPECT_TRUE(out.contains(QStringLiteral("x  =  cust_a")));
    EXPECT_TRUE(out.contains(QStringLiteral("If IsNull(cust_a)")));
    // A null check turns a null column into an empty string, so it has to stand before the dump
    // that records the row.
    EXPECT_LT(out.indexOf(QStringLiteral("If IsNull(cust_a)")),
              out.indexOf(QStringLiteral("Str_Record_Value = RecordColumnValue(one")));
    EXPECT_TRUE(
        out.contains(CRLF + In(3) + "Call CheckAndCommit(0)" + CRLF + CRLF + CRLF + In(3) + "If ERR then "));
    EXPECT_TRUE(out.contains(CRLF + In(1) + "End With " + CRLF + In(1) + "Set VarRs_cust =  Nothing "))
        << out.toStdString();

    // The same text under OracleL2 must get neither the commit call nor the error check, so the
    // driver decides on them.
    load(QString::fromLatin1(Document), OracleL2);
    out.clear();
    ASSERT_TRUE(translate(QStringLiteral("migrate cust"), out)) << state.ErrorMessage.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("CheckAndCommit")));
    EXPECT_FALSE(out.contains(QStringLiteral("If ERR then ")));
}

TEST_F(Statements, ADumpInsideALineRaisesTheLevelAndKeepsTheOtherWords)
{
    QString out;
    ASSERT_TRUE(translate(QStringLiteral("if x then dump 1 end if"), out));
    const qsizetype then = out.indexOf(QStringLiteral("then "));
    // The line break and In(2) belong to the search text: the dump must start a line of its own,
    // one level deeper, between the words "then" and "end if".
    const qsizetype record =
        out.indexOf(CRLF + In(2) + "Str_Record_Value = RecordColumnValue(one, \"|\", \"tcibd001.a\") & ");
    const qsizetype end = out.indexOf(QStringLiteral("end if "));
    EXPECT_LT(then, record);
    EXPECT_LT(record, end);
    EXPECT_GE(record, 0) << out.toStdString();
}

TEST_F(Statements, SelectCaseOfTheScriptLanguageIsNoSelect)
{
    QString out;
    ASSERT_TRUE(translate(QStringLiteral("select case x\r\ncase 1\r\ny = 2\r\nend select"), out));
    // Select Case shares its first word with an SQL select; an SQLQuery assignment here would mean
    // that the word after it was not looked at.
    EXPECT_FALSE(out.contains(QStringLiteral("SQLQuery")));
    EXPECT_TRUE(out.contains(QStringLiteral("select case x ")));
    EXPECT_TRUE(out.contains(QStringLiteral("end select ")));
}

TEST_F(Statements, ASelectBlockWithoutStatementsIsCopiedIntoItsLoop)
{
    QString out;
    ASSERT_TRUE(translate(
        QStringLiteral("select cust.a from cust selectdo\r\nx = 1\r\ny = 2\r\nendselect\r\nz = 3"), out))
        << state.ErrorMessage.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("x  =  1  ") + CRLF + In(1) + QStringLiteral(" y  =  2")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("If Err then ")));
    EXPECT_TRUE(out.contains(QStringLiteral("z  =  3")));
}

TEST_F(Statements, AWordOnTheLineOfTheEndselectIsTranslated)
{
    QString out;
    // Dump 2 stands behind endselect on the same line, outside the loop. A translation that
    // dropped the rest of that line would lose it.
    ASSERT_TRUE(translate(QStringLiteral("select cust.a from cust selectdo x = 1 endselect dump 2"), out))
        << state.ErrorMessage.toStdString();
    EXPECT_TRUE(
        out.contains(QStringLiteral("Str_Record_Value = RecordColumnValue(two, \"|\", \"tcibd001.a\") & ")))
        << out.toStdString();
}

TEST_F(Statements, NestedSelectsOverOneTableShareTheirRecordset)
{
    QString out;
    ASSERT_TRUE(
        translate(QStringLiteral("select cust.a from cust selectdo select cust.a from cust selectdo dump 1 "
                                 "endselect endselect"),
                  out))
        << state.ErrorMessage.toStdString();
    // Each select runs its own query, hence two Execute lines into the same VarRs_cust, but the
    // connection to cust is declared once.
    EXPECT_EQ(out.count(QStringLiteral("Set VarRs_cust = ObjCn_cust.Execute( SQLQuery )")), 2);
    EXPECT_EQ(state.connectionDeclarations, CRLF + T + "dim Objcn_cust");
    out.clear();
    ASSERT_TRUE(
        translate(QStringLiteral("select cust.a from cust selectdo select addr.a from addr selectdo dump 1 "
                                 "endselect endselect"),
                  out));
    EXPECT_TRUE(out.contains(QStringLiteral("Set VarRs_addr = ObjCn_addr.Execute( SQLQuery )")));
    EXPECT_EQ(state.LngIndentLevel, 1);
}

// A string literal of a select is SQL data wherever the select stands: between apostrophes on
// one line, or between the "@@@" marks of a translated double-quoted literal, it reaches the
// statement's SQL text whole, as an SQL literal. A comment of a Select Case stays a comment.
TEST_F(Statements, ALiteralOfASelectReachesItsSqlWhole)
{
    // The literals hold what a word-by-word reading could break: a comma, a blank, a point, a
    // hyphen and an apostrophe. @@@O'Brien@@@ must come out as 'O''Brien' with its apostrophe
    // doubled, while 'it''s' is an SQL literal already and stays as it is. In that last case "the
    // one" is a comment and must not reach the SQL.
    const struct
    {
        const char* text;
        const char* sql;
    } cases[] = {
        {"select cust.a from cust where cust.a <> 'N-1, x.y'\r\nselectdo\r\ndump 1\r\nendselect",
         "<> 'N-1, x.y' \""},
        {"select cust.a from cust where cust.a <> 'N-1' selectdo dump 1 endselect", "<> 'N-1' \""},
        {"select cust.a from cust where cust.a <> @@@N-1@@@ and cust.a <> @@@O'Brien@@@ selectdo\r\n"
         "dump 1\r\nendselect",
         "<> 'N-1' and cust.a <> 'O''Brien' \""},
        {"select cust.a from cust where cust.a = 'it''s' ' the one\r\nselectdo\r\ndump 1\r\nendselect",
         "= 'it''s' \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The first pass goes through the keyword walk and the second calls ProcessSelectStatement
        // directly; both must give the same SQL text.
        for (const bool words : {true, false}) {
            load(QString::fromLatin1(Document));
            QString out, loop;
            ASSERT_TRUE(words ? translate(QString::fromLatin1(c.text), out)
                              : LegacyStatements(state).ProcessSelectStatement(QString::fromLatin1(c.text),
                                                                               SubKind, QString(), out, loop))
                << state.ErrorMessage.toStdString();
            EXPECT_TRUE(out.contains(QStringLiteral("Where  cust.a ") + QString::fromLatin1(c.sql)))
                << out.toStdString();
            EXPECT_TRUE(out.contains(QStringLiteral("Str_Record_Value = RecordColumnValue(one")));
        }
    }
    QString out;
    ASSERT_TRUE(translate(QStringLiteral("select case x ' it's 'a'\r\ncase 1\r\nend select"), out));
    // All four apostrophes in the text belong to the comment, so one in the output would show that
    // part of it was taken over.
    EXPECT_FALSE(out.contains(QLatin1Char('\''))) << out.toStdString();
}

TEST_F(Statements, TextWithSelectInsideAWordEnds)
{
    QString out, loop;
    // The letters of select inside myselect are no keyword. The search has to move on past such a
    // find: staying at the same place would keep it from ending, and the dump on the next line
    // would not be reached.
    ASSERT_TRUE(LegacyStatements(state).ProcessSelectStatement(QStringLiteral("a = myselect b\r\ndump 1"),
                                                               SubKind, QString(), out, loop));
    EXPECT_TRUE(out.contains(QStringLiteral("myselect")));
    EXPECT_TRUE(
        out.contains(QStringLiteral("Str_Record_Value = RecordColumnValue(one, \"|\", \"tcibd001.a\") & ")));
}

TEST_F(Statements, FailuresNameTheirProcedure)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // The wording depends on where the failure arises. A bad dump number in the text itself is
    // reported with the procedure name, while the same words in the row body of BADDUMP give a
    // plain ERROR:13 with the body as the hint. NOBODY lacks its D element, whereas EMPTYBODY has
    // one with no text, and the two get different messages.
    const Case cases[] = {
        {"migrate cust_csv",
         "ERROR in ProcessMigrateTag :215 - XML File Corrupt. Source tag CUST_CSV is missing. Cannot "
         "Proceed. \r\nHint : Table cust_csv"},
        {"migrate nobody",
         "ERROR in ProcessMigrateTag :91 - Object variable or With block variable not set: the source "
         "element NOBODY has no D element\r\nHint : Table nobody"},
        {"migrate emptybody", "ERROR: the text to translate is empty\r\nHint : Query : "},
        {"dump x", "ERROR in Process_Migrate_Dump_keywords :13 - Type mismatch: dump x\r\nHint : dump x"},
        {"migrate baddump", "ERROR:13 - Type mismatch: dump x\r\nHint : Query : dump x"},
        {"select a from cust",
         "ERROR in Process_Migrate_Dump_keywords :218 - XML File Corrupt. The select query has no "
         "selectdo, selecteos, selectempty, selecterror or endselect: select a from cust\r\nHint : "
         "select a from cust"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString out;
        EXPECT_FALSE(translate(QString::fromLatin1(c.text), out));
        EXPECT_EQ(state.ErrorMessage.toStdString(), c.error);
    }
}

class Precondition : public StateFixture
{
protected:
    bool process(QString& code)
    {
        return LegacyStatements(state).ProcessPreconditionTag(state.ObjRootNode.child("PRE-CONDITIONS"),
                                                              code);
    }
};

TEST_F(Precondition, LogsStartAndEndAroundTheTranslatedText)
{
    const QString start =
        CRLF + T + "ObjLog.WriteLine(" + Q + "Start Execution " + Q + " & VbTab & Now()) " + CRLF + T;
    const QString end =
        CRLF + T + "ObjLog.WriteLine(" + Q + "END Execution " + Q + " & VbTab & Now()) " + CRLF + T;
    // Expected under the fixture's default driver; DB2L1 further down gets the same text without
    // this block.
    const QString errorBlock = CRLF + CRLF + T + "If Err then " + CRLF + CRLF + T +
                               "Objerr.ErrorMessage = Err.Description" + CRLF + T + T + "ObjLog.WriteLine (" +
                               Q + "ERROR: " + Q + " & IntRetValue & " + Q + " - " + Q +
                               " & err.Description)" + CRLF + T + "End If ";
    load(QStringLiteral("<R TYPE=\"M\"><PRE-CONDITIONS> x = 1 </PRE-CONDITIONS></R>"));
    QString code;
    ASSERT_TRUE(process(code));
    // The text is padded with a blank on each side and with two more for the word walk, whose
    // line break is followed by the indentation.
    const QString text = QStringLiteral("   x  =  1     ") + CRLF + T + " ";
    EXPECT_EQ(code, start + text + errorBlock + end) << code.toStdString();
    load(QStringLiteral("<R TYPE=\"M\"><PRE-CONDITIONS> x = 1 </PRE-CONDITIONS></R>"), DB2L1);
    // The same variable is passed again without being emptied, and the exact comparison below
    // expects no earlier text, so ProcessPreconditionTag must replace its content and not append.
    ASSERT_TRUE(process(code));
    EXPECT_EQ(code, start + text + end);
}

TEST_F(Precondition, ABlankTextIsError214)
{
    // Blanks and a line break count as empty. The hint repeats them unchanged, which is why the
    // expected message ends in a blank, a line break and a blank.
    load(QStringLiteral("<R TYPE=\"M\"><PRE-CONDITIONS> \r\n </PRE-CONDITIONS></R>"));
    QString code;
    EXPECT_FALSE(process(code));
    EXPECT_EQ(state.ErrorMessage,
              QStringLiteral("ERROR in ProcessPreconditionTag :214 - XML File Corrupt. Precondition "
                             "text for the table R is empty. Cannot Proceed further.") +
                  CRLF + QStringLiteral("Hint : Precondition text :  \r\n "));
}

} // namespace
