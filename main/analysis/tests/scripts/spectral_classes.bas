' The script classes of the spectral, rate-changing and rosette analyses:
' every enum and property set and read back, then each analysis run once on
' the example recording.
Dim failures As Long

Sub Check(ok As Boolean, what As String)
    If Not ok Then
        failures = failures + 1
        Debug.Print "FAILED: " & what
    End If
End Sub

Sub SetEnum(obj As Object, prop As String, v As Long)
    Select Case prop
        Case "Window": obj.Window = v
        Case "Weighting": obj.Weighting = v
        Case "AverageType": obj.AverageType = v
        Case "SpectralUnits": obj.SpectralUnits = v
        Case "IntDiff": obj.IntDiff = v
        Case "FilterType": obj.FilterType = v
        Case "PassType": obj.PassType = v
        Case "Mode": obj.Mode = v
        Case "RosetteType": obj.RosetteType = v
        Case "ModulusUnits": obj.ModulusUnits = v
    End Select
End Sub

Function GetEnum(obj As Object, prop As String) As Long
    Select Case prop
        Case "Window": GetEnum = obj.Window
        Case "Weighting": GetEnum = obj.Weighting
        Case "AverageType": GetEnum = obj.AverageType
        Case "SpectralUnits": GetEnum = obj.SpectralUnits
        Case "IntDiff": GetEnum = obj.IntDiff
        Case "FilterType": GetEnum = obj.FilterType
        Case "PassType": GetEnum = obj.PassType
        Case "Mode": GetEnum = obj.Mode
        Case "RosetteType": GetEnum = obj.RosetteType
        Case "ModulusUnits": GetEnum = obj.ModulusUnits
    End Select
End Function

' Every value the kernel's Limits allow set and read back (at least as many
' as the enum has); one past them and -1 hold no choice (-1), 2147483647 is
' error 6 and changes nothing.
Sub RoundTripEnum(obj As Object, prop As String, typeName As String, enumCount As Long)
    Dim a As New Analysis, n As Long, v As Long
    a.Create typeName
    n = a.Limits(prop)
    Check n >= enumCount, typeName & "." & prop & " has " & n & " Limits for " & enumCount & " values"
    For v = 0 To n - 1
        SetEnum obj, prop, v
        Check GetEnum(obj, prop) = v, typeName & "." & prop & " = " & v
    Next v
    On Error Resume Next
    Err.Clear
    SetEnum obj, prop, n
    Check Err.Number = 0, typeName & "." & prop & " past its Limits is no error, not " & Err.Number
    Check GetEnum(obj, prop) = -1, typeName & "." & prop & " past its Limits holds no choice"
    SetEnum obj, prop, n - 1
    Err.Clear
    SetEnum obj, prop, -1
    Check Err.Number = 0, typeName & "." & prop & " = -1 is no error, not " & Err.Number
    Check GetEnum(obj, prop) = -1, typeName & "." & prop & " = -1 holds no choice"
    SetEnum obj, prop, n - 1
    Err.Clear
    SetEnum obj, prop, 2147483647
    Check Err.Number = 6, typeName & "." & prop & " = 2147483647 gives error 6, not " & Err.Number
    On Error GoTo 0
    Check GetEnum(obj, prop) = n - 1, typeName & "." & prop & " keeps its value after the overflow"
    a.Delete
End Sub

Sub CheckEnumText(typeName As String, key As String, v As Long, expected As String)
    Dim a As New Analysis
    a.Create typeName
    Check a.Limit(key, v + 1) = expected, typeName & "." & key & " = " & v & " stores '" & _
        a.Limit(key, v + 1) & "', not '" & expected & "'"
    a.Delete
End Sub

' The windows, weightings, averages and units of a spectral class.
Sub RoundTripSpectral(obj As Object, typeName As String)
    RoundTripEnum obj, "Window", typeName, 4
    RoundTripEnum obj, "Weighting", typeName, 4
    RoundTripEnum obj, "AverageType", typeName, 2
    RoundTripEnum obj, "SpectralUnits", typeName, 4
    obj.Blocksize = 512: Check obj.Blocksize = 512, typeName & ".Blocksize"
    obj.Overlap = 75: Check obj.Overlap = 75, typeName & ".Overlap"
    obj.dBRef = 0.002: Check obj.dBRef = 0.002, typeName & ".dBRef"
    obj.RMS = True: Check obj.RMS = True, typeName & ".RMS"
    obj.RMS = False: Check obj.RMS = False, typeName & ".RMS back"
End Sub

Sub SetNumber(obj As Object, prop As String, v As Variant)
    Select Case prop
        Case "Cutoff1": obj.Cutoff1 = v
        Case "Cutoff2": obj.Cutoff2 = v
        Case "Order": obj.Order = v
        Case "SampleRate": obj.SampleRate = v
        Case "Overlap": obj.Overlap = v
    End Select
End Sub

Function GetNumber(obj As Object, prop As String) As Variant
    Select Case prop
        Case "Cutoff1": GetNumber = obj.Cutoff1
        Case "Cutoff2": GetNumber = obj.Cutoff2
        Case "Order": GetNumber = obj.Order
        Case "SampleRate": GetNumber = obj.SampleRate
        Case "Overlap": GetNumber = obj.Overlap
    End Select
End Function

' A number outside what a class's run takes is no error: the member holds it
' as given, and a run waits until it is given one it takes.
Sub CheckStored(obj As Object, prop As String, v As Variant)
    Dim before As String
    before = CStr(GetNumber(obj, prop))
    On Error Resume Next
    Err.Clear
    SetNumber obj, prop, v
    Check Err.Number = 0, prop & " = " & v & " is no error, not " & Err.Number
    On Error GoTo 0
    Check CStr(GetNumber(obj, prop)) = CStr(v), prop & " = " & v & " reads " & GetNumber(obj, prop)
    SetNumber obj, prop, CDbl(before)
End Sub

Function Run(obj As Object, stem As String, what As String) As ChannelsCollection
    Dim result As New ChannelsCollection
    obj.Output = Application.NextAvailableOutputName(stem)
    Check obj.Run(), what & ".Run"
    result.Init
    result.AddFile obj.Output
    Check result.Count > 0, what & " wrote channels"
    Set Run = result
End Function

Sub Main()
    Dim ap As New AutoPower, flt As New Filter, ft As New FFT, ift As New IFFT, frf As New FRF
    Dim rs As New Resample, us As New Upsample, ros As New Rosette
    Dim recording As String, result As ChannelsCollection, values() As Double, i As Long
    recording = Application.InstallDir & "/Examples/StrainGaugeRecording.quf"

    ' Enums and properties.
    RoundTripSpectral ap, "AutoPower"
    RoundTripEnum ap, "IntDiff", "AutoPower", 5
    RoundTripSpectral frf, "FRF"
    RoundTripEnum ft, "Window", "FFT", 4
    RoundTripEnum flt, "Window", "Filter", 4
    RoundTripEnum flt, "FilterType", "Filter", 2
    RoundTripEnum flt, "PassType", "Filter", 4
    RoundTripEnum us, "Mode", "Upsample", 2
    RoundTripEnum ros, "RosetteType", "Rosette", 3
    RoundTripEnum ros, "ModulusUnits", "Rosette", 2
    CheckEnumText "AutoPower", "IntDiff", intdiffNone, "None"
    CheckEnumText "AutoPower", "AverageType", avgPeakHold, "Peak Hold"
    CheckEnumText "FRF", "SpectralUnits", spectralPSD, "PSD"
    CheckEnumText "FFT", "Window", wndFlatTop, "FlatTop"
    CheckEnumText "Filter", "FilterType", fltFIR, "FIR"
    CheckEnumText "Filter", "PassType", fltBandStop, "Band Stop"
    CheckEnumText "Upsample", "Mode", upsLeastCommonMultiple, "Least Common Multiple"
    CheckEnumText "Rosette", "RosetteType", rosetteDelta, "Delta"
    CheckEnumText "Rosette", "ModulusUnits", rosetteKsi, "ksi"
    frf.AverageType = avgPeakHold: frf.Weighting = wgtA
    frf.AverageType = avgStable
    Check frf.Weighting = wgtA, "FRF.AverageType leaves Weighting as it was"
    frf.StoreFRF = True: Check frf.StoreFRF = True, "FRF.StoreFRF"
    frf.StoreAutoPwr = True: Check frf.StoreAutoPwr = True, "FRF.StoreAutoPwr"
    frf.StoreXPwr = True: Check frf.StoreXPwr = True, "FRF.StoreXPwr"
    frf.StoreCoherence = True: Check frf.StoreCoherence = True, "FRF.StoreCoherence"
    frf.StoreODSFRF = True: Check frf.StoreODSFRF = True, "FRF.StoreODSFRF"
    flt.Order = 500: Check flt.Order = 500, "Filter.Order is not held to the help's range"
    flt.Cutoff1 = 0.1: Check flt.Cutoff1 = 0.1, "Filter.Cutoff1"
    flt.Cutoff2 = 0.3: Check flt.Cutoff2 = 0.3, "Filter.Cutoff2"
    flt.ZeroPhase = True: Check flt.ZeroPhase = True, "Filter.ZeroPhase"
    Check flt.obj Is flt, "Filter.obj is the Filter itself"
    rs.SampleRate = 1250.5: Check rs.SampleRate = 1250.5, "Resample.SampleRate"
    us.Factor = 3: Check us.Factor = 3, "Upsample.Factor"
    CheckStored flt, "Cutoff1", 7
    CheckStored flt, "Cutoff2", -0.5
    CheckStored flt, "Order", 0
    CheckStored rs, "SampleRate", 0
    CheckStored rs, "SampleRate", -100
    CheckStored ap, "Overlap", 100
    ros.Modulus = 29000: Check ros.Modulus = 29000, "Rosette.Modulus"
    ros.PoissonRatio = 0.29: Check ros.PoissonRatio = 0.29, "Rosette.PoissonRatio"
    ros.BeginAngle = -45: Check ros.BeginAngle = -45, "Rosette.BeginAngle"
    ros.EndAngle = 45: Check ros.EndAngle = 45, "Rosette.EndAngle"
    ros.AngleIncrement = 15: Check ros.AngleIncrement = 15, "Rosette.AngleIncrement"
    ros.OutputAxialStrain = True: Check ros.OutputAxialStrain = True, "Rosette.OutputAxialStrain"
    ros.OutputPrincipalStrain = True: Check ros.OutputPrincipalStrain = True, "OutputPrincipalStrain"
    ros.OutputTensileStrain = True: Check ros.OutputTensileStrain = True, "OutputTensileStrain"
    ros.OutputShearStrain = True: Check ros.OutputShearStrain = True, "OutputShearStrain"
    ros.OutputAxialStress = True: Check ros.OutputAxialStress = True, "OutputAxialStress"
    ros.OutputPrincipalStress = True: Check ros.OutputPrincipalStress = True, "OutputPrincipalStress"
    ros.OutputTensileStress = True: Check ros.OutputTensileStress = True, "OutputTensileStress"
    ros.OutputShearStress = True: Check ros.OutputShearStress = True, "OutputShearStress"
    ros.OutputVonMisesStress = False: Check ros.OutputVonMisesStress = False, "OutputVonMisesStress"

    ' Each analysis once on the example recording.
    ap.Window = wndHanning: ap.Blocksize = 1024: ap.Overlap = 50: ap.RMS = False: ap.dBRef = 0
    ap.AverageType = avgStable: ap.SpectralUnits = spectralPSD: ap.Weighting = wgtNone
    ap.IntDiff = intdiffNone
    ap.Channels.AddFile recording
    Set result = Run(ap, "ScriptAutoPower", "AutoPower")
    Debug.Print "AutoPower: " & result.Count & " spectra"

    flt.FilterType = fltButterworth: flt.PassType = fltLowPass: flt.Order = 4
    flt.Cutoff1 = 0.2: flt.ZeroPhase = False
    flt.Channels.AddFile recording
    ' A run never starts with another value than the one the script gave.
    flt.Cutoff1 = 7
    Check Not flt.Run(), "Filter.Run starts nothing while Cutoff1 holds 7"
    flt.Cutoff1 = 0.2
    Set result = Run(flt, "ScriptFilter", "Filter")
    Debug.Print "Filter: " & result.Count & " channels"

    ft.Window = wndUniform
    ft.Channels.AddFile recording
    Set result = Run(ft, "ScriptFFT", "FFT")
    ift.Channels.AddFile ft.Output
    Set result = Run(ift, "ScriptIFFT", "IFFT")
    Debug.Print "IFFT: " & result.Count & " records at " & result(1).SampleRate & "/s"

    ' The first gauge against twice itself: gain 2, coherence 1.
    Dim twice As New Calculator, pair As New ChannelsCollection
    twice.Channels.AddFile recording
    twice.Equation = "Chan1 * 2"
    twice.Output = Application.NextAvailableOutputName("ScriptTwice")
    Check twice.Run(), "Calculator.Run"
    frf.Window = wndHanning: frf.Blocksize = 256: frf.Overlap = 50: frf.Weighting = wgtNone
    frf.AverageType = avgStable: frf.SpectralUnits = spectralLinear: frf.dBRef = 0
    frf.StoreAutoPwr = False: frf.StoreXPwr = False: frf.StoreODSFRF = False
    frf.StoreFRF = True: frf.StoreCoherence = True
    pair.Init
    pair.AddFile recording
    frf.Channels.Add pair(1)
    frf.Channels.AddFile twice.Output
    Set result = Run(frf, "ScriptFRF", "FRF")
    Dim gainOk As Boolean, coherenceOk As Boolean, c As Long, n As Long
    For c = 1 To result.Count
        n = result(c).NumPoints
        ReDim values(n * (result(c).NumDims - 1) - 1)
        result(c).GetDoubleBuffer values, n
        If result(c).NumDims = 3 Then
            gainOk = True
            For i = 1 To n - 1
                If Abs(Sqr(values(2 * i) ^ 2 + values(2 * i + 1) ^ 2) - 2) > 0.0001 Then gainOk = False
            Next i
        Else
            coherenceOk = True
            For i = 1 To n - 1
                If Abs(values(i) - 1) > 0.0001 Then coherenceOk = False
            Next i
        End If
    Next c
    Check gainOk, "the FRF of twice the input is 2 at every line"
    Check coherenceOk, "the coherence of twice the input is 1 at every line"
    Debug.Print "FRF: " & result.Count & " channels"

    rs.SampleRate = 200
    rs.Channels.AddFile recording
    Set result = Run(rs, "ScriptResample", "Resample")
    Check result(1).SampleRate = 200, "Resample writes 200/s, not " & result(1).SampleRate

    us.Mode = upsLeastCommonMultiple
    us.Channels.AddFile recording
    Set result = Run(us, "ScriptUpsample", "Upsample")
    Check result(1).SampleRate = 500, "Upsample of one rate keeps it, not " & result(1).SampleRate
    us.Mode = upsFactor: us.Factor = 4
    Set result = Run(us, "ScriptUpsample", "Upsample")
    Check result(1).SampleRate = 2000, "Upsample by 4 writes 2000/s, not " & result(1).SampleRate

    ros.RosetteType = rosetteRectangular: ros.ModulusUnits = rosetteMpa
    ros.Modulus = 200000: ros.PoissonRatio = 0.3
    ros.Channels.AddFile recording
    ros.Channels.Remove 4
    Set result = Run(ros, "ScriptRosette", "Rosette")
    Debug.Print "Rosette: " & ros.ResultString()
    Debug.Print "failures: " & failures
End Sub
