Option Explicit

Sub Main()
    Dim declared As Long
    declared = 1
    undeclared = 2
End Sub
