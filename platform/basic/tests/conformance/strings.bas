Sub Main()
    Dim s As String
    s = "  Hello, World  "
    Debug.Print "[" & Trim(s) & "][" & LTrim(s) & "][" & RTrim(s) & "]"
    s = Trim$(s)
    Debug.Print Len(s); Left(s, 5); "|"; Right(s, 5); "|"; Mid(s, 8); "|"; Mid$(s, 8, 3)
    Debug.Print UCase(s); " "; LCase(s)
    Debug.Print InStr(s, "o"); InStr(6, s, "o"); InStr(s, "z"); InStr(1, s, "WORLD", vbTextCompare); InStrRev(s, "o")
    Debug.Print Replace("a-b-c-d", "-", "+"); " "; Replace("a-b-c-d", "-", "", 1, 2); " "; Replace("aXbxc", "x", "_", , , vbTextCompare)
    Dim parts
    parts = Split("one,two,,four", ",")
    Debug.Print UBound(parts); parts(1); "|"; parts(2); "|"; Join(parts, ";")
    Debug.Print UBound(Split("")); UBound(Split("a b c")); Split("a,b,c", ",", 2)(1)
    Debug.Print StrComp("abc", "ABC"); StrComp("abc", "ABC", vbTextCompare); StrComp("a", "b")
    Debug.Print Asc("A"); Chr(66); "|"; Space(3); "|"; String(3, "z"); "|"; StrReverse("abc")
    Debug.Print "quote "" inside"; " "; "a" & 1 & True & Null
    Debug.Print "abc" < "abd"; "B" < "a"; "10" < "9"
    Debug.Print "file.bas" Like "*.bas"; "a1" Like "[a-c]#"; "x" Like "[!x]"; "AbC" Like "a?c"
    Debug.Print Len("tab" & vbTab & "crlf" & vbCrLf)
    Debug.Print Hex(255); " "; Hex(-1); " "; Oct(8); Str(5); "|"; Str(-5)
End Sub
