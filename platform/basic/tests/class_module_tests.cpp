// Class modules: instances made with New, each with its own variables,
// properties, methods, Me, Class_Initialize and Class_Terminate.
#include <gtest/gtest.h>

#include "basic/engine.h"
#include "script_run.h"

namespace {

using vb::Variant;

const char* counterClass = R"(
Private count As Long
Public Label As String
Private owner As Object

Private Sub Class_Initialize()
    count = 10
    Debug.Print "init"
End Sub

Private Sub Class_Terminate()
    Debug.Print "terminate " & Label
End Sub

Public Property Get Value() As Long
    Value = count
End Property

Public Property Let Value(ByVal v As Long)
    If v < 0 Then Err.Raise 380, "Counter", "Invalid property value"
    count = v
End Property

Public Property Set Parent(o As Object)
    Set owner = o
End Property

Public Property Get Parent() As Object
    Set Parent = owner
End Property

Public Sub Add(Optional ByVal n As Long = 1)
    count = count + n
End Sub

' Returns the old value through the by-reference parameter.
Public Function Swap(old As Long) As Object
    Dim t As Long
    t = count
    count = old
    old = t
    Set Swap = Me
End Function

Public Sub Log(text As String)
    Print #1, Label & ": " & text
End Sub

Private Sub Hidden()
End Sub

Public Sub Fail()
    count = count / 0
End Sub

' Reports the line of its own error, not of an earlier one.
Public Function Checked(d As Long) As Long
    On Error GoTo Failed
    Checked = 100 \ d
    Exit Function
Failed:
    Checked = -Erl
End Function
)";

// Runs two instances through one script and compares the whole output, so the order of creation
// and release is tested along with the values.
TEST(ClassModule, InstancesKeepTheirOwnStateThroughPropertiesAndMethods) {
    ScriptRun r;
    ASSERT_TRUE(r.engine.loadClassModule("Counter", counterClass)) << r.engine.ErrorText();
    ASSERT_TRUE(r.engine.runSource(R"(
Sub Main()
    Dim a As New Counter, b As Counter, x As Long
    Set b = New Counter
    a.Label = "a": b.Label = "b"
    a.Add
    a.Add 5
    b.Value = 3
    Debug.Print a.Value; b.Value; TypeName(a)
    x = 7
    Debug.Print a.Swap(x).Value; x
    Set a.Parent = b
    Debug.Print a.Parent.Label; a.Parent Is b
    On Error Resume Next
    b.Value = -1
    Debug.Print Err.Number; Err.Source; b.Value
    Err.Clear
    a.Hidden
    Debug.Print Err.Number
    Err.Clear
    a.NoSuchThing = 1
    Debug.Print Err.Number
    Err.Clear
    a.Fail
    Debug.Print Err.Number; a.Checked(0); a.Checked(4)
    On Error GoTo 0
    Set b = Nothing
    Debug.Print "b still held by a.Parent"
    Set a.Parent = Nothing
    Debug.Print "end of Main"
End Sub
)")) << r.engine.ErrorText();
    // a counts 10 + 1 + 5 = 16 while b is set to 3. Swap then puts 7 into a, hands 16 back through
    // x and returns Me, so .Value reads 7. The refused -1 leaves b at 3. The private Hidden and
    // the unknown NoSuchThing both give 438, and Fail gives 11, division by zero. Checked(4) is
    // 25. Clearing b does not terminate it, because a.Parent still refers to it; it ends when that
    // reference goes, and a ends after Main's last line.
    EXPECT_EQ(r.output, "init\n"
                        "init\n"
                        " 16  3 Counter\n"
                        " 7  16 \n"
                        "bTrue\n"
                        " 380 Counter 3 \n"
                        " 438 \n"
                        " 438 \n"
                        " 11 -59  25 \n"
                        "b still held by a.Parent\n"
                        "terminate b\n"
                        "end of Main\n"
                        "terminate a\n");
}

// Log prints to #1, which the script opened and not the class, so the text reaches the file only
// if both use the same file numbers.
TEST(ClassModule, SharesTheScriptsFilesAndStopsWithTheEngine) {
    std::string path = ::testing::TempDir() + "/class_log.txt";
    // Declared outside the block, so that the object reference outlives the engine.
    Variant kept;
    std::string output;
    {
        basic::Engine engine;
        engine.setOutput([&](const std::string& t) { output += t; });
        ASSERT_TRUE(engine.loadClassModule("Counter", counterClass)) << engine.ErrorText();
        ASSERT_TRUE(engine.load("Public keep As Object\n"
                                "Sub Make()\n"
                                "  Open \"" +
                                path +
                                "\" For Output As #1\n"
                                "  Set keep = New Counter\n"
                                "  keep.Label = \"kept\"\n"
                                "  keep.Log \"file #1 of the script\"\n"
                                "  Close #1\n"
                                "End Sub\n"
                                "Function Take()\n"
                                "  Set Take = keep\n"
                                "End Function\n"))
            << engine.ErrorText();
        // Make has to run first: it fills keep, which Take returns, and closes the file that is
        // read back below.
        engine.CallProc(engine.FindProc("Sub Make()"), {});
        kept = engine.CallProc(engine.FindProc("Function Take()"), {});
        ASSERT_TRUE(kept.isObject());
    }
    // The engine is gone: releasing the last reference skips Class_Terminate
    // instead of running it against the engine's freed globals.
    kept = Variant();
    // A Class_Terminate that ran would have added "terminate kept".
    EXPECT_EQ(output, "init\n");
    // Opened as binary so that the line end is compared byte for byte: Print # wrote CR LF, while
    // Debug.Print output in these tests ends in a bare LF.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    // Zero-filled and read one byte short, so the text always ends in a null for the comparison.
    char text[64] = {};
    std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    EXPECT_STREQ(text, "kept: file #1 of the script\r\n");
}

TEST(ClassModule, CompileErrorsAndUnknownClasses) {
    ScriptRun r;
    EXPECT_FALSE(r.engine.loadClassModule("Broken", "Sub X(\nEnd Sub\n"));
    EXPECT_EQ(r.engine.lastError()->number, basic::errCompile);
    EXPECT_EQ(r.engine.lastError()->line, 1);
    EXPECT_FALSE(r.engine.runSource("Sub Main()\n  Dim o\n  Set o = New Broken\nEnd Sub\n"));
    // The script naming the class fails with 429, cannot create the object, at the Set statement
    // on its third line, and not with a compile error.
    EXPECT_EQ(r.engine.lastError()->number, 429);
    EXPECT_EQ(r.engine.lastError()->line, 3);
}

} // namespace
