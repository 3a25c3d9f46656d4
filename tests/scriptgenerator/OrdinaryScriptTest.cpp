#include "ScriptGenTestSupport.h"
#include "TestDocuments.h"

#include <gtest/gtest.h>

using namespace qorx::scriptgen;
using namespace qorx::scriptgen::test;

namespace {

QString ordinaryDump1()
{
    ExpectedDump d;
    d.number = 1;
    d.fp = QStringLiteral("var.lng.fp1");
    d.tableCode = QStringLiteral("acord400");
    d.statements = CRLF + In(1) + QStringLiteral("|* For field - DESC") + CRLF + In(1) +
                   QStringLiteral("var.acord400.desc = acord401.desc");
    d.fields = fieldLine(1, QStringLiteral("acord401.ordn"), QStringLiteral("ORDN")) +
               fieldLine(1, QStringLiteral("acord401.pono"), QStringLiteral("LINO"), QStringLiteral(" position"), true) +
               fieldLine(1, QStringLiteral("var.acord400.desc"), QStringLiteral("DESC"));
    return expectedDump(d);
}

QString ordinaryDump2()
{
    ExpectedDump d;
    d.number = 2;
    d.fp = QStringLiteral("var.lng.fp1");
    d.tableCode = QStringLiteral("acord400");
    d.fields = fieldLine(1, QStringLiteral("acord401.ordn"), QStringLiteral("ORDN")) +
               fieldLine(1, QStringLiteral("0"), QStringLiteral("LINO")) +
               fieldLine(1, QStringLiteral("\"closed\""), QStringLiteral("DESC"));
    return expectedDump(d);
}

QString ordinaryPrecondition()
{
    const QString mainQuery = QStringLiteral("\n\tselect acord401.*\n\tfrom acord401\n\twhere acord401.ordn > 0\n\tselectdo") +
                              CRLF + ordinaryDump1() + CRLF + CRLF + ordinaryDump2() + CRLF + QStringLiteral("\n\tendselect");
    return QStringLiteral("\n\t |* all open orders") + CRLF + mainQuery + CRLF;
}

} // namespace

TEST(OrdinaryScript, GoldenScriptWithTwoDumpsStatementRuleAndFunctions)
{
    GeneratorRun run;
    ASSERT_TRUE(run.generate(QStringLiteral("acord400"), OrdinaryXml)) << run.log().toStdString();

    QString expected = expectedHeader(QStringLiteral("acord400"));
    expected += T + QStringLiteral("table") + T + QStringLiteral("tacord401") + CRLF;
    expected += expectedFixedDeclarations();
    expected += QStringLiteral("#include <bic_tt>") + CRLF;
    // With local functions the declarations stand before the function head.
    expected += expectedDeclarationsHead(QStringLiteral("acord"),
                                         expectedDataFileDeclaration(QStringLiteral("var.lng.fp1"),
                                                                     QStringLiteral("acord400")));
    expected += QStringLiteral("\n\tlong var.cnt") + CRLF;
    expected += expectedDeclarationsTail();
    expected += CRLF;
    expected += expectedFunctionHead(QStringLiteral("acord400"));
    expected += expectedErrorFileOpen(QStringLiteral("acord"));
    expected += expectedFOpen(QStringLiteral("var.lng.fp1"), QStringLiteral("acord400"));
    expected += expectedGetVars(QStringLiteral("acord400"));
    expected += CRLF + CRLF; // no enumeration or byte conversions
    expected += CRLF + ordinaryPrecondition() + CRLF + CRLF + CRLF;
    expected += CRLF;
    expected += expectedClose(QStringLiteral("var.lng.fp1"), QStringLiteral("acord400"));
    expected += expectedFunctionEnd();
    expected += expectedFunctionBanner();
    expected += QStringLiteral(" function long check.order(long i)\n{\n\treturn(i > 0)\n} ") + CRLF;
    expected += expectedEndBanner();

    const QString actual = run.script(QStringLiteral("pdllfacord4000"));
    EXPECT_EQ(actual.toStdString(), expected.toStdString());
    EXPECT_EQ(run.generator().state().ListOfScriptsGenerated, QStringLiteral("acord400,"));
    const QString expectedLog = CRLF + QStringLiteral("(1.)") + T + QStringLiteral(" Start -pdllfacord4000") + CRLF +
                                CRLF + T + QStringLiteral(" Script pdllfacord4000 : Successfully GENERATED.") + CRLF +
                                CRLF;
    EXPECT_EQ(run.log().toStdString(), expectedLog.toStdString());
}
