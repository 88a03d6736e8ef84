' Writes a text file, appends to it and reads it back line by line.
Sub Main()
    Dim n As Integer, m As Integer, line As String, count As Integer
    n = FreeFile
    Debug.Print "free:"; n
    Open "file_statements.txt" For Output As #n
    m = FreeFile
    Debug.Print "next free:"; m
    Print #n, "first"
    Print #n, "a"; "b"; 12; -3
    Print #n, "x", "y"
    Print #n, "no end ";
    Print #n, "joined"
    Print #n,
    Close #n
    Open "file_statements.txt" For Append As 2
    Print #2, "appended"
    Close 2
    Open "file_statements.txt" For Input As #1
    Do While Not EOF(1)
        Line Input #1, line
        count = count + 1
        Debug.Print count; "[" & line & "]"
    Loop
    Close
    Debug.Print "free again:"; FreeFile; FreeFile(1)
    ' Output replaces the old content.
    Open "file_statements.txt" For Output As #1
    Print #1, "only"
    Close #1
    Open "file_statements.txt" For Input As #1
    Line Input #1, line
    Debug.Print line; EOF(1)
    Close #1, #2
End Sub
