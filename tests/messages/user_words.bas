' One situation of the table of messages (user_words.sh), named by the first
' parameter; the second is a folder to work in, the third a Quf file.
Sub FillDescriptors()
    ' Every descriptor the process may have, each a read of this script.
    Dim i As Long, told As Boolean
    On Error Resume Next
    For i = 1 To 500
        Open Application.CurrentMacroFile For Input As #((i Mod 500) + 1)
        If Err.Number <> 0 And Not told Then
            Debug.Print "Open: error " & Err.Number & " " & Err.Description
            told = True
        End If
        Err.Clear
    Next i
    On Error GoTo 0
End Sub

Sub Main()
    Dim row As String, folder As String, recording As String
    row = Application.GetParam(1)
    folder = Application.GetParam(2)
    recording = Application.GetParam(3)
    Dim listed As New ChannelsCollection
    listed.Init
    Select Case row
    Case "open"
        FillDescriptors
    Case "addfile"
        FillDescriptors
        listed.AddFile recording
        Debug.Print "listed " & listed.Count
    Case "save"
        Dim wf As New WriteFile
        listed.AddFile recording
        wf.OutputType = wfQUF
        wf.Channels.Add listed(1)
        wf.Output = folder & "/saved.quf"
        FillDescriptors
        Debug.Print "saved " & wf.Run()
    Case "comma"
        listed.AddFile folder & "/run 7, which failed.quf"
        Debug.Print "listed " & listed.Count
    End Select
End Sub
