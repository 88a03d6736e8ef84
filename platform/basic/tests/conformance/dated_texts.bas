' Dates written as texts: dots put the day first, Date$ is a text, and the
' dates Write # writes come back from Input # as dates. Each row: the
' expression, then its value and its subtype.
Sub Row(what As String, v As Variant)
    Debug.Print what & " = " & CStr(v) & " (" & TypeName(v) & ")"
End Sub

Sub Main
    Row "CDate(""01.02.2026"")", CDate("01.02.2026")
    Row "CDate(""13.02.2026"")", CDate("13.02.2026")
    Row "CDate(""1.2.26 14:30"")", CDate("1.2.26 14:30")
    Row "DateValue(""01.02.2026"")", DateValue("01.02.2026")
    Row "CDate(""01/02/2026"")", CDate("01/02/2026")
    Row "CDate(""2026-02-01"")", CDate("2026-02-01")
    Row "IsDate(""31.12.2026"")", IsDate("31.12.2026")
    Row "IsDate(""12.31.2026"")", IsDate("12.31.2026")

    Row "TypeName(Date$)", TypeName(Date$)
    Row "Date$ = Format(Date, ""mm-dd-yyyy"")", Date$ = Format(Date, "mm-dd-yyyy")
    Row "Len(Date$)", Len(Date$)
    Row "Mid(Date$, 3, 1) & Mid(Date$, 6, 1)", Mid(Date$, 3, 1) & Mid(Date$, 6, 1)
    Row "TypeName(Time$)", TypeName(Time$)
    Row "Len(Time$)", Len(Time$)
    Row "TypeName(Date)", TypeName(Date)

    Dim d As Date, t As Date, dt As Date, v1, v2, v3, s As String, typed As Date
    d = #2026-02-01#
    t = #14:30:05#
    dt = #2026-02-01 14:30:05#
    Open "dated_texts.txt" For Output As #1
    Write #1, d, t, dt, "2026-02-01"
    Write #1, d
    Close #1
    Open "dated_texts.txt" For Input As #1
    Line Input #1, s
    Row "Write #1, d, t, dt, ""2026-02-01""", s
    Close #1
    Open "dated_texts.txt" For Input As #1
    Input #1, v1, v2, v3, s
    Row "Input # of #2026-02-01#", v1
    Row "Input # of #14:30:05#", v2
    Row "Input # of #2026-02-01 14:30:05#", v3
    Row "read back equals written", v1 = d And v2 = t And v3 = dt
    Row "Input # of ""2026-02-01""", s
    Input #1, typed
    Row "Input # into a Date variable", typed
    Close #1
End Sub
