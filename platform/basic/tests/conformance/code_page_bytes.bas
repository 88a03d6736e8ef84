' Text built from character codes 128-255 is written by Put as the one byte
' each code names, into Binary and Random files; Print # and Write # write
' it as UTF-8, as they write text typed in the script.
Function Bytes(path As String) As String
    Dim b() As Byte, i As Long, out As String
    Open path For Binary Access Read As #9
    If LOF(9) > 0 Then
        ReDim b(LOF(9) - 1)
        Get #9, 1, b
        For i = 0 To UBound(b)
            out = out & Right("0" & Hex(b(i)), 2) & " "
        Next
    End If
    Close #9
    Bytes = FileLen(path) & ": " & RTrim(out)
End Function

Sub Main()
    Dim header As String, buf As String, copy As String, i As Integer
    On Error Resume Next
    Kill "code_page_*.*"
    On Error GoTo 0

    Open "code_page_one.bin" For Binary As #1
    Put #1, , Chr(233)
    Close #1
    Debug.Print "put chr(233): "; Bytes("code_page_one.bin")

    ' A header of 16 codes, some of them past 127, is 16 bytes.
    header = Chr(137) & "TZH" & Chr(13) & Chr(10) & Chr(26) & Chr(10) & Chr(0) & Chr(255) & _
        Chr(128) & Chr(159) & Chr(176) & Chr(181) & Chr(195) & Chr(7)
    Open "code_page_header.bin" For Binary As #1
    Put #1, , header
    Close #1
    Debug.Print "header: "; Len(header); Bytes("code_page_header.bin")

    ' A record copied byte by byte comes back the same.
    Open "code_page_record.bin" For Binary As #1
    buf = Chr(200) & Chr(1) & Chr(250) & "ab" & Chr(128) & Chr(0) & Chr(254) & _
        Chr(233) & Chr(10) & Chr(176) & Chr(255) & "xyz" & Chr(129)
    Put #1, , buf
    Close #1
    Open "code_page_record.bin" For Binary As #1
    buf = String(LOF(1), 0)
    Get #1, 1, buf
    Close #1
    For i = 1 To Len(buf)
        copy = copy & Chr(Asc(Mid(buf, i, 1)))
    Next
    Open "code_page_copy.bin" For Binary As #1
    Put #1, , copy
    Close #1
    Debug.Print "record: "; Bytes("code_page_record.bin")
    Debug.Print "copy:   "; Bytes("code_page_copy.bin")
    Debug.Print "same: "; copy = buf; Len(buf); Len(copy)

    ' Random: a String after its 16-bit length, the record padded to Len.
    Open "code_page_records.dat" For Random As #1 Len = 6
    buf = Chr(200) & "x"
    Put #1, 1, buf
    Close #1
    Debug.Print "random: "; Bytes("code_page_records.dat")

    ' Output: built and typed characters alike as UTF-8.
    Open "code_page_text.txt" For Output As #1
    Print #1, Chr(176); "C "; "°C"
    Write #1, Chr(233), "é", String(2, 181)
    Close #1
    Debug.Print "output: "; Bytes("code_page_text.txt")
    Open "code_page_text.txt" For Append As #1
    Print #1, Chr(128);
    Close #1
    Debug.Print "append: "; Bytes("code_page_text.txt")

    ' A code is still its character for the script.
    Debug.Print Len(Chr(233)); Asc(Chr(233)); AscW(Chr(128)); Chr(233) = "é"; _
        InStr("café", Chr(233)); UCase(Chr(233)) = "É"; StrComp(Chr(176) & "C", "°C")
    Kill "code_page_*.*"
End Sub
