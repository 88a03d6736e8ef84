' Len of records and typed variables, Debug.Assert, UBound of an empty
' dynamic array, date parts of Null, Err.Raise 0 and IsNumeric of a hex
' text too large for a Long.
Type Sample
    Channel As Integer
    Value As Double
    Unit As String * 6
    Flags As Long
End Type

Sub Main
    Dim r As Sample, i As Integer, l As Long, sg As Single, d As Double
    Dim c As Currency, dt As Date, b As Boolean, by As Byte, s As String, v As Variant
    s = "°C": v = 12345
    Debug.Print Len(r); Len(i); Len(l); Len(sg); Len(d); Len(c); Len(dt); Len(b); Len(by); _
        Len(s); Len(v); Len(12345)
    ' A Random file's record length from Len of its record
    r.Channel = 3: r.Value = 2.5: r.Unit = "µm/m": r.Flags = 7
    Open "len_record.dat" For Random As #1 Len = Len(r)
    Put #1, 2, r
    Dim back As Sample
    Get #1, 2, back
    Debug.Print LOF(1); back.Channel; back.Value; "[" & back.Unit & "]"; back.Flags
    Close #1
    Kill "len_record.dat"

    Debug.Assert 1 + 1 = 2
    Debug.Assert True
    Debug.Print "asserts passed"

    On Error Resume Next
    Dim a() As Long
    Dim n As Long
    n = UBound(a)
    Debug.Print "UBound of an empty dynamic array:"; Err.Number
    Err.Clear
    n = LBound(a)
    Debug.Print "LBound:"; Err.Number
    Err.Clear
    Dim e As Variant
    n = UBound(e)
    Debug.Print "UBound of Empty:"; Err.Number
    Err.Clear
    ReDim a(2 To 4)
    Debug.Print LBound(a); UBound(a)
    On Error GoTo 0

    Dim nothingYet As Variant
    nothingYet = Null
    Debug.Print IsNull(Year(nothingYet)); IsNull(Month(nothingYet)); IsNull(Day(nothingYet)); _
        IsNull(Hour(nothingYet)); IsNull(Minute(nothingYet)); IsNull(Second(nothingYet)); _
        IsNull(Weekday(nothingYet)); IsNull(Weekday(nothingYet, vbMonday))

    On Error Resume Next
    Err.Raise 0
    Debug.Print "Err.Raise 0:"; Err.Number; Err.Description
    Err.Clear
    Debug.Print IsNumeric("&H1FFFFFFFF"); IsNumeric("&H7FFFFFFF"); Err.Number
End Sub
