/*
 * Feeds INFO sections to the INFO step and checks what it leaves in the shared state: index
 * records, key variables with their declarations, counters for the counting variant, and the
 * message of a broken section. The documents are built by infoXml from table elements and a list
 * of target tables. The order of the tables and indexes matters, because mk_str numbers are given
 * out as key fields are first met.
 */
#include "InfoStep.h"
#include "ScriptGenTestSupport.h"
#include "StepFixture.h"

#include <gtest/gtest.h>

using namespace qorx::scriptgen;
using namespace qorx::scriptgen::test;

namespace {

QString infoXml(const QString& tables, const QString& targets)
{
    return QStringLiteral("<ACORD100 TYPE=\"M\" TARGETTABLES=\"") + targets + QStringLiteral("\"><INFO>") +
           tables + QStringLiteral("</INFO><PRE-CONDITIONS>x</PRE-CONDITIONS></ACORD100>");
}

// The indexes stand in the order 3, 1, 2, 4 so that the test can tell document order from number
// order. Further irregular input is included on purpose: blanks and lower case in PART, "n" and
// "y" for ACTI, the number 4.4 and an empty PART.
const QString TwoTables = infoXml(QStringLiteral(R"(
<ACORD101><TFLD>
 <ORDN COMB="N" TYPE="L"/><LINO COMB="N" TYPE="I"/>
 <KEYA COMB="Y" CHLD="CUNO|KEYB"/><KEYB COMB="Y" CHLD="DATE"/><CUNO COMB="N" TYPE="S"/><DATE COMB="N" TYPE="T"/>
</TFLD><IND>
 <IND-3 NUMB="3" PART="LINO" DUPL="Y" ACTI="Y"/>
 <IND-1 NUMB="1" PART="ORDN | lino" DUPL="Y" ACTI="Y"/>
 <IND-2 NUMB="2" PART="KEYA|NONE" DUPL="N" ACTI="n"/>
 <IND-4 NUMB="4.4" PART="KEYA|NONE" DUPL="N" ACTI="y"/>
</IND></ACORD101>
<ACORD102><TFLD><ORDN COMB="N" TYPE="L"/></TFLD><IND>
 <IND-1 NUMB="1" PART="ORDN" DUPL="N" ACTI="Y"/>
 <IND-2 NUMB="2" PART="" DUPL="N" ACTI="Y"/>
</IND></ACORD102>)"),
                                  QStringLiteral("acord101,acord102"));

class InfoStepCases : public StepFixture
{
};

} // namespace

TEST_F(InfoStepCases, IndexRecordsAndComposedKeys)
{
    load(TwoTables);
    ASSERT_TRUE(InfoStep(state).ProcessInfoNode(state.StrTargetTables)) << log().toStdString();
    struct Expected
    {
        qint32 number;
        const char* table;
        bool active;
        const char* key;
    };
    // IND-3 comes first, so LINO gets mk_str1 and ORDN, met next in IND-1, gets mk_str2. KEYA in
    // IND-4 leads to CUNO (mk_str3) and through KEYB to DATE (mk_str4). The number 4.4 is read as
    // 4.
    const Expected expected[] = {
        // A duplicate-allowing index before index 1 gets " & " and nothing.
        {3, "acord101", true, "mk_str1 & "},
        // Index 1 allowing duplicates repeats its own expression.
        {1, "acord101", true, "mk_str2 & mk_str1 & mk_str2 & mk_str1"},
        // An inactive index keeps its record number and an empty key.
        {2, "acord101", false, ""},
        // Combined fields are followed down; an unknown part adds nothing.
        {4, "acord101", true, "mk_str3 & mk_str4"},
        // The same field name in another table gets its own variable.
        {1, "acord102", true, "mk_str5"},
        {2, "acord102", true, ""},
    };
    // An ASSERT, because the loop below indexes the records by the size of the expected list.
    ASSERT_EQ(state.ArrIndexInfo.size(), std::size(expected));
    for (size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(state.ArrIndexInfo[k].LngNumber, expected[k].number);
        EXPECT_EQ(state.ArrIndexInfo[k].StrTableName.toStdString(), expected[k].table);
        EXPECT_EQ(state.ArrIndexInfo[k].BoolActive, expected[k].active);
        EXPECT_EQ(state.ArrIndexInfo[k].StrKeyExpression.toStdString(), expected[k].key);
    }
    // LINO, ORDN, CUNO and DATE of the first table and ORDN of the second. The combined fields
    // KEYA and KEYB get no entry of their own, only the fields they lead to.
    EXPECT_EQ(state.DictHashFields.size(), 5);
    EXPECT_EQ(state.DictHashFields.value(QStringLiteral("ACORD101DATE")).StrMkStr, QStringLiteral("mk_str4"));
    EXPECT_EQ(state.DictHashFields.value(QStringLiteral("ACORD102ORDN")).StrTableName,
              QStringLiteral("ACORD102"));
    QString declarations;
    for (int i = 1; i <= 5; ++i)
        declarations +=
            T + QStringLiteral("        string") + T + QStringLiteral("mk_str%1(1024)").arg(i) + CRLF;
    EXPECT_EQ(state.StrMkStrDeclarations.toStdString(), declarations.toStdString());
}

TEST_F(InfoStepCases, CountersOfEveryTargetTableInTheCountingVariant)
{
    load(TwoTables);
    state.settings.RecCounting = true;
    ASSERT_TRUE(InfoStep(state).ProcessInfoNode(state.StrTargetTables));
    // The counters follow the order of TARGETTABLES. A line end precedes each one and none follows
    // the last.
    EXPECT_EQ(state.StrCounterDeclarations.toStdString(),
              (CRLF + T + QStringLiteral("long ") + T + QStringLiteral("var.sml.tgt.acord101.count") + CRLF +
               T + QStringLiteral("long ") + T + QStringLiteral("var.sml.tgt.acord102.count"))
                  .toStdString());
    EXPECT_EQ(
        state.StrTargetCounterFlush.count(QStringLiteral("update.simul.run.detail(base.comp,get.compnr(),")),
        2);
}

TEST_F(InfoStepCases, BrokenInfoSectionsFailWithTheirLogLine)
{
    struct Case
    {
        const char* name;
        QString xml;
        const char* message;
    };
    // Each message names the table in upper case, however the target list spells it. In the last
    // case KA leads to KB and KB back to KA, which must end in an error showing the path and not
    // in endless recursion.
    const Case cases[] = {
        {"target table without its element", infoXml(QString(), QStringLiteral("acord101")),
         "The INFO node has no element for the target table ACORD101"},
        {"table without IND",
         infoXml(QStringLiteral("<ACORD101><TFLD/></ACORD101>"), QStringLiteral("acord101")),
         "The INFO node of the target table ACORD101 has no IND element"},
        {"index without TFLD",
         infoXml(QStringLiteral("<ACORD101><IND><IND-1 NUMB=\"1\" PART=\"A\" ACTI=\"Y\"/></IND></ACORD101>"),
                 QStringLiteral("acord101")),
         "The INFO node of the target table ACORD101 has no TFLD element"},
        {"index number that is no number",
         infoXml(QStringLiteral(
                     "<ACORD101><TFLD/><IND><IND-1 NUMB=\"\" PART=\"A\" ACTI=\"Y\"/></IND></ACORD101>"),
                 QStringLiteral("acord101")),
         "The index number \"\" of table ACORD101 is not a number"},
        {"combined field that contains itself",
         infoXml(
             QStringLiteral(
                 "<ACORD101><TFLD><KA COMB=\"Y\" CHLD=\"KB\"/><KB COMB=\"Y\" CHLD=\"X|KA\"/>"
                 "<X COMB=\"N\"/></TFLD><IND><IND-1 NUMB=\"1\" PART=\"KA\" ACTI=\"Y\"/></IND></ACORD101>"),
             QStringLiteral("acord101")),
         "The combined field KA of table ACORD101 contains itself through KA > KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.xml);
        // The log keeps growing over the cases, so its size is noted before the step and only what
        // comes after it is compared.
        const qsizetype logged = log().size();
        EXPECT_FALSE(InfoStep(state).ProcessInfoNode(state.StrTargetTables));
        EXPECT_EQ(state.ErrorMessage.toStdString(), c.message);
        // The log line wraps the text of ErrorMessage between a fixed beginning and end. The
        // spelling OCCURED is part of the expected output.
        EXPECT_EQ(log().mid(logged).toStdString(),
                  (QStringLiteral(" ERROR: ") + QString::fromLatin1(c.message) +
                   QStringLiteral(" OCCURED while processing the Info Tag:") + CRLF + CRLF)
                      .toStdString());
    }
}
