' Declare reaches only the program's own libraries: a Windows library, or
' any other, is refused with a clear error when called.
Declare Function GetTickCount Lib "kernel32" () As Long
Private Declare PtrSafe Function MessageBeep Lib "User32.dll" Alias "MessageBeep" (ByVal kind As Long) As Long
Declare Function Nowhere Lib "no_such_library_of_ours" (ByVal x As Long) As Long

Sub Main
    On Error Resume Next
    Debug.Print GetTickCount()
    Debug.Print Err.Number; Err.Description
    Err.Clear
    MessageBeep 0
    Debug.Print Err.Number; Err.Description
    Err.Clear
    Debug.Print Nowhere(1)
    Debug.Print Err.Number; Err.Description
End Sub
