' Sub, Function and recursion; a function's name is its result.
Function Factorial(ByVal n As Long) As Long
    If n <= 1 Then
        Factorial = 1
    Else
        Factorial = n * Factorial(n - 1)
    End If
End Function

Sub Greet(name As String)
    Debug.Print "Hello, " & name
End Sub

Function NoResult()
End Function

Sub Main()
    Greet "World"
    Call Greet("again")
    Debug.Print Factorial(10)
    Debug.Print IsEmpty(NoResult())
End Sub
