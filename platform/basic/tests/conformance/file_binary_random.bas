' Binary files hold values at byte positions, Random files in records of
' Len bytes; Seek, LOF, LOC and EOF follow the position.
Sub Main()
    Dim i As Integer, l As Long, d As Double, s As String, v, b As Byte, r As Long
    On Error Resume Next
    Kill "records.bin"
    Kill "records.dat"
    On Error GoTo Report
    Open "records.bin" For Binary As #1
    i = 258: l = -2: d = 1.5: s = "abc": v = "xy"
    Put #1, , i
    Put #1, , l
    Put #1, , d
    Put #1, , s
    Put #1, , v
    Debug.Print LOF(1); Seek(1); LOC(1); EOF(1)
    Seek #1, 1
    Dim i2 As Integer, l2 As Long, d2 As Double, s2 As String, v2
    s2 = Space(3)
    Get #1, , i2
    Get #1, , l2
    Get #1, , d2
    Get #1, , s2
    Get #1, , v2
    Debug.Print i2; l2; d2; s2; " "; v2; " "; TypeName(v2); " "; EOF(1)
    Get #1, 3, b
    Debug.Print b; Seek(1)
    Get #1, 100, i2
    Debug.Print i2; EOF(1)
    Dim a(1 To 3) As Integer
    a(1) = 7: a(2) = 8: a(3) = 9
    Put #1, 1, a
    Get #1, 1, l
    Debug.Print Hex(l)
    Close #1
    Debug.Print FileLen("records.bin")

    Open "records.dat" For Random As #2 Len = 8
    For r = 1 To 3
        l = r * 100
        Put #2, r, l
    Next
    s = "hello"
    Put #2, 5, s
    Debug.Print LOF(2); LOC(2); Seek(2)
    Get #2, 2, l
    Debug.Print l;
    s = ""
    Get #2, 5, s
    Debug.Print s;
    Get #2, 4, l
    Debug.Print l
    s = "longer than eight"
    Put #2, 1, s
    Close #2
    Open "records.dat" For Input As #2
    Get #2, 1, l
    Exit Sub
Report:
    Debug.Print "error"; Err.Number; Erl; Err.Description
    Resume Next
End Sub
