' Width # sets how many characters a line of an Output or Append file holds
' before the next line starts by itself; 0 takes the limit away.
Sub Main()
    Dim line As String
    Open "file_width.txt" For Output As #1
    Width #1, 10
    Print #1, "abcdefghijklmnopqrstuvwxyz"
    Print #1, "1234567"; "89"; "ABC"
    Print #1, 1; 2; 3; 4
    Print #1, "a", "b"
    Write #1, "quoted text", 42
    Print #1, "µm/m µm/m µm/m"
    Width #1, 0
    Print #1, "abcdefghijklmnopqrstuvwxyz"
    Close #1
    Open "file_width.txt" For Append As #1
    Width #1, 4
    Print #1, "appended"
    Close #1
    Open "file_width.txt" For Input As #1
    Do While Not EOF(1)
        Line Input #1, line
        Debug.Print "[" & line & "]"
    Loop
    Close #1
    Debug.Print FileLen("file_width.txt")

    On Error GoTo Report
    Open "file_width.txt" For Output As #1
    Width #1, 255
    Width #1, 256
    Width #1, -1
    Close #1
    Open "file_width.txt" For Input As #1
    Width #1, 10
    Width #2, 10
    Close #1
    Kill "file_width.txt"
    Exit Sub
Report:
    Debug.Print Err.Number; Err.Description
    Resume Next
End Sub
