Sub Twice(ByRef a As Long, ByVal b As Long)
    a = a * 2
    b = b * 2
End Sub

Sub Bump(x)
    x = x + 1
End Sub

Sub Main()
    Dim p As Long, q As Long
    p = 5: q = 7
    Twice p, q
    Debug.Print p; q
    ' An expression passes a copy even to a ByRef parameter.
    Twice (p), q
    Debug.Print p
    Dim v
    v = 1
    Bump v
    Debug.Print v
    ' A variable of another type than the parameter passes a converted copy.
    Dim d As Double
    d = 3
    Twice d, q
    Debug.Print d
End Sub
