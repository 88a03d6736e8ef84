' DateAdd and DateDiff over every interval, month ends and the errors.
Sub Main
    Dim d As Date
    d = #2024-01-31 10:30:00#
    Debug.Print DateAdd("m", 1, d)
    Debug.Print DateAdd("m", 13, d)
    Debug.Print DateAdd("yyyy", -4, #2024-02-29#)
    Debug.Print DateAdd("q", 1, #2023-11-30#)
    Debug.Print DateAdd("d", 1, d)
    Debug.Print DateAdd("y", -31, d)
    Debug.Print DateAdd("w", 2, d)
    Debug.Print DateAdd("ww", 1, d)
    Debug.Print DateAdd("h", 14, d)
    Debug.Print DateAdd("n", -31, d)
    Debug.Print DateAdd("s", 30, d)
    Debug.Print DateAdd("d", 1.9, d)
    Debug.Print IsNull(DateAdd("d", 1, Null))

    Debug.Print DateDiff("yyyy", #2023-12-31#, #2024-01-01#)
    Debug.Print DateDiff("q", #2024-03-31#, #2024-04-01#)
    Debug.Print DateDiff("m", #2024-01-31#, #2024-03-01#)
    Debug.Print DateDiff("d", #2024-01-01 23:00:00#, #2024-01-02 01:00:00#)
    Debug.Print DateDiff("y", #2024-03-10#, #2024-03-01#)
    Debug.Print DateDiff("w", #2024-01-01#, #2024-01-14#)
    Debug.Print DateDiff("w", #2024-01-14#, #2024-01-01#)
    ' 2024-01-06 is a Saturday: the next day starts a week on Sunday.
    Debug.Print DateDiff("ww", #2024-01-06#, #2024-01-07#)
    Debug.Print DateDiff("ww", #2024-01-06#, #2024-01-07#, vbMonday)
    Debug.Print DateDiff("ww", #2024-01-06#, #2024-01-08#, vbMonday)
    Debug.Print DateDiff("h", #2024-01-01 10:59:00#, #2024-01-01 11:01:00#)
    Debug.Print DateDiff("n", #2024-01-01 10:59:59#, #2024-01-01 11:00:00#)
    Debug.Print DateDiff("s", #2024-01-01#, #2024-01-02#)
    Debug.Print DateDiff("d", #1899-12-29 18:00:00#, #1899-12-31#)
    Debug.Print DateDiff("h", #1899-12-29 18:00:00#, #1899-12-30#)
    Debug.Print Weekday(#2024-01-07#); Weekday(#2024-01-07#, vbMonday)
    Debug.Print TypeName(DateDiff("d", d, d))

    On Error Resume Next
    Debug.Print DateAdd("x", 1, d)
    Debug.Print "bad interval:"; Err.Number
    Err.Clear
    Debug.Print DateAdd("yyyy", 9000, d)
    Debug.Print "past 9999:"; Err.Number
    Err.Clear
    Debug.Print DateDiff("d", d, d, 8)
    Debug.Print "bad first day:"; Err.Number
    Err.Clear
    Debug.Print DateAdd("d", 1, "not a date")
    Debug.Print "not a date:"; Err.Number
End Sub
