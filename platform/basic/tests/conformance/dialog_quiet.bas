' A dialog of the dialog language with nobody to show it to: its dialog
' function initializes it, Dialog answers OK and the record keeps the values.
Sub Main
    Dim units(2) As String
    units(0) = "mV": units(1) = "V": units(2) = "kV"
    Begin Dialog UserDialog 300, 120, "Channel", .DialogFunc
        Text 10, 10, 80, 14, "Name:", .NameLabel
        TextBox 90, 10, 120, 14, .Name
        CheckBox 10, 30, 120, 14, "Scaled", .Scaled
        DropListBox 10, 50, 100, 60, units(), .Unit
        OptionGroup .Filter
            OptionButton 150, 30, 80, 14, "None"
            OptionButton 150, 45, 80, 14, "Low pass"
        OKButton 10, 95, 60, 20
        CancelButton 80, 95, 60, 20
        PushButton 150, 95, 60, 20, "Apply", .Apply
    End Dialog
    Dim dlg As UserDialog
    dlg.Name = "strain 1"
    dlg.Unit = 1
    Debug.Print Dialog(dlg)
    Debug.Print dlg.Name; dlg.Scaled; dlg.Unit; dlg.Filter
    Dialog dlg
    Debug.Print "statement form ran"
    On Error Resume Next
    Debug.Print DlgValue("Scaled")
    Debug.Print "no dialog showing:"; Err.Number
    Err.Clear
    Debug.Print dlg.Nothing
    Debug.Print "no such field:"; Err.Number
    Err.Clear
    Debug.Print Dialog("text")
    Debug.Print "not a record:"; Err.Number
End Sub

Function DialogFunc(item As String, action As Integer, value As Long) As Boolean
    If action = 1 Then
        Debug.Print "init"; DlgCount(); DlgName(1); DlgType("Unit"); DlgText("NameLabel")
        Debug.Print DlgText("Name"); DlgValue("Unit"); DlgNumber("Apply"); DlgEnable("Apply")
        DlgValue "Scaled", 1
        DlgValue "Filter", 1
        DlgText "Name", DlgText("Name") & " (checked)"
        DlgEnable "Apply", False
        Debug.Print DlgEnable("Apply"); DlgValue("OptionButton2"); DlgListBoxArray("Unit")
    End If
End Function
