' Runaway recursion raises "Out of stack space" instead of crashing, also
' through nested blocks, and the script can trap it.
Function Deep(n)
    Dim i
    For i = 1 To 1
        If n > 0 Then
            Select Case n
                Case Else
                    Do
                        Deep = Deep(n - 1) + 1
                        Exit Do
                    Loop
            End Select
        End If
    Next
End Function

Function Forever(n)
    Forever = Forever(n + 1)
End Function

Sub Main()
    Debug.Print Deep(500)
    On Error Resume Next
    Debug.Print Deep(1000000)
    Debug.Print "trapped"; Err.Number
    On Error GoTo 0
    Debug.Print Forever(1)
End Sub
