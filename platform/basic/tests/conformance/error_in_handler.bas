' An error inside an active handler goes to the caller.
Sub Worker()
    On Error GoTo Handler
    Err.Raise 1001, , "first"
    Exit Sub
Handler:
    Err.Raise 1002, , "second"
End Sub

Sub Main()
    On Error Resume Next
    Worker
    Debug.Print Err.Number; Err.Description
    On Error GoTo 0
    Worker
End Sub
