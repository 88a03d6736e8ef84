' Stores of arithmetic into typed variables and arrays keep the general rules.
Sub Main()
    Dim d As Double, l As Long, v, i As Integer
    Dim a(1 To 3) As Double, b(1 To 2) As Long
    l = 5 / 2
    Debug.Print l; TypeName(l)
    l = 7 / 2
    Debug.Print l
    d = 7 \ 2 + 7 Mod 4
    Debug.Print d; TypeName(d)
    v = 2 * 3
    Debug.Print v; TypeName(v)
    v = 1.5 * 2
    Debug.Print v; TypeName(v)
    i = 300
    v = i
    d = v * v
    Debug.Print d
    a(2) = d / 4
    a(3) = -a(2)
    b(1) = a(2) + 0.5
    Debug.Print a(2); a(3); b(1); TypeName(b(1))
    Dim s As String
    s = "ab"
    s = s & 1 + 2 & "c" & (7 Mod 4) & 2.5
    Debug.Print s
    On Error Resume Next
    s = s & "x" & 1 / 0
    Debug.Print "after failed append: "; s; Err.Number
    Err.Clear
    a(4) = 1
    Debug.Print "out of range:"; Err.Number
    Err.Clear
    l = 2147483647
    l = l + 1
    Debug.Print "overflow:"; Err.Number; l
End Sub
