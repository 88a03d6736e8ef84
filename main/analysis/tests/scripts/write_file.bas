' WriteFile end to end: the output type table, then the example recording
' written to a Quf file and to one Tolva file per channel, each read back.
Dim failures As Long

Sub Check(ok As Boolean, what As String)
    If Not ok Then
        failures = failures + 1
        Debug.Print "FAILED: " & what
    End If
End Sub

Sub CheckRefused(wf As Object, v As Long)
    On Error Resume Next
    Err.Clear
    wf.OutputType = v
    Check Err.Number = 9, "OutputType = " & v & " gives error 9, not " & Err.Number
    On Error GoTo 0
End Sub

Sub Main()
    Dim wf As New WriteFile, recording As String, i As Long, n As Long
    recording = Application.InstallDir & "/Examples/StrainGaugeRecording.quf"

    Check wf.OutputType = wfQUF, "a new WriteFile writes Quf"
    wf.OutputType = wfQUV: Check wf.OutputType = 10, "wfQUV reads back 10"
    wf.OutputType = wfASCIIVision: Check wf.OutputType = 9, "wfASCIIVision reads back 9"
    For i = 0 To 12
        wf.OutputType = i: Check wf.OutputType = i, "OutputType = " & i
    Next i
    CheckRefused wf, 13
    CheckRefused wf, wfInvalidFormat
    Check wf.OutputType = 12, "a refused OutputType leaves the last one"
    wf.PadWithZeroes = 7: Check wf.PadWithZeroes = 7, "PadWithZeroes"
    wf.PadWithZeroes = 0
    wf.Delimiter = ",": Check wf.Delimiter = ",", "Delimiter"
    wf.OutputMetaData = False: Check wf.OutputMetaData = False, "OutputMetaData"
    wf.AddTimeChannel = True: Check wf.AddTimeChannel = True, "AddTimeChannel"
    Check wf.NumOutputNames = 0, "no output names before Output and channels"

    ' Every channel into one Quf file.
    Dim source As New ChannelsCollection, copy As New ChannelsCollection
    source.Init
    source.AddFile recording
    wf.OutputType = wfQUF
    wf.Channels.AddFile recording
    wf.Output = Application.NextAvailableOutputName("WriteFileScript")
    Check wf.NumOutputNames = 1, "one Quf file"
    Check wf.OutputNames(1) = wf.Output, "its name is Output"
    Check wf.Run(), "WriteFile.Run to Quf"
    copy.Init
    copy.AddFile wf.Output
    Check copy.Count = source.Count, "the Quf file holds every channel"
    For i = 1 To copy.Count
        Check copy(i).ChanName = source(i).ChanName, "channel " & i & " keeps its name"
        Check copy(i).NumPoints = source(i).NumPoints, "channel " & i & " keeps its points"
        Check copy(i).SampleRate = source(i).SampleRate, "channel " & i & " keeps its rate"
    Next i
    Debug.Print "Quf: " & copy.Count & " channels of " & copy(1).NumPoints & " points"

    ' A Tolva file holds one channel: one file for each, named after the channels.
    Dim dac As New WriteFile, perFile As New ChannelsCollection, stem As String
    dac.OutputType = wfDAC
    dac.Channels.AddFile recording
    stem = Application.OutputFilesDir & "/WriteFileScript.dac"
    dac.Output = stem
    n = dac.NumOutputNames
    Check n = source.Count, "one Tolva file per channel, not " & n
    Check dac.Run(), "WriteFile.Run to Tolva"
    perFile.Init
    For i = 1 To n
        Check FileExists(dac.OutputNames(i)), dac.OutputNames(i) & " is written"
        perFile.AddFile dac.OutputNames(i)
    Next i
    Check perFile.Count = n, "perFile Tolva file reads back one channel"
    Debug.Print "Tolva: " & n & " files, the first " & dac.OutputNames(1)
    Debug.Print "failures: " & failures
End Sub
