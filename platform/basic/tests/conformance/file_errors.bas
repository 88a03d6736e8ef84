' The file errors a script can trap, and one that ends it.
Sub Main()
    On Error GoTo Report
    Open "file_errors_missing.txt" For Input As #1
    Open "file_errors.txt" For Output As #1
    Open "file_errors_other.txt" For Output As #1
    Open "file_errors.txt" For Input As #2
    Print #3, "not open"
    Line Input #1, s
    Print #1, "one line"
    Close #1
    Open "file_errors.txt" For Input As #1
    Line Input #1, s
    Debug.Print "read: " & s; EOF(1)
    Line Input #1, s
    Debug.Print EOF(7)
    Open "no_such_folder/x.txt" For Output As #4
    Open "file_errors.txt" For Input As #0
    Close #1
    Close #9
    On Error GoTo 0
    Open "file_errors.txt" For Input As #1
    Line Input #1, s
    Line Input #1, s
    Exit Sub
Report:
    Debug.Print Err.Number; Err.Description
    Resume Next
End Sub
