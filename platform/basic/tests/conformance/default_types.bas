' DefInt and its kin give names declared without As (and implicit ones)
' the type of their first letter.
DefInt I-K
DefLng L
DefDbl X-Z
DefStr S
DefBool B
DefDate D
DefCur C
DefSng F
DefObj O
DefVar V

Function Half(x)
    Half = x / 4
End Function

' DefStr S: the function returns a String
Function Scaled(n)
    Scaled = n * 2.6
End Function

Sub Main
    Dim i, l, x, s, b, d, c, f, o, v
    Debug.Print TypeName(i); " "; TypeName(l); " "; TypeName(x); " "; TypeName(s); " "; _
        TypeName(b); " "; TypeName(d); " "; TypeName(c); " "; TypeName(f); " "; _
        TypeName(o); " "; TypeName(v)
    i = 2.6
    k = 7.5
    Debug.Print i; k; TypeName(k); TypeName(undeclared)
    Debug.Print Half(10); TypeName(Half(10)); Scaled(2); TypeName(Scaled(2))
    Dim explicitType As Integer, s2 As Long
    Debug.Print TypeName(explicitType); " "; TypeName(s2)
End Sub
