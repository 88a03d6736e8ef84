' Drives the list, combo and matrix classes as a user form's code would.
Sub Main()
    Dim list As New ListControl, combo As New ComboControl, matrix As New keloMatrix
    Dim i As Long, s As String
    list.AddColumnHeader "Name", "STRING", 1200
    list.AddColumnHeader "Value", "LONG", 900
    list.ListString = "a" & vbTab & "-5" & vbCrLf & "b" & vbTab & "12" & vbCrLf & "c" & vbTab & vbCrLf
    list.UpdateList
    Debug.Print "rows " & list.Count & ", picked " & list.NumPicked
    list.SelectAllItems
    For i = 1 To list.NumPicked
        s = s & list.TextMatrix(list.PickIndex(i), 1) & "=" & list.TextMatrix(list.PickIndex(i), 2) & " "
    Next i
    Debug.Print "picks " & s
    list.TextMatrix(2, 2) = "13"
    list.checked(2) = True
    Debug.Print "row 2 now " & list.TextMatrix(2, 2) & ", checked " & list.checked(2) & ", row 9 checked " & list.checked(9)

    combo.Text = "run_"
    combo.AddItem "<Chan>"
    combo.InsertText "Chan"
    Debug.Print "combo " & combo.Text
    combo.Clear
    Debug.Print "after Clear " & combo

    Dim holder As New keloObject, items As New keloCollection
    holder.Create "TestLimits"
    items.Init holder, "Items"
    For i = 1 To 3
        items.Add "TestLimit"
        items.Item(i).value("Name") = "ch" & i
        items.Item(i).value("Min") = -i
        items.Item(i).value("Max") = 10 * i
    Next i
    s = matrix.GetGridCollection(items)
    Debug.Print Replace(Replace(s, vbTab, "|"), vbCrLf, "/")
    Debug.Print "choice " & matrix.ChoiceString(1, 2)
    matrix.TextMatrix(2, 2) = "25"
    matrix.SaveWholeGrid
    Debug.Print "Max of ch2 " & items.Item(2).value("Max")
    matrix.TextMatrix(2, 2) = "99"
    matrix.Restore
    Debug.Print "after Restore " & items.Item(2).value("Max")
End Sub
