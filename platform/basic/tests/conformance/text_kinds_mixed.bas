'#Uses "byte_files.cls"
' Strings holding both kinds of character (a byte read from a Windows-1252
' file or a Latin-1 name, and text typed or read as UTF-8) give back what was
' set: a name Dir read joined with typed text names one file that Dir finds
' again; a Collection key read from a Windows-1252 line is the typed key; a
' surrogate pair built with ChrW is one character.
Dim files As New ByteFiles

Sub Main()
    Dim latin As String, named As String, line As String, c As New Collection, s As String
    On Error Resume Next
    Kill "kinds_*.*"
    On Error GoTo 0

    ' A Latin-1 name from Dir, with "_geprüft" added: its bytes and the
    ' UTF-8 of the typed text, found again by Dir and read back.
    Open StrConv("kinds_l" & Chr(228) & "nge.txt", vbFromUnicode) For Output As #1
    Close #1
    latin = Dir("kinds_l*.txt")
    named = Left(latin, Len(latin) - 4) & "_geprüft.txt"
    Open named For Output As #1
    Print #1, named
    Close #1
    Kill latin
    Open Dir("kinds_l*.txt") For Input As #1
    Line Input #1, line
    Close #1
    Debug.Print "dir:"; Dir("kinds_l*.txt") = named; Len(Dir("kinds_l*.txt")); Len(named); _
        line = named; named = "kinds_länge_geprüft.txt"; FileLen(named)
    Kill named

    ' A key from a Windows-1252 line is the key typed.
    files.Make "kinds_1252.txt", Array(&H54, &H65, &H6D, &H70, &HB0, &H43, 13, 10)
    Open "kinds_1252.txt" For Input As #1
    Line Input #1, line
    Close #1
    c.Add 1, "Temp°C"
    On Error Resume Next
    c.Add 2, line
    Debug.Print "key:"; c(line); c.Count; Err.Number
    Err.Clear
    c.Remove line
    Debug.Print "removed:"; c.Count; Err.Number
    On Error GoTo 0

    ' A pair built with ChrW, joined by & or added to a String, is one
    ' character, the one typed.
    s = ChrW(&HD83D)
    s = s & ChrW(&HDE00)
    Debug.Print "pair:"; ChrW(&HD83D) & ChrW(&HDE00) = "😀"; Len(ChrW(&HD83D) & ChrW(&HDE00)); _
        s = "😀"; Len(s); AscW(s); Len(ChrW(&HD83D))

    ' Put of UTF-8 text read by Line Input: each character's code page
    ' byte, the UTF-8 of those it lacks; nothing becomes "?".
    Open "kinds_utf8.txt" For Output As #1
    Print #1, "é€ ไทย Ω"
    Close #1
    Open "kinds_utf8.txt" For Input As #1
    Line Input #1, line
    Close #1
    Open "kinds_put.bin" For Binary As #1
    Put #1, , line
    Put #1, , Chr(233)
    Close #1
    Debug.Print "put: "; files.Hexed("kinds_put.bin")
    Kill "kinds_*.*"
End Sub
