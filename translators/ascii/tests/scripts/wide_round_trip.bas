' Wide text files through the program: channels of 128 and 2,000 written
' channel by channel into a text file (DatASCII) and read back with AddFile,
' every name and value checked. What came back, and the time each took, is
' written to the report file named by the first parameter. Run with
'   tazmero /Q /S<wide_round_trip.bas> /X <report file> <folder>
Dim report As Integer

Sub Main()
    Dim folder As String
    folder = Application.GetParam(2)
    report = FreeFile
    Open Application.GetParam(1) For Output As #report
    RoundTrip folder, 128
    RoundTrip folder, 2000
    Close #report
End Sub

Function Checked(n As Long) As String
    Dim i As Long, k As Long, c As Object, v(0 To 9) As Double, bad As Long
    If ChannelsList.Count <> n Then
        Checked = ChannelsList.Count & " channels"
        Exit Function
    End If
    For i = 1 To n
        Set c = ChannelsList.Item(i)
        If c.ChanName <> "Strain " & i Or c.NumPoints <> 10 Then
            bad = bad + 1
        Else
            c.SetPosition 0
            If c.GetDoubleBuffer(v, 10) <> 10 Then
                bad = bad + 1
            Else
                For k = 0 To 9
                    If v(k) <> i + k / 8 Then bad = bad + 1: Exit For
                Next k
            End If
        End If
    Next i
    Checked = n & " channels, " & bad & " wrong"
End Function

Sub RoundTrip(folder As String, n As Long)
    Dim i As Long, k As Long, c As Object, v(0 To 9) As Double, written As String
    Dim t As Single
    written = folder & "/wide" & n & ".txt"
    t = Timer
    ChannelsList.Clear
    For i = 1 To n
        ChannelsList.AddNew "TIMHIS", 2
        Set c = ChannelsList.Item(ChannelsList.Count)
        c.ChanName = "Strain " & i
        c.SampleRate = 100
        If c.NewWriteHeader(written, IIf(i = 1, whWrite, whAppend)) <> 1 Then
            Print #report, n & ": header of channel " & i & " not written"
            Exit Sub
        End If
        For k = 0 To 9
            v(k) = i + k / 8
        Next k
        If c.PutDoubleBuffer(v, 10) <> 10 Then
            Print #report, n & ": values of channel " & i & " not written"
            Exit Sub
        End If
    Next i
    ChannelsList.Clear
    ChannelsList.AddFile written
    Print #report, n & " DatASCII: " & Checked(n)
    Print #report, n & " seconds: " & Format(Timer - t, "0.0")
End Sub
