Sub Stopper()
    Debug.Print "stopping"
    End
End Sub

Sub Main()
    Stopper
    Debug.Print "not reached"
End Sub
