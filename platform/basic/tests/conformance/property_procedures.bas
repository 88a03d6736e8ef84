Private mGain As Double
Private mLog As String

Property Get Gain() As Double
    Gain = mGain
End Property

Property Let Gain(value As Double)
    If value < 0 Then Err.Raise 5
    mGain = value
    mLog = mLog & "set " & value & ";"
End Property

Sub Main()
    Gain = 2.5
    Gain = Gain * 2
    Debug.Print Gain; mLog
End Sub
