' The errors of objects: no object, Nothing, a member the object lacks.
Sub Main()
    Dim o As Object, x, c As New Collection
    On Error GoTo Report
    x = 5
    x.Count
    o.Count
    Set o = c
    o.NoSuchMember
    Debug.Print o.Count
    Set o = Nothing
    On Error GoTo 0
    Debug.Print o.Count
    Exit Sub
Report:
    Debug.Print Err.Number; Erl; Err.Description
    Resume Next
End Sub
