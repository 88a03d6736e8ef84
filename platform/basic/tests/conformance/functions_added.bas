' StrConv, Filter, DatePart, MonthName, WeekdayName and the FormatNumber
' family (the program's regional settings: "," groups, "." decimals, no
' currency symbol, dates yyyy-mm-dd).
Sub Main
    Debug.Print StrConv("grüße aus MÜNCHEN", vbProperCase); "|"; StrConv("aé", vbUpperCase); "|"; _
        StrConv("ÄÖÜ", vbLowerCase); "|"; _
        StrConv(StrConv("µm/m", vbFromUnicode), vbUnicode)
    On Error Resume Next
    Dim s As String
    s = StrConv("x", vbWide)
    Debug.Print "vbWide:"; Err.Number
    Err.Clear
    On Error GoTo 0

    Dim units, kept
    units = Array("µm/m", "°C", "mm/s", "Grüße")
    Debug.Print Join(Filter(units, "m"), ","); "|"; Join(Filter(units, "m", False), ","); "|"; _
        Join(Filter(units, "GRÜ", True, vbTextCompare), ","); "|"; UBound(Filter(units, "kN"))

    Dim d As Date
    d = #8/15/2026 1:45:30 PM#
    Debug.Print DatePart("yyyy", d); DatePart("q", d); DatePart("m", d); DatePart("y", d); _
        DatePart("d", d); DatePart("w", d); DatePart("w", d, vbMonday); DatePart("ww", d); _
        DatePart("ww", d, vbMonday, vbFirstFourDays); DatePart("h", d); DatePart("n", d); DatePart("s", d)
    Debug.Print DatePart("ww", #1/1/2027#, vbMonday, vbFirstFourDays); _
        DatePart("ww", #1/3/2026#, vbSunday, vbFirstFullWeek); DatePart("ww", #1/4/2026#, vbSunday, vbFirstFullWeek); _
        DatePart("ww", #12/31/2026#); IsNull(DatePart("d", Null))

    Debug.Print MonthName(2); " "; MonthName(12, True); " "; WeekdayName(1); " "; _
        WeekdayName(1, True, vbMonday); " "; WeekdayName(7, False, vbMonday); " "; WeekdayName(Weekday(d))
    On Error Resume Next
    s = MonthName(13)
    Debug.Print "MonthName(13):"; Err.Number
    Err.Clear
    On Error GoTo 0

    Debug.Print FormatNumber(1234567.891); "|"; FormatNumber(-0.5, 1, vbFalse); "|"; _
        FormatNumber(-1234.25, 1, , vbTrue); "|"; FormatNumber(1234.5, 2, , , vbFalse); "|"; _
        FormatNumber(7, 0)
    Debug.Print FormatPercent(0.256); "|"; FormatPercent(0.256, 0); "|"; FormatCurrency(1234.5); "|"; _
        FormatCurrency(-3, , , vbTrue)
    Debug.Print FormatDateTime(d); "|"; FormatDateTime(d, vbLongDate); "|"; FormatDateTime(d, vbShortDate); _
        "|"; FormatDateTime(d, vbLongTime); "|"; FormatDateTime(d, vbShortTime)
    On Error Resume Next
    s = FormatNumber("abc")
    Debug.Print "FormatNumber of a text:"; Err.Number
End Sub
