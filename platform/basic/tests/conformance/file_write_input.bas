' Write # quotes texts and marks values so that Input # reads them back;
' Input # splits at commas outside quotes and trims unquoted fields.
Sub Main()
    Dim name As String, count As Long, a, b, c, d, e, line As String
    Open "write_input.txt" For Output As #1
    Write #1, "Smith, John", 42, -2.5, True, Null
    Write #1,
    Print #1, "  plain text , 3.5E2 ,  ""quoted, with comma""  ,last"
    Close #1
    Open "write_input.txt" For Input As #1
    Do While Not EOF(1)
        Line Input #1, line
        Debug.Print "[" & line & "]"
    Loop
    Close #1
    Open "write_input.txt" For Input As #1
    Input #1, name, count, a, b, c
    Debug.Print name; "|"; count; "|"; a; "|"; b; TypeName(b); "|"; IsNull(c)
    Input #1, d
    Debug.Print IsEmpty(d)
    Input #1, a, b, c, d
    Debug.Print a; "|"; b; TypeName(b); "|"; c; "|"; d
    Debug.Print EOF(1)
    Input #1, e
End Sub
