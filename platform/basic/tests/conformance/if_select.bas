Function Classify(n)
    Select Case n
        Case Is < 0
            Classify = "negative"
        Case 0
            Classify = "zero"
        Case 1 To 9, 11
            Classify = "small"
        Case "x", "y"
            Classify = "letter"
        Case Else
            Classify = "other"
    End Select
End Function

Sub Main()
    Dim n As Integer
    For n = -1 To 3 Step 2
        If n < 0 Then
            Debug.Print n; "below"
        ElseIf n = 1 Then
            Debug.Print n; "one"
        Else
            Debug.Print n; "above"
        End If
    Next
    If n = 5 Then Debug.Print "single line" Else Debug.Print "wrong"
    If n <> 5 Then Debug.Print "wrong"
    Debug.Print Classify(-3); " "; Classify(0); " "; Classify(11); " "; Classify(10); " "; Classify("y")
    ' A Null condition is not true.
    If Null Then Debug.Print "wrong" Else Debug.Print "null is not true"
End Sub
