/*
 * Compares complete generated scripts for an ordinary object with expected texts, once plain and
 * once with the two-gigabyte split. The text is nested as the script is: two dumps inside a main
 * query, the query inside the preconditions, and those inside the frame that ordinaryExpected()
 * builds from the shared pieces. The split code is handed down through all these functions as
 * twoGB; an empty text stands for the plain script.
 */
#include "ScriptGenTestSupport.h"
#include "TestDocuments.h"

#include <gtest/gtest.h>

using namespace qorx::scriptgen;
using namespace qorx::scriptgen::test;

namespace {

QString ordinaryDump1(const QString& twoGB)
{
    ExpectedDump d;
    d.number = 1;
    d.fp = QStringLiteral("var.lng.fp1");
    d.tableCode = QStringLiteral("acord400");
    // DESC is worked out into a variable ahead of the dump, and its field line then writes that
    // variable instead of a source column.
    d.statements = CRLF + In(1) + QStringLiteral("|* For field - DESC") + CRLF + In(1) +
                   QStringLiteral("var.acord400.desc = acord401.desc");
    // The comment of LINO begins with a blank and fieldLine() puts another before it, so two
    // blanks stand between LINO and position.
    d.fields = fieldLine(1, QStringLiteral("acord401.ordn"), QStringLiteral("ORDN")) +
               fieldLine(1, QStringLiteral("acord401.pono"), QStringLiteral("LINO"),
                         QStringLiteral(" position"), true) +
               fieldLine(1, QStringLiteral("var.acord400.desc"), QStringLiteral("DESC"));
    d.twoGB = twoGB;
    return expectedDump(d);
}

QString ordinaryDump2(const QString& twoGB)
{
    ExpectedDump d;
    d.number = 2;
    d.fp = QStringLiteral("var.lng.fp1");
    d.tableCode = QStringLiteral("acord400");
    // Constants take the place of columns here: 0 goes in as it stands, while the text keeps its
    // quotes because the script needs a string literal.
    d.fields = fieldLine(1, QStringLiteral("acord401.ordn"), QStringLiteral("ORDN")) +
               fieldLine(1, QStringLiteral("0"), QStringLiteral("LINO")) +
               fieldLine(1, QStringLiteral("\"closed\""), QStringLiteral("DESC"));
    d.twoGB = twoGB;
    return expectedDump(d);
}

QString ordinaryPrecondition(const QString& twoGB)
{
    // Each dump stands between its own CR LF pairs, so two pairs separate the dumps. The query is
    // framed in the same way one level up, in the return below.
    const QString mainQuery =
        QStringLiteral("\n\tselect acord401.*\n\tfrom acord401\n\twhere acord401.ordn > 0\n\tselectdo") +
        CRLF + ordinaryDump1(twoGB) + CRLF + CRLF + ordinaryDump2(twoGB) + CRLF +
        QStringLiteral("\n\tendselect");
    return QStringLiteral("\n\t |* all open orders") + CRLF + mainQuery + CRLF;
}

QString ordinaryExpected(const QString& twoGB)
{
    QString expected = expectedHeader(QStringLiteral("acord400"));
    expected += T + QStringLiteral("table") + T + QStringLiteral("tacord401") + CRLF;
    expected += expectedFixedDeclarations();
    expected += QStringLiteral("#include <bic_tt>") + CRLF;
    // With local functions the declarations stand before the function head.
    expected += expectedDeclarationsHead(
        QStringLiteral("acord"),
        expectedDataFileDeclaration(QStringLiteral("var.lng.fp1"), QStringLiteral("acord400")),
        !twoGB.isEmpty());
    expected += QStringLiteral("\n\tlong var.cnt") + CRLF;
    expected += expectedDeclarationsTail();
    expected += CRLF;
    expected += expectedFunctionHead(QStringLiteral("acord400"));
    expected += expectedErrorFileOpen(QStringLiteral("acord"));
    expected += expectedFOpen(QStringLiteral("var.lng.fp1"), QStringLiteral("acord400"));
    expected += expectedGetVars(QStringLiteral("acord400"));
    // curr.dir is a parameter of the function; the split code opens its next file through this
    // copy, which is declared outside the function.
    if (!twoGB.isEmpty())
        expected += CRLF + T + QStringLiteral("g.curr.dir = curr.dir");
    expected += CRLF + CRLF; // no enumeration or byte conversions
    expected += CRLF + ordinaryPrecondition(twoGB) + CRLF + CRLF + CRLF;
    expected += CRLF;
    expected += expectedClose(QStringLiteral("var.lng.fp1"), QStringLiteral("acord400"));
    expected += expectedFunctionEnd();
    expected += expectedFunctionBanner();
    expected += QStringLiteral(" function long check.order(long i)\n{\n\treturn(i > 0)\n} ") + CRLF;
    expected += expectedEndBanner();

    return expected;
}

} // namespace

TEST(OrdinaryScript, GoldenScriptWithTwoDumpsStatementRuleAndFunctions)
{
    GeneratorRun run;
    ASSERT_TRUE(run.generate(QStringLiteral("acord400"), OrdinaryXml)) << run.log().toStdString();

    const QString expected = ordinaryExpected(QString());
    const QString actual = run.script(QStringLiteral("pdllfacord4000"));
    EXPECT_EQ(actual.toStdString(), expected.toStdString());
    // The comma follows the code even when it is the only one in the list.
    EXPECT_EQ(run.generator().state().ListOfScriptsGenerated, QStringLiteral("acord400,"));
    const QString expectedLog =
        CRLF + QStringLiteral("(1.)") + T + QStringLiteral(" Start -pdllfacord4000") + CRLF + CRLF + T +
        QStringLiteral(" Script pdllfacord4000 : Successfully GENERATED.") + CRLF + CRLF;
    EXPECT_EQ(run.log().toStdString(), expectedLog.toStdString());
}

TEST(OrdinaryScript, GoldenScriptWithTheTwoGigabyteSplit)
{
    GeneratorRun run;
    // The document is the same as in the plain test, so the scripts differ just in the split after
    // each dump and in the declaration and assignment of g.curr.dir.
    run.settings().Include2GBCheck = true;
    ASSERT_TRUE(run.generate(QStringLiteral("acord400"), OrdinaryXml)) << run.log().toStdString();
    const QString ttt = In(3);
    // Once the record counter reaches the limit for the row size, the code sets it back to 0,
    // raises the file count, closes the file and opens the next under the same pointer, so later
    // dumps go on writing through var.lng.fp1. The count is raised before the name is built: going
    // from 0 to 1 opens acord400.dat.1. This text starts with its own CR LF and expectedDump()
    // adds another, hence the empty line before it.
    const QString split =
        CRLF + ttt + QStringLiteral("acord400.dump.rec=acord400.dump.rec + 1 ") + CRLF + ttt +
        QStringLiteral("If acord400.dump.rec >= 1610612736/acord400RowSize then ") + CRLF + ttt + T +
        QStringLiteral("acord400.dump.rec = 0") + CRLF + ttt + T +
        QStringLiteral("acord400rep.count = acord400rep.count + 1") + CRLF + ttt + T +
        QStringLiteral("If(seq.close(var.lng.fp1)) then") + CRLF + ttt + T + T + QStringLiteral("seq.puts(") +
        Q + QStringLiteral("Error in closing the file") + Q + QStringLiteral(",var.lng.fp.err)") + CRLF +
        ttt + T + QStringLiteral("endif") + CRLF + ttt + T +
        QStringLiteral("var.lng.fp1 = seq.open(sprintf$(") + Q + QStringLiteral("%s%s%d") + Q +
        QStringLiteral(",g.curr.dir,") + Q + QStringLiteral("/acord/acord400.dat.") + Q +
        QStringLiteral(",acord400rep.count),") + Q + QStringLiteral("w") + Q + QStringLiteral(")") + CRLF +
        ttt + T + QStringLiteral("If(var.lng.fp1 <= 0) then ") + CRLF + ttt + T + T +
        QStringLiteral("seq.puts(") + Q + QStringLiteral("Error in Opening the file acord400") + Q +
        QStringLiteral(",var.lng.fp.err)") + CRLF + ttt + T + QStringLiteral("endif") + CRLF + ttt +
        QStringLiteral("endif");
    EXPECT_EQ(run.script(QStringLiteral("pdllfacord4000")).toStdString(),
              ordinaryExpected(split).toStdString());
}
