'#Uses "default_member.cls"
' A class file read with the script: its VB_Name names the class, and the
' member marked VB_UserMemId = 0 answers for the object itself.
Sub Main
    Dim c As New Counter
    c.Add 5
    c.Add 2
    Debug.Print c.Value; c
    Debug.Print c + 1
    c = 40
    Debug.Print c.Value
    Dim other As Counter
    Set other = New Counter
    Debug.Print other
End Sub
