Sub Main()
    Dim a(1 To 5) As Long, i As Long
    For i = LBound(a) To UBound(a)
        a(i) = i * i
    Next
    Debug.Print a(1); a(5); LBound(a); UBound(a)
    Dim m(0 To 2, -1 To 1) As Double
    m(2, -1) = 2.5
    Debug.Print m(2, -1); UBound(m, 2); LBound(m, 2)
    Dim d() As String
    ReDim d(2)
    d(0) = "a": d(1) = "b": d(2) = "c"
    ReDim Preserve d(4)
    d(4) = "e"
    Debug.Print Join(d, ","); UBound(d)
    ReDim Preserve d(1)
    Debug.Print Join(d, ",")
    ReDim d(1 To 2)
    Debug.Print "[" & d(1) & "]"; LBound(d)
    Dim v
    v = Array(10, "x", 2.5)
    Debug.Print UBound(v); v(1); IsArray(v)
    Dim copy
    copy = v
    copy(0) = 99
    Debug.Print v(0); copy(0)
    Erase a
    Debug.Print a(3)
    EraseDynamic
    RedimFixed
End Sub

Sub EraseDynamic()
    Dim d() As Long
    ReDim d(3)
    d(3) = 7
    Erase d
    Debug.Print IsArray(d)
    ReDim d(1)
    Debug.Print d(1)
End Sub

Sub RedimFixed()
    Dim f(3) As Long
    ReDim f(5)
End Sub
