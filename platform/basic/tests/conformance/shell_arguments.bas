' Shell starts the program itself with its arguments: nothing is shell
' syntax, quotes group an argument, and a missing program is error 53.
Function WaitFor(name As String) As Boolean
    Dim started As Single
    started = Timer
    Do While Dir(name) = "" And Abs(Timer - started) < 10
        DoEvents
    Loop
    WaitFor = Dir(name) <> ""
End Function

Sub Main
    Dim pid As Double
    pid = Shell("touch ""shell one.txt"" shell;two.txt", vbHide)
    Debug.Print pid > 0
    Debug.Print WaitFor("shell one.txt"); WaitFor("shell;two.txt")
    Debug.Print Dir("two.txt") = ""
    On Error Resume Next
    Shell "no-such-program-for-tazmero --version"
    Debug.Print "missing program:"; Err.Number
    Err.Clear
    Shell ""
    Debug.Print "empty command:"; Err.Number
    Err.Clear
    Shell "touch x", 5
    Debug.Print "bad window style:"; Err.Number
    Kill "shell one.txt"
    Kill "shell;two.txt"
End Sub
