' A byte that is not UTF-8 is one character (its Windows-1252 character when
' shown); a valid UTF-8 sequence is one character. Windows-1252 lines, binary
' records and String * n fields of Random files, as the language counts them.
' Debug.Print shows them as their characters, in UTF-8.
Type Named
    label As String * 6
    unit As String * 4
    n As Integer
End Type

Sub WriteBytes(name As String, codes As Variant)
    Dim b() As Byte, i As Integer
    ReDim b(0 To UBound(codes))
    For i = 0 To UBound(codes)
        b(i) = codes(i)
    Next
    Open name For Binary As #3
    Put #3, 1, b
    Close #3
End Sub

Sub Main()
    Dim s As String, t As String
    ' "Temp" ° "C 12.5" CR LF and "Dehnung " µ "m/m " € CR LF, as Windows tools write them.
    WriteBytes "text_bytes_1252.txt", Array(84, 101, 109, 112, 176, 67, 32, 49, 50, 46, 53, 13, 10, _
        68, 101, 104, 110, 117, 110, 103, 32, 181, 109, 47, 109, 32, 128, 13, 10)
    Open "text_bytes_1252.txt" For Input As #1
    Line Input #1, s
    Line Input #1, t
    Close #1
    Debug.Print "line: "; s; "|"; Len(s); "|"; Mid(s, 8, 4); "|"; Left(s, 5); "|"; Right(s, 4)
    Debug.Print "degree: "; Asc(Mid(s, 5, 1)); AscW(Mid(s, 5, 1)); InStr(s, "C"); InStrRev(s, "p")
    Debug.Print "case: "; UCase(s); " "; LCase(t)
    Debug.Print "second: "; t; "|"; Len(t); Asc(Mid(t, 9, 1)); Asc(Right(t, 1)); AscW(Right(t, 1))
    Debug.Print "split: "; UBound(Split(t, " ")); "|"; Split(t, " ")(1); "|"; Len(Split(t, " ")(1))
    Debug.Print "replace: "; Replace(s, "C", "F"); "|"; StrReverse(Left(s, 6)); "|"; Len(Trim(t))
    ' Its ° is the "°" the script writes.
    Debug.Print "compare: "; InStr(s, "°C"); s = "Temp°C 12.5"; s < "Temp°D"; StrComp(s, "Temp°C 12.5"); _
        Replace(s, "°", " deg "); "|"; UBound(Split(t, "µ")); s Like "Temp°C*"; InStr(t, "€")

    ' A record of 16 bytes read into a String: one character a byte.
    WriteBytes "text_bytes_record.bin", Array(1, 255, 176, 128, 0, 233, 65, 169, 32, _
        100, 97, 116, 97, 0, 254, 128)
    Dim buf As String
    buf = Space(16)
    Open "text_bytes_record.bin" For Binary As #1
    Get #1, 1, buf
    Close #1
    Debug.Print "record:"; Len(buf); InStr(buf, "data"); Mid(buf, 10, 4); Asc(Mid(buf, 2, 1)); _
        Asc(Mid(buf, 3, 1)); Asc(Mid(buf, 6, 1)); Asc(Mid(buf, 7, 1)); Asc(Right(buf, 1))
    ' Put back as it came: the same 16 bytes.
    Open "text_bytes_copy.bin" For Binary As #2
    Put #2, 1, buf
    Close #2
    Dim back() As Byte, i As Integer, same As Boolean
    ReDim back(0 To 15)
    Open "text_bytes_copy.bin" For Binary As #2
    Get #2, 1, back
    Close #2
    same = FileLen("text_bytes_copy.bin") = 16
    For i = 0 To 15
        If back(i) <> Asc(Mid(buf, i + 1, 1)) Then same = False
    Next
    Debug.Print "copy: "; same

    ' String * n in a Random file: n bytes, a Windows-1252 byte a character.
    Dim r As Named, q As Named
    r.label = "Grüße": r.unit = "€/m": r.n = 7
    Open "text_bytes_names.dat" For Random As #2 Len = Len(r)
    Put #2, 1, r
    r.label = "Ω µm": r.unit = "°C"
    Put #2, 2, r
    Get #2, 1, q
    Debug.Print "fixed: ["; q.label; "]["; q.unit; "]"; Len(q.label); q.n; q.label = "Grüße "; _
        Len(r); LOF(2)
    Get #2, 2, q
    Debug.Print "fixed: ["; q.label; "]["; q.unit; "]"; Len(q.label)
    Close #2
    Dim f As String * 6
    f = "Grüße"
    Open "text_bytes_fixed.bin" For Binary As #2
    Put #2, 1, f
    f = ""
    Get #2, 1, f
    Debug.Print "fixed variable: ["; f; "]"; Len(f); LOF(2)
    Close #2

    ' Valid UTF-8 stays one character a code point, in text the script writes.
    Open "text_bytes_utf8.txt" For Output As #1
    Print #1, "Temp°C 12.5 µm/m €"
    Close #1
    Open "text_bytes_utf8.txt" For Input As #1
    Line Input #1, s
    Close #1
    Debug.Print "utf-8: "; Len(s); Mid(s, 8, 4); AscW(Mid(s, 5, 1)); Asc(Right(s, 1)); FileLen("text_bytes_utf8.txt")
    Debug.Print "chr: "; Len(Chr(128) & Chr(176)); AscW(Chr(128)); Asc(Chr(233)); Asc(ChrW(937))

    ' A byte read by Get changes case as its Windows-1252 character does, as
    ' the same character typed: µ's capital is the Greek Μ the code page lacks.
    WriteBytes "text_bytes_case.bin", Array(181, 255, 233, 138, 223, 201)
    Dim one As String * 1, typedCase As Variant, k As Integer
    typedCase = Array("µ", "ÿ", "é", "Š", "ß", "É")
    Open "text_bytes_case.bin" For Binary As #1
    For k = 0 To 5
        Get #1, k + 1, one
        Debug.Print "case"; Asc(one); ": "; UCase(one); LCase(one); UCase(one) = UCase(typedCase(k)); _
            LCase(one) = LCase(typedCase(k)); Asc(UCase(one)); AscW(UCase(one)); AscW(LCase(one))
    Next
    Close #1
    Kill "text_bytes_*.*"
End Sub
