Sub Main()
    total = 0
    For i = 1 To 4
        total = total + i
    Next i
    Debug.Print total; TypeName(total); TypeName(i)
End Sub
