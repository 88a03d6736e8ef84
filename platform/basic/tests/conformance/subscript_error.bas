Sub Main()
    Dim a(1 To 3) As Integer
    a(3) = 1
    a(4) = 1
End Sub
