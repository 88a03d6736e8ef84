' Lock and Unlock: the whole file, one record, a range, up to a record.
Sub Main
    Open "lock_records.dat" For Random As #1 Len = 4
    Put #1, 1, 11&
    Put #1, 2, 22&
    Put #1, 3, 33&
    Lock #1
    Unlock #1
    Lock #1, 2
    Dim v As Long
    Get #1, 2, v
    Debug.Print v
    Unlock #1, 2
    Lock #1, 1 To 3
    Unlock #1, 1 To 3
    Lock 1, To 2
    Unlock 1, To 2
    Debug.Print "locked and unlocked"
    Open "lock_text.txt" For Output As #2
    Lock #2, 5
    Print #2, "text files lock whole"
    Unlock #2, 5
    Close #2
    On Error Resume Next
    Lock #1, 0
    Debug.Print "record 0:"; Err.Number
    Err.Clear
    Lock #1, 3 To 2
    Debug.Print "backwards:"; Err.Number
    Err.Clear
    Lock #7
    Debug.Print "not open:"; Err.Number
    Close
    Kill "lock_records.dat"
    Kill "lock_text.txt"
End Sub
