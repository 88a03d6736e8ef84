' The fatigue script classes and the material classes: their enums over the
' kernel's Limits, the materials list, GetProperties, material files, the
' nominal loop, and two strain-life curve runs plotted by PlotResults.
Dim failures As Long

Sub Check(ok As Boolean, what As String)
    If Not ok Then
        failures = failures + 1
        Debug.Print "FAILED: " & what
    End If
End Sub

' The text an enum value stands for, as the class's analysis object lists it.
Function LimitText(typeName As String, key As String, v As Long) As String
    Dim a As New Analysis
    a.Create typeName
    LimitText = a.Limit(key, v + 1)
    a.Delete
End Function

Sub Main()
    Dim sl As New StrainLife, st As New StressLife, ll As New LoadLife
    Dim cg As New CrackGrowth, wl As New WeldLife

    ' Every class's modes stand for the texts the dialogs write.
    Check LimitText("StrainLifeUI", "AnalysisMode", enStressStrainPlot) = "StressStrainPlot", "enStressStrainPlot"
    Check LimitText("StressLife", "AnalysisMode", snStressLifePlot) = "StressLifePlot", "snStressLifePlot"
    Check LimitText("LoadLife", "AnalysisMode", pnLoadLifePlot) = "LoadLifePlot", "pnLoadLifePlot"
    Check LimitText("CrackGrowthUI", "AnalysisMode", dAdNPlot) = "dAdNPlot", "dAdNPlot"
    Check LimitText("WeldLife", "AnalysisMode", wnWeldLifePlot) = "WeldLifePlot", "wnWeldLifePlot"
    Check LimitText("StrainLifeUI", "AnalysisMode", enVariableAmplitude) = "VariableAmplitude", "enVariableAmplitude"
    sl.AnalysisMode = enConstantAmplitude: Check sl.AnalysisMode = 1, "StrainLife.AnalysisMode = 1"
    st.AnalysisMode = snStressLifePlot: Check st.AnalysisMode = snStressLifePlot, "StressLife.AnalysisMode"
    ll.AnalysisMode = pnLoadLifePlot: Check ll.AnalysisMode = 2, "LoadLife.AnalysisMode"
    wl.AnalysisMode = wnWeldLifePlot: Check wl.AnalysisMode = 2, "WeldLife.AnalysisMode"

    ' The 16th geometry is the corner crack.
    cg.GeometryFactor = cgCornerCrack
    Check cg.GeometryFactor = 15, "GeometryFactor reads back 15, not " & cg.GeometryFactor
    Check LimitText("CrackGrowthUI", "GEOM", cgCornerCrack) = "Corner Crack", "cgCornerCrack is 'Corner Crack'"
    cg.ClosureMode = cgFromMaxStress: Check cg.ClosureMode = 0, "ClosureMode"
    cg.percent = 5: Check cg.percent = 5, "percent"
    sl.NotchRule = enGlinka: Check sl.NotchRule = enGlinka, "NotchRule"
    Check LimitText("StrainLifeUI", "NOTCH", enGlinka) = "Glinka", "enGlinka is 'Glinka'"
    sl.MeanMode = enFatemi: Check sl.MeanMode = 4, "MeanMode"
    st.MeanMode = snNone: Check st.MeanMode = snNone, "StressLife.MeanMode"
    st.FatigueLimitMode = enLimitSlopeAsEntered: sl.FatigueLimitMode = enLimitSlopeEqualsSNSlope
    Check st.FatigueLimitMode = 2 And sl.FatigueLimitMode = 3, "FatigueLimitMode of both classes"
    wl.StressUnits = fatKSI: Check wl.StressUnits = 1, "StressUnits"
    wl.STDEV = 2: Check wl.STDEV = 2, "STDEV"
    ll.ComponentName = "Axle": Check ll.ComponentName = "Axle", "ComponentName"
    sl.OutputHysteresisLoops = True: Check sl.OutputHysteresisLoops, "OutputHysteresisLoops"
    sl.ScaleFactor = 2.5: sl.offset = -3: Check sl.ScaleFactor = 2.5 And sl.offset = -3, "SCALE and OFFSET"

    ' Outside the Limits, negative too: no choice, read as -1.
    Dim v As Variant
    For Each v In Array(-1, 34, 35)
        cg.GeometryFactor = v
        Check cg.GeometryFactor = -1, "GeometryFactor = " & v & " holds no choice"
    Next v
    cg.GeometryFactor = cgCornerCrack

    ' The nominal loop is the same four values every time.
    Check sl.NominalLoop.MaxStress = 300 And sl.NominalLoop.MinStress = -300, "NominalLoop stresses"
    Check sl.NominalLoop.MaxStrain = 0.003 And sl.NominalLoop.MinStrain = -0.003, "NominalLoop strains"

    ' A record goes by value on plain assignment, as a Type of the script does.
    Dim loop1 As StressStrainLoop, loop2 As StressStrainLoop, held As Variant
    Check loop1.MaxStress = 0 And loop1.MinStrain = 0, "a record starts with its fields at zero"
    On Error Resume Next
    Err.Clear
    loop1 = sl.NominalLoop
    Check Err.Number = 0, "record = member gives no error, not " & Err.Number & " " & Err.Description
    On Error GoTo 0
    Check loop1.MaxStress = 300 And loop1.MinStrain = -0.003, "the record holds the member's values"
    loop2 = loop1: held = loop1
    loop2.MaxStress = 1: held.MaxStress = 2
    Check loop1.MaxStress = 300 And loop2.MaxStress = 1 And held.MaxStress = 2, "each copy is its own"
    Dim notALoop As Double
    On Error Resume Next
    Err.Clear
    notALoop = sl.NominalLoop
    Check Err.Number = 13, "a record into a Double is a type mismatch, not " & Err.Number
    On Error GoTo 0

    ' The materials list: row 3 becomes the selected material.
    Dim ml As New MaterialsList, m As Material, rows As Variant
    Set m = ml.SelectedMaterial
    Check Not m Is Nothing, "a list has a selected material"
    rows = Split(ml.ResultString, vbCrLf)
    Check UBound(rows) >= 29, "the database lists its materials, not " & (UBound(rows) + 1)
    ml.SetCurrentMaterial 3
    Check ml.SelectedMaterial Is m, "SelectedMaterial is the same object"
    Check m.MaterialName = Split(rows(2), vbTab)(0), "row 3 is " & Split(rows(2), vbTab)(0) & ", not " & m.MaterialName
    Check m.SU = CDbl(Split(rows(2), vbTab)(2)), "row 3's SU"
    Check m.E = 207000, "row 3's E"
    Check ml.Run(), "MaterialsList.Run"

    ' GetProperties copies what "MatPropList" names, and says so.
    Check sl.GetProperties(m), "StrainLife.GetProperties answers True when it copied"
    Check sl.MaterialName = m.MaterialName And sl.SFP = m.SFP And sl.C = m.C, "strain-life constants copied"
    Check cg.GetProperties(m), "CrackGrowth.GetProperties"
    Check cg.CGI = m.CGI And cg.TSI = m.TSI, "crack-growth constants copied"
    Check Not sl.GetProperties(Nothing), "GetProperties of Nothing answers False"

    ' A material file round trip; a missing file leaves the material.
    Dim own As New Material, back As New Material, file As String
    own.MaterialName = "Test steel": own.E = 201000: own.CGI = 7E-12
    file = Application.OutputFilesDir & "/fatigue_classes.mat"
    own.Save file
    Check back.Load(file), "Material.Load"
    Check back.MaterialName = "Test steel" And back.E = 201000 And back.CGI = 7E-12, "material file round trip"
    Check Not back.Load(file & ".missing"), "a missing file is refused"
    Check back.E = 201000, "and the material stays"
    ' Load on the selected material leaves the list's current one in place.
    Check m.Load(file), "SelectedMaterial.Load"
    Check m.MaterialName = "Test steel", "the selected material wraps the loaded one"
    ml.SetCurrentMaterial 3
    Check ml.SelectedMaterial.MaterialName = "Test steel", "a row change does not reach a loaded material"

    ' Two strain-life curves: two files, each plotted (the test counts the plots).
    Dim first As String, second As String
    sl.AnalysisMode = enStrainLifePlot
    first = Application.NextAvailableOutputName("eNPlot")
    sl.Output = first
    Check sl.Run(), "eN curve run"
    sl.PlotResults sl.Output
    second = Application.NextAvailableOutputName("eNPlot")
    sl.Output = second
    Check sl.Run(), "second eN curve run"
    sl.PlotResults sl.Output
    Check Right(first, 16) = "eNPlot_00000.quf", "first curve file " & first
    Check Right(second, 16) = "eNPlot_00001.quf", "second curve file " & second

    Debug.Print "failures: " & failures
End Sub
