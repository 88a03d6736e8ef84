' Numeric types, literals, overflow and Rnd. Each row: the expression, then
' its value and its subtype (or the error it raises).
Option Base 1

Sub Row(what As String, v As Variant)
    Debug.Print what & " = " & CStr(v) & " (" & TypeName(v) & ")"
End Sub

Sub Fails(what As String, code As String)
    Debug.Print what & " raises " & code
End Sub

Sub Main
    Dim a(3) As Integer, m(2, 2) As Long, v As Variant, d As Double, i As Long
    Row "LBound(a) of Dim a(3)", LBound(a)
    Row "UBound(a)", UBound(a)
    Row "LBound(m, 2) of Dim m(2, 2)", LBound(m, 2)
    Row "LBound(Array(10, 20, 30))", LBound(Array(10, 20, 30))
    Row "Array(10, 20, 30)(1)", Array(10, 20, 30)(1)
    ReDim v(2)
    Row "LBound(v) of ReDim v(2)", LBound(v)
    Row "LBound(Split(""a b""))", LBound(Split("a b"))

    Row "&HFFFF", &HFFFF
    Row "&HFFFF&", &HFFFF&
    Row "&H8000&", &H8000&
    Row "&HFFFFFFFF&", &HFFFFFFFF&
    Row "&O177777&", &O177777&
    Row "Oct(-1)", Oct(-1)
    Row "Oct(-1&)", Oct(-1&)
    Row "Hex(-1)", Hex(-1)

    Row "CSng(0) + 16777217&", CSng(0) + 16777217&
    Row "CSng(1.5) + 1", CSng(1.5) + 1
    Row "CCur(1) * 0.00001", CCur(1) * 0.00001
    Row "CCur(1) + CCur(2)", CCur(1) + CCur(2)

    On Error Resume Next
    d = 1E+300
    v = d * d
    Fails "1E+300 * 1E+300", CStr(Err.Number): Err.Clear
    v = 10 ^ 400
    Fails "10 ^ 400", CStr(Err.Number): Err.Clear
    v = (-8) ^ (1 / 3)
    Fails "(-8) ^ (1 / 3)", CStr(Err.Number): Err.Clear
    v = CDbl("1E400")
    Fails "CDbl(""1E400"")", CStr(Err.Number): Err.Clear
    v = d / 1E-300
    Fails "1E+300 / 1E-300", CStr(Err.Number): Err.Clear
    On Error GoTo 0
    Row "(-8) ^ 3", (-8) ^ 3

    ' Rnd: the same first number in every run; a negative argument seeds,
    ' 0 repeats the last number.
    Row "Rnd (the first of the run)", Rnd
    Row "Rnd(-1)", Rnd(-1)
    Row "Rnd", Rnd
    Row "Rnd(0)", Rnd(0)
    Row "Rnd(-1) again", Rnd(-1)
    Row "Rnd(1)", Rnd(1)
    ' This seed leads to the largest number the generator makes.
    Row "Rnd(-6.14894676!)", Rnd(-6.14894676!)
    Row "Int(Rnd(0) * 6) + 1", Int(Rnd(0) * 6) + 1
    Row "Rnd(0) < 1", Rnd(0) < 1
    Rnd -2
    Randomize 5
    v = Rnd
    Rnd -2
    Randomize 5
    Row "Rnd after Rnd -2: Randomize 5, twice the same", Rnd = v
    ' A 7 would fall outside faces(1 To 6).
    Dim faces(6) As Long, k As Integer
    For i = 1 To 60000
        k = Int(Rnd * 6) + 1
        faces(k) = faces(k) + 1
    Next
    Row "faces 1 to 6 all thrown", faces(1) > 0 And faces(2) > 0 And faces(3) > 0 And _
        faces(4) > 0 And faces(5) > 0 And faces(6) > 0
End Sub
