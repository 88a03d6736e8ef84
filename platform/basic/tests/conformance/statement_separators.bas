' ":" separates statements; in a single-line If every one of them is conditional.
Sub Show(text)
    Debug.Print text
End Sub

Sub Main()
    Dim a, b
    a = 1: b = 2: Show "both": Show a + b
    If a = 2 Then Show "wrong": Show "also wrong"
    If a = 1 Then Show "then 1": Show "then 2" Else Show "wrong"
    If a = 2 Then Show "wrong" Else Show "else 1": Show "else 2"
    Show "after"
    b = b + _
        10
    Show b
End Sub
