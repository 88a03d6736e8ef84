' Folders and listings: MkDir, Dir with a pattern and attributes and Dir()
' going on, Kill with wildcards, FileLen, ChDir and RmDir, with \ or /
' between folders.
Sub Main()
    Dim f, n As Integer, listed As String
    On Error Resume Next
    Kill "dirtest\*.*"
    RmDir "dirtest\sub"
    RmDir "dirtest"
    On Error GoTo 0
    MkDir "dirtest"
    MkDir "dirtest/sub"
    For Each f In Array("b.txt", "A.TXT", "c.dat", "notes")
        n = n + 1
        Open "dirtest\" & f For Output As #1
        Print #1, String(n, "x")
        Close #1
    Next
    f = Dir("dirtest\*.txt")
    Do While f <> ""
        Debug.Print f; FileLen("dirtest/" & f)
        f = Dir()
    Loop
    Debug.Print "[" & Dir("dirtest/?.*") & "]"; "["; Dir; "]"; "["; Dir; "]"; "["; Dir; "]"
    f = Dir("dirtest/", vbDirectory)
    Do While f <> ""
        listed = listed & f & " "
        f = Dir
    Loop
    Debug.Print listed
    Debug.Print "[" & Dir("dirtest\nothing*") & "][" & Dir("no_such_folder\*") & "]"
    ChDir "dirtest"
    Debug.Print Dir("notes"); FileLen("c.dat")
    ChDir ".."
    Kill "dirtest\*.txt"
    Debug.Print Dir("dirtest\*.txt") = ""; " "; Dir("dirtest\C.DAT")
    On Error Resume Next
    Kill "dirtest\*.txt"
    Debug.Print Err.Number; Err.Description
    Err.Clear
    RmDir "dirtest"
    Debug.Print Err.Number; Err.Description
    Err.Clear
    MkDir "dirtest"
    Debug.Print Err.Number;
    Err.Clear
    MkDir "no_such_folder/new"
    Debug.Print Err.Number;
    Err.Clear
    Open "dirtest/c.dat" For Input As #1
    Kill "dirtest/c.dat"
    Debug.Print Err.Number;
    Err.Clear
    ChDir "no_such_folder"
    Debug.Print Err.Number
    Err.Clear
    Close #1
    On Error GoTo 0
    Kill "dirtest/*"
    RmDir "dirtest\sub"
    RmDir "dirtest"
    Debug.Print Dir("dirtest", vbDirectory) = ""
    f = Dir()
End Sub
