' The live monitors as scripts reach them: Application.RTPlots with its
' monitors, and the ring buffers and live spectra a script makes itself.
Dim failures As Integer

Sub Check(ok As Boolean, what As String)
    If Not ok Then
        failures = failures + 1
        Debug.Print "FAILED: "; what
    End If
End Sub

Sub Main()
    Dim plots As Object, m As Object, n As Long, failed As Boolean
    Set plots = Application.RTPlots
    plots.Clear
    Set m = plots.Add("StripChart")
    Check m.PlotMode = "StripChart", "the kind"
    Check m.ChansPerTab = 6, "six channels a tab"
    Check m.Caption = "Monitor #1", "the caption"
    Check m.WidthInSeconds = 30 And m.ShowMaxMin, "the defaults"
    Check plots.Add("stripchart") Is Nothing, "a kind in other letters is refused"
    plots.Add "Overlay"
    plots.Add "AngularGauge"
    Check plots.Count = 3, "three monitors"
    Check plots(2).PlotMode = "Overlay", "the default member"
    Check plots.CurPlot.PlotMode = "AngularGauge", "the latest one"
    plots.Move 3, -1
    Check plots.Item(2).PlotMode = "AngularGauge", "moved up"
    m.ChansPerTab = 0
    Check m.ChansPerTab = 1, "at least one channel a tab"
    m.Left = 40000
    m.Width = 6000
    m.Height = 4000
    Check m.Left = 40000, "twips past 32767"
    Check Not m.Visible, "never shown"
    m.Show
    Check m.Visible, "shown"
    m.Hide
    Check Not m.Visible, "hidden"
    Check m.Left = 40000 And m.Width = 6000, "its first show placed it where it was kept"
    Check m.RTChans.Count = 0, "no channels"
    On Error Resume Next
    n = m.Interval
    failed = Err.Number <> 0
    On Error GoTo 0
    Check failed, "Interval names a timer the window has not"
    On Error Resume Next
    m.WidthInSeconds = 0
    failed = Err.Number = 5
    On Error GoTo 0
    Check failed And m.WidthInSeconds = 30, "a chart of no width is refused"
    plots.Remove 1
    Check plots.Count = 2, "removed"
    plots.Clear
    Check plots.Count = 0, "cleared"
    Debug.Print "monitors: ok"

    Dim ring As New RTRingBufferCollection, t(2) As Double, x(2) As Double, y(2) As Double
    Dim at As Double, v As Variant, i As Integer
    For i = 0 To 2
        t(i) = i + 1
        x(i) = 10 * (i + 1)
        y(i) = 20 * (i + 1)
    Next
    Check ring.AddData(t, x, 0, 3), "X buffer"
    Check ring.AddData(t, y, 1, 3), "Y buffer"
    Check ring.GetData(at, v, 2), "an aligned read"
    Check at = 1 And v(0) = 10 And v(1) = 20, "time 1 with both values"
    Check ring.GetData(at, v, 2) And at = 2, "time 2"
    Check Not ring.GetData(at, v, 2), "time 3 waits for newer data"

    Dim fft As New RTFFT, size As Long, samples(511) As Double, spectrum As Variant
    size = 0
    fft.UpdateSize size
    Check size = 1, "a block of at least one sample"
    For i = 0 To 511
        samples(i) = 2
    Next
    Check fft.AddData(samples, 512), "512 samples"
    Check fft.GetData(spectrum), "a spectrum"
    Check spectrum(0) = 1024 And spectrum(1) = 0, "a constant is all in bin 0"
    Debug.Print "buffers: ok"

    ' A set-up groups no more channels a tab than the monitor has, and the
    ' monitor keeps the lowered number; a window that is never drawn (a quiet
    ' run) sets up the same.
    Dim setup As String, chans As Object
    setup = Application.OutputFilesDir & "/tabs.tcn"
    Open setup For Output As #1
    Print #1, "[Main]"
    Print #1, "DataFormat=QUV and QUF"
    Print #1, "[NetNode_1]"
    Print #1, "NodeName=ruxa1"
    Print #1, "NodeType=1"
    Print #1, "[ChanItem_1]"
    Print #1, "NumIDs=5"
    Print #1, "NodeName=ruxa1"
    Print #1, "Connector=C1"
    Print #1, "Prefix=SG"
    For i = 1 To 5
        Print #1, "ID_" & i & "=Strain_" & i
        Print #1, "FS_Min_" & i & "=-100"
        Print #1, "FS_Max_" & i & "=100"
    Next
    Print #1, "SampleRate=100"
    Close #1
    Check FCNodes.LoadSetup(setup), "the setup of five channels loads"
    Set chans = FCNodes.TotalChans
    Check chans.Count = 5, "five network channels"
    Set m = plots.Add("StripChart")
    For i = 1 To 3
        m.RTChans.Add chans(i)
    Next
    Check m.ChansPerTab = 6, "six a tab before the set-up"
    m.Show
    Check m.ChansPerTab = 3, "a strip chart of three channels: three a tab"
    Set m = plots.Add("QuvFFT")
    m.ChansPerTab = 4
    m.RTChans.Add chans(1)
    m.RTChans.Add chans(2)
    m.Show
    Check m.ChansPerTab = 2, "a spectrum of two channels: two a tab"
    Set m = plots.Add("Overlay")
    For i = 1 To 5
        m.RTChans.Add chans(i)
    Next
    m.Show
    Check m.ChansPerTab = 4, "more channels than a tab holds: four a tab, as set"
    Set m = plots.Add("AngularGauge")
    m.ChansPerTab = 6
    m.RTChans.Add chans(1)
    m.Show
    Check m.ChansPerTab = 6, "a gauge has no tabs to set up"
    plots.Clear
    Debug.Print "tabs: ok"
    Debug.Print "failures: " & failures
End Sub
