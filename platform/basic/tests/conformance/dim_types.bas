Sub Main()
    Dim i As Integer, l As Long, s As String, d As Double, b As Boolean, v, o As Object
    Debug.Print i; l; "[" & s & "]"; d; b; IsEmpty(v); o Is Nothing
    i = 2.5: l = 3.5
    Debug.Print i; l
    s = 12
    Debug.Print TypeName(s); s & "!"
    b = "true"
    Debug.Print b
    d = "1.25"
    Debug.Print d * 2
    Debug.Print TypeName(1); TypeName(100000); TypeName(1.5); TypeName("x"); TypeName(True)
End Sub
