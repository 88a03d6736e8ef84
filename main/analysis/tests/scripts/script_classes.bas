' Every enum and property of the script analysis classes set and read back,
' then a statistics run and a rainflow run end to end.
Dim failures As Long

Sub Check(ok As Boolean, what As String)
    If Not ok Then
        failures = failures + 1
        Debug.Print "FAILED: " & what
    End If
End Sub

Sub SetEnum(obj As Object, prop As String, v As Long)
    Select Case prop
        Case "MatrixType": obj.MatrixType = v
        Case "TriggerType": obj.TriggerType = v
        Case "OutputType": obj.OutputType = v
    End Select
End Sub

Function GetEnum(obj As Object, prop As String) As Long
    Select Case prop
        Case "MatrixType": GetEnum = obj.MatrixType
        Case "TriggerType": GetEnum = obj.TriggerType
        Case "OutputType": GetEnum = obj.OutputType
    End Select
End Function

' Sets every value of an enum property that the kernel's Limits allow, reads
' each back; one past them holds no choice, 2147483647 overflows. It ends on
' the last value.
Sub RoundTripEnum(obj As Object, prop As String, key As String, typeName As String)
    Dim a As New Analysis, n As Long, v As Long
    a.Create typeName
    n = a.Limits(key)
    For v = 0 To n - 1
        SetEnum obj, prop, v
        Check GetEnum(obj, prop) = v, typeName & "." & prop & " = " & v
    Next v
    On Error Resume Next
    Err.Clear
    SetEnum obj, prop, n
    Check Err.Number = 0, typeName & "." & prop & " past its Limits is no error, not " & Err.Number
    ' MatrixType reads back the value the class holds, the others what is stored.
    If prop <> "MatrixType" Then
        Check GetEnum(obj, prop) = -1, typeName & "." & prop & " past its Limits holds no choice"
    End If
    Err.Clear
    SetEnum obj, prop, 2147483647
    Check Err.Number = 6, typeName & "." & prop & " = 2147483647 gives error 6, not " & Err.Number
    On Error GoTo 0
    SetEnum obj, prop, n - 1
    a.Delete
End Sub

' The text that enum value v stores: the kernel lists its choices in the
' order of the enum.
Sub CheckEnumText(typeName As String, key As String, v As Long, expected As String)
    Dim a As New Analysis
    a.Create typeName
    Check a.Limit(key, v + 1) = expected, typeName & "." & key & " = " & v & " stores '" & _
        a.Limit(key, v + 1) & "', not '" & expected & "'"
    a.Delete
End Sub

Sub CheckOutputTypes(typeName As String)
    CheckEnumText typeName, "OutputType", otype32BitFloat, "FLOAT_32BIT"
    CheckEnumText typeName, "OutputType", otype16BitInteger, "INTEGER_16BIT"
    CheckEnumText typeName, "OutputType", otype8BitInteger, "INTEGER_8BIT"
End Sub

' The histogram type of the matrix that a run with the given MatrixType writes.
Function MatrixRunType(obj As Object, matrixType As Long, recording As String, stem As String) As String
    Dim result As New ChannelsCollection
    obj.MatrixType = matrixType
    obj.Channels.AddFile recording
    obj.Output = Application.NextAvailableOutputName(stem)
    Check obj.Run(), stem & ".Run"
    ' The result is whole and closed when Run returns: opening it changes nothing.
    Dim written As Long
    written = FileLen(obj.Output)
    result.Init
    result.AddFile obj.Output
    Check FileLen(obj.Output) = written, stem & " result whole after Run (" & written & " bytes)"
    MatrixRunType = result(1).HistogramType
End Function

Sub Main()
    Dim rf As New Rainflow, pv As New PeakValleyMatrix, tal As New TimeAtLevel
    Dim th As New TimeHistory, pk As New PeakValley, bh As New BurstHistory
    Dim calc As New Calculator, st As New Statistics
    Dim recording As String
    recording = Application.InstallDir & "/Examples/StrainGaugeRecording.quf"

    ' Plain properties of every type.
    rf.Hysteresis = 2.5: Check rf.Hysteresis = 2.5, "Rainflow.Hysteresis"
    rf.TriggerChannelIndex = 3: Check rf.TriggerChannelIndex = 3, "Rainflow.TriggerChannelIndex"
    rf.UseTrigger = True: Check rf.UseTrigger = True, "Rainflow.UseTrigger"
    rf.NumBins = 64: Check rf.NumBins = 64, "Rainflow.NumBins"
    rf.LowerBound = -500: Check rf.LowerBound = -500, "Rainflow.LowerBound"
    rf.UpperBound = 500: Check rf.UpperBound = 500, "Rainflow.UpperBound"
    pv.NumBins = 32: Check pv.NumBins = 32, "PeakValleyMatrix.NumBins"
    Check pv.BinType = binEvenlyDivided, "a new PeakValleyMatrix bins evenly"
    Check rf.MatrixType = mtypeRangeMean, "a new Rainflow reads mtypeRangeMean"
    RoundTripEnum rf, "MatrixType", "MatrixType", "Rainflow"
    RoundTripEnum pv, "MatrixType", "MatrixType", "PeakValleyMatrix"
    rf.BinType = binUserDefined: Check rf.BinType = binUserDefined, "Rainflow.BinType"
    rf.BinType = binEvenlyDivided: Check rf.BinType = binEvenlyDivided, "Rainflow.BinType back"
    RoundTripEnum rf, "TriggerType", "TriggerType", "Rainflow"
    RoundTripEnum tal, "TriggerType", "TriggerType", "TimeAtLevel"
    RoundTripEnum th, "TriggerType", "TriggerType", "TimeHistory"
    RoundTripEnum pk, "TriggerType", "TriggerType", "PeakValley"
    RoundTripEnum bh, "TriggerType", "TriggerType", "BurstHistory"
    RoundTripEnum th, "OutputType", "OutputType", "TimeHistory"
    RoundTripEnum pk, "OutputType", "OutputType", "PeakValley"
    RoundTripEnum bh, "OutputType", "OutputType", "BurstHistory"
    CheckEnumText "Rainflow", "MatrixType", mtypeRangeMean, "RangeMean"
    CheckEnumText "PeakValleyMatrix", "MatrixType", mtypeRangeOnly, "RangeOnly"
    CheckEnumText "Rainflow", "MatrixType", mtypeToFrom, "ToFrom"
    CheckEnumText "Rainflow", "TriggerType", trgGate, "Gate"
    CheckEnumText "TimeAtLevel", "TriggerType", trgTrigger, "Trigger"
    CheckEnumText "TimeHistory", "TriggerType", trgOneShot, "OneShot"
    CheckEnumText "PeakValley", "TriggerType", trgGate, "Gate"
    CheckEnumText "BurstHistory", "TriggerType", trgWhenTrue, "WhenTrue"
    CheckEnumText "BurstHistory", "TriggerType", trgFalseTrue, "FalseTrue"
    CheckEnumText "TimeAtLevel", "BinType", binUserDefined, "UserDefined"
    CheckOutputTypes "TimeHistory"
    CheckOutputTypes "PeakValley"
    CheckOutputTypes "BurstHistory"
    Dim thNew As New TimeHistory
    Check thNew.OutputType = otype32BitFloat, "a new TimeHistory writes 32-bit floats"
    tal.BinType(2) = binUserDefined: Check tal.BinType(2) = binUserDefined, "TimeAtLevel.BinType(2)"
    ' The matrix written is the one asked for.
    Dim rfRun As New Rainflow, pvRun As New PeakValleyMatrix, histType As String
    histType = MatrixRunType(rfRun, mtypeRangeOnly, recording, "ScriptRainflowRangeOnly")
    Check histType = "RF_RangeOnly", "mtypeRangeOnly writes RF_RangeOnly, not " & histType
    histType = MatrixRunType(pvRun, mtypeRangeMean, recording, "ScriptMatrixRangeMean")
    Check histType = "PVM_RangeMean", "mtypeRangeMean writes PVM_RangeMean, not " & histType
    ' TimeAtLevel's dimensions: as many as the kernel's "MaxHistDims" gives.
    Dim tala As New Analysis, d As Long
    tala.Create "TimeAtLevel"
    For d = 1 To tal.Channels.Count + tala.size("Dimensions")
        tal.NumBins(d) = 16 + d: Check tal.NumBins(d) = 16 + d, "TimeAtLevel.NumBins(" & d & ")"
        tal.LowerBound(d) = -d: Check tal.LowerBound(d) = -d, "TimeAtLevel.LowerBound"
        tal.UpperBound(d) = d: Check tal.UpperBound(d) = d, "TimeAtLevel.UpperBound"
    Next d
    tala.Delete
    On Error Resume Next
    Err.Clear
    n = tal.NumBins(0)
    Check Err.Number <> 0, "TimeAtLevel.NumBins(0) raises an error"
    On Error GoTo 0
    th.AddElapsedTime = True: Check th.AddElapsedTime = True, "TimeHistory.AddElapsedTime"
    pk.Slice = True: Check pk.Slice = True, "PeakValley.Slice"
    pk.Hysteresis = 1: Check pk.Hysteresis = 1, "PeakValley.Hysteresis"
    bh.MaxNumBursts = 7: Check bh.MaxNumBursts = 7, "BurstHistory.MaxNumBursts"
    bh.PreTriggerLength = 0.5: Check bh.PreTriggerLength = 0.5, "BurstHistory.PreTriggerLength"
    bh.PostTriggerLength = 1.5: Check bh.PostTriggerLength = 1.5, "BurstHistory.PostTriggerLength"
    calc.ID = "Twice": Check calc.ID = "Twice", "Calculator.ID"
    calc.Description = " with blanks ": Check calc.Description = " with blanks ", "Calculator.Description"
    calc.Units = "um/m": Check calc.Units = "um/m", "Calculator.Units"
    calc.UserMax = 10: Check calc.UserMax = 10, "Calculator.UserMax"
    calc.UserMin = -10: Check calc.UserMin = -10, "Calculator.UserMin"
    calc.Equation = "Chan1 * 2": Check calc.Equation = "Chan1 * 2", "Calculator.Equation"

    ' Statistics before a run: the missing values.
    Check st.filename(1) = "NA", "filename before a run"
    Check st.AxisUnits(1, 0) = "0", "AxisUnits before a run"
    Check st.Mean(1, 0) = 0, "Mean before a run"

    ' A statistics run over the example recording.
    st.Channels.AddFile recording
    Check st.Run(), "Statistics.Run"
    Debug.Print "Statistics of " & st.ChanName(1, 1) & ": mean " & Format(st.Mean(1, 1), "0.000") & _
        ", rms " & Format(st.RMS(1, 1), "0.000") & ", max at scan " & st.MaxScan(1, 1)
    Check st.RMS(1, 1) >= Abs(st.Mean(1, 1)), "RMS is at least the mean"
    Check st.ChanName(st.Channels.Count + 1, 1) = "NA", "a channel past the last reads NA"
    Check st.ChanName(0, 0) = "NA", "channel 0 reads NA"

    ' A rainflow run and a calculator run end to end into their output files.
    rf.Channels.AddFile recording
    rf.Output = Application.NextAvailableOutputName("ScriptRainflow")
    Check rf.Run(), "Rainflow.Run"
    calc.Channels.AddFile recording
    calc.Output = Application.NextAvailableOutputName("ScriptCalculator")
    Check calc.Run(), "Calculator.Run"
    Debug.Print calc.ResultString()
    Debug.Print "failures: " & failures
End Sub
