' Dates read from texts (CDate, IsDate, DateValue, TimeValue) and the date
' tokens of Format.
Sub Main
    Dim d As Date
    d = #2024-03-05 14:07:29#
    ' What the run time writes of a date reads back as the same date.
    Debug.Print CDate(CStr(d)) = d
    Debug.Print IsDate(CStr(Now)), IsDate(CStr(Date)), IsDate(CStr(Time))
    Debug.Print CDate(CStr(Now)) = CDate(CStr(Now))
    Debug.Print CDate("2024-03-05")
    Debug.Print CDate("3/5/2024 2:07:29 PM")
    Debug.Print CDate("13/5/2024")
    Debug.Print CDate("5 Mar 2024")
    Debug.Print CDate("Tuesday, March 5, 2024 12:30 AM")
    Debug.Print CDate("2024-03-05T14:07:29.250")
    Debug.Print CDate("14:07")
    Debug.Print IsDate("2024-02-29"), IsDate("2023-02-29"), IsDate("hello")
    Debug.Print IsDate("45000"), IsDate(45000), IsDate(""), IsDate(d)
    Debug.Print DateValue("2024-03-05 14:07:29"), TimeValue("2024-03-05 14:07:29")
    Debug.Print TimeValue("2:07 PM"), TypeName(DateValue(d)), TypeName(TimeValue(d))
    Debug.Print DateAdd("d", 1, "2024-02-28")

    Debug.Print Format(d, "ddd dddd mmm mmmm")
    Debug.Print Format(d, "y yy yyyy")
    Debug.Print Format(d, "w ww q")
    Debug.Print Format(d, "dddd, mmmm d, yyyy h:nn AM/PM")
    Debug.Print Format(d, "hh:mm:ss"); " "; Format(d, "mm:ss"); " "; Format(d, "h a/p")
    Debug.Print Format(#2024-12-31#, "y w ww q")
    Debug.Print Format("2024-03-05", "mmmm yyyy")
    Debug.Print Format(d, "c")

    On Error Resume Next
    Debug.Print CDate("not a date")
    Debug.Print "not a date:"; Err.Number
    Err.Clear
    Debug.Print CDate("2024-02-30")
    Debug.Print "no such day:"; Err.Number
    Err.Clear
    Debug.Print DateValue("12")
    Debug.Print "a lone number:"; Err.Number
End Sub
