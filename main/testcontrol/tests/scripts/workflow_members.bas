' The test-control members scripts reach through Application and FCNodes:
' the post-run task list, the internal command entry and the setup view.
Dim failures As Integer

Sub Check(ok As Boolean, what As String)
    If Not ok Then
        failures = failures + 1
        Debug.Print "FAILED: "; what
    End If
End Sub

Sub Main()
    Dim tasks As Object, t As Object, setup As String, n As Integer, text As String
    Set tasks = Application.PRTasks
    tasks.Clear
    Set t = tasks.Add("Script")
    t.FilePath = "/tmp/after run.bas"
    tasks.Add "Transfer"
    tasks.Add "OverPlot"
    Check tasks.Count = 3, "three tasks"
    Check tasks(1).TaskMode = "Script", "first task's mode"
    Check tasks.Item(1).FilePath = "/tmp/after run.bas", "first task's file"
    tasks.Move 1, 1
    Check tasks(2).TaskMode = "Script", "moved down one place"
    tasks.Remove 2
    Check tasks.Count = 2 And tasks(2).TaskMode = "OverPlot", "removed"
    tasks.Clear
    Check tasks.Count = 0, "cleared"
    Debug.Print "post-run tasks: ok"

    Check TypeName(Application.ExecuteCommand("getDataView Format=Sheet")) = "String", "GETDATAVIEW answers a text"
    Check IsEmpty(Application.ExecuteCommand("Other thing")), "an unknown verb answers Empty"
    Debug.Print "command entry: ok"

    setup = Application.OutputFilesDir & "/view.tcn"
    Open setup For Output As #1
    Print #1, "[Test_Info]"
    Print #1, "Title=Brake & ""wet"" run"
    Print #1, "Operator=J. Doe"
    Print #1, "[NetNode_1]"
    Print #1, "NodeName=127.0.0.1"
    Print #1, "NodeType=1"
    Close #1
    n = Application.TextWins.Count
    Check FCNodes.LoadSetup(setup), "the setup loads"
    FCNodes.ViewSetup
    Check Application.TextWins.Count = n + 1, "the setup view opens a text window"
    text = Application.TextWins(n + 1).Text
    Check InStr(text, "[Test_Info]") > 0, "the view shows the setup's section"
    Check InStr(text, "Title=Brake & ""wet"" run") > 0, "the view shows its values unchanged"
    Check InStr(text, "NodeName=127.0.0.1") > 0, "the view shows the unit"
    Debug.Print "setup view: ok"
    Debug.Print "failures: " & failures
End Sub
