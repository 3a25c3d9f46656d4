#include "ScriptGenTestSupport.h"

#include <gtest/gtest.h>

using namespace qorx::scriptgen;
using namespace qorx::scriptgen::test;

namespace {

// An ordinary object: one target table, one main query with two dumps, a statement rule, a
// commented value, and local functions.
const QString OrdinaryXml = QStringLiteral(R"(<ACORD400 TYPE ="F" TARGETTABLES = "acord400">
 <INFO>
 <ACORD400>
<TFLD> <ORDN DOMA = "tcorno" COMB = "N" CHLD = ""  TYPE = "L" LENG = "8" BDEC = "8" ADEC  = "0"  >  </ORDN> 
 <LINO DOMA = "tcpono" COMB = "N" CHLD = ""  TYPE = "I" LENG = "4" BDEC = "4" ADEC  = "0"  >  </LINO> 
 <DESC DOMA = "tcdesc" COMB = "N" CHLD = ""  TYPE = "S" LENG = "30" BDEC = "" ADEC  = ""  >  </DESC> 
</TFLD><IND> <IND-1 NUMB = "1"  PART = "ORDN|LINO" DUPL = "N" ACTI = "Y"  >  </IND-1 > 
</IND> </ACORD400>
<INCLUDE>#include &lt;bic_tt&gt;
</INCLUDE> <VAR>long var.cnt
</VAR><SRCFIELD>acord401.ordn , acord401.pono , acord401.desc , </SRCFIELD><SRCINDEX> <acord401._index1> acord401.ordn ,  </acord401._index1></SRCINDEX><SOURCETABLES>acord401</SOURCETABLES> </INFO>
<PRE-CONDITIONS>
|* all open orders
migrate acord401
</PRE-CONDITIONS>
<acord401>
select acord401.*
from acord401
where acord401.ordn &amp;gt; 0
selectdo
dump 1
dump 2
endselect
</acord401>
<FUNCTION>
function long check.order(long i)
{
	return(i &gt; 0)
}
</FUNCTION>
<DUMP-1 TARGET="acord400">
<ORDN TYPE = "0"><VALUE>acord401.ordn</VALUE></ORDN>
<LINO TYPE = "0"><VALUE>acord401.pono | position</VALUE></LINO>
<DESC TYPE = "1" TVAR = "var.acord400.desc"> <VALUE>var.acord400.desc = acord401.desc</VALUE></DESC>
</DUMP-1>
<DUMP-2 TARGET="acord400">
<ORDN TYPE = "0"><VALUE>acord401.ordn</VALUE></ORDN>
<LINO TYPE = "0"><VALUE>0</VALUE></LINO>
<DESC TYPE = "0"><VALUE>"closed"</VALUE></DESC>
</DUMP-2>
</ACORD400>)");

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
