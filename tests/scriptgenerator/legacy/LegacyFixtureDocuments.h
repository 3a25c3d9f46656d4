/*
 * Input documents from which the golden scripts are generated, as raw strings for the tests to
 * write to disk. Control runs through a document by name: PRE-CONDITIONS migrates a source, the
 * element of that source holds its select in S and its rule in D, and "dump 1" in that rule leads
 * to DUMP-1, which maps source values to the fields described under INFO. A map entry of TYPE "0"
 * is used as the value itself, while TYPE "1" is a rule that first sets the variable named in
 * TVAR. The expected scripts repeat these names, lengths and values, so both must change together.
 */
#pragma once

// Legacy conversion-object documents written by hand in the form the legacy XML generator writes
// them (before enciphering), for the golden scripts.
namespace qorx::scriptgen::legacy::test {

// Pairs are separated by "~|~" and each pair is split at its hyphen into source and target code,
// so M-1~|~F-2 becomes Case "M" giving "1" and Case "F" giving "2" in the expected script, with
// other values falling to Empty. The element name SEX is what the get_code rule of MScriptDocument
// passes as its first argument. Select texts and that rule are escaped twice in the documents
// (&amp;amp;gt; stands for a plain greater-than sign), whereas pre-conditions and functions are
// escaped once, so one decoding is not enough for the former.
inline const char* const ConversionCodes = "<CONVERSION-CODES><SEX>M-1~|~F-2</SEX></CONVERSION-CODES>";

// A target table with two indexes (1 on A and B, 2 allowing duplicates on C) read from a
// database table; no declared variables, no functions.
inline const char* const TableDocument = R"X(<TCCOM010 TYPE = "M" TARGETTABLES = "tccom010">
 <INFO>
 <TCCOM010>
<TFLD> <A DOMA = "tcitem" COMB = "N" CHLD = ""  TYPE = "S" LENG = "10" BDEC = "0" ADEC  = "0"  >  </A> 
 <B DOMA = "tcpono" COMB = "N" CHLD = ""  TYPE = "L" LENG = "4" BDEC = "0" ADEC  = "0"  >  </B> 
 <C DOMA = "tckitm" COMB = "N" CHLD = ""  TYPE = "E" LENG = "3" BDEC = "0" ADEC  = "0"  >  </C> 
</TFLD><IND> <IND-1 NUMB = "1"  PART = "A|B" DUPL = "N" ACTI = "Y"  >  </IND-1 > 
 <IND-2 NUMB = "2"  PART = "C" DUPL = "Y" ACTI = "Y"  >  </IND-2 > 
</IND> </TCCOM010><INCLUDE></INCLUDE><VAR> </VAR><SRC_INFO><CUSTOMER><DSN>LEGDSN</DSN>
<LOGN>leguser</LOGN>
<PSWD>legpass</PSWD>
<SFLD>CUSTOMER_A|CUSTOMER_B|</SFLD></CUSTOMER>
</SRC_INFO> </INFO>
<PRE-CONDITIONS>
 migrate CUSTOMER  
</PRE-CONDITIONS>
<CUSTOMER><S>select CUSTOMER.A  as CUSTOMER_A,CUSTOMER.B  as CUSTOMER_B  from CUSTOMER  </S><D> dump 1  </D></CUSTOMER><DUMP-1 TARGET="tccom010">
<A TYPE = "0">CUSTOMER_A</A>
<B TYPE = "0">CUSTOMER_B</B>
<C TYPE = "0">001</C>
</DUMP-1>
</TCCOM010>)X";

// A flat file with two leading rows to skip, read over a split range; declared variables, the
// split subs as functions, a statement rule.
inline const char* const FileDocument = R"X(<TCIBD001 TYPE = "M" TARGETTABLES = "tcibd001">
 <INFO>
 <TCIBD001>
<TFLD> <ITEM DOMA = "tcitem" COMB = "N" CHLD = ""  TYPE = "S" LENG = "16" BDEC = "0" ADEC  = "0"  >  </ITEM> 
 <PRIC DOMA = "tcamnt" COMB = "N" CHLD = ""  TYPE = "D" LENG = "0" BDEC = "15" ADEC  = "4"  >  </PRIC> 
</TFLD><IND> <IND-1 NUMB = "1"  PART = "ITEM" DUPL = "N" ACTI = "Y"  >  </IND-1 > 
</IND> </TCIBD001><INCLUDE></INCLUDE><VAR> Dim nPrice  
      </VAR><SRC_INFO><PRICES_CSV><NSKP>2</NSKP><SFLD>prices_ITEM|prices_PRICE|</SFLD></PRICES_CSV>
</SRC_INFO> </INFO>
<PRE-CONDITIONS>
 GetFromToRange &quot;prices.csv&quot; ,  FromRng ,  ToRng  
 varstr_from_prices_csv_ITEM  =  FromRng  
 varstr_to_prices_csv_ITEM  =  ToRng  
 migrate  prices_csv  
</PRE-CONDITIONS>
<PRICES_CSV><S> select prices_ITEM,prices_PRICE  from [prices#csv] where (( prices_ITEM  &amp;gt;  varstr_from_prices_csv_ITEM ) and ( prices_ITEM  &amp;lt;=  varstr_to_prices_csv_ITEM ))  </S><D> nPrice  =  prices_PRICE  
 dump 1  </D></PRICES_CSV><FUNCTION>

sub GetFromToRange(StrSrcTable,StrFrom,StrTo)
	dim strtmp
	dim arrFromTo
	strtmp = objsplitdict.item(StrSrcTable)
	arrFromTo = split(strtmp,&quot;|&quot;)
	if ubound(arrFromTo) &gt; 0 then
		strFrom = arrFromTo(0)
		StrTo = arrFromTo(1)
	Else 
		strFrom =&quot;&quot;
		StrTo = &quot;&quot;
	end if
end sub
sub RaiseError(strmsg)
	Err.raise 999,,strmsg
end sub
</FUNCTION>
<DUMP-1 TARGET="tcibd001">
<ITEM TYPE = "0">prices_ITEM</ITEM>
<PRIC TYPE = "1" TVAR = "var_tcibd001_pric"> var_tcibd001_pric  =  nPrice  *  2  </PRIC>
</DUMP-1>
</TCIBD001>)X";

// An M-script of two components over two database tables, one dump each; a get_code rule.
inline const char* const MScriptDocument = R"X(<TDSLS400 TYPE ="M" TARGETTABLES = "tdsls400,tdsls401">
 <INFO>
<TDSLS400>
<TFLD> <ORNO DOMA = "tdorno" COMB = "N" CHLD = ""  TYPE = "S" LENG = "9" BDEC = "0" ADEC  = "0"  >  </ORNO> 
 <HDST DOMA = "tdhdst" COMB = "N" CHLD = ""  TYPE = "E" LENG = "0" BDEC = "0" ADEC  = "0"  >  </HDST> 
</TFLD><IND> <IND-1 NUMB = "1"  PART = "ORNO" DUPL = "N" ACTI = "Y"  >  </IND-1 > 
</IND></TDSLS400>
<TDSLS401>
<TFLD> <ORNO DOMA = "tdorno" COMB = "N" CHLD = ""  TYPE = "S" LENG = "9" BDEC = "0" ADEC  = "0"  >  </ORNO> 
 <PONO DOMA = "tcpono" COMB = "N" CHLD = ""  TYPE = "L" LENG = "0" BDEC = "4" ADEC  = "0"  >  </PONO> 
</TFLD><IND> <IND-1 NUMB = "1"  PART = "ORNO|PONO" DUPL = "N" ACTI = "Y"  >  </IND-1 > 
</IND></TDSLS401>
<INCLUDE></INCLUDE><VAR> </VAR><SRC_INFO><ORDERS><DSN>LEGDSN</DSN>
<LOGN>leguser</LOGN>
<PSWD>legpass</PSWD>
<SFLD>ORDERS_ORNO|ORDERS_SEX|</SFLD></ORDERS>
<LINES><DSN>LEGDSN</DSN>
<LOGN>leguser</LOGN>
<PSWD>legpass</PSWD>
<SFLD>LINES_ORNO|LINES_PONO|</SFLD></LINES>
</SRC_INFO><SOURCETABLES>ORDERS , LINES</SOURCETABLES> </INFO>
<PRE-CONDITIONS>
 migrate ORDERS  
 migrate LINES  
</PRE-CONDITIONS>
<LINES><S>select LINES.ORNO  as LINES_ORNO,LINES.PONO  as LINES_PONO  from LINES  </S><D> dump 2  </D></LINES><ORDERS><S>select ORDERS.ORNO  as ORDERS_ORNO,ORDERS.SEX  as ORDERS_SEX  from ORDERS  </S><D> dump 1  </D></ORDERS><DUMP-1 TARGET="tdsls400">
<ORNO TYPE = "0">ORDERS_ORNO</ORNO>
<HDST TYPE = "1" TVAR = "var_tdsls400_hdst"> get_code ( &amp;quot;SEX&amp;quot; ,  ORDERS_SEX )  </HDST>
</DUMP-1>

<DUMP-2 TARGET="tdsls401">
<ORNO TYPE = "0">LINES_ORNO</ORNO>
<PONO TYPE = "0">LINES_PONO</PONO>
</DUMP-2>

</TDSLS400>)X";

} // namespace qorx::scriptgen::legacy::test
