' GoSub runs from the label to Return and comes back after the GoSub,
' also from inside loops and nested; an error in the subroutine is trapped
' by the procedure's handler; Return without GoSub raises 3.
Sub Main
    Dim i As Integer, total As Integer
    For i = 1 To 3
        GoSub AddOne
    Next
    Debug.Print "total"; total
    GoSub Outer
    Debug.Print "back in Main"
    Debug.Print "fell off:"; FallsOff()
    Trapped
    Return
    Debug.Print "not reached"
    Exit Sub
AddOne:
    total = total + i
    Return
Outer:
    Debug.Print "outer"
    GoSub Inner
    Debug.Print "outer again"
    Return
Inner:
    Debug.Print "inner"
    Return
End Sub

' A subroutine that runs to the procedure's end ends the procedure.
Function FallsOff() As Integer
    FallsOff = 1
    GoSub Tail
    FallsOff = 99
    Exit Function
Tail:
    FallsOff = 2
End Function

Sub Trapped
    On Error GoTo Failed
    GoSub Divide
    Debug.Print "not reached either"
    Exit Sub
Divide:
    Debug.Print 1 / 0
    Return
Failed:
    Debug.Print "trapped"; Err.Number
End Sub
