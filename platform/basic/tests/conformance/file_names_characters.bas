' A file name is its characters' UTF-8, built with Chr or typed: both reach
' one file through Open, Dir, FileLen, FileCopy, Name and Kill. A name on
' the disk that is no UTF-8 (Latin-1) keeps its bytes when Dir's answer is
' handed back.
Sub Main()
    Dim d As String, latin As String, line As String
    On Error Resume Next
    Kill "names_*.*"
    On Error GoTo 0

    Open "names_n" & Chr(246) & ".txt" For Output As #1
    Print #1, "x"
    Close #1
    Debug.Print "built: "; Dir("names_n*.txt"); Dir("names_n*.txt") = "names_nö.txt"; FileLen("names_nö.txt")
    Open "names_Größe.txt" For Output As #1
    Print #1, "1234"
    Close #1
    Debug.Print "typed:"; FileLen("names_Gr" & Chr(246) & Chr(223) & "e.txt")
    FileCopy "names_Gr" & Chr(246) & Chr(223) & "e.txt", "names_c" & Chr(246) & ".txt"
    Name "names_cö.txt" As "names_d" & Chr(246) & ".txt"
    Debug.Print "copied: "; Dir("names_c*.txt") = ""; Dir("names_d*.txt"); FileLen("names_dö.txt")
    Kill "names_nö.txt"
    Kill "names_d" & Chr(246) & ".txt"
    Kill "names_Gr" & Chr(246) & Chr(223) & "e.txt"
    Debug.Print "killed: "; Dir("names_*.txt") = ""

    ' A Latin-1 name, made from the code page's bytes of its characters.
    Open StrConv("names_l" & Chr(228) & "nge.txt", vbFromUnicode) For Output As #1
    Print #1, "Latin-1"
    Close #1
    latin = Dir("names_l*.txt")
    Debug.Print "latin-1: "; latin; Len(latin); latin = "names_länge.txt"; FileLen(latin)
    On Error Resume Next
    Debug.Print FileLen("names_länge.txt")
    Debug.Print "typed, utf-8:"; Err.Number
    On Error GoTo 0
    Open latin For Input As #1
    Line Input #1, line
    Close #1
    FileCopy latin, latin & ".bak"
    Debug.Print "latin-1: "; line; Dir("names_l*.bak") = latin & ".bak"; FileLen(Dir("names_l*.bak"))
    Kill latin
    Kill latin & ".bak"
    Debug.Print "latin-1 killed: "; Dir("names_*.*") = ""
End Sub
