Sub Main()
    Debug.Print Format(3.14159, "0.00"); " "; Format(1234567.891, "#,##0.00"); " "; Format(0.256, "0.0%")
    Debug.Print Format(5, "000"); " "; Format(0.5, "#.##"); " "; Format(-2.5, "0.0"); " "; Format(12345.678, "0.00E+00")
    Debug.Print Format(2.5, "Fixed"); " "; Format(1234.5, "Standard"); " "; Format(0.125, "Percent"); " "; Format(1, "Yes/No")
    Debug.Print Format(-3, "0;(0)"); " "; Format(0, "0;(0);\z\e\r\o"); " "; Format(7, """n="" 0")
    Debug.Print Format(#2024-03-05 14:07:09#, "yyyy-mm-dd hh:nn:ss"); " "; Format(#2024-03-05#, "d/m/yy")
    Debug.Print Format(#2024-03-05 14:07:09#, "h:mm AM/PM"); " "; Format(123); " "; Format("text", "0.00")
    ' Unit letters beside digit placeholders stay text.
    Debug.Print Format(1.5, "0.0 cm"); " "; Format(1.5, "0.0 kW"); " "; Format(2.25, "0.00 q")
End Sub
