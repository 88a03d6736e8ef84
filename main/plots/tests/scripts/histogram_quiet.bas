' A two-axis rainflow matrix in a quiet run: nobody answers the dimension
' question, so its table and its plot take the split the dialog proposes.
Dim failures As Long

Sub Check(ok As Boolean, what As String)
    If Not ok Then
        failures = failures + 1
        Debug.Print "FAILED: " & what
    End If
End Sub

Sub Main()
    Dim rf As New Rainflow, matrix As Object, before As Long
    rf.Channels.AddFile Application.InstallDir & "/Examples/StrainGaugeRecording.quf"
    rf.Output = Application.NextAvailableOutputName("QuietMatrix")
    Check rf.Run(), "Rainflow.Run"
    ChannelsList.Clear
    ChannelsList.AddFile rf.Output
    Set matrix = ChannelsList.Item(1)
    Check matrix.NumDims = 3, "a matrix of two axes, not " & matrix.NumDims
    Check Len(matrix.HistogramString) > 0, "the first HistogramString is a table"
    before = Plots.Count
    Application.DoSinglePlot ChannelsList.Item(2)
    Check Plots.Count = before + 1, "a plot of the second matrix stays"
    Check Plots.Item(Plots.Count).PlotType = "Histogram", "the plot is a histogram"
    Check Plots.Item(Plots.Count).Bitmap(Application.OutputFilesDir & "/matrix.bmp", 4, 3, ""), "it draws"
    Debug.Print "histogram plots: " & Plots.Count - before
    Debug.Print "failures: " & failures
End Sub
