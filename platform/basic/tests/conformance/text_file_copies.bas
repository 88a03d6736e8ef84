'#Uses "byte_files.cls"
' Print # and Write # write text as UTF-8, built with Chr or typed alike; a
' byte read from a text file that is no UTF-8 writes back as itself, so a
' Latin-1 or UTF-8 file copied line by line with Line Input and Print # stays
' byte for byte. Input # reads a Windows-1252 line as Line Input does.
Dim files As New ByteFiles

' Copies a text file line by line; answers whether the copy has its bytes.
Function CopiedSame(source As String) As Boolean
    Dim line As String, target As String
    target = source & ".copy"
    Open source For Input As #1
    Open target For Output As #2
    Do While Not EOF(1)
        Line Input #1, line
        Print #2, line
    Loop
    Close #1, #2
    CopiedSame = files.Hexed(source) = files.Hexed(target)
End Function

Sub Main()
    Dim a As String, b As String, n As Variant, line As String
    On Error Resume Next
    Kill "text_file_copies_*.*"
    On Error GoTo 0

    ' "Grüße, Maß", "Temp°C 12,5", "Ø² Ü»" and "plain" in Latin-1; the same
    ' lines in UTF-8; a file with a line of each.
    files.Make "text_file_copies_latin1.txt", Array(&H47, &H72, &HFC, &HDF, &H65, &H2C, 32, &H4D, &H61, &HDF, 13, 10, _
        &H54, &H65, &H6D, &H70, &HB0, &H43, 32, &H31, &H32, &H2C, &H35, 13, 10, _
        &HD8, &HB2, 32, &HDC, &HBB, 13, 10, &H70, &H6C, &H61, &H69, &H6E, 13, 10)
    Open "text_file_copies_utf8.txt" For Output As #1
    Print #1, "Grüße, Maß"
    Print #1, "Temp°C 12,5"
    Print #1, "Ø² Ü»"
    Print #1, "plain"
    Close #1
    files.Make "text_file_copies_both.txt", Array(&HC2, &HB0, &H43, 13, 10, &HB0, &H43, 13, 10)
    Debug.Print "copies:"; CopiedSame("text_file_copies_latin1.txt"); _
        CopiedSame("text_file_copies_utf8.txt"); CopiedSame("text_file_copies_both.txt")

    ' Built and typed text write the same UTF-8.
    Open "text_file_copies_out.txt" For Output As #1
    Print #1, "T" & Chr(176) & "C"; " "; "T°C"
    Write #1, Chr(233), "é", Chr(128) & Chr(181)
    Close #1
    Debug.Print "output: "; files.Hexed("text_file_copies_out.txt")

    ' A Windows-1252 line and typed text written together: its bytes as
    ' they were, the typed text as UTF-8.
    Open "text_file_copies_latin1.txt" For Input As #1
    Line Input #1, line
    Line Input #1, line
    Close #1
    Open "text_file_copies_out.txt" For Append As #1
    Print #1, line; " °"
    Close #1
    Debug.Print "append: "; Mid(files.Hexed("text_file_copies_out.txt"), 91)

    ' Input # of a Windows-1252 line: its fields are a character a byte,
    ' also a field whose two bytes alone would be UTF-8.
    files.Make "text_file_copies_fields.txt", Array(&H22, &H84, &H4D, &H61, &HDF, &H93, &H22, &H2C, _
        &H22, &HD8, &HB2, &H22, &H2C, &H31, &H32, 13, 10, &H22, &HD8, &HB2, &H22, 13, 10)
    Open "text_file_copies_fields.txt" For Input As #1
    Input #1, a, b, n
    Debug.Print "fields: "; a; Len(a); b; Len(b); b = "Ø²"; n + 1
    Input #1, b
    Close #1
    Debug.Print "fields: "; b; Len(b); AscW(b)

    ' Input$ of a whole Latin-1 file is its text, written back as it was.
    Open "text_file_copies_latin1.txt" For Input As #1
    line = Input(LOF(1), #1)
    Close #1
    Open "text_file_copies_again.txt" For Output As #1
    Print #1, line;
    Close #1
    Debug.Print "input$:"; Len(line); Mid(line, 3, 2) = "üß"; _
        files.Hexed("text_file_copies_again.txt") = files.Hexed("text_file_copies_latin1.txt")
    Kill "text_file_copies_*.*"
End Sub
