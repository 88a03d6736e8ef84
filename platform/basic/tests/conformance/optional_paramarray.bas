Function Describe(a, Optional b, Optional c As Long = 42) As String
    Dim s As String
    s = "a=" & a
    If IsMissing(b) Then s = s & " b missing" Else s = s & " b=" & b
    Describe = s & " c=" & c
End Function

Function Total(ParamArray values()) As Double
    Dim v
    For Each v In values
        Total = Total + v
    Next
    Debug.Print "count"; UBound(values) - LBound(values) + 1
End Function

Sub Main()
    Debug.Print Describe(1)
    Debug.Print Describe(1, 2)
    Debug.Print Describe(1, , 3)
    Debug.Print Describe(c:=9, a:="x")
    Debug.Print Total(1, 2, 3.5)
    Debug.Print Total()
End Sub
