'#Uses "named_arguments.cls"
' Named arguments (name:=value) go to the parameter of that name, whatever
' their order: the script's own procedures, its class modules, Collections
' and Err.Raise. A name no parameter has is error 448.
Function Join3(a, Optional b = "-", Optional c = "-") As String
    Join3 = a & "|" & b & "|" & c
End Function

Sub Place(ByRef target, Optional ByVal text As String = "none")
    target = text
End Sub

Sub Main()
    Debug.Print Join3(c:="C", a:="A")
    Debug.Print Join3("A", c:="C", b:="B")
    Dim got
    Place text:="written", target:=got
    Debug.Print got
    Call Place(target:=got)
    Debug.Print got

    Dim s As New Scale
    Debug.Print s.Apply(offset:=1, value:=10)
    Debug.Print s.Apply(2, offset:=0.5, gain:=3)
    Dim answer
    s.Describe answer:=answer, first:="F"
    Debug.Print answer
    s.Gain(channel:=2) = 7
    Debug.Print s.Gain(2); s.Gain(channel:=1)

    Dim c As New Collection
    c.Add "a", "ka"
    c.Add "b", "kb"
    c.Add "c", "kc"
    c.Add "d", After:=1
    c.Add "e", Before:="kc", Key:="ke"
    c.Add Key:="kf", Item:="f"
    Dim v
    For Each v In c
        Debug.Print v;
    Next
    Debug.Print
    Debug.Print c.Item(Index:="ke"); c("kf")
    c.Remove Index:=1
    Debug.Print c.Count; c(1)

    On Error Resume Next
    Err.Raise Description:="told by name", Number:=1001
    Debug.Print Err.Number; Err.Description
    Err.Clear
    Debug.Print Join3(a:=1, d:=2)
    Debug.Print Err.Number; Err.Description
    Err.Clear
    c.Add "g", Afterwards:=1
    Debug.Print Err.Number; Err.Description; c.Count
    Err.Clear
    Debug.Print s.Apply(value:=1, scale:=2)
    Debug.Print Err.Number; Err.Description
    Err.Clear
    Debug.Print Join3("A", a:="again")
    Debug.Print Err.Number; Err.Description
    On Error GoTo 0
    Place target:=got, txt:="x"
End Sub
