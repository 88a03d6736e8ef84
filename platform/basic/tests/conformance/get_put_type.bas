' Get and Put of a user-defined Type: fields in order, a String after its
' length, a String * n as n bytes, a Variant after its type, a dynamic array
' after its bounds; Random records padded to Len, Binary packed.
Type Sample
    Channel As Integer
    Value As Double
    Unit As String * 4
    Name As String
    Extra As Variant
    Points(1 To 2) As Long
    Tags() As Integer
End Type

Sub Main
    Dim a As Sample, b As Sample
    a.Channel = 7
    a.Value = 2.5
    a.Unit = "mV"
    a.Name = "strain"
    a.Extra = 99&
    a.Points(1) = 10
    a.Points(2) = 20
    ReDim t(0 To 2) As Integer
    t(0) = 1: t(1) = 2: t(2) = 3
    a.Tags = t
    Open "udt.bin" For Binary As #1
    Put #1, , a
    ' 2 + 8 + 4 + (2 + 6) + (2 + 4) + 8 + (2 + 8 + 6) = 52 bytes
    Debug.Print LOF(1)
    Get #1, 1, b
    Debug.Print b.Channel; b.Value; "[" & b.Unit & "]"; b.Name; b.Extra; TypeName(b.Extra)
    Debug.Print b.Points(1); b.Points(2); LBound(b.Tags); UBound(b.Tags); b.Tags(2)
    Dim bytes As String
    Seek #1, 11
    bytes = Input(4, #1)
    Debug.Print "[" & bytes & "]"; Asc(Mid(bytes, 3, 1))
    Close #1

    Open "udt.dat" For Random As #2 Len = 64
    a.Name = "second"
    Put #2, 2, a
    Debug.Print LOF(2)
    Get #2, 2, b
    Debug.Print b.Name; b.Tags(1)
    On Error Resume Next
    Close #2
    Open "udt.dat" For Random As #2 Len = 20
    Put #2, 1, a
    Debug.Print "record too long:"; Err.Number
    Close #2
    Kill "udt.bin"
    Kill "udt.dat"
End Sub
