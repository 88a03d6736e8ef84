' Number formats with units, the scaling comma, text placeholders and the
' date words that stand alone. Each row: the format, then what Format gives.
Sub Row(v As Variant, f As String)
    Debug.Print "[" & f & "] [" & Format(v, f) & "]"
End Sub

Sub Main
    ' A format holding 0 or # is a number format: its other letters are text.
    Row 3.25, "0.00 s"
    Row 50, "0 Hz"
    Row 1234.56, "#,##0.0 mph"
    Row 12.5, "0.0 ms"
    Row 2.5, "0.0 kHz"
    Row -3, "0 dB"
    Row 4.2, "0.0 kN"
    Row 15, "0 Nm"
    Row 30.25, "0.0 psi"
    Row 90, "0 deg"
    Row 7, "0 days"
    Row 1.5, "0.0 h"
    Row 45, "0 min"
    Row 0.5, "0.00 mm/s"
    Row 20.125, "0.0 °C"
    ' Thousands separators; a comma before the point scales by 1000.
    Row 1234567, "0,,"
    Row 1234567, "0,,.0"
    Row 1234567890, "#,##0,,"
    Row 123456, "0,"" k"""
    ' Text placeholders: @ a character or a blank, & a character or nothing,
    ' filled from the right unless ! comes first; > and < change the case.
    Row "abc", "@@@@@@"
    Row "abc", "!@@@@@@"
    Row "abc", "&&&&&&"
    Row "abc", ">@@@@"
    Row "ABC", "<"
    Row "über µm", ">@@@@@@@@"
    Row "ÄÖÜ °C", "<"
    Row "5551234", "@@@-@@@@"
    Row "abcdef", "(@@@)"
    Row "Grüße", "@@@@@@@"
    Row 42, "@@@@@"
    Row "", "@@;""(none)"""
    ' A/P and ttttt alone are date formats.
    Row #2024-03-05 14:07:29#, "A/P"
    Row #2024-03-05 09:07:29#, "a/p"
    Row #2024-03-05 14:07:29#, "ttttt"
    On Error Resume Next
    Debug.Print Format(-1E+300, "yyyy-mm-dd")
    Debug.Print "Format(-1E+300, ""yyyy-mm-dd""):"; Err.Number
End Sub
