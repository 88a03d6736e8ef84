' Statements scripts use: Name ... As, TypeOf ... Is, On n GoTo/GoSub,
' On Error GoTo -1, the Error statement and function, CVErr/IsError,
' Switch, Tab/Spc in Print #, Reset, GetAttr/SetAttr and CurDir.
Sub Main
    ' Name ... As renames; its errors
    Open "name_old.txt" For Output As #1
    Print #1, "Grüße"; Tab(10); "°C"; Spc(3); "|"
    Print #1, "µm/m", "x"; Tab(3); "next line"
    Close #1
    Name "name_old.txt" As "name_new.txt"
    Debug.Print Dir("name_old.txt") = ""; Dir("name_new.txt")
    Dim line1 As String, line2 As String, line3 As String
    Open "name_new.txt" For Input As #1
    Line Input #1, line1
    Line Input #1, line2
    Line Input #1, line3
    Close #1
    Debug.Print "[" & line1 & "]"
    Debug.Print "[" & line2 & "]"
    Debug.Print "[" & line3 & "]"
    On Error Resume Next
    Name "name_missing.txt" As "name_other.txt"
    Debug.Print "missing:"; Err.Number
    Err.Clear
    Open "name_second.txt" For Output As #2
    Close #2
    Name "name_new.txt" As "name_second.txt"
    Debug.Print "exists:"; Err.Number; Err.Description
    Err.Clear
    Open "name_new.txt" For Input As #3
    Name "name_new.txt" As "name_third.txt"
    Debug.Print "open:"; Err.Number
    Err.Clear
    Close #3
    Name "name_new.txt" As "no_such_folder/name.txt"
    Debug.Print "no folder:"; Err.Number
    Err.Clear
    ' Reset closes every file
    Reset
    Kill "name_new.txt"
    Kill "name_second.txt"
    Debug.Print "after Reset:"; Err.Number
    On Error GoTo 0

    ' GetAttr / SetAttr
    MkDir "attr_folder"
    Open "attr_file.txt" For Output As #1
    Close #1
    Debug.Print GetAttr("attr_folder"); GetAttr("attr_file.txt")
    SetAttr "attr_file.txt", vbReadOnly
    Debug.Print GetAttr("attr_file.txt"); GetAttr("attr_file.txt") And vbReadOnly
    SetAttr "attr_file.txt", vbNormal
    Debug.Print GetAttr("attr_file.txt")
    Kill "attr_file.txt"
    RmDir "attr_folder"
    On Error Resume Next
    Debug.Print GetAttr("attr_file.txt")
    Debug.Print "GetAttr of nothing:"; Err.Number
    Err.Clear
    On Error GoTo 0
    Dim here As String
    here = CurDir
    ChDir ".."
    Debug.Print CurDir <> here; Len(CurDir) > 0
    ChDir here
    Debug.Print CurDir() = here

    ' TypeOf ... Is
    Dim c As Collection, o As Object
    Set c = New Collection
    Debug.Print TypeOf c Is Collection; TypeOf c Is Object; Not TypeOf c Is Foo; TypeOf o Is Collection

    ' On n GoTo and On n GoSub
    Dim i As Integer
    For i = 0 To 4
        On i GoTo One, Two, Three
        Debug.Print i; "falls through"
        GoTo Done
One:
        Debug.Print i; "one"
        GoTo Done
Two:
        Debug.Print i; "two"
        GoTo Done
Three:
        Debug.Print i; "three"
Done:
    Next
    Dim trail As String
    For i = 1 To 3
        On i GoSub AddA, AddB
        trail = trail & "|"
    Next
    Debug.Print trail
    On Error Resume Next
    i = -1
    On i GoTo One
    Debug.Print "On -1 GoTo:"; Err.Number
    Err.Clear
    On Error GoTo 0

    ' On Error GoTo -1 ends the handling of an error, so the same handler
    ' takes the next one
    Dim passes As Integer
    On Error GoTo Handler
    Err.Raise 11
AfterRaise:
    Debug.Print "after handler, passes:"; passes
    On Error GoTo 0

    ' Error statement, Error function, CVErr and IsError
    On Error Resume Next
    Error 57
    Debug.Print Err.Number; Err.Description
    Err.Clear
    On Error GoTo 0
    Debug.Print Error(11); "|"; Error$(53); "|"; Error(0); "|"; Error(1234)
    Dim v As Variant
    v = CVErr(2042)
    Debug.Print IsError(v); VarType(v); IsError(2042); IsError(Empty)

    ' Switch
    Dim t As Double
    For Each v In Array(-5, 0, 12.5, 40)
        t = v
        Debug.Print Switch(t < 0, "below", t = 0, "zero", t < 20, "mild", True, "hot"); " ";
    Next
    Debug.Print
    Debug.Print IsNull(Switch(False, 1, 1 = 2, 2))
    Exit Sub
AddA:
    trail = trail & "a"
    Return
AddB:
    trail = trail & "b"
    Return
Handler:
    passes = passes + 1
    Debug.Print "handled"; Err.Number
    If passes = 1 Then
        On Error GoTo -1
        Err.Raise 13
    End If
    Resume AfterRaise
End Sub
