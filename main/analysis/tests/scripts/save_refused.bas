' A save that writes no file, in a run without a user: the script goes on
' and the reason is told on the console; the run ends with 1, as its file
' was not written.
Sub Main()
    Dim r As New Rainflow
    r.Save "/no such folder of tazmero/saved.ana"
    Debug.Print "failures: 0"
End Sub
