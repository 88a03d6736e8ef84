' The ordered list as a script uses it; the test answers each dialog: OK at
' once, candidates of two groups picked in move mode, a copy-mode pick, a
' refused OK under the least number, and Cancel.
Sub Main()
    Dim presets As New OrderedList
    presets.AddCandidate "c"
    presets.AddChoice "first"
    presets.AddChoice "second"
    Debug.Print "title " & presets.Caption & ", help [" & presets.HelpTopic & "], mode " & presets.Mode
    Debug.Print "ok " & presets.GetNewList() & " " & presets.NumChoices & ": " & presets.GetChoice(1) & ", " & presets.GetChoice(2) & " [" & presets.GetChoice(0) & "][" & presets.GetChoice(3) & "]"

    Dim groups As New OrderedList
    groups.Caption = "Channels"
    groups.HelpTopic = "ChannelsList"
    groups.AddCandidate "A1", "A"
    groups.AddCandidate "B1", "B"
    groups.AddCandidate "A2", "A"
    Debug.Print "groups " & groups.GetNewList() & " " & groups.NumChoices & ": " & groups.GetChoice(1) & ", " & groups.GetChoice(2)

    Dim copies As New OrderedList
    copies.Mode = olCopy
    copies.MinimumChoices = 2
    copies.AddCandidate "x"
    copies.AddCandidate "y"
    Debug.Print "copies " & copies.GetNewList() & " " & copies.NumChoices & ": " & copies.GetChoice(1) & ", " & copies.GetChoice(2)

    Dim cancelled As New OrderedList
    cancelled.AddCandidate "z"
    Debug.Print "cancelled " & cancelled.GetNewList() & " " & cancelled.NumChoices
End Sub
