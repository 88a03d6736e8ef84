' Reads the example strain recording through the channel objects: metadata,
' sample values, every channel with For Each, and a trapped automation error.
Sub Main()
    Dim recording As New ChannelsCollection
    Dim ch As Channel, values(0 To 2) As Double, n As Long, i As Integer
    recording.Init
    recording.AddFile Application.InstallDir & "/Examples/StrainGaugeRecording.quf"
    Debug.Print "Channels: " & recording.Count
    Set ch = recording.Item(1)
    Debug.Print ch.ChanName & " in " & ch.FullUnits
    Debug.Print ch.NumPoints & " points at " & ch.SampleRate & " samples/s"
    ch.SetPosition 0
    n = ch.GetDoubleBuffer(values, 3)
    For i = 0 To n - 1
        Debug.Print "  " & Format(values(i), "0.00")
    Next i
    ' The first pothole arrives at 6.2 s, scan 3100.
    ch.SetPosition 3100
    n = ch.GetDoubleBuffer(values, 1)
    Debug.Print "  at 6.2 s: " & Format(values(0), "0.00")
    For Each ch In recording
        ch.SetPosition 0
        ch.GetDoubleBuffer values, 1
        Debug.Print ch.ChanName & " starts at " & Format(values(0), "0.00")
    Next ch
    ' Arguments after a list, which takes none, go to its Item.
    Application.ChannelsList.AddFile Application.InstallDir & "/Examples/StrainGaugeRecording.quf"
    Debug.Print Application.ChannelsList(2).ChanName & ", " & ChannelsList(3).ChanName
    On Error GoTo NoSuchChannel
    Set ch = recording.Item(99)
    Debug.Print "item 99 was found"
    Exit Sub
NoSuchChannel:
    Debug.Print "Item(99): error " & Err.Number & ", " & Err.Description
End Sub
