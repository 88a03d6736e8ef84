Sub Main()
    Dim c As New Collection
    c.Add "first"
    c.Add "second", "k2"
    c.Add "zero", , 1
    Debug.Print c.Count; c(1); " "; c.Item("K2"); " "; c!k2
    Dim item
    For Each item In c
        Debug.Print item;
        Debug.Print ",";
    Next
    Debug.Print
    c.Remove 1
    Debug.Print c.Count; c(1)
    Dim total, v
    For Each v In Array(1, 2, 3)
        total = total + v
    Next
    Debug.Print "sum"; total
    Dim grid(1 To 2, 1 To 2) As Integer
    grid(1, 1) = 1: grid(2, 1) = 2: grid(1, 2) = 3: grid(2, 2) = 4
    For Each v In grid
        Debug.Print v;
    Next
    Debug.Print
    Dim words
    For Each v In Split("a b c")
        If v = "b" Then Exit For
        words = words & v
    Next
    Debug.Print words
End Sub
