Sub Main()
    Debug.Print "ok"
    If x Then
        Debug.Print "y"
    ' the End If is missing
End Sub
