' Name renames a read-only file (nothing is replaced), and the file stays
' read-only; a name that exists is still not replaced.
Sub Main()
    On Error Resume Next
    Kill "name_ro_*.txt"
    On Error GoTo Report
    Open "name_ro_old.txt" For Output As #1
    Print #1, "kept"
    Close #1
    Open "name_ro_other.txt" For Output As #1
    Close #1
    SetAttr "name_ro_old.txt", vbReadOnly
    Name "name_ro_old.txt" As "name_ro_new.txt"
    Debug.Print Dir("name_ro_old.txt") = ""; Dir("name_ro_new.txt"); GetAttr("name_ro_new.txt") And vbReadOnly
    Name "name_ro_new.txt" As "name_ro_other.txt"
    Debug.Print FileLen("name_ro_new.txt"); FileLen("name_ro_other.txt")
    SetAttr "name_ro_new.txt", vbNormal
    Kill "name_ro_*.txt"
    Exit Sub
Report:
    Debug.Print Err.Number; Err.Description
    Resume Next
End Sub
