'TargetTables:tcibd001

	dim tcibd001IntRecordCount

	dim Objcn_bench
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

	Set ObjCn_bench =  CreateObject("ADODB.Connection")
	ObjCn_bench.Open "@TRAINING_ROOT@/data/src.db" , "" , ""

	ObjLog.WriteLine("Start Execution " & VbTab & Now()) 
	   

	If Err Then 
		Call HandleErrors
		Exit  Sub 
	End If 

	
	SQLQuery = " Select bench.item_no as bench_item_no , " & _ 
		"bench.description as bench_description , bench.unit as bench_unit , " & _ 
		"bench.weight as bench_weight , bench.price as bench_price , " & _ 
		"bench.created as bench_created , bench.country as bench_country " & _ 
		" From bench"

	Set VarRs_bench = ObjCn_bench.Execute( SQLQuery )


	If Err Then 
		Call HandleErrors
		Exit  Sub 
	End If 

	
	With VarRs_bench

		If Not .BOF and Not .EOF then 
			
					Set fldbench_item_no = .Fields(0)
					Set fldbench_description = .Fields(1)
					Set fldbench_unit = .Fields(2)
					Set fldbench_weight = .Fields(3)
					Set fldbench_price = .Fields(4)
					Set fldbench_created = .Fields(5)
					Set fldbench_country = .Fields(6)
			Do while Not .EOF 
				
					bench_item_no = fldbench_item_no.value
					bench_description = fldbench_description.value
					bench_unit = fldbench_unit.value
					bench_weight = fldbench_weight.value
					bench_price = fldbench_price.value
					bench_created = fldbench_created.value
					bench_country = fldbench_country.value

				If Err Then 
					Call HandleErrors
					Exit  Sub 
				End If 

				


				
				If IsNull(bench_item_no)	Then
					bench_item_no = ""
				End if
				If IsNull(bench_description)	Then
					bench_description = ""
				End if
				If IsNull(bench_unit)	Then
					bench_unit = ""
				End if
				If IsNull(bench_weight)	Then
					bench_weight = ""
				End if
				If IsNull(bench_price)	Then
					bench_price = ""
				End if
				If IsNull(bench_created)	Then
					bench_created = ""
				End if
				If IsNull(bench_country)	Then
					bench_country = ""
				End if
				

					'For Field - CUNI

					Select Case bench_unit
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

					  if bench_weight   >   5 then    
										  	 var_tcibd001_cprc   =   bench_price    
										 else    
										  	 var_tcibd001_cprc   =   bench_price   *   2    
										 end if    
										 
					

					 Str_Record_Value = RecordColumnValue(ObjCnv.CheckEmpty(ObjCnv.Right_Align(Ucase(bench_item_no  ),16)), "|", "tcibd001.item") & "|"
							 Str_Record_Value = Str_Record_Value & RecordColumnValue(ObjCnv.CheckEmpty(Mid(bench_description & " " & ObjLF.GetValue ( "countries" ,  "name" ,  "code = '" & bench_country & "'" )   ,1,35)), "|", "tcibd001.dsca") & "|"
							 Str_Record_Value = Str_Record_Value & RecordColumnValue(ObjCnv.CheckEmpty(Mid(Ucase(var_tcibd001_cuni),1,3)), "|", "tcibd001.cuni") & "|"
							 Str_Record_Value = Str_Record_Value & RecordColumnValue(bench_weight, "|", "tcibd001.wght") & "|"
							 Str_Record_Value = Str_Record_Value & RecordColumnValue(010, "|", "tcibd001.stat") & "|"
							 Str_Record_Value = Str_Record_Value & RecordColumnValue(ObjCnv.to_date(bench_created  ), "|", "tcibd001.cdat") & "|"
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
	Set VarRs_bench =  Nothing     
	 
	ObjLog.WriteLine("END Execution " & VbTab & Now()) 
	

	ObjCn_bench.Close
	Set ObjCn_bench = Nothing
Call CheckAndCommit(0)

End Sub


Sub HandleErrors()
	Objerr.ErrorMessage = Err.Description
	ObjLog.WriteLine ("ERROR: " & CStr(Err.Number) & " - " & Err.Description)
	Err.Clear   ' Clear the error.
	 ObjCn_bench.Close 
	 Set ObjCn_bench = Nothing 
	 Set VarRs_bench = Nothing 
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