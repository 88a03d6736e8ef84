' Option Base takes 0 or 1 only.
Option Base 2

Sub Main
    Debug.Print "not reached"
End Sub
