Type Inner
    Value As Long
End Type

Type Outer
    Name As String
    Child As Inner
    Items(1 To 3) As Integer
End Type

Sub Main()
    Dim o As Outer
    With o
        .Name = "outer"
        .Items(2) = 7
        With .Child
            .Value = 5
        End With
        Debug.Print .Name; .Child.Value; .Items(2); UBound(.Items)
    End With
    Dim c As New Collection
    With c
        .Add "x"
        .Add "y"
        Debug.Print .Count
    End With
    Dim list(1 To 2) As Outer
    list(1).Name = "one"
    list(2).Child.Value = 9
    Debug.Print list(1).Name; list(2).Child.Value; "["; list(2).Name; "]"
End Sub
