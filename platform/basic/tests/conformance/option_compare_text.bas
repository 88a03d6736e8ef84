Option Compare Text

Sub Main()
    Debug.Print "ABC" = "abc"; "a" < "B"; InStr("Hello", "LL"); "FILE.BAS" Like "*.bas"
    Select Case "YES"
        Case "yes"
            Debug.Print "matched case-blind"
    End Select
    Debug.Print StrComp("a", "A", vbBinaryCompare)
    ' Letters beyond ASCII fold too; an accent still counts, after its letter
    Debug.Print "ÄRGER" = "ärger"; "é" = "e"; "äb" < "ac"; "é" > "e"; "Ω" = "ω"
    Debug.Print InStr("GRÜSSE grüße", "grüß"); Replace("µM/M", "µm", "mm"); _
        UBound(Split("aÉbéc", "é")); StrComp("Äpfel", "apfel"); StrComp("ÉTÉ", "été")
    Debug.Print "ÜBER" Like "über"; "Grüße" Like "GR[Ü]SSE"; "Öl" Like "[ö]L"
    Select Case "ÖL"
        Case "öl"
            Debug.Print "ÖL matched öl"
    End Select
    Select Case "älter"
        Case Is < "ALT"
            Debug.Print "wrong: before ALT"
        Case Is < "B"
            Debug.Print "älter sorts between ALT and B"
    End Select
End Sub
