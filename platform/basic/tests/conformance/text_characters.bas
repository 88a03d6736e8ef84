' Text functions count characters, not the bytes of UTF-8: ü, µ, ° and ß
' are one character each.
Sub Main
    Dim words, w
    words = Array("ümlaut", "Prüfung", "µm/m", "°C", "Grüße", "aé")
    ' Len, Left, Right, Mid, UCase, LCase, StrReverse of each
    For Each w In words
        Debug.Print w; Len(w); "|"; Left(w, 3); "|"; Right(w, 2); "|"; Mid(w, 2, 2); "|"; _
            Mid(w, 3); "|"; UCase(w); "|"; LCase(w); "|"; StrReverse(w)
    Next
    ' InStr, InStrRev, Replace and Split give and take character positions
    Debug.Print InStr("µm/m", "/"); InStr(3, "µm/m", "m"); InStrRev("µm/m", "m"); _
        InStrRev("µm/m", "m", 3); InStr("Grüße", "ß"); InStr("°C", "C")
    Debug.Print Replace("Grüße Grüße", "ü", "ue"); "|"; Replace("Prüfung", "u", "U", 3); "|"; _
        Replace("°C°C°C", "°", "deg ", 1, 2)
    Debug.Print Join(Split("µm/m;°C;Grüße", ";"), "+"); UBound(Split("ä ö ü"))
    ' Asc gives the system code page (Windows-1252); AscW and ChrW Unicode
    Debug.Print Asc("ümlaut"); Asc("µ"); Asc("°C"); Asc("€"); Asc("Ω"); AscW("Ω"); AscW("ü")
    Debug.Print Chr(252); Chr(181); Chr(176); Chr(128); ChrW(937); ChrW(8364); ChrW(-1280)
    ' Space, String and the Mid statement
    Debug.Print "[" & Space(2) & "]"; String(3, "ü"); String(2, "ßx"); String(4, 176); Len(String(5, "µ"))
    Dim s As String
    s = "Prüfung"
    Mid(s, 3, 1) = "ü"
    Mid(s, 4) = "ßX"
    Debug.Print s; Len(s)
    s = "Grüße"
    Mid(s, 1) = "°°°°°°°°"
    Debug.Print s; Len(s)
    ' StrComp and Option Compare Binary: by code, case counts
    Debug.Print StrComp("Grüße", "GRÜSSE"); StrComp("aé", "AÉ", vbTextCompare); _
        StrComp("äb", "ac", vbTextCompare); StrComp("äb", "ac", vbBinaryCompare); _
        StrComp("é", "e", vbTextCompare)
    ' Like: ? and [list] take one character
    Debug.Print "µm/m" Like "??/?"; "°C" Like "?C"; "Grüße" Like "Gr[äöü]?e"; _
        "Grüße" Like "Gr[!u]ße"; "ümlaut" Like "[a-z]*"; "Ümlaut" Like "Ü*"
    ' Fixed-length strings and LSet/RSet count characters
    Dim f As String * 4
    f = "µm/m/s"
    Debug.Print "[" & f & "]"; Len(f)
    f = "°C"
    Debug.Print "[" & f & "]"; Len(f)
    Dim g As String
    g = "123456"
    LSet g = "Grüße°"
    Debug.Print "[" & g & "]"
    RSet g = "°C"
    Debug.Print "[" & g & "]"
    LSet g = "Prüfungen"
    Debug.Print "[" & g & "]"
    ' Print's zones count characters
    Debug.Print "µm/m", "°C"; "|"
    Debug.Print "ümlaut"; Tab(10); "|"; Spc(2); "°"
End Sub
