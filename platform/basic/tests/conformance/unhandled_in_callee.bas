Sub Deep()
    Dim o As Object
    o.Run
End Sub

Sub Main()
    Debug.Print "start"
    Deep
End Sub
