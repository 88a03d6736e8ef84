' Resume runs the failing statement again once the handler fixed the cause.
Sub Main()
    Dim d As Integer, tries As Integer
    On Error GoTo Fix
    Debug.Print 10 / d
    Debug.Print "tries"; tries
    Exit Sub
Fix:
    tries = tries + 1
    d = 5
    Resume
End Sub
