' RelativeDamage end to end: its enum set and read back with the refusals,
' then a run over the example recording checked against damage sums this
' script works out itself, from the reversals a PeakValley run writes, by
' three-point rainflow counting with the residue counted as half cycles.
Dim failures As Long

Sub Check(ok As Boolean, what As String)
    If Not ok Then
        failures = failures + 1
        Debug.Print "FAILED: " & what
    End If
End Sub

' Sum of range^3 over the rainflow cycles of the values v(0 .. n-1).
Function DamageOf(v() As Single, n As Long) As Double
    Dim stack() As Double, size As Long, base As Long, i As Long, x As Double
    Dim p As Double, q As Double, total As Double
    ReDim stack(n)
    For i = 0 To n - 1
        x = v(i)
        Do While size - base >= 2
            p = stack(size - 2): q = stack(size - 1)
            If Abs(x - q) < Abs(q - p) Then Exit Do
            If size - base = 2 Then
                ' The oldest open point can no longer close: it is residue.
                If Abs(x - q) > Abs(q - p) Then base = base + 1
                Exit Do
            End If
            total = total + Abs(q - p) ^ 3
            size = size - 2
        Loop
        stack(size) = x
        size = size + 1
    Next i
    For i = 1 To size - 1
        total = total + 0.5 * Abs(stack(i) - stack(i - 1)) ^ 3
    Next i
    DamageOf = total
End Function

' The cell of a tab-separated table: row and column from 0.
Function Cell(table As String, row As Long, col As Long) As String
    Dim rows() As String, cells() As String
    rows = Split(table, vbCrLf)
    cells = Split(rows(row), vbTab)
    Cell = cells(col)
End Function

Sub Main()
    Dim rd As New RelativeDamage, a As New Analysis, n As Long, v As Long
    Dim recording As String
    recording = Application.InstallDir & "/Examples/StrainGaugeRecording.quf"

    ' The enum: every value of the Limits, then one past them and the largest Long.
    a.Create "RelativeDamage"
    n = a.Limits("TimeToUse")
    Check n = 2, "TimeToUse has two choices, not " & n
    Check rd.TimeToUse = reldamRunTime, "a new RelativeDamage uses the run time"
    For v = 0 To n - 1
        rd.TimeToUse = v: Check rd.TimeToUse = v, "TimeToUse = " & v
    Next v
    rd.TimeToUse = reldamAcqTime
    Check a.Limit("TimeToUse", 2) = "AcqTime", "the second choice is AcqTime"
    On Error Resume Next
    Err.Clear
    rd.TimeToUse = 2147483647
    Check Err.Number = 6, "TimeToUse = 2147483647 gives error 6, not " & Err.Number
    On Error GoTo 0
    Check rd.TimeToUse = reldamAcqTime, "an overflow leaves the last value"
    rd.TimeToUse = n
    Check rd.TimeToUse = -1, "TimeToUse past its Limits holds no choice"
    rd.TimeToUse = -1
    Check rd.TimeToUse = -1, "TimeToUse = -1 holds no choice"
    a.Delete
    Check rd.ResultString() = "", "no table before a run"

    ' The run over every channel of the recording.
    rd.TimeToUse = reldamRunTime
    rd.Channels.AddFile recording
    Check rd.Run(), "RelativeDamage.Run"
    Dim table As String
    table = rd.ResultString()
    Check Cell(table, 0, 3) = "Damage", "the heading row names the damage"

    ' The reversals, from a peak-valley run without hysteresis.
    Dim pv As New PeakValley, reversals As New ChannelsCollection, i As Long
    pv.Channels.AddFile recording
    pv.Output = Application.NextAvailableOutputName("RelativeDamageReversals")
    Check pv.Run(), "PeakValley.Run"
    reversals.Init
    reversals.AddFile pv.Output
    Check reversals.Count = rd.Channels.Count, "one reversal channel per input"
    Dim values() As Single, points As Long, expected As Double, got As Double, first As Double
    For i = 1 To reversals.Count
        points = reversals(i).NumPoints
        ReDim values(points - 1)
        reversals(i).SetPosition 0
        Check reversals(i).GetScaledBuffer(values, points) = points, "reversals of channel " & i
        expected = DamageOf(values, points)
        got = CDbl(Val(Cell(table, i, 3)))
        Check Abs(got - expected) <= 0.000005 * expected, "channel " & i & " damage " & got & _
            ", worked out " & expected
        Check Cell(table, i, 4) = "20", "channel " & i & " time " & Cell(table, i, 4)
        If i = 1 Then first = expected
        got = CDbl(Val(Cell(table, i, 6)))
        Check Abs(got - expected / first) <= 0.00001 * expected / first, _
            "channel " & i & " relative damage " & got & ", worked out " & expected / first
    Next i
    Check Cell(table, 1, 7) = "1", "the reference's relative life is 1"
    Debug.Print "Relative damage of " & Cell(table, 2, 0) & ": " & Cell(table, 2, 6)
    Debug.Print "failures: " & failures
End Sub
