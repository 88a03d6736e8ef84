' String * n: padded with blanks or cut to n, in variables, Type fields and
' appends; a new one holds n zero characters.
Type Record
    Code As String * 4
    Name As String
End Type

Const Width = 6

Sub Main
    Dim s As String * 5
    Debug.Print Len(s); Asc(s)
    s = "ab"
    Debug.Print "[" & s & "]"; Len(s)
    s = "abcdefgh"
    Debug.Print "[" & s & "]"
    s = s & "zz"
    Debug.Print "[" & s & "]"
    Dim w As String * Width
    w = 42
    Debug.Print "[" & w & "]"
    Dim r As Record
    r.Code = "X"
    r.Name = "free"
    Debug.Print "[" & r.Code & "][" & r.Name & "]"
    r.Code = "TOOLONG"
    Debug.Print "[" & r.Code & "]"
    ' n counts characters: "é" is one, though UTF-8 gives it two bytes.
    Dim u As String * 3
    u = "abéz"
    Debug.Print "[" & u & "]"; Len(u)
    Dim t As String
    t = s
    Debug.Print Len(t)
End Sub
