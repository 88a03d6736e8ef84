' A form's handlers of the list's and the grid's events.
Dim Selections As Long

Sub lst_IncludeRow(row As Integer, OK As Boolean)
    OK = (row Mod 2 = 1)
End Sub

Sub lst_SetSelectedItems()
    Selections = Selections + 1
    Debug.Print "selection " & Selections
End Sub

Sub lst_MoveRow(direction As Integer)
    Debug.Print "move " & direction
End Sub

Sub grd_CellChoices(row As Integer, col As Integer, choices As String)
    choices = "LONG"
End Sub

Sub grd_CellChanged(errmsg As String, row As Integer, col As Integer, newvalue As String)
    If Val(newvalue) > 100 Then errmsg = "At most 100, not " & newvalue
End Sub
