Sub Main()
    Debug.Print "a", "b"; "c"
    Debug.Print 1; -2; 3.5
    Debug.Print "no newline ";
    Debug.Print "continued"
    Debug.Print
    Debug.Print "x"; Null; True; #2024-01-02#
    Debug.Print 123456789012345#; 1E+16; 0.1 + 0.2
End Sub
