' Shared by the quiet-run scripts of channel files: values i from `first`
' into a channel, and a check of a file's first channel (its points, those
' read, those not equal to their index).
Function Fill(c As Object, first As Long, n As Long) As Long
    Dim v() As Double, i As Long
    ReDim v(0 To n - 1)
    For i = 0 To n - 1
        v(i) = first + i
    Next i
    Fill = c.PutDoubleBuffer(v, n)
End Function
Function Check(path As String) As String
    Dim l As New ChannelsCollection, v() As Double, n As Long, got As Long, i As Long, bad As Long
    l.Init
    l.AddFile path
    If l.Count = 0 Then
        Check = "unread"
        Exit Function
    End If
    n = l(1).NumPoints
    ReDim v(0 To n)
    l(1).SetPosition 0
    got = l(1).GetDoubleBuffer(v, n)
    For i = 0 To got - 1
        If v(i) <> i Then bad = bad + 1
    Next i
    Check = n & " " & got & " " & bad
End Function
