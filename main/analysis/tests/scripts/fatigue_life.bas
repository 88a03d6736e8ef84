' The five fatigue analyses on the bending gauge of the example recording, as
' a script runs them: a material from the materials list, then strain life,
' stress life, load life, weld life and crack growth, each printing its life.
Dim failures As Long

Sub Check(ok As Boolean, what As String)
    If Not ok Then
        failures = failures + 1
        Debug.Print "FAILED: " & what
    End If
End Sub

' Runs an analysis on the gauge into a new result file and prints its life.
Sub RunOn(a As Object, gauge As Object, stem As String, title As String)
    a.Channels.Add gauge
    a.Output = Application.NextAvailableOutputName(stem)
    If a.Run() Then
        Debug.Print title & ": " & Format(a.BlocksToFailure, "0.000E+00") & " blocks"
        Check FileExists(a.Output), title & " wrote " & a.Output
    Else
        Check False, title & " ran"
    End If
End Sub

Sub Main()
    Dim recording As New ChannelsCollection, gauge As Channel
    recording.Init
    recording.AddFile Application.InstallDir & "/Examples/StrainGaugeRecording.quf"
    Set gauge = recording(2)

    ' AISI 1045 hot rolled from the materials list.
    Dim ml As New MaterialsList, steel As Material, rows As Variant, i As Long
    rows = Split(ml.ResultString, vbCrLf)
    For i = 0 To UBound(rows)
        If Split(rows(i), vbTab)(0) = "AISI 1045 HR" Then ml.SetCurrentMaterial i + 1
    Next i
    Set steel = ml.SelectedMaterial
    Check steel.MaterialName = "AISI 1045 HR", "the list has AISI 1045 HR"

    Dim sl As New StrainLife
    Check sl.GetProperties(steel), "strain-life constants from the list"
    sl.AnalysisMode = enVariableAmplitude
    sl.KF = 2.5
    RunOn sl, gauge, "StrainLifeScript", "Strain life of " & gauge.ChanName

    Dim st As New StressLife
    st.AnalysisMode = snVariableAmplitude
    st.MaterialName = steel.MaterialName
    st.E = steel.E: st.SU = steel.SU: st.SY = steel.SY
    st.SLI = steel.SLI: st.SLS = steel.SLS
    st.KF = 2.5
    RunOn st, gauge, "StressLifeScript", "Stress life"

    ' A component whose load-life line runs through 2000 (microstrain) at
    ' 10^5 cycles with a slope of -0.2.
    Dim ll As New LoadLife
    ll.AnalysisMode = pnVariableAmplitude
    ll.ComponentName = "Lower arm"
    ll.LLS = -0.2
    ll.LLI = 2000 / (100000 ^ ll.LLS)
    RunOn ll, gauge, "LoadLifeScript", "Load life"

    ' BS 5400 class F, two standard deviations below the mean.
    Dim wl As New WeldLife
    wl.AnalysisMode = wnVariableAmplitude
    wl.WeldName = "BS 5400 Class F"
    wl.E = steel.E: wl.SU = steel.SU
    wl.BS5400Constant = 11995.4: wl.BS5400Slope = 3: wl.BS5400Delta = 0.604923
    wl.STDEV = 2
    RunOn wl, gauge, "WeldLifeScript", "Weld life"

    ' A 1 mm edge crack in a 50 mm plate, grown to failure.
    Dim cg As New CrackGrowth
    Check cg.GetProperties(steel), "crack-growth constants from the list"
    cg.AnalysisMode = cgVariableAmplitude
    cg.GeometryFactor = cgEdgeCrkPlateTension
    cg.CSI = 100
    cg.AI = 0.001: cg.Width = 0.05
    cg.ScaleFactor = 2
    RunOn cg, gauge, "CrackGrowthScript", "Crack growth"

    Debug.Print "failures: " & failures
End Sub
