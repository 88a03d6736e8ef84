' Like: ? * # [list] [!list] and ranges; a pattern with an open bracket or
' a reversed range raises 93.
Sub Main
    Debug.Print "file.bas" Like "*.bas"; "file.bak" Like "*.bas"; "a1" Like "[a-c]#"; _
        "d1" Like "[a-c]#"; "x" Like "[!x]"; "y" Like "[!x]"
    Debug.Print "abc" Like "a*c"; "ac" Like "a*c"; "abcd" Like "a*c"; "" Like "*"; _
        "a*b" Like "a[*]b"; "aXb" Like "a?b"; "ABC" Like "a?c"; "a-b" Like "a[-]b"
    On Error Resume Next
    Dim r As Boolean
    r = "abc" Like "a[bc"
    Debug.Print "open bracket:"; Err.Number; Err.Description
    Err.Clear
    r = "b" Like "[z-a]"
    Debug.Print "reversed range:"; Err.Number
End Sub
