/*
 * Expected scripts, one complete text for each compared document and driver, plus the record parts
 * in which the data-file drivers differ. Each script runs the same way: the outer sub calls the
 * dump sub under On Error Resume Next, which opens the connections, runs a query for each source,
 * copies the fields into variables, turns Null into "", applies the rules and builds one record
 * with "|" after each column. DIRECTTARVO adds that record to the target and counts it; the
 * data-file drivers write it as a line. RecordColumnValue raises an error if a value contains the
 * separator, which would shift the columns.
 */
#pragma once

// The scripts of the fixture documents, written out from the layout and the quoted texts of the
// generated-code contract. Notation (see golden()): "»" a tab, "¶" ends a line whose trailing
// blanks count, every line break a CR LF.
namespace qorx::scriptgen::legacy::test {

// TableDocument under DIRECTTARVO.
inline const char* const TableScriptDirect = R"X('TargetTables:tccom010

»dim tccom010IntRecordCount

»dim Objcn_CUSTOMER
Dim fso
Dim strCancelFileName
Dim nCancelCheck
Sub tccom010()
»On Error Resume Next
»call tccom010_dump
»if err then
»»call HandleErrors
»End If
end sub

Sub tccom010_dump()
set fso = CreateObject("Scripting.FileSystemObject")
nCancelCheck = 0

»Set ObjCn_CUSTOMER =  CreateObject("ADODB.Connection")
»ObjCn_CUSTOMER.Open "LEGDSN" , "leguser" , "legpass"

»ObjLog.WriteLine("Start Execution " & VbTab & Now()) ¶
»   ¶

»If Err Then ¶
»»ObjBadFile.close
»»Call HandleErrors
»»Exit  Sub ¶
»End If ¶

»
»SQLQuery = " Select CUSTOMER.A as CUSTOMER_A , " & _ ¶
»»"CUSTOMER.B as CUSTOMER_B " & _ ¶
»»" From CUSTOMER"

»Set VarRs_CUSTOMER = ObjCn_CUSTOMER.Execute( SQLQuery )


»If Err Then ¶
»»ObjBadFile.close
»»Call HandleErrors
»»Exit  Sub ¶
»End If ¶

»
»With VarRs_CUSTOMER

»»If Not .BOF and Not .EOF then ¶
»»»
»»»»»Set fldCUSTOMER_A = .Fields(0)
»»»»»Set fldCUSTOMER_B = .Fields(1)
»»»Do while Not .EOF ¶
»»»»
»»»»»CUSTOMER_A = fldCUSTOMER_A.value
»»»»»CUSTOMER_B = fldCUSTOMER_B.value

»»»»If Err Then ¶
»»»»»ObjBadFile.close
»»»»»Call HandleErrors
»»»»»Exit  Sub ¶
»»»»End If ¶

»»»»


»»»»
»»»»If IsNull(CUSTOMER_A)»Then
»»»»»CUSTOMER_A = ""
»»»»End if
»»»»If IsNull(CUSTOMER_B)»Then
»»»»»CUSTOMER_B = ""
»»»»End if
»»»»


»»»»»Str_Record_Value = RecordColumnValue(CUSTOMER_A, "|", "tccom010.a") & "|"
»»»»»»» Str_Record_Value = Str_Record_Value & RecordColumnValue(CUSTOMER_B, "|", "tccom010.b") & "|"
»»»»»»» Str_Record_Value = Str_Record_Value & RecordColumnValue(001, "|", "tccom010.c") & "|"
»»»»»»» ¶

»»»»»IntRetValue = Objtccom010Tarvo.AddRecord(Str_Record_Value, Asc("|"))

»»»»»If IntRetValue <> 0 then ¶
»»»»»»ObjLog.WriteLine ("ERROR: " & IntRetValue & " - " & " Tarvo KVD Error.")
»»»»»»ObjBadFile.WriteLine (Str_Record_Value)
»»»»»End If ¶

»»»»»tccom010IntRecordCount =  tccom010IntRecordCount + 1 ¶

»»»»»Call CheckAndCommit(999)


»»»»»If ERR then ¶

»»»»»Objerr.ErrorMessage = Err.Description
»»»»»»ObjLog.WriteLine ("ERROR: " & IntRetValue & " - " & err.Description)
»»»»»End If ¶
»»»»»nCancelCheck=nCancelCheck + 1
»»»»»If nCancelCheck > 100 Then
»»»»»»if CheckForCancel()= false then
»»»»»»»nCancelCheck = 0
»»»»»»End If
»»»»»End if  ¶
»»»» ¶
»»»»
»»»».MoveNext ¶
»»»Loop ¶

»»»Call CheckAndCommit(0)


»»»If ERR then ¶

»»»Objerr.ErrorMessage = Err.Description
»»»»ObjLog.WriteLine ("ERROR: " & IntRetValue & " - " & err.Description)
»»»End If ¶
»»End If
»».Close
»End With ¶
»Set VarRs_CUSTOMER =  Nothing     ¶
» ¶

»If Err then ¶

»Objerr.ErrorMessage = Err.Description
»»ObjLog.WriteLine ("ERROR: " & IntRetValue & " - " & err.Description)
»End If ¶
»ObjLog.WriteLine("END Execution " & VbTab & Now()) ¶
»

»ObjCn_CUSTOMER.Close
»Set ObjCn_CUSTOMER = Nothing
Call CheckAndCommit(0)

End Sub


Sub HandleErrors()
»Objerr.ErrorMessage = Err.Description
»ObjLog.WriteLine ("ERROR: " & CStr(Err.Number) & " - " & Err.Description)
»Err.Clear   ' Clear the error.
» ObjCn_CUSTOMER.Close ¶
» Set ObjCn_CUSTOMER = Nothing ¶
» Set VarRs_CUSTOMER = Nothing ¶
End Sub

Sub CheckAndCommit(intNrRec)
»If tccom010IntRecordCount > intNrRec Then
»»IntRetValue = Objtccom010Tarvo.ExecDbCmd(1)
»»tccom010IntRecordCount = 0 ¶
»End If
End Sub

function CheckForCancel()
»CheckForCancel = False
»if fso.fileexists(strCancelFileName) then
»»Err.Raise 665,,"Execution of Batch Cancelled"
»»Exit Function
»End If
End function

Function LogError(StrErrMessage)
»ObjLog.writeline(StrErrMessage)
End Function

Function RecordColumnValue(varValue, strSeparator, strColumn)
»If InStr(1, varValue & "", strSeparator) > 0 Then
»»Err.Raise 999,, "The value of " & strColumn & " holds the column separator " & strSeparator & ": " & varValue
»End If
»RecordColumnValue = varValue
End Function
'*****************************************************************************)X";

// TableDocument under SQLL1: composed keys of both indexes; no bad file, commit or error
// blocks, which belong to DIRECTTARVO.
inline const char* const TableScriptSqlL1 = R"X('TargetTables:tccom010

»dim tccom010IntRecordCount

»dim Objcn_CUSTOMER
Dim fso
Dim strCancelFileName
Dim nCancelCheck
Sub tccom010()
»On Error Resume Next
»call tccom010_dump
»if err then
»»call HandleErrors
»End If
end sub

Sub tccom010_dump()
set fso = CreateObject("Scripting.FileSystemObject")
nCancelCheck = 0

»Set ObjCn_CUSTOMER =  CreateObject("ADODB.Connection")
»ObjCn_CUSTOMER.Open "LEGDSN" , "leguser" , "legpass"

»ObjLog.WriteLine("Start Execution " & VbTab & Now()) ¶
»   ¶

»If Err Then ¶
»»Call HandleErrors
»»Exit  Sub ¶
»End If ¶

»
»SQLQuery = " Select CUSTOMER.A as CUSTOMER_A , " & _ ¶
»»"CUSTOMER.B as CUSTOMER_B " & _ ¶
»»" From CUSTOMER"

»Set VarRs_CUSTOMER = ObjCn_CUSTOMER.Execute( SQLQuery )


»If Err Then ¶
»»Call HandleErrors
»»Exit  Sub ¶
»End If ¶

»
»With VarRs_CUSTOMER

»»If Not .BOF and Not .EOF then ¶
»»»
»»»»»Set fldCUSTOMER_A = .Fields(0)
»»»»»Set fldCUSTOMER_B = .Fields(1)
»»»Do while Not .EOF ¶
»»»»
»»»»»CUSTOMER_A = fldCUSTOMER_A.value
»»»»»CUSTOMER_B = fldCUSTOMER_B.value

»»»»If Err Then ¶
»»»»»Call HandleErrors
»»»»»Exit  Sub ¶
»»»»End If ¶

»»»»


»»»»
»»»»If IsNull(CUSTOMER_A)»Then
»»»»»CUSTOMER_A = ""
»»»»End if
»»»»If IsNull(CUSTOMER_B)»Then
»»»»»CUSTOMER_B = ""
»»»»End if
»»»»

»»»»»
»»»»»' FOR FIELD *** A ****
»»»»»mk_str1 = ObjHash.Get_Hash_String(CUSTOMER_A,10)
»»»»»' FOR FIELD *** B ****
»»»»»mk_str2 = ObjHash.Get_Hash_Long(CUSTOMER_B)
»»»»»' FOR FIELD *** C ****
»»»»»mk_str3 = ObjHash.Get_Hash_Byte(ObjCnv.to_Enum_MsSql(001))

»»»»» Str_Record_Value = RecordColumnValue(CUSTOMER_A, "|", "tccom010.a") & "|"
»»»»»»» Str_Record_Value = Str_Record_Value & RecordColumnValue(CUSTOMER_B, "|", "tccom010.b") & "|"
»»»»»»» Str_Record_Value = Str_Record_Value & RecordColumnValue(ObjCnv.to_Enum_MsSql(001), "|", "tccom010.c") & "|"
»»»»»»» Str_Record_Value = Str_Record_Value & 0 & "|" & 0 & "|" & mk_str1 & mk_str2 & "|" & _ ¶
»»»»»»»mk_str3 & mk_str1 & mk_str2 & "|"

»»»»»Objtccom010DatFile.WriteLine(Str_Record_Value)
»»»»»nCancelCheck=nCancelCheck + 1
»»»»»If nCancelCheck > 100 Then
»»»»»»if CheckForCancel()= false then
»»»»»»»nCancelCheck = 0
»»»»»»End If
»»»»»End if  ¶
»»»» ¶
»»»»
»»»».MoveNext ¶
»»»Loop ¶
»»End If
»».Close
»End With ¶
»Set VarRs_CUSTOMER =  Nothing     ¶
» ¶
»ObjLog.WriteLine("END Execution " & VbTab & Now()) ¶
»

»ObjCn_CUSTOMER.Close
»Set ObjCn_CUSTOMER = Nothing
Call CheckAndCommit(0)

End Sub


Sub HandleErrors()
»Objerr.ErrorMessage = Err.Description
»ObjLog.WriteLine ("ERROR: " & CStr(Err.Number) & " - " & Err.Description)
»Err.Clear   ' Clear the error.
» ObjCn_CUSTOMER.Close ¶
» Set ObjCn_CUSTOMER = Nothing ¶
» Set VarRs_CUSTOMER = Nothing ¶
End Sub

Sub CheckAndCommit(intNrRec)
»If tccom010IntRecordCount > intNrRec Then
»»IntRetValue = Objtccom010Tarvo.ExecDbCmd(1)
»»tccom010IntRecordCount = 0 ¶
»End If
End Sub

function CheckForCancel()
»CheckForCancel = False
»if fso.fileexists(strCancelFileName) then
»»Err.Raise 665,,"Execution of Batch Cancelled"
»»Exit Function
»End If
End function

Function LogError(StrErrMessage)
»ObjLog.writeline(StrErrMessage)
End Function

Function RecordColumnValue(varValue, strSeparator, strColumn)
»If InStr(1, varValue & "", strSeparator) > 0 Then
»»Err.Raise 999,, "The value of " & strColumn & " holds the column separator " & strSeparator & ": " & varValue
»End If
»RecordColumnValue = varValue
End Function
'*****************************************************************************)X";

// The record of TableDocument under OracleL2 and DB2L2 (the rest of their scripts is that of
// SQLL1). DB2L2's record passes through no loop that takes pairs of characters 255 out of it.
inline const char* const TableDumpOracleL2 = R"X(»»»»

»»»»» Str_Record_Value = RecordColumnValue(CUSTOMER_A, "|", "tccom010.a") & "|"
»»»»»»» Str_Record_Value = Str_Record_Value & RecordColumnValue(CUSTOMER_B, "|", "tccom010.b") & "|"
»»»»»»» Str_Record_Value = Str_Record_Value & RecordColumnValue(001, "|", "tccom010.c") & "|"
»»»»»»» Str_Record_Value = Str_Record_Value & 0 & "|" & 0 & "|"

»»»»»Objtccom010DatFile.WriteLine(Str_Record_Value)
)X";
// Has the same text as TableDumpOracleL2 but stands for a driver of its own, so either can change
// without the other. Neither builds hash keys or converts the enum field C. With CUSTOMER_A = X1
// and CUSTOMER_B = 20 the line written is X1|20|1|0|0|, since VBScript reads the literal 001 as
// the number 1. Its first and last lines must match those of TableDumpSqlL1, whose place it takes
// in the script.
inline const char* const TableDumpDb2L2 = R"X(»»»»

»»»»» Str_Record_Value = RecordColumnValue(CUSTOMER_A, "|", "tccom010.a") & "|"
»»»»»»» Str_Record_Value = Str_Record_Value & RecordColumnValue(CUSTOMER_B, "|", "tccom010.b") & "|"
»»»»»»» Str_Record_Value = Str_Record_Value & RecordColumnValue(001, "|", "tccom010.c") & "|"
»»»»»»» Str_Record_Value = Str_Record_Value & 0 & "|" & 0 & "|"

»»»»»Objtccom010DatFile.WriteLine(Str_Record_Value)
)X";
// An exact copy of a passage of TableScriptSqlL1, which the driver test looks up and replaces;
// edit both together, blanks included. Each indexed field gets a hash: A with its length 10, B as
// a long, C after its enum conversion. The keys follow the two zeros: index 1 on A and B gives
// mk_str1 & mk_str2, while index 2 on C allows duplicates and so gets the key of index 1 appended,
// mk_str3 & mk_str1 & mk_str2. Two rows with the same C thus still differ through A and B.
inline const char* const TableDumpSqlL1 = R"X(»»»»

»»»»»
»»»»»' FOR FIELD *** A ****
»»»»»mk_str1 = ObjHash.Get_Hash_String(CUSTOMER_A,10)
»»»»»' FOR FIELD *** B ****
»»»»»mk_str2 = ObjHash.Get_Hash_Long(CUSTOMER_B)
»»»»»' FOR FIELD *** C ****
»»»»»mk_str3 = ObjHash.Get_Hash_Byte(ObjCnv.to_Enum_MsSql(001))

»»»»» Str_Record_Value = RecordColumnValue(CUSTOMER_A, "|", "tccom010.a") & "|"
»»»»»»» Str_Record_Value = Str_Record_Value & RecordColumnValue(CUSTOMER_B, "|", "tccom010.b") & "|"
»»»»»»» Str_Record_Value = Str_Record_Value & RecordColumnValue(ObjCnv.to_Enum_MsSql(001), "|", "tccom010.c") & "|"
»»»»»»» Str_Record_Value = Str_Record_Value & 0 & "|" & 0 & "|" & mk_str1 & mk_str2 & "|" & _ ¶
»»»»»»»mk_str3 & mk_str1 & mk_str2 & "|"

»»»»»Objtccom010DatFile.WriteLine(Str_Record_Value)
)X";

// FileDocument under DIRECTTARVO, its flat files in /data/legacy.
inline const char* const FileScriptDirect = R"X('TargetTables:tcibd001

»dim tcibd001IntRecordCount

»dim Objcn_prices_csv
Dim fso
Dim strCancelFileName
Dim nCancelCheck
Sub tcibd001()
»On Error Resume Next
»call tcibd001_dump
»if err then
»»call HandleErrors
»End If
end sub

Sub tcibd001_dump()
set fso = CreateObject("Scripting.FileSystemObject")
nCancelCheck = 0
 '*************************  Declared Variables  *********************************
  ¶
» Dim nPrice  ¶
» ¶
' ********************************************************************************* ¶

»Set ObjCn_prices_csv =  CreateObject("ADODB.Connection")
»ObjCn_prices_csv.open "Driver={Microsoft Text Driver (*.txt; *.csv)};" & _ ¶
»»"Dbq=/data/legacy;" & _ ¶
»»"DefaultDir=/data/legacy;" & _ ¶
»»"Uid=Admin;Pwd=;" & _ ¶
»»"Extensions=asc,csv,tab,txt;" & _ ¶
»»"Persist Security Info=False"

»ObjLog.WriteLine("Start Execution " & VbTab & Now()) ¶
»   GetFromToRange "prices.csv" ,  FromRng ,  ToRng    ¶
» varstr_from_prices_csv_ITEM   =   FromRng    ¶
» varstr_to_prices_csv_ITEM   =   ToRng    ¶
» ¶

»If Err Then ¶
»»ObjBadFile.close
»»Call HandleErrors
»»Exit  Sub ¶
»End If ¶

»
»SQLQuery = " Select prices_ITEM , " & _ ¶
»»"prices_PRICE " & _ ¶
»»" From [prices#csv]" & _ ¶
»»" Where   (  ( prices_ITEM >'" & replace(varstr_from_prices_csv_ITEM,"'","''") & "' )  and  ( prices_ITEM <='" & replace(varstr_to_prices_csv_ITEM,"'","''") & "' )  )  "

»Set VarRs_prices_csv = ObjCn_prices_csv.Execute( SQLQuery )


»If Err Then ¶
»»ObjBadFile.close
»»Call HandleErrors
»»Exit  Sub ¶
»End If ¶

»
»With VarRs_prices_csv

»»If Not .BOF and Not .EOF then ¶
»»»
»»»»»Set fldprices_ITEM = .Fields(0)
»»»»»Set fldprices_PRICE = .Fields(1)
»»»»For IntRecCount = 1 to 2
»»»»».MoveNext
»»»»Next
»»»»Do while Not .EOF ¶
»»»»
»»»»»prices_ITEM = fldprices_ITEM.value
»»»»»prices_PRICE = fldprices_PRICE.value

»»»»If Err Then ¶
»»»»»ObjBadFile.close
»»»»»Call HandleErrors
»»»»»Exit  Sub ¶
»»»»End If ¶

»»»»

nPrice  =  prices_PRICE   ¶
»»»» ¶
»»»»
»»»»If IsNull(prices_ITEM)»Then
»»»»»prices_ITEM = ""
»»»»End if
»»»»If IsNull(prices_PRICE)»Then
»»»»»prices_PRICE = ""
»»»»End if
»»»»

»»»»»'For Field - PRIC

»»»»»  var_tcibd001_pric   =   nPrice   *   2    ¶
»»»»»»»»»» ¶
»»»»»


»»»»»Str_Record_Value = RecordColumnValue(prices_ITEM, "|", "tcibd001.item") & "|"
»»»»»»» Str_Record_Value = Str_Record_Value & RecordColumnValue(var_tcibd001_pric, "|", "tcibd001.pric") & "|"
»»»»»»» ¶

»»»»»IntRetValue = Objtcibd001Tarvo.AddRecord(Str_Record_Value, Asc("|"))

»»»»»If IntRetValue <> 0 then ¶
»»»»»»ObjLog.WriteLine ("ERROR: " & IntRetValue & " - " & " Tarvo KVD Error.")
»»»»»»ObjBadFile.WriteLine (Str_Record_Value)
»»»»»End If ¶

»»»»»tcibd001IntRecordCount =  tcibd001IntRecordCount + 1 ¶

»»»»»Call CheckAndCommit(999)


»»»»»If ERR then ¶

»»»»»Objerr.ErrorMessage = Err.Description
»»»»»»ObjLog.WriteLine ("ERROR: " & IntRetValue & " - " & err.Description)
»»»»»End If ¶
»»»»»nCancelCheck=nCancelCheck + 1
»»»»»If nCancelCheck > 100 Then
»»»»»»if CheckForCancel()= false then
»»»»»»»nCancelCheck = 0
»»»»»»End If
»»»»»End if  ¶
»»»» ¶
»»»»
»»»».MoveNext ¶
»»»Loop ¶

»»»Call CheckAndCommit(0)


»»»If ERR then ¶

»»»Objerr.ErrorMessage = Err.Description
»»»»ObjLog.WriteLine ("ERROR: " & IntRetValue & " - " & err.Description)
»»»End If ¶
»»End If
»».Close
»End With ¶
»Set VarRs_prices_csv =  Nothing     ¶
» ¶

»If Err then ¶

»Objerr.ErrorMessage = Err.Description
»»ObjLog.WriteLine ("ERROR: " & IntRetValue & " - " & err.Description)
»End If ¶
»ObjLog.WriteLine("END Execution " & VbTab & Now()) ¶
»

»ObjCn_prices_csv.Close
»Set ObjCn_prices_csv = Nothing
Call CheckAndCommit(0)

End Sub

'********************************  Function Part *****************************
sub GetFromToRange(StrSrcTable,StrFrom,StrTo)
»dim strtmp
»dim arrFromTo
»strtmp = objsplitdict.item(StrSrcTable)
»arrFromTo = split(strtmp,"|")
»if ubound(arrFromTo) > 0 then
»»strFrom = arrFromTo(0)
»»StrTo = arrFromTo(1)
»Else ¶
»»strFrom =""
»»StrTo = ""
»end if
end sub
sub RaiseError(strmsg)
»Err.raise 999,,strmsg
end sub

Sub HandleErrors()
»Objerr.ErrorMessage = Err.Description
»ObjLog.WriteLine ("ERROR: " & CStr(Err.Number) & " - " & Err.Description)
»Err.Clear   ' Clear the error.
» ObjCn_prices_csv.Close ¶
» Set ObjCn_prices_csv = Nothing ¶
» Set VarRs_prices_csv = Nothing ¶
End Sub

Sub CheckAndCommit(intNrRec)
»If tcibd001IntRecordCount > intNrRec Then
»»IntRetValue = Objtcibd001Tarvo.ExecDbCmd(1)
»»tcibd001IntRecordCount = 0 ¶
»End If
End Sub

function CheckForCancel()
»CheckForCancel = False
»if fso.fileexists(strCancelFileName) then
»»Err.Raise 665,,"Execution of Batch Cancelled"
»»Exit Function
»End If
End function

Function LogError(StrErrMessage)
»ObjLog.writeline(StrErrMessage)
End Function

Function RecordColumnValue(varValue, strSeparator, strColumn)
»If InStr(1, varValue & "", strSeparator) > 0 Then
»»Err.Raise 999,, "The value of " & strColumn & " holds the column separator " & strSeparator & ": " & varValue
»End If
»RecordColumnValue = varValue
End Function
'*****************************************************************************)X";

// MScriptDocument under DIRECTTARVO.
inline const char* const MScriptDirect = R"X('TargetTables:tdsls400,tdsls401

»dim tdsls400IntRecordCount
»dim tdsls401IntRecordCount

»dim Objcn_ORDERS
»dim Objcn_LINES
Dim fso
Dim strCancelFileName
Dim nCancelCheck
Sub tdsls400()
»On Error Resume Next
»call tdsls400_dump
»if err then
»»call HandleErrors
»End If
end sub

Sub tdsls400_dump()
set fso = CreateObject("Scripting.FileSystemObject")
nCancelCheck = 0

»Set ObjCn_ORDERS =  CreateObject("ADODB.Connection")
»ObjCn_ORDERS.Open "LEGDSN" , "leguser" , "legpass"
»Set ObjCn_LINES =  CreateObject("ADODB.Connection")
»ObjCn_LINES.Open "LEGDSN" , "leguser" , "legpass"

»ObjLog.WriteLine("Start Execution " & VbTab & Now()) ¶
»   ¶

»If Err Then ¶
»»ObjBadFile.close
»»Call HandleErrors
»»Exit  Sub ¶
»End If ¶

»
»SQLQuery = " Select ORDERS.ORNO as ORDERS_ORNO , " & _ ¶
»»"ORDERS.SEX as ORDERS_SEX " & _ ¶
»»" From ORDERS"

»Set VarRs_ORDERS = ObjCn_ORDERS.Execute( SQLQuery )


»If Err Then ¶
»»ObjBadFile.close
»»Call HandleErrors
»»Exit  Sub ¶
»End If ¶

»
»With VarRs_ORDERS

»»If Not .BOF and Not .EOF then ¶
»»»
»»»»»Set fldORDERS_ORNO = .Fields(0)
»»»»»Set fldORDERS_SEX = .Fields(1)
»»»Do while Not .EOF ¶
»»»»
»»»»»ORDERS_ORNO = fldORDERS_ORNO.value
»»»»»ORDERS_SEX = fldORDERS_SEX.value

»»»»If Err Then ¶
»»»»»ObjBadFile.close
»»»»»Call HandleErrors
»»»»»Exit  Sub ¶
»»»»End If ¶

»»»»


»»»»
»»»»If IsNull(ORDERS_ORNO)»Then
»»»»»ORDERS_ORNO = ""
»»»»End if
»»»»If IsNull(ORDERS_SEX)»Then
»»»»»ORDERS_SEX = ""
»»»»End if
»»»»

»»»»»'For Field - HDST

»»»»»Select Case ORDERS_SEX
»»»»»Case "M":
»»»»»»var_tdsls400_hdst = "1"
»»»»»Case "F":
»»»»»»var_tdsls400_hdst = "2"
»»»»»Case Else
»»»»»»var_tdsls400_hdst = Empty
»»»»»End Select
»»»»»


»»»»»Str_Record_Value = RecordColumnValue(ORDERS_ORNO, "|", "tdsls400.orno") & "|"
»»»»»»» Str_Record_Value = Str_Record_Value & RecordColumnValue(var_tdsls400_hdst, "|", "tdsls400.hdst") & "|"
»»»»»»» ¶

»»»»»IntRetValue = Objtdsls400Tarvo.AddRecord(Str_Record_Value, Asc("|"))

»»»»»If IntRetValue <> 0 then ¶
»»»»»»ObjLog.WriteLine ("ERROR: " & IntRetValue & " - " & " Tarvo KVD Error.")
»»»»»»ObjBadFile.WriteLine (Str_Record_Value)
»»»»»End If ¶

»»»»»tdsls400IntRecordCount =  tdsls400IntRecordCount + 1 ¶

»»»»»Call CheckAndCommit(999)


»»»»»If ERR then ¶

»»»»»Objerr.ErrorMessage = Err.Description
»»»»»»ObjLog.WriteLine ("ERROR: " & IntRetValue & " - " & err.Description)
»»»»»End If ¶
»»»»»nCancelCheck=nCancelCheck + 1
»»»»»If nCancelCheck > 100 Then
»»»»»»if CheckForCancel()= false then
»»»»»»»nCancelCheck = 0
»»»»»»End If
»»»»»End if  ¶
»»»» ¶
»»»»
»»»».MoveNext ¶
»»»Loop ¶

»»»Call CheckAndCommit(0)


»»»If ERR then ¶

»»»Objerr.ErrorMessage = Err.Description
»»»»ObjLog.WriteLine ("ERROR: " & IntRetValue & " - " & err.Description)
»»»End If ¶
»»End If
»».Close
»End With ¶
»Set VarRs_ORDERS =  Nothing    ¶
» ¶

»If Err Then ¶
»»ObjBadFile.close
»»Call HandleErrors
»»Exit  Sub ¶
»End If ¶

»
»SQLQuery = " Select LINES.ORNO as LINES_ORNO , " & _ ¶
»»"LINES.PONO as LINES_PONO " & _ ¶
»»" From LINES"

»Set VarRs_LINES = ObjCn_LINES.Execute( SQLQuery )


»If Err Then ¶
»»ObjBadFile.close
»»Call HandleErrors
»»Exit  Sub ¶
»End If ¶

»
»With VarRs_LINES

»»If Not .BOF and Not .EOF then ¶
»»»
»»»»»Set fldLINES_ORNO = .Fields(0)
»»»»»Set fldLINES_PONO = .Fields(1)
»»»Do while Not .EOF ¶
»»»»
»»»»»LINES_ORNO = fldLINES_ORNO.value
»»»»»LINES_PONO = fldLINES_PONO.value

»»»»If Err Then ¶
»»»»»ObjBadFile.close
»»»»»Call HandleErrors
»»»»»Exit  Sub ¶
»»»»End If ¶

»»»»


»»»»
»»»»If IsNull(LINES_ORNO)»Then
»»»»»LINES_ORNO = ""
»»»»End if
»»»»If IsNull(LINES_PONO)»Then
»»»»»LINES_PONO = ""
»»»»End if
»»»»


»»»»»Str_Record_Value = RecordColumnValue(LINES_ORNO, "|", "tdsls401.orno") & "|"
»»»»»»» Str_Record_Value = Str_Record_Value & RecordColumnValue(LINES_PONO, "|", "tdsls401.pono") & "|"
»»»»»»» ¶

»»»»»IntRetValue = Objtdsls401Tarvo.AddRecord(Str_Record_Value, Asc("|"))

»»»»»If IntRetValue <> 0 then ¶
»»»»»»ObjLog.WriteLine ("ERROR: " & IntRetValue & " - " & " Tarvo KVD Error.")
»»»»»»ObjBadFile.WriteLine (Str_Record_Value)
»»»»»End If ¶

»»»»»tdsls401IntRecordCount =  tdsls401IntRecordCount + 1 ¶

»»»»»Call CheckAndCommit(999)


»»»»»If ERR then ¶

»»»»»Objerr.ErrorMessage = Err.Description
»»»»»»ObjLog.WriteLine ("ERROR: " & IntRetValue & " - " & err.Description)
»»»»»End If ¶
»»»»»nCancelCheck=nCancelCheck + 1
»»»»»If nCancelCheck > 100 Then
»»»»»»if CheckForCancel()= false then
»»»»»»»nCancelCheck = 0
»»»»»»End If
»»»»»End if  ¶
»»»» ¶
»»»»
»»»».MoveNext ¶
»»»Loop ¶

»»»Call CheckAndCommit(0)


»»»If ERR then ¶

»»»Objerr.ErrorMessage = Err.Description
»»»»ObjLog.WriteLine ("ERROR: " & IntRetValue & " - " & err.Description)
»»»End If ¶
»»End If
»».Close
»End With ¶
»Set VarRs_LINES =  Nothing     ¶
» ¶

»If Err then ¶

»Objerr.ErrorMessage = Err.Description
»»ObjLog.WriteLine ("ERROR: " & IntRetValue & " - " & err.Description)
»End If ¶
»ObjLog.WriteLine("END Execution " & VbTab & Now()) ¶
»

»ObjCn_ORDERS.Close
»Set ObjCn_ORDERS = Nothing
»ObjCn_LINES.Close
»Set ObjCn_LINES = Nothing
Call CheckAndCommit(0)

End Sub


Sub HandleErrors()
»Objerr.ErrorMessage = Err.Description
»ObjLog.WriteLine ("ERROR: " & CStr(Err.Number) & " - " & Err.Description)
»Err.Clear   ' Clear the error.
» ObjCn_ORDERS.Close ¶
» Set ObjCn_ORDERS = Nothing ¶
» ObjCn_LINES.Close ¶
» Set ObjCn_LINES = Nothing ¶
» Set VarRs_ORDERS = Nothing ¶
» Set VarRs_LINES = Nothing ¶
End Sub

Sub CheckAndCommit(intNrRec)
»If tdsls400IntRecordCount > intNrRec Then
»»IntRetValue = Objtdsls400Tarvo.ExecDbCmd(1)
»»tdsls400IntRecordCount = 0 ¶
»End If
»If tdsls401IntRecordCount > intNrRec Then
»»IntRetValue = Objtdsls401Tarvo.ExecDbCmd(1)
»»tdsls401IntRecordCount = 0 ¶
»End If
End Sub

function CheckForCancel()
»CheckForCancel = False
»if fso.fileexists(strCancelFileName) then
»»Err.Raise 665,,"Execution of Batch Cancelled"
»»Exit Function
»End If
End function

Function LogError(StrErrMessage)
»ObjLog.writeline(StrErrMessage)
End Function

Function RecordColumnValue(varValue, strSeparator, strColumn)
»If InStr(1, varValue & "", strSeparator) > 0 Then
»»Err.Raise 999,, "The value of " & strColumn & " holds the column separator " & strSeparator & ": " & varValue
»End If
»RecordColumnValue = varValue
End Function
'*****************************************************************************)X";

} // namespace qorx::scriptgen::legacy::test
