Type Pair
    x As Long
    s As String
    v(1 To 2) As Double
End Type

Dim modS(3) As String

Sub Main()
    Dim s(2) As String, b(2) As Boolean, c(2) As Currency, o(2) As Collection
    Dim d(1) As Date, v(1), n(1 To 3) As Integer, p(1) As Pair
    Debug.Print "[" & s(1) & "]"; b(2); c(0); o(1) Is Nothing; IsEmpty(v(1)); n(3)
    Debug.Print TypeName(s(0)); " "; TypeName(b(0)); " "; TypeName(c(0)); " "; TypeName(d(0)); " "; TypeName(v(0))
    Debug.Print "[" & modS(3) & "]"; p(1).x; "[" & p(1).s & "]"; p(1).v(2)
    s(1) = "x": b(1) = True: c(1) = 2.5: p(1).x = 4: p(0).v(1) = 1.5
    Debug.Print s(1); b(1); c(1); p(1).x; p(0).v(1)
    Erase s, b, p
    Debug.Print "[" & s(1) & "]"; b(1); p(1).x; p(0).v(1)
    Dim t() As String
    ReDim t(1 To 2, 0 To 1)
    t(2, 1) = "q"
    ReDim Preserve t(1 To 2, 0 To 3)
    Debug.Print "[" & t(2, 1) & "][" & t(2, 3) & "]"; UBound(t, 2)
    Dim w() As Boolean
    ReDim w(3)
    w(2) = True
    ReDim Preserve w(5)
    Debug.Print w(2); w(5)
    Dim e() As Pair
    ReDim e(2)
    e(2).x = 9
    ReDim Preserve e(3)
    Debug.Print e(2).x; e(3).x
    Dim s2(2) As String
    Debug.Print Join(s2, "-") & "|"
    Dim same1(1) As String, same2(1) As String
    same2(0) = ""
    Debug.Print Join(same1, ",") = Join(same2, ",")
End Sub
