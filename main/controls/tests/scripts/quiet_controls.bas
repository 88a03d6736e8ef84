' Uses the controls' classes in a run without windows: the list and combo
' controls, a message list answered by the quiet run, and a matrix over an
' object that has no "SheetOrder"; an ordered list nobody answers.
Sub Main()
    Dim list As New ListControl, combo As New ComboControl, box As New MessageBox
    Dim matrix As New keloMatrix, plain As New keloObject
    list.AddColumnHeader "Name", "STRING", 0
    list.AddColumnHeader "Value", "DOUBLE", 0
    list.ListString = "x" & vbTab & "1.5" & vbCrLf & "y" & vbTab & "-2" & vbCrLf
    list.UpdateList
    list.SelectAllItems
    Debug.Print "list " & list.Count & " rows, " & list.NumPicked & " picked, last " & list.TextMatrix(list.PickIndex(2), 1)
    combo.Text = "out_"
    combo.InsertText "Run"
    Debug.Print "combo " & combo.Text
    box.title = "Quiet"
    box.Style = vbYesNo
    box.Add "first"
    box.Add "second"
    Debug.Print "box answered " & box.Show()
    plain.Create "ChannelsList"
    Debug.Print "matrix [" & matrix.GetGridObject(plain) & "]"
    ' Nobody answers the ordered list in a quiet run: it is cancelled and
    ' keeps its presets.
    Dim ordered As New OrderedList
    ordered.AddCandidate "a"
    ordered.AddChoice "x"
    ordered.AddChoice "y"
    Debug.Print "ordered " & ordered.Caption & " " & ordered.GetNewList() & " " & ordered.NumChoices & " " & ordered.GetChoice(2) & " [" & ordered.GetChoice(0) & "] " & olCopy
End Sub
