' Choose picks by position (Null outside, a fraction rounds as CLng does); Environ reads
' the environment by name or by position.
Sub Main
    Debug.Print Choose(2, "a", "b", "c")
    Debug.Print Choose(2.6, "a", "b", "c"); Choose(1.5, "a", "b", "c")
    Debug.Print IsNull(Choose(0, "a")); IsNull(Choose(4, "a", "b", "c"))
    Debug.Print TypeName(Choose(1, 5&, "x"))
    Debug.Print Environ("TZ_BASIC_NOT_SET_ANYWHERE") = ""
    Debug.Print Len(Environ("PATH")) > 0
    Dim first As String
    first = Environ(1)
    Debug.Print InStr(first, "=") > 1
    Debug.Print Environ(100000) = ""
    On Error Resume Next
    Debug.Print Choose(Null, "a")
    Debug.Print "Null index:"; Err.Number
    Err.Clear
    Debug.Print Environ("")
    Debug.Print "empty name:"; Err.Number
    Err.Clear
    Debug.Print Environ(0)
    Debug.Print "position 0:"; Err.Number
End Sub
