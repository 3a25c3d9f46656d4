/*
 * Compares whole generated scripts with expected ones for the less common kinds: an object with
 * several child tables, its simulated form, and the counting form that tallies records instead of
 * dumping them. The expected text is assembled in the order of the script from shared helpers and
 * literal pieces, then compared exactly, so each blank line and line break matters. Smaller tests
 * change the ordinary document and look for single effects in the declarations and function
 * section. Settings must be made before the run generates.
 */
#include "ScriptGenTestSupport.h"
#include "TestDocuments.h"

#include <gtest/gtest.h>

using namespace qorx::scriptgen;
using namespace qorx::scriptgen::test;

namespace {

// The table code stays acord500, the object's own, although the two dumps write to acord501 and
// acord502; the data file is told apart by the handle in fp.
QString singleFieldDump(int number, const QString& fp, const QString& value, const QString& name)
{
    ExpectedDump d;
    d.number = number;
    d.fp = fp;
    d.tableCode = QStringLiteral("acord500");
    d.fields = fieldLine(1, value, name);
    return expectedDump(d);
}

// The main query with its two "dump" lines replaced by the dump blocks, each with the handle of
// its child table.
QString mScriptPrecondition()
{
    // Lines taken from the document begin with a line feed and a tab, while the generated blocks
    // are joined by the CRLF constant. The mixture is part of the expected text.
    const QString mainQuery = QStringLiteral("\n\tselect acord500.*\n\tfrom acord500\n\tselectdo") + CRLF +
                              singleFieldDump(1, QStringLiteral("var.lng.fp1"),
                                              QStringLiteral("acord500.ordn"), QStringLiteral("ORDN")) +
                              CRLF + CRLF +
                              singleFieldDump(2, QStringLiteral("var.lng.fp2"),
                                              QStringLiteral("acord500.cuno"), QStringLiteral("CUNO")) +
                              CRLF + QStringLiteral("\n\tendselect");
    return CRLF + mainQuery + CRLF;
}

// Builds both forms of the script. They differ in two places: the declaration of zqgct985 and the
// way the data files are opened.
QString mScriptExpected(bool simulate)
{
    QString s = expectedHeader(QStringLiteral("acord500"));
    s += expectedCheckAndLogDefinition();
    s += T + QStringLiteral("table") + T + QStringLiteral("tacord500") + CRLF;
    // The table is declared just for the script that reads it; the simulated one has no selection
    // and so no need for it.
    if (!simulate)
        s += T + QStringLiteral("table") + T + QStringLiteral("tzqgct985") + CRLF;
    s += expectedFixedDeclarations();
    s += CRLF; // the empty INCLUDE text
    s += expectedFunctionHead(QStringLiteral("acord500"));
    // Without local functions the declarations lie inside the function.
    s += expectedDeclarationsHead(
        QStringLiteral("acord"),
        expectedDataFileDeclaration(QStringLiteral("var.lng.fp1"), QStringLiteral("acord501")) +
            expectedDataFileDeclaration(QStringLiteral("var.lng.fp2"), QStringLiteral("acord502")));
    s += QStringLiteral("\n\t") + CRLF; // the empty VAR text
    s += expectedDeclarationsTail();
    s += expectedErrorFileOpen(QStringLiteral("acord"));
    // The order follows TARGETTABLES and sets the number of the handle: the first table uses fp1,
    // the second fp2.
    const QStringList targets = {QStringLiteral("acord501"), QStringLiteral("acord502")};
    if (simulate) {
        for (int i = 0; i < 2; ++i) {
            const QString fp = QStringLiteral("var.lng.fp") + QString::number(i + 1);
            // Without the selection each file is opened unconditionally, one level deep.
            s += CRLF + In(1) + expectedPlainOpen(fp, targets[i]) + expectedOpenCheck(fp, targets[i], 1);
        }
    } else {
        // The expected script asks zqgct985 for the children of acord500 whose sele is yes, and
        // branches on the child's name, so just the files of selected tables are opened.
        s += CRLF + T + QStringLiteral("select  zqgct985.chil") + CRLF + T + QStringLiteral("From zqgct985") +
             CRLF + T + QStringLiteral("where   zqgct985._index1 = {") + Q + QStringLiteral("acord500") + Q +
             QStringLiteral("}") + CRLF + T + QStringLiteral("and zqgct985.sele = tcyesno.yes") + CRLF + T +
             QStringLiteral("selectdo") + CRLF + T + T +
             QStringLiteral("|* For proper implementation of repeated I/O, select only") + CRLF + T + T +
             QStringLiteral("|* those tables in the selected range") + CRLF + T + T +
             QStringLiteral("on case zqgct985.chil");
        // One case for each child table, holding the same open and check as the simulated form but
        // three levels deep.
        for (int i = 0; i < 2; ++i) {
            const QString fp = QStringLiteral("var.lng.fp") + QString::number(i + 1);
            s += CRLF + T + T + QStringLiteral("Case") + T + Q + targets[i] + Q + QStringLiteral(":");
            s += CRLF + In(3) + expectedPlainOpen(fp, targets[i]) + expectedOpenCheck(fp, targets[i], 3);
            s += CRLF + In(3) + QStringLiteral("Break");
        }
        s += CRLF + T + T + QStringLiteral("EndCase") + CRLF + T + QStringLiteral("EndSelect") + CRLF + T;
        // These calls stand behind EndSelect, so the script makes them for both files whether or
        // not a case has opened them.
        s += QStringLiteral("CHECK_AND_LOG(var.lng.fp1, ") + Q + QStringLiteral("acord501") + Q +
             QStringLiteral(")") + CRLF + T;
        s += QStringLiteral("CHECK_AND_LOG(var.lng.fp2, ") + Q + QStringLiteral("acord502") + Q +
             QStringLiteral(")") + CRLF + T;
    }
    s += expectedGetVars(QStringLiteral("acord500"));
    s += CRLF + CRLF;
    // The precondition text begins and ends with a line break of its own, which adds to those
    // written here.
    s += CRLF + mScriptPrecondition() + CRLF + CRLF + CRLF;
    s += CRLF;
    // The files are closed in the order of their handles, in both forms.
    s += expectedClose(QStringLiteral("var.lng.fp1"), QStringLiteral("acord501"));
    s += expectedClose(QStringLiteral("var.lng.fp2"), QStringLiteral("acord502"));
    s += expectedFunctionEnd();
    s += expectedEndBanner();
    return s;
}

} // namespace

// The script's name carries an "m" for the object's type, then the table code and a zero: pdllm,
// acord500, 0.
TEST(MScript, GoldenScriptSelectsChildTablesThroughZqgct985)
{
    GeneratorRun run;
    ASSERT_TRUE(run.generate(QStringLiteral("acord500"), MScriptXml)) << run.log().toStdString();
    EXPECT_EQ(run.script(QStringLiteral("pdllmacord5000")).toStdString(),
              mScriptExpected(false).toStdString());
}

// Simulating changes the content but not the name, which keeps the same prefix as the full script.
TEST(MScript, SimulatedScriptOpensEveryDataFileWithoutSelection)
{
    GeneratorRun run;
    run.settings().Simulate = true;
    ASSERT_TRUE(run.generate(QStringLiteral("acord500"), MScriptXml)) << run.log().toStdString();
    EXPECT_EQ(run.script(QStringLiteral("pdllmacord5000")).toStdString(),
              mScriptExpected(true).toStdString());
}

// The kind is state of the generator that outlives a run. The same document of type X gives a
// script named pdllf on a new generator, and pdllm once an M object has been generated in between,
// so the three runs must share one generator and keep this order.
TEST(MScript, TypeOtherThanFAndMKeepsTheKindOfThePreviousRun)
{
    GeneratorRun run;
    QString other = OrdinaryXml;
    // The search text matches the spacing of the root element; the fields write TYPE with a blank
    // after the equals sign and are left as they are.
    other.replace(QStringLiteral("TYPE =\"F\""), QStringLiteral("TYPE =\"X\""));
    ASSERT_TRUE(run.generate(QStringLiteral("acord400"), other));
    // A name for which no script was written gives a text starting with "<missing", so this shows
    // that the script exists under that name.
    EXPECT_FALSE(run.script(QStringLiteral("pdllfacord4000")).startsWith(QStringLiteral("<missing")));
    ASSERT_TRUE(run.generate(QStringLiteral("acord500"), MScriptXml));
    ASSERT_TRUE(run.generate(QStringLiteral("acord400"), other));
    EXPECT_FALSE(run.script(QStringLiteral("pdllmacord4000")).startsWith(QStringLiteral("<missing")));
    // The list grows with each run, keeps repeated objects and ends in a comma.
    EXPECT_EQ(run.generator().state().ListOfScriptsGenerated, QStringLiteral("acord400,acord500,acord400,"));
}

namespace {

// Both dumps of the ordinary object write to acord400, so the same block takes the place of each.
QString countingBlockWithCounter()
{
    return expectedCountingBlock(1, SimulationCall, QStringLiteral("acord400"));
}

} // namespace

// Takes the ordinary object through counting. No data file is declared, opened or closed in the
// expected script; the dumps become counting blocks, and the totals are reported around the main
// query.
TEST(RecordCounting, GoldenSimulationScriptCountsInsteadOfDumping)
{
    GeneratorRun run;
    run.settings().RecCounting = true;
    run.settings().L1Driver = true; // ignored by the counting dump code
    run.settings().Include2GBCheck = false;
    ASSERT_TRUE(run.generate(QStringLiteral("acord400"), OrdinaryXml)) << run.log().toStdString();

    // Records counted before the main query are reported first, with an empty source table and a
    // source count of 0, and the counter is reset. They would otherwise be added to those of
    // acord401.
    const QString flush =
        CRLF + T + QStringLiteral("if var.sml.tgt.acord400.count > 0 then") + CRLF + T + T +
        QStringLiteral("update.simul.run.detail(base.comp,get.compnr(),") + Q + QStringLiteral("acord400") +
        Q + QStringLiteral(",") + Q + Q + QStringLiteral(", var.sml.tgt.acord400.count,0)") + CRLF + T + T +
        QStringLiteral("var.sml.tgt.acord400.count = 0") + CRLF + T + QStringLiteral("endif");
    // The condition is stored as "&amp;gt;" in the document and has to arrive here as ">", which
    // takes two rounds of decoding.
    const QString queryCode =
        QStringLiteral("\n\tselect acord401.*\n\tfrom acord401\n\twhere acord401.ordn > 0\n\tselectdo") +
        CRLF + countingBlockWithCounter() + CRLF + CRLF + countingBlockWithCounter() + CRLF +
        QStringLiteral("\n\tendselect");
    // The rows of the source table are counted ahead of the query; after it both totals are
    // reported, and the target counter returns to zero for whatever follows.
    const QString mainQuery =
        flush + CRLF + In(1) +
        QStringLiteral("ret=db.nr.rows(tacord401,var.sml.src.acord401.count,get.compnr())") + CRLF +
        queryCode + CRLF + In(1) + QStringLiteral("update.simul.run.detail(base.comp,get.compnr(),") + Q +
        QStringLiteral("acord400") + Q + QStringLiteral(",") + Q + QStringLiteral("acord401") + Q +
        QStringLiteral(",var.sml.tgt.acord400.count, var.sml.src.acord401.count)") + CRLF + In(1) +
        QStringLiteral("var.sml.tgt.acord400.count=0") + CRLF;
    // The main query stands where the document says "migrate acord401". What is counted after it
    // is reported by the last block, which needs no reset as no further counting follows.
    const QString precondition =
        QStringLiteral("\n\t |* all open orders") + CRLF + mainQuery + CRLF + CRLF + CRLF + In(1) +
        QStringLiteral("if var.sml.tgt.acord400.count>0 then") + CRLF + In(1) +
        QStringLiteral("update.simul.run.detail(base.comp,get.compnr(),") + Q + QStringLiteral("acord400") +
        Q + QStringLiteral(",") + Q + Q + QStringLiteral(",var.sml.tgt.acord400.count, 0)") + CRLF + In(1) +
        QStringLiteral("endif");

    QString expected = expectedHeader(QStringLiteral("acord400"));
    expected += T + QStringLiteral("table") + T + QStringLiteral("tacord401") + CRLF;
    // There is one counter for the target table and one for the source table, followed by the
    // variable that takes the result of the row count.
    expected += CRLF + T + QStringLiteral("long ") + T + QStringLiteral("var.sml.tgt.acord400.count");
    expected += CRLF + In(1) + QStringLiteral("long ") + T + QStringLiteral("var.sml.src.acord401.count");
    expected += CRLF + T + QStringLiteral("long") + T + QStringLiteral("ret") + CRLF;
    expected += expectedFixedDeclarations();
    expected += QStringLiteral("#include <bic_tt>") + CRLF;
    // The empty second argument stands for no data file handles. This object has local functions,
    // so its declarations come before the function head, unlike those of the M script.
    expected += expectedDeclarationsHead(QStringLiteral("acord"), QString());
    expected += QStringLiteral("\n\tlong var.cnt") + CRLF;
    expected += expectedDeclarationsTail();
    // L1 declarations without any hash handle: counting registers no key calls.
    expected += T + QStringLiteral("        string  var.dll.name(15)") + CRLF + T +
                QStringLiteral("extern  string  dll.dbhash(20)") + CRLF + T +
                QStringLiteral("extern  long    dll.id") + CRLF;
    expected += T + QStringLiteral("        string") + T + QStringLiteral("mk_str1(1024)") + CRLF;
    expected += T + QStringLiteral("        string") + T + QStringLiteral("mk_str2(1024)") + CRLF;
    expected += CRLF;
    expected += expectedFunctionHead(QStringLiteral("acord400"), true);
    expected += CRLF + T + QStringLiteral("get.var(pid,") + Q + QStringLiteral("dll.dbhash") + Q +
                QStringLiteral(",var.dll.name)") + CRLF + T +
                QStringLiteral("dll.id = load_dll(var.dll.name)") + CRLF + CRLF;
    expected += expectedGetVars(QStringLiteral("acord400"));
    expected += CRLF + CRLF;
    expected += CRLF + precondition + CRLF + CRLF + CRLF;
    expected += CRLF;
    expected += expectedFunctionEnd(true);
    expected += expectedFunctionBanner();
    // The function text keeps its inner line feeds and its tab, while the white space at either
    // end is reduced to one blank; "&gt;" has become ">".
    expected += QStringLiteral(" function long check.order(long i)\n{\n\treturn(i > 0)\n} ") + CRLF;
    expected += expectedEndBanner();

    // Counting scripts are stored under the prefix psml in place of pdll.
    EXPECT_EQ(run.script(QStringLiteral("psmlfacord4000")).toStdString(), expected.toStdString());
    // The log names the script with the dump prefix whatever kind is written.
    EXPECT_TRUE(run.log().contains(QStringLiteral(" Script pdllfacord4000 : Successfully GENERATED.")));
}

// The generator normally declares ext.lng.comp itself. When the document's own VAR text already
// does, in whatever case, a second declaration would repeat the name, so it is left out.
TEST(Declarations, VarTextThatDeclaresExtLngCompInAnyCaseIsNotRepeated)
{
    GeneratorRun run;
    QString xml = OrdinaryXml;
    xml.replace(QStringLiteral("<VAR>long var.cnt"), QStringLiteral("<VAR>long var.cnt\nlong Ext.Lng.Comp"));
    ASSERT_TRUE(run.generate(QStringLiteral("acord400"), xml));
    const QString script = run.script(QStringLiteral("pdllfacord4000"));
    // The SEPARATOR line follows the VAR text directly, which leaves no room for another
    // declaration between them.
    EXPECT_TRUE(script.contains(QStringLiteral("\n\tlong var.cnt\n\tlong Ext.Lng.Comp") + CRLF + T +
                                QStringLiteral("extern  string  SEPARATOR(1)")))
        << script.toStdString();
    // The search is case-sensitive and has four blanks after "long", so the line added to the
    // document cannot match it by accident.
    EXPECT_FALSE(script.contains(QStringLiteral("long    ext.lng.comp")));
}

// A function element holding nothing but white space counts as empty: no function section is
// written, and the declarations move inside the function as they do for an object without local
// functions.
TEST(Declarations, EmptyFunctionTextGivesNoFunctionSection)
{
    GeneratorRun run;
    QString xml = OrdinaryXml;
    const qsizetype start = xml.indexOf(QStringLiteral("<FUNCTION>"));
    const qsizetype end = xml.indexOf(QStringLiteral("</FUNCTION>"));
    // Replaces the opening tag and the text but stops before the closing tag, so the element stays
    // well formed.
    xml.replace(start, end - start, QStringLiteral("<FUNCTION>\n  \n"));
    ASSERT_TRUE(run.generate(QStringLiteral("acord400"), xml)) << run.log().toStdString();
    const QString script = run.script(QStringLiteral("pdllfacord4000"));
    EXPECT_FALSE(script.contains(QStringLiteral("Function Definitons")));
    // The declarations follow the usage block inside the function.
    EXPECT_TRUE(script.contains(T + QStringLiteral("ENDDLLUSAGE") + CRLF + CRLF + T + T +
                                QStringLiteral("long    var.lng.dumped.rec")));
}
