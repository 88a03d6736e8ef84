' A name declared twice in one procedure does not compile (10).
Sub Main
    Dim total As Long
    Debug.Print "never runs"
    Dim count As Integer, total As Double
End Sub
