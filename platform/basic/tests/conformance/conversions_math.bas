Sub Main()
    Debug.Print CInt(2.5); CInt(3.5); CLng("12"); CDbl("1.5E3"); CSng(0.1); CBool("False"); CBool(2)
    Debug.Print CStr(1 / 4); " "; CStr(1E+20); " "; CStr(0.00001); " "; CStr(True)
    Debug.Print Val("  12abc"); Val("3.5e2"); Val("&HFF"); Val("x")
    Debug.Print IsNumeric("1.5"); IsNumeric("abc"); IsNumeric(Empty)
    Debug.Print Int(-2.5); Fix(-2.5); Int(2.7); Abs(-3); Sgn(-0.5); Sgn(0)
    Debug.Print Round(2.5); Round(3.5); Round(2.345, 2); Round(-1.5)
    Debug.Print Sqr(16); Exp(0); Log(Exp(2)); Atn(1) * 4
    Debug.Print 7 \ 2; -7 \ 2; 7 Mod 3; -7 Mod 3; 7.5 Mod 2; 2 ^ 10; 2 ^ -1
    Debug.Print 10 / 4; 1 + 2 * 3; (1 + 2) * 3; -2 ^ 2; 5 - 3 - 1
    Dim wide1, wide2
    wide1 = 32767
    wide2 = 2147483647
    Debug.Print wide1 + 1; TypeName(wide1 + 1); TypeName(wide2 + 1)
    Debug.Print True And False; True Or False; Not True; 12 And 10; 12 Or 3; 5 Xor 1; Not 0
    Debug.Print IsNull(Null + 1); Null And False; IsNull(Null Or False)
    Debug.Print "5" + 3; "5" & 3; "a" + "b"
    Debug.Print VarType(1); VarType(1&); VarType(1.5); VarType("s"); VarType(Empty); VarType(Null)
    Debug.Print Year(DateSerial(2024, 2, 30)); Month(DateSerial(2024, 2, 30)); Day(#2024-03-01#); Weekday(#2024-03-01#)
    Debug.Print Hour(TimeSerial(13, 45, 10)); Minute(#1:45:10 PM#); IIf(1 > 2, "yes", "no")
    Debug.Print #2024-03-01# + 1; " "; #2024-03-02# - #2024-03-01#
End Sub
