'#Uses "byte_files.cls"
' Whatever a script reads goes back out as the same bytes. Six files (UTF-8,
' Windows-1252, Latin-1, a UTF-8 line with a stray Windows-1252 byte, lines
' cut inside a character, random bytes), each read whole by Get, by Input$
' of a Binary file, by Input(7) pieces, by Line Input and by Input #, and
' written by Print #, by Print # a line at a time of Split, by Write #, by
' Print # on Append and by Put: the output is the file byte for byte (Write #
' in its quotes). Text read as UTF-8 and written by Put is the one
' exception: Put writes the code page's byte of each character, the UTF-8
' of one the code page lacks, so nothing is lost; those outputs are shown.
Dim files As New ByteFiles

' The file read whole, as `how` reads it; lines read singly are joined with
' the CR LF each ended with.
Function ReadAll(how As String, path As String) As String
    Dim text As String, line As String
    Select Case how
    Case "Get"
        Open path For Binary As #1
        text = Space(LOF(1))
        Get #1, 1, text
    Case "Input$ Binary"
        Open path For Binary As #1
        text = Input(LOF(1), #1)
    Case "Input(7)"
        Open path For Input As #1
        ' Seven at a time, the last piece what is left.
        Do While Not EOF(1)
            text = text & Input(IIf(LOF(1) - Seek(1) < 7, LOF(1) - Seek(1) + 1, 7), #1)
        Loop
    Case "Line Input"
        Open path For Input As #1
        Do While Not EOF(1)
            Line Input #1, line
            text = text & line & vbCrLf
        Loop
    Case "Input #"
        Open path For Input As #1
        Do While Not EOF(1)
            Input #1, line
            text = text & line & vbCrLf
        Loop
    End Select
    Close #1
    ReadAll = text
End Function

' Writes `text` to `path` as `how` writes it.
Sub WriteAll(how As String, path As String, text As String)
    Dim parts As Variant, i As Long
    If Dir(path) <> "" Then Kill path
    If how = "Put" Then
        Open path For Binary As #2
        Put #2, 1, text
        Close #2
        Exit Sub
    End If
    Open path For Output As #2
    Select Case how
    Case "Print #"
        Print #2, text;
    Case "Print # of Split"
        parts = Split(text, vbCrLf)
        For i = 0 To UBound(parts) - 1
            Print #2, parts(i)
        Next
    Case "Write #"
        Write #2, text
    Case "Append"
        Close #2
        Open path For Append As #2
        Print #2, text;
    End Select
    Close #2
End Sub

Sub Main()
    Dim names As Variant, readers As Variant, writers As Variant
    Dim f As Variant, r As Variant, w As Variant, text As String, row As String
    Dim expected As String, got As String, shown As String
    On Error Resume Next
    Kill "round_*.*"
    On Error GoTo 0

    ' "Größe;Temp°C;µm/m", "ไทย 😀 €" in UTF-8.
    files.Make "round_utf8.txt", Array(&H47, &H72, &HC3, &HB6, &HC3, &H9F, &H65, &H3B, _
        &H54, &H65, &H6D, &H70, &HC2, &HB0, &H43, &H3B, &HC2, &HB5, &H6D, &H2F, &H6D, 13, 10, _
        &HE0, &HB9, &H84, &HE0, &HB8, &H97, &HE0, &HB8, &HA2, 32, &HF0, &H9F, &H98, &H80, 32, _
        &HE2, &H82, &HAC, 13, 10)
    ' "„Maß“ Ø² Ü» straße", "Temp°C 12.5" in Windows-1252.
    files.Make "round_1252.txt", Array(&H84, &H4D, &H61, &HDF, &H93, 32, &HD8, &HB2, 32, _
        &HDC, &HBB, 32, &H73, &H74, &H72, &H61, &HDF, &H65, 13, 10, _
        &H54, &H65, &H6D, &H70, &HB0, &H43, 32, &H31, &H32, &H2E, &H35, 13, 10)
    ' "Grüße Maß", "Temp°C ±0.5 µm" in Latin-1.
    files.Make "round_latin1.txt", Array(&H47, &H72, &HFC, &HDF, &H65, 32, &H4D, &H61, &HDF, 13, 10, _
        &H54, &H65, &H6D, &H70, &HB0, &H43, 32, &HB1, &H30, &H2E, &H35, 32, &HB5, &H6D, 13, 10)
    ' "Größe;Temp°C" with its ° in Windows-1252: a file edited by two tools.
    files.Make "round_mixed.txt", Array(&H47, &H72, &HC3, &HB6, &HC3, &H9F, &H65, &H3B, _
        &H54, &H65, &H6D, &H70, &HB0, &H43, 13, 10)
    ' Lines that end inside a character: "Grö" and half a ß, half a €.
    files.Make "round_cut.txt", Array(&H47, &H72, &HC3, &HB6, &HC3, 13, 10, &HE2, &H82, 13, 10)
    ' Random bytes in lines of 40, without what would split a line or a field.
    Dim b() As Byte, i As Long, n As Long, x As Long
    ReDim b(0 To 209)
    x = 4711
    For i = 0 To 209
        If i Mod 42 = 40 Then
            b(i) = 13
        ElseIf i Mod 42 = 41 Then
            b(i) = 10
        Else
            Do
                x = (x * 1103 + 12849) Mod 65536
                n = x \ 256
            Loop While n = 9 Or n = 10 Or n = 13 Or n = 32 Or n = 34 Or n = 44 Or n = 0 Or n = 26
            b(i) = n
        End If
    Next
    files.Make "round_random.txt", b

    names = Array("utf8", "1252", "latin1", "mixed", "cut", "random")
    readers = Array("Get", "Input$ Binary", "Input(7)", "Line Input", "Input #")
    writers = Array("Print #", "Print # of Split", "Write #", "Append", "Put")
    For Each f In names
        Debug.Print f; ":"
        For Each r In readers
            text = ReadAll(CStr(r), "round_" & f & ".txt")
            row = "  " & r & ":"
            shown = ""
            For Each w In writers
                WriteAll CStr(w), "round_out.txt", text
                expected = files.Hexed("round_" & f & ".txt")
                If w = "Write #" Then expected = "22 " & expected & " 22 0D 0A"
                got = files.Hexed("round_out.txt")
                row = row & " " & (got = expected)
                If got <> expected Then shown = shown & "    " & w & ": " & got & vbCrLf
            Next
            Debug.Print row
            If shown <> "" Then Debug.Print shown;
        Next
    Next

    ' What the text functions see of the mixed line: its UTF-8 as characters.
    Dim fields As Variant
    Open "round_mixed.txt" For Input As #1
    Line Input #1, text
    Close #1
    fields = Split(text, ";")
    Debug.Print "mixed:"; Len(fields(0)); fields(0) = "Größe"; InStr(text, "ß"); fields(1) = "Temp°C"; _
        Len(text)
    ' A line cut inside a character keeps the characters before the cut.
    Open "round_cut.txt" For Input As #1
    Line Input #1, text
    Close #1
    Debug.Print "cut:"; Len(text); Left(text, 3) = "Grö"; Asc(Right(text, 1))

    ' 21 "ö" read seven characters at a time: no piece ends inside one.
    Open "round_oe.txt" For Output As #1
    Print #1, String(21, "ö");
    Close #1
    Dim piece As String, count As Long, pieces As Long
    text = ""
    Open "round_oe.txt" For Input As #1
    Do While Not EOF(1)
        piece = Input(7, #1)
        pieces = pieces + 1
        count = count + Len(piece) - Len(Replace(piece, "ö", ""))
        text = text & piece
    Loop
    Close #1
    Debug.Print "input(7):"; pieces; count; text = String(21, "ö")
    ' Input(10) of UTF-8 lines: ten characters, a line end among them.
    files.Make "round_oe.txt", Array(&H47, &H72, &HC3, &HB6, &HC3, &H9F, &H65, 13, 10, &HC3, &H84, _
        &H72, &H61, 13, 10)
    Open "round_oe.txt" For Input As #1
    piece = Input(10, #1)
    Debug.Print "input(10):"; Len(piece); piece = "Größe" & vbCrLf & "Ära"; Seek(1)
    Close #1
    Kill "round_*.*"
End Sub
