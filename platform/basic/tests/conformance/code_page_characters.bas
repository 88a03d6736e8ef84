'#Uses "byte_files.cls"
' Chr gives one character of the code page, whatever its neighbours: codes
' that would form UTF-8 side by side stay apart. A line of a Windows-1252
' file is a character a byte even where two of its bytes happen to form
' UTF-8, and equals the text typed in the script; a UTF-8 line is its
' characters. The console shows every character as UTF-8.
Dim files As New ByteFiles

Sub Main()
    Dim q As String, b As String, s As String, line As String, typed As String
    On Error Resume Next
    Kill "code_page_characters_*.*"
    On Error GoTo 0

    Debug.Print "pairs:"; Len(Chr(195) & Chr(169)); Len(Chr(216) & Chr(178)); _
        Len(Chr(226) & Chr(130) & Chr(172)); Chr(195) & Chr(169) = "é"; Chr(195) & Chr(169) = "Ã©"
    q = Chr(132) & "Ma" & Chr(223) & Chr(147)
    Debug.Print "quoted: "; q; Len(q); Right(q, 1) = Chr(147); q = "„Maß“"; Asc(Right(q, 1)); _
        AscW(Left(q, 1)); InStr(q, Chr(223)); InStrRev(q, "a")
    b = Space(4)
    Mid(b, 1, 1) = Chr(195)
    Mid(b, 2, 1) = Chr(169)
    Mid(b, 3, 1) = Chr(216)
    Mid(b, 4, 1) = Chr(178)
    Debug.Print "mid: "; b; Len(b); b = "Ã©Ø²"; StrReverse(b)

    ' "„Maß“ Ø² Ü» straße" as Windows tools write it: D8 B2 and DC BB are
    ' also UTF-8, but the line is not.
    typed = "„Maß“ Ø² Ü» straße"
    files.Make "code_page_characters_1252.txt", Array(&H84, &H4D, &H61, &HDF, &H93, 32, &HD8, &HB2, _
        32, &HDC, &HBB, 32, &H73, &H74, &H72, &H61, &HDF, &H65, 13, 10)
    Open "code_page_characters_1252.txt" For Input As #1
    Line Input #1, line
    Close #1
    Debug.Print "1252: "; line; Len(line); line = typed; StrComp(line, typed); InStr(line, "Ø²"); _
        Asc(Mid(line, 7, 1)); AscW(Mid(line, 8, 1)); Mid(line, 10, 2) = "Ü»"
    Debug.Print "1252: "; Replace(line, "ß", "ss"); "|"; UCase(line); "|"; _
        line Like "„Ma?“ [!a-z]² *"; UCase(line) = UCase(typed); LCase(line) = LCase(typed); _
        UBound(Split(line, " ")); Split(line, " ")(1) = "Ø²"
    Debug.Print "1252: "; line < typed & " "; line > "„Maß“ Ø² Ü» strasse"; _
        StrComp(line, UCase(typed), vbTextCompare); Filter(Array("x", line), "Ü»")(0) = typed

    ' The same text as UTF-8.
    Open "code_page_characters_utf8.txt" For Output As #1
    Print #1, typed
    Close #1
    Open "code_page_characters_utf8.txt" For Input As #1
    Line Input #1, s
    Close #1
    Debug.Print "utf-8: "; s; Len(s); s = line; FileLen("code_page_characters_utf8.txt")

    ' A line of UTF-8 with a Windows-1252 byte in it: its UTF-8 reads as its
    ' characters, the stray byte as the code page's.
    files.Make "code_page_characters_mixed.txt", Array(&HC3, &HA9, 32, &HE9, 13, 10)
    Open "code_page_characters_mixed.txt" For Input As #1
    Line Input #1, s
    Close #1
    Debug.Print "mixed: "; s; Len(s); s = "é é"
    Kill "code_page_characters_*.*"
End Sub
