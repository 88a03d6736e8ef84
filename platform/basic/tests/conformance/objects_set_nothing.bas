Sub Main()
    Dim a As Collection, b As Object
    Debug.Print a Is Nothing
    Set a = New Collection
    Set b = a
    b.Add 42
    Debug.Print a.Count; a Is b; TypeName(a)
    Set b = Nothing
    Debug.Print b Is Nothing; a.Count; IsObject(a)
    Dim v
    Set v = a
    Debug.Print TypeName(v); v(1)
    ' Without Set an object gives its default member; Item needs an index.
    On Error Resume Next
    Dim n
    n = a
    Debug.Print "default member error:"; Err.Number
    Err.Clear
    a.NoSuchMethod
    Debug.Print "unknown member:"; Err.Number
    Err.Clear
    Set b = Nothing
    b.Add 1
    Debug.Print "Nothing:"; Err.Number
    Err.Clear
    Dim z
    z = CreateObject("NoSuchClass")
    Debug.Print "create:"; Err.Number
End Sub
