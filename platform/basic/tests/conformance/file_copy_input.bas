' FileCopy copies whole (replacing the destination); Input$ reads a number
' of bytes from Input and Binary files; their errors.
Sub Main
    Open "copy_source.txt" For Output As #1
    Print #1, "first line"
    Print #1, "second";
    Close #1
    FileCopy "copy_source.txt", "copy_target.txt"
    Debug.Print FileLen("copy_target.txt")
    Open "copy_target.txt" For Output As #1
    Print #1, "old"
    Close #1
    FileCopy "copy_source.txt", "copy_target.txt"
    Debug.Print FileLen("copy_target.txt")

    Open "copy_target.txt" For Input As #2
    Debug.Print "[" & Input$(5, #2) & "]"
    Debug.Print "[" & Input(7, 2) & "]"
    Debug.Print Len(Input(0, #2)); Seek(2)
    Close #2
    Open "copy_target.txt" For Binary As #3
    Seek #3, 13
    Debug.Print "[" & Input(6, #3) & "]"; EOF(3)

    On Error Resume Next
    Debug.Print Input(1, #3)
    Debug.Print "past the end:"; Err.Number
    Err.Clear
    FileCopy "copy_target.txt", "copy_other.txt"
    Debug.Print "source open:"; Err.Number
    Close #3
    Err.Clear
    FileCopy "no_such_file.txt", "copy_other.txt"
    Debug.Print "no source:"; Err.Number
    Err.Clear
    FileCopy "copy_source.txt", "no_such_folder/copy.txt"
    Debug.Print "no folder:"; Err.Number
    Err.Clear
    Open "copy_out.txt" For Output As #4
    Debug.Print Input(1, #4)
    Debug.Print "output file:"; Err.Number
    Close #4
    Err.Clear
    Debug.Print Input(1, #9)
    Debug.Print "not open:"; Err.Number
    Kill "copy_*.txt"
End Sub
