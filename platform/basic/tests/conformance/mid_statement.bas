' Mid as a statement replaces characters in place; the text keeps its length.
Sub Main
    Dim s As String
    s = "abcdef"
    Mid(s, 2, 3) = "XYZW"
    Debug.Print s
    s = "abcdef"
    Mid(s, 5) = "123456"
    Debug.Print s
    s = "abcdef"
    Mid$(s, 1, 1) = "QR"
    Debug.Print s
    s = "abcdef"
    Mid(s, 3, 0) = "zz"
    Debug.Print s
    Dim v As Variant
    v = 12345
    Mid(v, 2) = "0"
    Debug.Print v; TypeName(v)
    On Error Resume Next
    s = "abc"
    Mid(s, 4) = "x"
    Debug.Print "start past the end:"; Err.Number; s
    Err.Clear
    Mid(s, 0) = "x"
    Debug.Print "start 0:"; Err.Number
    Err.Clear
    Mid(s, 1, -1) = "x"
    Debug.Print "negative length:"; Err.Number
    Err.Clear
    Mid(s, 1) = Null
    Debug.Print "Null:"; Err.Number; s
End Sub
