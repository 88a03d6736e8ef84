Sub Main()
    Dim i As Long, s As String
    For i = 10 To 1 Step -3
        s = s & i & " "
    Next
    Debug.Print s; "after:"; i
    For i = 1 To 0
        Debug.Print "never"
    Next
    For i = 1 To 100
        If i = 4 Then Exit For
    Next
    Debug.Print "exit for at"; i
    i = 0
    Do While i < 3
        i = i + 1
    Loop
    Debug.Print "do while"; i
    Do Until i = 0
        i = i - 1
    Loop
    Debug.Print "do until"; i
    Do
        i = i + 1
    Loop While i < 5
    Debug.Print "loop while"; i
    Do
        i = i + 1
        If i = 8 Then Exit Do
    Loop
    Debug.Print "exit do"; i
    Do
        i = i - 1
    Loop Until i <= 6
    Debug.Print "loop until"; i
    While i > 0
        i = i - 2
    Wend
    Debug.Print "wend"; i
    ' Changing the end value inside the loop does not change the count.
    Dim last As Long, count As Long
    last = 3
    For i = 1 To last
        last = 10
        count = count + 1
    Next
    Debug.Print "count"; count
    Dim x As Double
    For x = 0 To 1 Step 0.25
        Debug.Print x;
    Next
    Debug.Print
End Sub
