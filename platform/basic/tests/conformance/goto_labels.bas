Sub Main()
    Dim n As Integer
Again:
    n = n + 1
    If n < 3 Then GoTo Again
    Debug.Print "n ="; n
    GoTo Finish
    Debug.Print "skipped"
Finish:
    Debug.Print "done"
    For n = 1 To 10
        If n = 2 Then GoTo OutOfLoop
    Next
OutOfLoop:
    Debug.Print "left loop at"; n
End Sub
