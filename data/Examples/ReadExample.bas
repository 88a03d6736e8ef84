' Opens the example strain recording, lists its channels and writes a
' summary to OutputFiles. Run it with: tazmero /Q /S<this file> /X
Sub Main()
    Dim f As String, outName As String, i As Integer, n As Integer
    f = Application.InstallDir & "/Examples/StrainGaugeRecording.quf"
    If Not Application.FileExists(f) Then
        f = Application.VBScriptDir & "/../Examples/StrainGaugeRecording.quf"
    End If
    ChannelsList.Clear
    ChannelsList.AddFile f
    n = ChannelsList.Count
    outName = Application.OutputFilesDir & "/ReadExample_result.txt"
    Open outName For Output As #1
    Print #1, "File: " & f
    Print #1, "Channels: " & n
    For i = 1 To n
        With ChannelsList.Item(i)
            ' The recording's format keeps no units, so FullUnits would only say "NA".
            Print #1, .ChanName & vbTab & .NumPoints & " points" & vbTab & _
                      .SampleRate & " samples/s"
        End With
    Next i
    Close #1
    Debug.Print "ReadExample: " & n & " channels in " & f & "; summary in " & outName
End Sub
