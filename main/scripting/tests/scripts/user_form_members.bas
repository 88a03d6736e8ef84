' A user form in a run without a user: the form and control members a
' script reads and writes, the refusals, and the Initialize call after Show.
Dim uf As Object, inits As Integer

Sub Main()
    Debug.Print "type 4: " & TypeName(UserForms.Add(4))
    Set uf = UserForms.Add()
    Debug.Print "new: " & uf.Caption
    uf.UserDialog 200, 100
    Debug.Print "dialog: " & uf.Caption
    uf.TextBox 5, 5, 50, 12, "Entry"
    uf.CheckBox 5, 20, 50, 10, "Tick", "Tick"
    uf.ListBox 60, 5, 50, 40, "", "Pick"
    uf.PushButton 60, 50, 40, 14, "Go", "Go"
    uf.Timer "Clock"
    uf.OptionGroup "Nothing"
    With uf.Controls("Entry")
        .Caption = "ignored"
        Debug.Print "text box: [" & .Caption & "] " & .Text
    End With
    With uf.Controls("Tick")
        .Caption = "Ticked"
        .value = 1
        Debug.Print "check box: " & .Caption & " " & .value
    End With
    With uf.Controls("Pick")
        .AddItem "a"
        .AddItem "b"
        Debug.Print "list: " & .ListIndex
        .ListIndex = 1
        Debug.Print "list: " & .ListIndex & " " & .Text
        .Clear
        Debug.Print "list cleared: " & .ListIndex
    End With
    uf.Controls("Go").AddItem "x"
    uf.Controls("Go").Clear
    With uf.Controls("Clock")
        .Interval = 32767
        Debug.Print "timer: " & .Interval & " [" & .Caption & "] " & .Enabled
    End With
    uf.Controls("Entry").Left = 50
    Debug.Print "left: " & uf.Controls("Entry").Left & " count " & uf.Controls.Count
    On Error Resume Next
    uf.PushButton 1, 1, 1, 1, "again", "Go"
    Debug.Print "same name: " & Err.Number & " count " & uf.Controls.Count
    Err.Clear
    uf.UserDialog 32760, 1
    Debug.Print "overflow: " & Err.Number
    Err.Clear
    On Error GoTo 0
    uf.UserDialog 200, 100, "Members"
    uf.Width = 100
    Debug.Print "width before show: " & (uf.Width <> 100)
    uf.Show
    Dim t As Single
    t = Timer
    Do While inits = 0 And Timer - t < 5
        DoEvents
    Loop
    Debug.Print "visible: " & uf.Visible & " inits " & inits
    uf.ClearPopupMenu
    uf.AddPopup "a", "First", True
    uf.AddPopup "b", "Second"
    Debug.Print "popup: [" & uf.PopupSelection & "]"
    UserForms.Remove 1
    Debug.Print "removed: " & UserForms.Count
End Sub

Sub Initialize(uform As UserForm)
    inits = inits + 1
    Debug.Print "init: " & uform.Caption
End Sub
