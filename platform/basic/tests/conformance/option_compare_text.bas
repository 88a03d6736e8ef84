Option Compare Text

Sub Main()
    Debug.Print "ABC" = "abc"; "a" < "B"; InStr("Hello", "LL"); "FILE.BAS" Like "*.bas"
    Select Case "YES"
        Case "yes"
            Debug.Print "matched case-blind"
    End Select
    Debug.Print StrComp("a", "A", vbBinaryCompare)
End Sub
