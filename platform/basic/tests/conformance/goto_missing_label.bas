Sub Main()
    Debug.Print "x"
    GoTo Nowhere
End Sub
