// What a script reaches of its host: message and input boxes, DoEvents and
// the host's stop request; events bound by name prefix and the module
// instance user forms ask for.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "automation/class_builder.h"
#include "basic/engine.h"
#include "script_run.h"

namespace {

using vb::Variant;
namespace fs = std::filesystem;

// Answers from a list and records what the script asked.
struct ScriptedUi : basic::HostUi {
    std::vector<int> answers;
    std::vector<std::optional<std::string>> inputs;
    std::vector<std::string> asked;
    int MsgBox(const std::string& prompt, int buttons, const std::string& title) override {
        asked.push_back("MsgBox " + prompt + "|" + std::to_string(buttons) + "|" + title);
        int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) override {
        asked.push_back("InputBox " + prompt + "|" + title + "|" + defaultText);
        auto a = inputs.front();
        inputs.erase(inputs.begin());
        return a;
    }
};

const char* dialogScript = R"(
Sub Main()
    Dim answer As Integer
    answer = MsgBox("Delete 3 channels?", vbYesNo + vbQuestion, "Delete")
    Debug.Print answer = vbYes; answer
    MsgBox "Done"
    Debug.Print "[" & InputBox("Channel name", "Rename", "Strain1") & "]"
    Debug.Print "[" & InputBox("Gain") & "]"
End Sub
)";

TEST(HostUi, MsgBoxAndInputBoxGoThroughTheHost) {
    ScriptRun r;
    ScriptedUi ui;
    ui.answers = {6, 1};
    ui.inputs = {std::string("Force"), std::nullopt};
    r.engine.setHostUi(&ui);
    ASSERT_TRUE(r.engine.runSource(dialogScript)) << r.engine.ErrorText();
    EXPECT_EQ(r.output, "True 6 \n[Force]\n[]\n"); // a cancelled InputBox gives ""
    EXPECT_EQ(ui.asked, (std::vector<std::string>{
                            "MsgBox Delete 3 channels?|36|Delete", "MsgBox Done|0|",
                            "InputBox Channel name|Rename|Strain1", "InputBox Gain||"}));
}

TEST(HostUi, WithoutAHostMsgBoxAnswersOkAndInputBoxItsDefault) {
    ScriptRun r;
    ASSERT_TRUE(r.engine.runSource(dialogScript)) << r.engine.ErrorText();
    EXPECT_EQ(r.output, "False 1 \n[Strain1]\n[]\n");
}

TEST(Stop, DoEventsCallsTheHostWhichMayStopTheScript) {
    fs::path file = fs::temp_directory_path() / "basic_stop_in_doevents.txt";
    fs::remove(file);
    ScriptRun r;
    int calls = 0;
    r.engine.setDoEvents([&] {
        if (++calls == 3)
            r.engine.requestStop();
    });
    std::string source = "Sub Main()\n"
                         "  Open \"" +
                         file.string() +
                         "\" For Output As #1\n"
                         "  Dim i As Long\n"
                         "  For i = 1 To 10\n"
                         "    Print #1, i\n"
                         "    Debug.Print i\n"
                         "    DoEvents\n"
                         "  Next\n"
                         "  Debug.Print \"not reached\"\n"
                         "End Sub\n";
    EXPECT_TRUE(r.engine.runSource(source)) << r.engine.ErrorText();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(r.output, " 1 \n 2 \n 3 \n");
    EXPECT_FALSE(r.engine.IsBusy());
    // A stopped script did not reach its end: the file it was writing is not
    // put in place (there was none, so there is none), and the host hears so.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(r.engine.unwrittenFiles(), std::vector<std::string>{file.string()});

    // The request ended that run only.
    r.output.clear();
    r.engine.setDoEvents({});
    EXPECT_TRUE(r.engine.runSource(source)) << r.engine.ErrorText();
    EXPECT_EQ(r.output.substr(r.output.size() - 12), "not reached\n");
    EXPECT_TRUE(r.engine.unwrittenFiles().empty());
    fs::remove(file);
}

TEST(Stop, ARunawayLoopStopsWhenAnotherThreadAsks) {
    // Loops without DoEvents, one of them empty, and an error handler that
    // would otherwise resume forever.
    const char* loops[] = {
        "Sub Main()\n  Do\n  Loop\nEnd Sub\n",
        "Sub Main()\n  Dim x As Double\n  Do While True: x = x + 1: Loop\nEnd Sub\n",
        "Sub Main()\n  On Error Resume Next\nAgain:\n  Debug.Print;\n  GoTo Again\nEnd Sub\n",
        ("Sub Main()\n  Spin\nEnd Sub\nSub Spin()\n  While 1\n    Spin2\n  Wend\nEnd Sub\n"
         "Sub Spin2()\nEnd Sub\n"),
    };
    for (const char* source : loops) {
        ScriptRun r;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            r.engine.requestStop();
        });
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(r.engine.runSource(source)) << r.engine.ErrorText();
        stopper.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << source;
    }
}

// Without DoEvents, a script still lets the host pump its events every few
// hundred statements, in every kind of loop, empty ones too; a stop asked for
// there ends the run, which the engine then tells from a normal end.
TEST(Stop, TheBusyPumpReachesEveryLoopAndMayStopIt) {
    const char* loops[] = {
        "Sub Main()\n  Do\n  Loop\nEnd Sub\n",
        "Sub Main()\n  Dim i As Long\n  For i = 1 To 2000000000\n  Next\nEnd Sub\n",
        "Sub Main()\n  Dim x As Double\n  While True: x = x + 1: Wend\nEnd Sub\n",
        "Sub Main()\nAgain:\n  GoTo Again\nEnd Sub\n",
        ("Sub Main()\n  Dim v As Variant\n  For Each v In Array(1, 2)\n    Spin\n  Next\nEnd Sub\n"
         "Sub Spin()\n  Do\n  Loop\nEnd Sub\n"),
    };
    for (const char* source : loops) {
        ScriptRun r;
        int pumps = 0;
        r.engine.setBusyPump([&] {
            if (++pumps == 20)
                r.engine.requestStop();
        });
        EXPECT_TRUE(r.engine.runSource(source)) << r.engine.ErrorText();
        EXPECT_EQ(pumps, 20) << source;
        EXPECT_TRUE(r.engine.stoppedByRequest()) << source;
    }
    // A run that ends by itself, or by End, was not stopped.
    for (const char* source :
         {"Sub Main()\n  Debug.Print 1\nEnd Sub\n", "Sub Main()\n  End\nEnd Sub\n"}) {
        ScriptRun r;
        r.engine.setBusyPump([&] { r.engine.requestStop(); });
        ASSERT_TRUE(r.engine.runSource(source)) << r.engine.ErrorText();
        EXPECT_FALSE(r.engine.stoppedByRequest()) << source;
    }
}

TEST(Stop, ARequestWhileNothingRunsIsVoid) {
    ScriptRun r;
    r.engine.requestStop();
    ASSERT_TRUE(r.engine.runSource("Sub Main()\n  Debug.Print \"ran\"\nEnd Sub\n"));
    EXPECT_EQ(r.output, "ran\n");
}

// An event source as a control of a user form: its events reach the script
// through the handler BindEvents gave for it.
struct TestButton : vb::Object {
    std::string className() const override { return "TestButton"; }
    basic::Engine* engine = nullptr;
    Variant handler;

    // Raises an event: asks the handler for the sub and calls it.
    bool fire(const std::string& eventName, std::vector<Variant>& arguments) {
        std::vector<Variant> name{Variant(eventName)};
        Variant procedure = automation::typeLibrary().invoke(
            handler, "", automation::InvokeKind::PropertyGet, name);
        auto sub = std::dynamic_pointer_cast<basic::ScriptProcedure>(procedure.object());
        if (!sub)
            return false;
        engine->CallProc(sub, arguments);
        return true;
    }
};

void registerButton() {
    static bool done = false;
    if (done)
        return;
    done = true;
    automation::ClassBuilder<TestButton>("TestButton", "A button of a test form.")
        .event("Click", {{"Cancel", vb::VarType::Integer, false, true}})
        .event("DblClick", {})
        .registerIn(automation::typeLibrary());
}

const char* formScript = R"(
Dim clicks As Long

Sub Main()
    clicks = 10
End Sub

Private Sub MyButton_Click(Cancel As Integer)
    clicks = clicks + 1
    Debug.Print "clicked"; clicks
    If clicks > 11 Then Cancel = True
End Sub

Sub MyButton_Timer()
    Debug.Print 1 / 0
End Sub

Function MyButton_DblClick()
End Function

Sub Other_Click(Cancel As Integer)
    Debug.Print "wrong button"
End Sub
)";

TEST(BindEvents, AnEventFiredFromTheHostRunsThePrefixedSub) {
    registerButton();
    ScriptRun r;
    ASSERT_TRUE(r.engine.runSource(formScript, "form.bas")) << r.engine.ErrorText();
    auto button = std::make_shared<TestButton>();
    button->engine = &r.engine;
    button->handler = r.engine.BindEvents("MyButton_", Variant(vb::ObjectRef(button)));

    std::vector<Variant> cancel{Variant(int16_t(0))};
    ASSERT_TRUE(button->fire("Click", cancel));
    EXPECT_EQ(cancel[0], Variant(int16_t(0)));
    ASSERT_TRUE(button->fire("click", cancel)); // event names compare as Basic names do
    EXPECT_EQ(cancel[0], Variant(int16_t(-1))); // the by-reference Cancel came back changed
    EXPECT_EQ(r.output, "clicked 11 \nclicked 12 \n");

    // No sub for the event (a Function is no handler): an empty reference.
    std::vector<Variant> none;
    EXPECT_FALSE(button->fire("DblClick", none));
    EXPECT_FALSE(button->fire("OnChange", none));

    // An error in the handler reaches the host's caller.
    try {
        button->fire("Timer", none);
        ADD_FAILURE() << "the handler's error must reach the caller";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), vb::errDivisionByZero);
        EXPECT_EQ(r.engine.lastError()->line, 15);
    }
}

TEST(BindEvents, ASourceAndItsHandlerDoNotKeepEachOtherAlive) {
    registerButton();
    ScriptRun r;
    ASSERT_TRUE(r.engine.runSource(formScript, "form.bas")) << r.engine.ErrorText();
    std::weak_ptr<TestButton> watch;
    {
        auto button = std::make_shared<TestButton>();
        button->engine = &r.engine;
        button->handler = r.engine.BindEvents("MyButton_", Variant(vb::ObjectRef(button)));
        watch = button;
    }
    EXPECT_TRUE(watch.expired());
}

TEST(BindEvents, InstanceModuleAndFreeModule) {
    ScriptRun r;
    // Nothing loaded: no module to instance.
    EXPECT_FALSE(r.engine.InstanceModule("form"));
    fs::path out = fs::temp_directory_path() / "basic_free_module.txt";
    fs::remove(out);
    // A run that reaches its end closes what Main left open, so the file the
    // handler writes is opened by the handler itself.
    std::string source = "Dim n As Long\n"
                         "Sub Main()\n  n = 5\nEnd Sub\n"
                         "Sub Show()\n  n = n + 1\n  Open \"" +
                         out.string() +
                         "\" For Output As #1\n  Print #1, n\n  Debug.Print n\nEnd Sub\n"
                         "Sub Peek()\n  Debug.Print \"n =\"; n\nEnd Sub\n";
    ASSERT_TRUE(r.engine.runSource(source, "form.bas")) << r.engine.ErrorText();
    // The host names the module by its window's name or its file's path.
    for (const char* name : {"form.bas", "Form", "/scripts/FORM.BAS", "C:\\scripts\\form.bas"})
        EXPECT_TRUE(r.engine.InstanceModule(name)) << name;
    EXPECT_FALSE(r.engine.InstanceModule("forms"));

    auto show = r.engine.FindProc("Sub Show()");
    r.engine.CallProc(show, {});
    EXPECT_FALSE(fs::exists(out) && fs::file_size(out) > 0); // still open for output

    r.engine.FreeModule("Form");
    // Freeing closed the module's file: what the handler wrote is in place.
    std::ifstream in(out, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), " 6 \r\n");

    // A new instance starts with fresh module variables.
    EXPECT_TRUE(r.engine.InstanceModule("form"));
    r.engine.CallProc(r.engine.FindProc("Sub Peek()"), {});
    EXPECT_EQ(r.output, " 6 \nn = 0 \n");
    fs::remove(out);
}

} // namespace
