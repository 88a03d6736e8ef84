' What Write # writes, Input # reads back into the types it came from:
' Booleans, dates, Null, errors, numbers and texts, into typed variables and
' into Variants, also as one mixed line.
Sub Main()
    Dim b As Boolean, f As Boolean, d As Date, t As Date, n As Long, x As Double
    Dim s As String, i As Integer, c As Currency, by As Byte, v, w, e, z
    Open "write_input_types.txt" For Output As #1
    Write #1, True, False
    Write #1, #2024-03-01 13:45:10#, #1999-12-31#
    Write #1, "Smith, John", 42, -2.5, #2024-03-01#, True
    Write #1, Null, CVErr(2007), 7, "", 1.25
    Write #1, True, #2024-03-01#, 3.5, 300, 12
    Write #1, z, 5
    Close #1
    Open "write_input_types.txt" For Input As #1
    Input #1, b, f
    Debug.Print "booleans: "; b; f; TypeName(b)
    Input #1, d, t
    Debug.Print "dates: "; Format(d, "yyyy-mm-dd hh:nn:ss"); " "; Format(t, "yyyy-mm-dd"); " "; TypeName(d)
    Input #1, s, n, x, d, b
    Debug.Print "mixed: "; s; "|"; n; "|"; x; "|"; Format(d, "yyyy-mm-dd"); "|"; b
    Input #1, v, e, w, z, c
    Debug.Print "variants: "; IsNull(v); IsError(e); e; TypeName(w); w; "|"; TypeName(z); "|"; c
    Input #1, s, s, c, i, by
    Debug.Print "texts and numbers: "; s; "|"; c; TypeName(c); i; by
    Input #1, n, i
    Debug.Print "empty: "; n; i
    Close #1
    On Error GoTo Report
    ' A text is no number.
    Open "write_input_types.txt" For Input As #1
    Line Input #1, s
    Line Input #1, s
    Input #1, n
    Close #1
    Kill "write_input_types.txt"
    Exit Sub
Report:
    Debug.Print Err.Number; Err.Description
    Resume Next
End Sub
