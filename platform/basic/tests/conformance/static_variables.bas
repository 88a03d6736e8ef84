' A Static local keeps its value between calls; a Dim local starts afresh.
Function Counter()
    Static calls As Long
    Dim fresh As Long
    calls = calls + 1
    fresh = fresh + 1
    Counter = calls * 10 + fresh
End Function

Function Other()
    Static calls As Long
    calls = calls + 100
    Other = calls
End Function

Sub Main()
    Debug.Print Counter(); Counter(); Counter()
    Debug.Print Other(); Other()
End Sub
