'TargetTables:tcibd001

	dim tcibd001IntRecordCount

	dim Objcn_goods_csv
Dim fso
Dim strCancelFileName
Dim nCancelCheck
Sub tcibd001()
	On Error Resume Next
	call tcibd001_dump
	if err then
		call HandleErrors
	End If
end sub

Sub tcibd001_dump()
set fso = CreateObject("Scripting.FileSystemObject")
nCancelCheck = 0

	Set ObjCn_goods_csv =  CreateObject("ADODB.Connection")
	ObjCn_goods_csv.open "Driver={Microsoft Text Driver (*.txt; *.csv)};" & _ 
		"Dbq=@TRAINING_ROOT@/xtext;" & _ 
		"DefaultDir=@TRAINING_ROOT@/xtext;" & _ 
		"Uid=Admin;Pwd=;" & _ 
		"Extensions=asc,csv,tab,txt;" & _ 
		"Persist Security Info=False"

	ObjLog.WriteLine("Start Execution " & VbTab & Now()) 
	   

	If Err Then 
		Call HandleErrors
		Exit  Sub 
	End If 

	
	SQLQuery = " Select goods_item_no , " & _ 
		"goods_unit , goods_weight , " & _ 
		"goods_price , goods_created , " & _ 
		"goods_site " & _ 
		" From [goods#csv]"

	Set VarRs_goods_csv = ObjCn_goods_csv.Execute( SQLQuery )


	If Err Then 
		Call HandleErrors
		Exit  Sub 
	End If 

	
	With VarRs_goods_csv

		If Not .BOF and Not .EOF then 
			
					Set fldgoods_item_no = .Fields(0)
					Set fldgoods_unit = .Fields(1)
					Set fldgoods_weight = .Fields(2)
					Set fldgoods_price = .Fields(3)
					Set fldgoods_created = .Fields(4)
					Set fldgoods_site = .Fields(5)
			Do while Not .EOF 
				
					goods_item_no = fldgoods_item_no.value
					goods_unit = fldgoods_unit.value
					goods_weight = fldgoods_weight.value
					goods_price = fldgoods_price.value
					goods_created = fldgoods_created.value
					goods_site = fldgoods_site.value

				If Err Then 
					Call HandleErrors
					Exit  Sub 
				End If 

				


				
				If IsNull(goods_item_no)	Then
					goods_item_no = ""
				End if
				If IsNull(goods_unit)	Then
					goods_unit = ""
				End if
				If IsNull(goods_weight)	Then
					goods_weight = ""
				End if
				If IsNull(goods_price)	Then
					goods_price = ""
				End if
				If IsNull(goods_created)	Then
					goods_created = ""
				End if
				If IsNull(goods_site)	Then
					goods_site = ""
				End if
				

					'For Field - CUNI

					Select Case goods_unit
					Case "BOX":
						var_tcibd001_cuni = "box"
					Case "KG":
						var_tcibd001_cuni = "kg"
					Case "PCS":
						var_tcibd001_cuni = "pcs"
					Case Else
						var_tcibd001_cuni = Empty
					End Select
					

					'For Field - CPRC

					  if goods_unit   =   "KG" then    
										  	 var_tcibd001_cprc   =   goods_price    
										 else    
										  	 var_tcibd001_cprc   =   goods_price   *   2    
										 end if    
										 
					

					 Str_Record_Value = RecordColumnValue(ObjCnv.CheckEmpty(space(16)), "|", "tcibd001.item") & "|"
							 Str_Record_Value = Str_Record_Value & RecordColumnValue(ObjCnv.CheckEmpty(Mid(ObjLF.GetValue ( "sites" ,  "name" ,  "code = '" & goods_site & "'" )   ,1,35)), "|", "tcibd001.dsca") & "|"
							 Str_Record_Value = Str_Record_Value & RecordColumnValue(ObjCnv.CheckEmpty(Mid(Ucase(var_tcibd001_cuni),1,3)), "|", "tcibd001.cuni") & "|"
							 Str_Record_Value = Str_Record_Value & RecordColumnValue(goods_weight, "|", "tcibd001.wght") & "|"
							 Str_Record_Value = Str_Record_Value & RecordColumnValue(010, "|", "tcibd001.stat") & "|"
							 Str_Record_Value = Str_Record_Value & RecordColumnValue(ObjCnv.to_date(goods_created  ), "|", "tcibd001.cdat") & "|"
							 Str_Record_Value = Str_Record_Value & RecordColumnValue(var_tcibd001_cprc, "|", "tcibd001.cprc") & "|"
							 Str_Record_Value = Str_Record_Value & 0 & "|" & 0

					Objtcibd001DatFile.WriteLine(Str_Record_Value)
					nCancelCheck=nCancelCheck + 1
					If nCancelCheck > 100 Then
						if CheckForCancel()= false then
							nCancelCheck = 0
						End If
					End if  
				 
				
				.MoveNext 
			Loop 
		End If
		.Close
	End With 
	Set VarRs_goods_csv =  Nothing     
	 
	ObjLog.WriteLine("END Execution " & VbTab & Now()) 
	

	ObjCn_goods_csv.Close
	Set ObjCn_goods_csv = Nothing
Call CheckAndCommit(0)

End Sub


Sub HandleErrors()
	Objerr.ErrorMessage = Err.Description
	ObjLog.WriteLine ("ERROR: " & CStr(Err.Number) & " - " & Err.Description)
	Err.Clear   ' Clear the error.
	 ObjCn_goods_csv.Close 
	 Set ObjCn_goods_csv = Nothing 
	 Set VarRs_goods_csv = Nothing 
End Sub

Sub CheckAndCommit(intNrRec)
	If tcibd001IntRecordCount > intNrRec Then
		IntRetValue = Objtcibd001Tarvo.ExecDbCmd(1)
		tcibd001IntRecordCount = 0 
	End If
End Sub

function CheckForCancel()
	CheckForCancel = False
	if fso.fileexists(strCancelFileName) then
		Err.Raise 665,,"Execution of Batch Cancelled"
		Exit Function
	End If
End function

Function LogError(StrErrMessage)
	ObjLog.writeline(StrErrMessage)
End Function

Function RecordColumnValue(varValue, strSeparator, strColumn)
	If InStr(1, varValue & "", strSeparator) > 0 Then
		Err.Raise 999,, "The value of " & strColumn & " holds the column separator " & strSeparator & ": " & varValue
	End If
	RecordColumnValue = varValue
End Function
'*****************************************************************************