Function SafeDivide(a, b)
    On Error GoTo Failed
    SafeDivide = a / b
    Exit Function
Failed:
    SafeDivide = "error " & Err.Number & ": " & Err.Description
End Function

Sub Inner()
    Dim x As Integer
    x = 40000
End Sub

Sub Main()
    Debug.Print SafeDivide(6, 3)
    Debug.Print SafeDivide(1, 0)
    Debug.Print "Err after handled exit:"; Err.Number

    On Error Resume Next
    Dim v
    v = 1 / 0
    Debug.Print "resumed, Err ="; Err.Number; Err.Description
    Err.Clear
    Debug.Print "cleared:"; Err.Number
    ' An error in a called procedure without a handler comes back here.
    Inner
    Debug.Print "from Inner:"; Err.Number
    On Error GoTo 0

    On Error GoTo Handler
    Err.Raise vbObjectError + 513, "MySource", "custom failure"
    Debug.Print "back after Resume Next"
    Err.Raise 5
    Debug.Print "not reached"
Retry:
    Debug.Print "resumed at label"
    Exit Sub
Handler:
    Debug.Print Err.Number - vbObjectError; Err.Source; " "; Err.Description; " line"; Erl
    If Err.Number = 5 Then Resume Retry
    Resume Next
End Sub
