Const Pi = 3.14159
Private Const Greeting As String = "Hi"
Const TwoPi = Pi * 2

Enum Colour
    Red
    Green = 10
    Blue
End Enum

Type Point
    X As Double
    Y As Double
    Label As String
End Type

Function Moved(p As Point) As Point
    Dim q As Point
    q = p
    q.X = q.X + 1
    Moved = q
End Function

Sub Main()
    Const Local = "local"
    Debug.Print TwoPi; Greeting; Local
    Debug.Print Red; Green; Blue
    Dim p As Point, r As Point
    p.X = 1: p.Y = 2: p.Label = "p"
    r = p
    r.X = 100
    Debug.Print p.X; r.X; r.Label
    r = Moved(p)
    Debug.Print p.X; r.X
    With p
        .Y = .Y * 10
        Debug.Print .Label; .Y
    End With
End Sub
