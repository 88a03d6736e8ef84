' Numbers, dates and user-defined types as the language documents them.
Type Point
    x As Double
    y As Double
End Type

Type Shape
    p(1 To 3) As Point
    centre As Point
    name As String
End Type

Sub SetDouble(ByRef v As Double)
    v = 7.25
End Sub

Sub SetAny(ByRef v)
    v = "text"
End Sub

Sub SetPoint(ByRef pt As Point)
    pt.x = 3.5
End Sub

Sub Twice(ByVal pt As Point)
    pt.x = pt.x * 2
End Sub

Sub Main()
    ' Currency with a Double: + and - stay Currency, * and / give a Double.
    Dim v As Currency, w, i As Integer
    v = CCur(0)
    For i = 1 To 10
        v = v + 0.1
    Next
    Debug.Print "currency:"; v = 1; v; TypeName(v + 0.1); TypeName(v - 0.1); TypeName(0.5 + v); _
        TypeName(v * 0.1); TypeName(v / 2)
    w = CCur(0)
    For i = 1 To 10
        w = w + 0.1
    Next
    Debug.Print "variant currency:"; w = 1; TypeName(w); CCur(2.5) - 0.25; TypeName(CSng(1) + v)

    ' Dates written with dots, with and without blanks after them.
    Debug.Print "dates: "; Format(CDate("1. 2. 2026"), "yyyy-mm-dd"); " "; _
        Format(CDate("1.2.2026"), "yyyy-mm-dd"); " "; Format(CDate("24. 12. 2025"), "yyyy-mm-dd"); " "; _
        Format(CDate("1. 2. 2026 13:45"), "yyyy-mm-dd hh:nn")

    ' Integer and Long arithmetic keeps its type; Variants widen.
    Dim a As Integer, b As Integer, l As Long, x
    a = 300: b = 300
    On Error Resume Next
    Debug.Print "overflow:";
    Err.Clear: x = 300 * 300: Debug.Print Err.Number;
    Err.Clear: x = a * b: Debug.Print Err.Number;
    Err.Clear: x = a + 32700: Debug.Print Err.Number;
    Err.Clear: l = 100000: x = l * l: Debug.Print Err.Number;
    Err.Clear: x = 32767 + 1: Debug.Print Err.Number;
    Err.Clear: x = CLng(a) * b: Debug.Print Err.Number; x;
    Err.Clear: x = a * 300&: Debug.Print Err.Number; x;
    Err.Clear: x = a * 1.5: Debug.Print Err.Number; x
    On Error GoTo 0
    Dim va, vb2
    va = a: vb2 = b
    Debug.Print "variants:"; va * vb2; TypeName(va * vb2); TypeName(va + 1)

    ' A Type's array member, ByRef members, copies of arrays of Types.
    Dim s As Shape, t As Shape
    s.p(2).x = 9.5
    s.p(2).y = s.p(2).x + 1
    Debug.Print "member:"; s.p(2).x; s.p(2).y; s.p(1).x
    SetDouble s.centre.x
    SetDouble s.p(1).y
    SetPoint s.p(3)
    SetPoint s.centre
    Debug.Print "byref:"; s.centre.x; s.p(1).y; s.p(3).x
    ' A field of another type than the parameter's gets a copy.
    SetAny s.centre.y
    Debug.Print "variant byref:"; s.centre.y
    Twice s.p(3)
    Debug.Print "byval:"; s.p(3).x
    t = s
    t.p(2).x = -1
    t.centre.y = 5
    Debug.Print "copy of a Type:"; s.p(2).x; t.p(2).x; s.centre.y; t.centre.y
    Dim pts(1 To 3) As Point, others() As Point, one As Point
    pts(2).x = 1
    others = pts
    others(2).x = 999
    Debug.Print "copy of an array:"; pts(2).x; others(2).x
    one = pts(2)
    one.x = 42
    pts(3) = one
    one.x = 43
    s.p(1) = one
    one.x = 44
    Debug.Print "element copies:"; pts(2).x; pts(3).x; s.p(1).x; one.x
End Sub
