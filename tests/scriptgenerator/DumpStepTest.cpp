/*
 * Runs the dump generator on small XML documents and compares its text, the hash declarations and
 * inits, the error message and the log with what is expected. The fixture loads KeyTypesXml and
 * runs the INFO step first, since the key variables (mk_str1 and up) are handed out there.
 * ProcessDump then works on the shared state, so a test picks its input by dump number, by
 * settings flags or by loading another document.
 */
#include "DumpCodeGenerator.h"
#include "InfoStep.h"
#include "ScriptGenTestSupport.h"
#include "StepFixture.h"

#include <gtest/gtest.h>

using namespace qorx::scriptgen;
using namespace qorx::scriptgen::test;

namespace {

// One key field per data type letter, all in the active index 1.
const QString KeyTypesXml = QStringLiteral(R"(<ACORD900 TYPE="F" TARGETTABLES="acord900">
<INFO><ACORD900><TFLD>
<FB COMB="N" TYPE="B"/><FI COMB="N" TYPE="I"/><FL COMB="N" TYPE="L"/><FP COMB="N" TYPE="P"/>
<FF COMB="N" TYPE="F" BDEC=" 10 " ADEC="2"/><FD COMB="N" TYPE="D" BDEC="8" ADEC="3"/>
<FS COMB="N" TYPE="S" LENG="20"/><FE COMB="N" TYPE="E"/><FT COMB="N" TYPE="T"/>
<FM COMB="N" TYPE="M" LENG="40"/><FK COMB="N" TYPE="K"/><FU COMB="N" TYPE="U"/><FX COMB="N"/>
</TFLD><IND><IND-1 NUMB="1" PART="FB|FI|FL|FP|FF|FD|FS|FE|FT|FM|FK|FU|FX" DUPL="N" ACTI="Y"/></IND></ACORD900></INFO>
<PRE-CONDITIONS>x</PRE-CONDITIONS>
<DUMP-1 TARGET="acord900"/>
<DUMP-2 TARGET="acord900"><FB TYPE="0">v</FB></DUMP-2>
<DUMP-3 TARGET="acord900"><FB TYPE="2">v</FB></DUMP-3>
<DUMP-4 TARGET="acord900"><FB TYPE="1" TVAR="var.fb"/></DUMP-4>
<DUMP-5 TARGET="acord9xx"><FB TYPE="0">v</FB></DUMP-5>
<DUMP-6 TARGET="acord900"><FE TYPE="0">e</FE><FB TYPE="0">b</FB></DUMP-6>
</ACORD900>)");

class DumpStep : public StepFixture
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so a broken INFO step shows up
    // here and not as a puzzling difference in the dump text.
    void SetUp() override
    {
        load(KeyTypesXml);
        ASSERT_TRUE(InfoStep(state).ProcessInfoNode(state.StrTargetTables));
    }
    // The generated code of a one-field dump built on the fly for field `name`.
    bool dumpOf(int number, QString& text) { return DumpCodeGenerator(state).ProcessDump(number, text); }
};

struct KeyTypeCase
{
    const char* field;
    const char* handle;
    // Arguments after the field value, with their leading comma. They match the TFLD attributes:
    // LENG for S and M, BDEC and ADEC for F and D. The blanks in FF's BDEC of " 10 " must not
    // reach the call, hence ",10,2".
    const char* extra;
    const char* function;
};

// The rows follow the order of PART in KeyTypesXml, because the test derives the mk_str number
// from the row's position: FB is mk_str1, FF is mk_str5, FK is mk_str11. FU and FX are left out,
// as they get no call and are tested as failures further down.
const KeyTypeCase KeyTypeCases[] = {
    {"FB", "var.lng.func.byte", "", "mk_hash_byte"},
    {"FI", "var.lng.func.short", "", "mk_hash_short"},
    {"FL", "var.lng.func.long", "", "mk_hash_long"},
    {"FP", "var.lng.func.long", "", "mk_hash_long"},
    {"FF", "var.lng.func.double", ",10,2", "mk_hash_double"},
    {"FD", "var.lng.func.double", ",8,3", "mk_hash_double"},
    {"FS", "var.lng.func.string", ",20", "mk_hash_string"},
    {"FE", "var.lng.func.byte", "", "mk_hash_byte"},
    {"FT", "var.lng.func.date", "", "mk_hash_date"},
    {"FM", "var.lng.func.m", ",40", "mk_hash_m"},
    {"FK", "var.lng.func.utc", "", "mk_hash_utc"},
};

} // namespace

TEST_F(DumpStep, DumpWithoutFieldsStillWritesBothRecordsAndCounts)
{
    QString text;
    ASSERT_TRUE(dumpOf(1, text));
    ExpectedDump d;
    d.fp = QStringLiteral("var.lng.fp1");
    d.tableCode = QStringLiteral("acord900");
    EXPECT_EQ(text.toStdString(), expectedDump(d).toStdString());
    // The indent level is part of the shared state, so a dump must not leave it shifted for
    // whatever is generated next.
    EXPECT_EQ(state.LngIndentLevel, 1);
}

TEST_F(DumpStep, HashKeyCallForEveryDataTypeLetter)
{
    state.settings.L1Driver = true;
    int keyNumber = 0;
    for (const KeyTypeCase& c : KeyTypeCases) {
        SCOPED_TRACE(c.field);
        ++keyNumber;
        // Both strings are compared whole below, so they have to start empty for each case. FL and
        // FP, for instance, use the same handle.
        state.StrHashFuncDeclarations.clear();
        state.StrHashFuncInits.clear();
        // The replacement works on a copy and finds its place only while the searched text equals
        // the DUMP-2 line of KeyTypesXml character by character. One arg() call fills both %1
        // markers, so the opening and closing tags stay a pair.
        QString xml = KeyTypesXml;
        // Re-point dump 2 at the field of this case.
        xml.replace(QStringLiteral("<DUMP-2 TARGET=\"acord900\"><FB TYPE=\"0\">v</FB></DUMP-2>"),
                    QStringLiteral("<DUMP-2 TARGET=\"acord900\"><%1 TYPE=\"0\">v</%1></DUMP-2>")
                        .arg(QString::fromLatin1(c.field)));
        load(xml);
        ASSERT_TRUE(InfoStep(state).ProcessInfoNode(state.StrTargetTables));
        QString text;
        ASSERT_TRUE(dumpOf(2, text));
        // For FF this gives exec_function(dll.id,var.lng.func.double,mk_str5,v,10,2) below a line
        // naming the field. The arg() applies only to the literal it follows, so the other pieces
        // are joined unchanged.
        const QString call = CRLF + In(1) + QStringLiteral(" |* ") + QString::fromLatin1(c.field) + CRLF +
                             In(1) + QStringLiteral("exec_function(dll.id,") + QString::fromLatin1(c.handle) +
                             QStringLiteral(",mk_str%1,v").arg(keyNumber) + QString::fromLatin1(c.extra) +
                             QStringLiteral(")") + CRLF + CRLF;
        EXPECT_TRUE(text.startsWith(CRLF + call)) << text.left(200).toStdString();
        // A handle first declared for a type E key has no blank at the end of its line, while the
        // other types leave one. The whole-string comparison below depends on it.
        const QString blank =
            QString::fromLatin1(c.field) == QStringLiteral("FE") ? QString() : QStringLiteral(" ");
        EXPECT_EQ(state.StrHashFuncDeclarations.toStdString(),
                  (T + QStringLiteral("        long    ") + QString::fromLatin1(c.handle) + blank + CRLF)
                      .toStdString());
        EXPECT_EQ(state.StrHashFuncInits.toStdString(),
                  (T + QString::fromLatin1(c.handle) + QStringLiteral(" = get_function(dll.id,") + Q +
                   QString::fromLatin1(c.function) + Q + QStringLiteral(")") + CRLF)
                      .toStdString());
    }
}

// DUMP-6 lists FE before FB, and both types use the byte handle. The declaration therefore takes
// FE's form, without the trailing blank, and FB adds neither a second declaration nor a second
// init.
TEST_F(DumpStep, ByteAndEnumerationKeysShareOneHandleInTheFormOfTheFirst)
{
    state.settings.L1Driver = true;
    QString text;
    ASSERT_TRUE(dumpOf(6, text));
    EXPECT_EQ(state.StrHashFuncDeclarations.toStdString(),
              (T + QStringLiteral("        long    var.lng.func.byte") + CRLF).toStdString());
    EXPECT_EQ(state.StrHashFuncInits.count(QStringLiteral("var.lng.func.byte")), 1);
}

TEST_F(DumpStep, KeyFieldOfUnknownTypeFailsInsteadOfWritingAnUnfinishedCall)
{
    state.settings.L1Driver = true;
    // FU has a type letter with no hash function, FX has no TYPE attribute at all. Both are parts
    // of the active index, so they count as key fields and need a call.
    for (const char* field : {"FU", "FX"}) {
        SCOPED_TRACE(field);
        QString xml = KeyTypesXml;
        xml.replace(QStringLiteral("<DUMP-2 TARGET=\"acord900\"><FB TYPE=\"0\">v</FB></DUMP-2>"),
                    QStringLiteral("<DUMP-2 TARGET=\"acord900\"><%1 TYPE=\"0\">v</%1></DUMP-2>")
                        .arg(QString::fromLatin1(field)));
        load(xml);
        ASSERT_TRUE(InfoStep(state).ProcessInfoNode(state.StrTargetTables));
        // The marker text shows that a failing dump leaves the caller's string alone instead of
        // handing back half of its code.
        QString text = QStringLiteral("<unchanged>");
        EXPECT_FALSE(dumpOf(2, text));
        EXPECT_EQ(text, QStringLiteral("<unchanged>"));
        EXPECT_TRUE(state.ErrorMessage.contains(QStringLiteral("unknown data type")))
            << state.ErrorMessage.toStdString();
        EXPECT_TRUE(log().contains(QStringLiteral("ERROR: No.5 Description:The key field ")));
    }
}

TEST_F(DumpStep, RuleTypeOtherThanZeroOrOneIsReported)
{
    QString text = QStringLiteral("<unchanged>");
    // DUMP-3 carries TYPE="2". The message names the field in lower case, and the log holds just
    // that message and two line ends, without the numbered ERROR prefix seen in other failures.
    EXPECT_FALSE(dumpOf(3, text));
    EXPECT_EQ(text, QStringLiteral("<unchanged>"));
    EXPECT_EQ(state.ErrorMessage, QStringLiteral(" The Field type of the Field : fb Is unknown"));
    EXPECT_EQ(log().toStdString(), (state.ErrorMessage + CRLF + CRLF).toStdString());
}

TEST_F(DumpStep, StatementRuleWithoutValueFailsWithTheErrorLine)
{
    // The value set beforehand proves that this failure is reported through the log alone and does
    // not touch ErrorMessage. DUMP-4 has a TVAR attribute but no text.
    state.ErrorMessage = QStringLiteral("before");
    QString text;
    EXPECT_FALSE(dumpOf(4, text));
    EXPECT_EQ(state.ErrorMessage, QStringLiteral("before"));
    EXPECT_TRUE(log().startsWith(QStringLiteral("ERROR: No.91 Description:"))) << log().toStdString();
}

TEST_F(DumpStep, KeyFieldOfATableWithoutInfoElementFails)
{
    state.settings.L1Driver = true;
    // The dictionary key is the table name followed by the field name, both in upper case.
    // Entering it by hand makes FB a key field of a table that has no element under INFO, so its
    // data type cannot be found and the dump fails.
    state.DictHashFields.insert(
        QStringLiteral("ACORD9XXFB"),
        ClsHashField{QStringLiteral("FB"), QStringLiteral("mk_str9"), QStringLiteral("ACORD9XX")});
    QString text;
    EXPECT_FALSE(dumpOf(5, text));
    EXPECT_TRUE(log().startsWith(QStringLiteral("ERROR: No.91 Description:"))) << log().toStdString();
}

// The same dump as in the test before, but without the entry made by hand: FB is now an ordinary
// field, the dump succeeds, and nothing stands between REF.VARIABLES and the closing parenthesis.
TEST_F(DumpStep, KeyListWithoutIndexRecordsOfTheTable)
{
    state.settings.L1Driver = true;
    QString text;
    ASSERT_TRUE(dumpOf(5, text));
    EXPECT_TRUE(text.contains(In(3) + QStringLiteral("REF.VARIABLES,") + CRLF + In(3) +
                              QStringLiteral("),var.lng.fp1)")))
        << text.toStdString();
}

TEST_F(DumpStep, RecordCountingRegistersNoDataFileAndNoHashCall)
{
    // Counting takes precedence over the other two flags: FB of DUMP-2 is a key field, yet the
    // output is the counting block and nothing else.
    state.settings.RecCounting = true;
    state.settings.L1Driver = true;
    state.settings.Include2GBCheck = true;
    QString text;
    ASSERT_TRUE(dumpOf(2, text));
    EXPECT_EQ(text.toStdString(),
              expectedCountingBlock(1, SimulationCall, QStringLiteral("acord900")).toStdString());
    EXPECT_EQ(state.DictDataFiles.count(), 0);
    EXPECT_TRUE(state.StrHashFuncDeclarations.isEmpty());
}

// A value's comment starts at its first "|" outside literals, its line breaks and TABs go and
// its entities are turned back into characters only outside literals.
TEST_F(DumpStep, LiteralsOfAValueStayAsTheyAre)
{
    const struct
    {
        const char* name;
        // The XML parser decodes this text once before the generator sees it. Thus &amp;quot;
        // arrives as &quot;, which becomes a quote outside a literal and stays as it is inside
        // one.
        const char* value; // the element's text
        // The value, a comma, the field name behind the comment mark, then the value's own
        // comment. Only the first bar outside a literal splits, so "| note |x" keeps its second
        // bar.
        const char* line;  // its field line
    } cases[] = {
        {"BarInALiteral", "\"a |b\" &amp; v", "\"a |b\" & v,\t |*  FB\r\n"},
        {"CommentAfterALiteralWithABar", "\"a|b\"\t| note |x", "\"a|b\",\t |*  FB  note |x\r\n"},
        {"TabInALiteral", "\"x\ty\" &amp;\tv", "\"x\ty\" &v,\t |*  FB\r\n"},
        {"LineBreakInACode", "a +&#13;\n b", "a + b,\t |*  FB\r\n"},
        {"EntityInALiteral", "\"a&amp;lt;b&amp;amp;\" &amp; v", "\"a&lt;b&amp;\" & v,\t |*  FB\r\n"},
        {"EntityOfTheGeneratorOutsideLiterals", "(v)=&amp;quot;&amp;quot; ? \"&amp;quot;\":v",
         "(v)=\"\" ? \"&quot;\":v,\t |*  FB\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(QStringLiteral(
                 "<ACORD900 TYPE=\"F\" TARGETTABLES=\"acord900\"><INFO/><PRE-CONDITIONS>x</PRE-CONDITIONS>"
                 "<DUMP-1 TARGET=\"acord900\"><FB TYPE=\"0\">") +
             QString::fromLatin1(c.value) + QStringLiteral("</FB></DUMP-1></ACORD900>"));
        QString text;
        ASSERT_TRUE(dumpOf(1, text));
        EXPECT_TRUE(text.contains(In(3) + QString::fromLatin1(c.line))) << text.toStdString();
    }
}

TEST_F(DumpStep, FieldGroupsCloseAtTheTwoHundredFiftiethField)
{
    // Names count from F0, so the 250th field is F249. The group closes right after it even when
    // no field follows, which is why 250 and 251 give the same counts.
    for (int count : {249, 250, 251}) {
        SCOPED_TRACE(count);
        QString fields;
        for (int i = 0; i < count; ++i)
            fields += QStringLiteral("<F%1 TYPE=\"0\">v%1</F%1>").arg(i);
        load(QStringLiteral(
                 "<ACORD900 TYPE=\"F\" TARGETTABLES=\"acord900\"><INFO/><PRE-CONDITIONS>x</PRE-CONDITIONS>"
                 "<DUMP-1 TARGET=\"acord900\">") +
             fields + QStringLiteral("</DUMP-1></ACORD900>"));
        QString text;
        ASSERT_TRUE(dumpOf(1, text));
        const bool split = count >= 250;
        // The seq.puts form is expected once, but the endings counted below appear twice, since
        // the dump writes the field list into both of its records.
        EXPECT_EQ(text.count(QStringLiteral("seq.puts(concat$(SEPARATOR,concat$(SEPARATOR,") + CRLF),
                  split ? 1 : 0);
        EXPECT_EQ(text.count(QStringLiteral("REF.VARIABLES)),")), split ? 2 : 0);
        EXPECT_EQ(text.count(QStringLiteral("REF.VARIABLES),")), split ? 0 : 2);
        // The last field of a closed group has no comma behind its value, because the parenthesis
        // that ends the group follows on the next line.
        EXPECT_EQ(text.count(QStringLiteral("v249") + T + QStringLiteral(" |*  F249") + CRLF + In(3) +
                             QStringLiteral("),concat$(SEPARATOR,")),
                  split ? 2 : 0);
    }
}
