' Keywords before a colon are statements, never labels: blocks on one line.
Sub Main()
    Dim i As Integer, n As Integer
    Do: i = i + 1: Loop Until i > 3
    Debug.Print i
    Do While i < 6: i = i + 1: Loop
    Debug.Print i
    For n = 1 To 3: i = i + n: Next
    Debug.Print i
    If i > 100 Then
        Debug.Print "big"
    Else: Debug.Print "small"
    End If
    n = 0
Again:
    n = n + 1
    If n < 3 Then GoTo Again
    Debug.Print n
End Sub
