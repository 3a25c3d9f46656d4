#pragma once

#include <QString>

// Conversion-object documents written by hand in the form the XML generator writes them.
namespace qorx::scriptgen::test {

// An ordinary object: one target table, one main query with two dumps, a statement rule, a
// commented value, and local functions.
inline const QString OrdinaryXml = QStringLiteral(R"(<ACORD400 TYPE ="F" TARGETTABLES = "acord400">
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

// An M-script over two child tables, read by one main query with one dump per child.
inline const QString MScriptXml = QStringLiteral(R"(<ACORD500 TYPE ="M" TARGETTABLES = "acord501,acord502">
 <INFO>
<ACORD501>
<TFLD> <ORDN DOMA = "tcorno" COMB = "N" CHLD = ""  TYPE = "L" LENG = "8" BDEC = "8" ADEC  = "0"  >  </ORDN> 
</TFLD><IND></IND></ACORD501>
<ACORD502>
<TFLD> <CUNO DOMA = "tccuno" COMB = "N" CHLD = ""  TYPE = "S" LENG = "6" BDEC = "" ADEC  = ""  >  </CUNO> 
</TFLD><IND></IND></ACORD502>
<INCLUDE></INCLUDE> <VAR></VAR><SRCFIELD></SRCFIELD><SRCINDEX></SRCINDEX><SOURCETABLES>acord500</SOURCETABLES> </INFO>
<PRE-CONDITIONS>
migrate acord500
</PRE-CONDITIONS>
<acord500>
select acord500.*
from acord500
selectdo
dump 1
dump 2
endselect
</acord500>
<DUMP-1 TARGET="acord501">
<ORDN TYPE = "0"><VALUE>acord500.ordn</VALUE></ORDN>
</DUMP-1>
<DUMP-2 TARGET="acord502">
<CUNO TYPE = "0"><VALUE>acord500.cuno</VALUE></CUNO>
</DUMP-2>
</ACORD500>)");

} // namespace qorx::scriptgen::test
