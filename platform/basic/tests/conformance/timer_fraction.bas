' Timer: seconds since midnight as a Single, with their fraction.
Sub Main
    Dim t0 As Single, t1 As Single
    Debug.Print VarType(Timer)
    t0 = Timer
    Do
        t1 = Timer
    Loop While t1 = t0
    ' Whole seconds would step by 1; the fraction steps by far less.
    Debug.Print t1 - t0 < 0.5
    Dim now1 As Date
    now1 = Now
    Debug.Print Abs(Timer - (Hour(now1) * 3600 + Minute(now1) * 60 + Second(now1))) < 2
End Sub
