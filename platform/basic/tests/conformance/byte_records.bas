'#Uses "byte_files.cls"
' Byte statements move a byte a character: bytes read into a String (a
' String * n variable, a field of a Type, a Random file's record, Input$ of a
' Binary file) write back as the same bytes, whatever they are, and Len, Mid
' and Asc count a byte a character.
Dim files As New ByteFiles

Type Block
    data As String * 16
End Type

Type Magic
    tag As String * 4
    n As Integer
End Type

' Each character's code page byte, in hex.
Function Hexed(s As String) As String
    Dim i As Long, out As String
    For i = 1 To Len(s)
        out = out & Right("0" & Hex(Asc(Mid(s, i, 1))), 2) & " "
    Next
    Hexed = RTrim(out)
End Function

Sub Main()
    On Error Resume Next
    Kill "byte_records_*.*"
    On Error GoTo 0

    ' A record holding UTF-8 of two, three and four bytes, a lone FF, a NUL,
    ' a Windows-1252 degree and a cut lead: 16 bytes, 16 characters.
    files.Make "byte_records_16.bin", Array(&H41, &HC3, &HA9, &H42, &HE2, &H82, &HAC, &H43, _
        &HFF, 0, &HB0, &HC3, &HF0, &H9F, &H98, &H80)
    Dim f As String * 16
    Open "byte_records_16.bin" For Binary As #1
    Get #1, 1, f
    Close #1
    Debug.Print "string * 16:"; Len(f); Hexed(f)
    Open "byte_records_16_copy.bin" For Binary As #2
    Put #2, 1, f
    Close #2
    Debug.Print "put back:    "; files.Hexed("byte_records_16_copy.bin")
    Debug.Print "characters: "; Asc(Mid(f, 2, 1)); AscW(Mid(f, 2, 1)); Mid(f, 2, 1) = Chr(195); _
        Mid(f, 5, 3) = Chr(226) & Chr(130) & Chr(172); InStr(f, "B"); InStr(f, Chr(255))

    ' The same 16 bytes as a field of a Type, and through Input$.
    Dim blk As Block
    Open "byte_records_16.bin" For Binary As #1
    Get #1, 1, blk
    Seek #1, 1
    Dim taken As String
    taken = Input(16, #1)
    Close #1
    Open "byte_records_16_type.bin" For Binary As #2
    Put #2, 1, blk
    Put #2, 17, taken
    Close #2
    Debug.Print "type, input: "; files.Hexed("byte_records_16_type.bin"); Len(taken); taken = f

    ' A Random file's record: a magic of four bytes and an Integer.
    files.Make "byte_records_magic.dat", Array(&H41, &HC3, &HA9, &H42, 7, 0)
    Dim m As Magic
    Open "byte_records_magic.dat" For Random As #1 Len = 6
    Get #1, 1, m
    Debug.Print "magic:"; Len(m.tag); m.n; m.tag = "A" & Chr(195) & Chr(169) & "B"
    m.n = 8
    Put #1, 2, m
    m.tag = "Ωé" & Chr(233) & "€"
    Put #1, 3, m
    Close #1
    Debug.Print "random: "; files.Hexed("byte_records_magic.dat")

    ' What Put writes of typed and built characters: the code page byte
    ' each, the UTF-8 of one the code page lacks; Random strings after their
    ' length.
    Dim t As String
    t = "é" & Chr(233) & "€" & Chr(128) & "😀"
    Open "byte_records_put.bin" For Binary As #1
    Put #1, , t
    Close #1
    t = "°" & Chr(176)
    Open "byte_records_put.dat" For Random As #1 Len = 8
    Put #1, 1, t
    Close #1
    Debug.Print "put: "; files.Hexed("byte_records_put.bin"); " | "; files.Hexed("byte_records_put.dat")

    ' A WAV header whose data length bytes are C2 B0: 44 characters, each
    ' field read with Mid and Asc.
    files.Make "byte_records.wav", Array(&H52, &H49, &H46, &H46, &HE6, &HB0, 0, 0, _
        &H57, &H41, &H56, &H45, &H66, &H6D, &H74, &H20, 16, 0, 0, 0, 1, 0, 2, 0, _
        &H44, &HAC, 0, 0, &H10, &HB1, 2, 0, 4, 0, 16, 0, _
        &H64, &H61, &H74, &H61, &HC2, &HB0, 0, 0)
    Dim h As String
    h = String(44, 0)
    Open "byte_records.wav" For Binary As #1
    Get #1, 1, h
    Close #1
    Debug.Print "wav:"; Len(h); Left(h, 4); Mid(h, 9, 4); Mid(h, 37, 4); _
        Asc(Mid(h, 23, 1)) + 256& * Asc(Mid(h, 24, 1)); _
        Asc(Mid(h, 25, 1)) + 256& * Asc(Mid(h, 26, 1)) + 65536 * Asc(Mid(h, 27, 1)); _
        Asc(Mid(h, 35, 1)); Asc(Mid(h, 41, 1)) + 256& * Asc(Mid(h, 42, 1)); Asc(Mid(h, 44, 1))

    ' 4 KB of every byte value, copied a character at a time by
    ' Chr(Asc(Mid())): the same bytes.
    Dim all() As Byte, i As Long, buf As String, copy As String
    ReDim all(0 To 4095)
    For i = 0 To 4095
        all(i) = (i * 37 + 11) Mod 256
    Next
    files.Make "byte_records_all.bin", all
    buf = String(4096, 0)
    Open "byte_records_all.bin" For Binary As #1
    Get #1, 1, buf
    Close #1
    For i = 1 To Len(buf)
        copy = copy & Chr(Asc(Mid(buf, i, 1)))
    Next
    Open "byte_records_all_copy.bin" For Binary As #1
    Put #1, 1, copy
    Close #1
    Debug.Print "all bytes:"; Len(buf); Len(copy); copy = buf; _
        files.Hexed("byte_records_all.bin") = files.Hexed("byte_records_all_copy.bin")

    ' 4 KB of pseudo-random bytes copied as 16-byte Type records.
    Dim x As Long
    x = 12345
    For i = 0 To 4095
        x = (x * 1103 + 12849) Mod 65536
        all(i) = x \ 256
    Next
    files.Make "byte_records_random.bin", all
    Open "byte_records_random.bin" For Binary As #1
    Open "byte_records_random_copy.bin" For Binary As #2
    For i = 0 To 255
        Get #1, i * 16 + 1, blk
        Put #2, i * 16 + 1, blk
    Next
    Close #1, #2
    Debug.Print "records:"; files.Hexed("byte_records_random.bin") = files.Hexed("byte_records_random_copy.bin")
    Kill "byte_records_*.*"
End Sub
