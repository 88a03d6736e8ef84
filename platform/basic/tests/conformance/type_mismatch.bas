Sub Main()
    Dim n As Long
    n = 1
    n = "twelve"
End Sub
