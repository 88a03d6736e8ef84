' The statements a user's script may be refused, each with the dialect's
' number and the words that say why, as a second account and a shared lab
' folder arrange them; the folders and account names print as <base>,
' <own> and <other>.
Dim base As String

Function Shown(text As String) As String
    Dim s As String
    s = Replace(text, base, "<base>")
    s = Replace(s, Environ("TZ_OTHER"), "<other>")
    Shown = Replace(s, Environ("TZ_OWN"), "<own>")
End Function

Sub Row(what As String)
    Debug.Print what; ": "; Err.Number; " "; Shown(Err.Description)
    Err.Clear
End Sub

Sub Main()
    base = Environ("TZ_BASE")
    Dim home As String, lab As String
    home = base & "/home"
    lab = base & "/lab"
    On Error Resume Next

    ' A link another account made in a shared sticky folder is not followed.
    Open base & "/sticky/link.txt" For Output As #1
    Row "Open For Output through <other>'s link"
    Open base & "/sticky/link.txt" For Append As #1
    Row "Open For Append through <other>'s link"
    Open base & "/sticky/link.txt" For Binary As #1
    Row "Open For Binary through <other>'s link"
    Open base & "/sticky/link.txt" For Input As #1
    Row "Open For Input through <other>'s link"
    Close

    ' A colleague's group-writable file in a sticky lab folder may be
    ' written in place, but not replaced, removed or renamed away.
    Open lab & "/colleague.txt" For Output As #1
    Row "Open For Output of a colleague's file"
    Close
    FileCopy home & "/target.txt", lab & "/colleague.txt"
    Row "FileCopy onto a colleague's file"
    Kill lab & "/colleague.txt"
    Row "Kill of a colleague's file"
    Name lab & "/colleague.txt" As lab & "/mine.txt"
    Row "Name of a colleague's file"
    Open lab & "/colleague.txt" For Append As #1
    Print #1, "appended"
    Close #1
    Row "Open For Append of a colleague's file"

    ' A folder the user cannot enter.
    Open base & "/closed/inside.txt" For Input As #1
    Row "Open For Input in a closed folder"
    Debug.Print FileLen(base & "/closed/inside.txt")
    Row "FileLen in a closed folder"
    Open base & "/closed/inside.txt" For Output As #1
    Row "Open For Output in a closed folder"

    ' The user's own read-only file: not written, but renamed.
    Open home & "/readonly.txt" For Output As #1
    Row "Open For Output of a read-only file"
    Name home & "/readonly.txt" As home & "/renamed.txt"
    Row "Name of a read-only file"
    Debug.Print "  renamed: "; Len(Dir(home & "/renamed.txt")) > 0; GetAttr(home & "/renamed.txt") And vbReadOnly
    Name home & "/renamed.txt" As home & "/target.txt"
    Row "Name onto an existing file"
    Name home & "/renamed.txt" As base & "/rootonly/renamed.txt"
    Row "Name into a folder the user may not write"
End Sub
