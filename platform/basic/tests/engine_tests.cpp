// The engine operations the host uses, and scripts driving a class
// registered in the type library.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

#include "automation/class_builder.h"
#include "basic/engine.h"
#include "debugger.h"
#include "script_run.h"
#include "vbrt/array.h"
#include "vbrt/conversions.h"

namespace {

using vb::Variant;

// A small instrument with a property, a method with a by-reference
// parameter, a collection of channels and an automation error.
struct Channel : vb::Object {
    std::string className() const override { return "TestChannel"; }
    std::string name;
    double value = 0;
};

// The state behind the registered TestInstrument class. Scripts change gain through the Gain
// property, and Measure multiplies by it; Channels, Count, the enumerator and Measure's second
// argument all read the same channels vector.
struct Instrument : vb::Object {
    std::string className() const override { return "TestInstrument"; }
    double gain = 1;
    // Holds Channel objects wrapped in Variants, as makeInstrument fills it. Scripts count from 1,
    // so Channels(1) is element 0.
    std::vector<Variant> channels;
    // May be empty, and is for an instrument a script makes with New. A test sets it to run host
    // code in the middle of a Measure call.
    std::function<void()> onMeasure;
};

// The type library is shared by the tests of this program, so the static flag lets makeInstrument
// call this each time while the two classes are registered once.
void registerClasses() {
    static bool done = false;
    if (done)
        return;
    done = true;
    auto& lib = automation::typeLibrary();
    // Value as default member lets a script use a channel where a plain value is wanted: ch.Name &
    // "=" & ch gives "Strain1=1.5". Unlike TestInstrument, this class is not marked creatable.
    automation::ClassBuilder<Channel>("TestChannel", "A channel.")
        .property("Name", {}, [](Channel& c, automation::Arguments&) { return Variant(c.name); })
        .property("Value", {}, [](Channel& c, automation::Arguments&) { return Variant(c.value); })
        .defaultMember("Value")
        .registerIn(lib);
    automation::ClassBuilder<Instrument>("TestInstrument", "An instrument.")
        .creatable()
        .property(
            "Gain", {}, [](Instrument& i, automation::Arguments&) { return Variant(i.gain); },
            [](Instrument& i, automation::Arguments& a) {
                // assigned() is the right-hand side of the script's assignment, kept apart from
                // the index arguments. CDbl converts it, so the whole number in Rig.Gain = 2 is
                // stored as a Double.
                i.gain = vb::CDbl(a.assigned());
                return Variant();
            })
        .method("Measure",
                {{"Scale", vb::VarType::Double}, {"Count", vb::VarType::Long, true, true}},
                [](Instrument& i, automation::Arguments& a) {
                    // The callback runs before the count and the result are worked out, so
                    // whatever it changes in gain or channels already shows in this call.
                    if (i.onMeasure)
                        i.onMeasure();
                    // Count may be left out, as in Rig.Measure 1, so it must be checked before it
                    // is written. The assignment reaches the caller's variable: with three
                    // channels, n becomes 3.
                    if (a.has(1))
                        a[1] = Variant(int32_t(i.channels.size()));
                    return Variant(a.asDouble(0) * i.gain);
                })
        .method("Fail", {},
                [](Instrument&, automation::Arguments&) -> Variant {
                    // The body has no return statement, so the lambda needs its written-out
                    // Variant type. The script subtracts vbObjectError from Err.Number and gets
                    // the 7 back.
                    automation::raiseError(automation::objectErrorBase + 7, "TestInstrument",
                                           "The instrument is not ready.");
                })
        .property("Channels", {{"Index"}},
                  [](Instrument& i, automation::Arguments& a) {
                      int32_t at = a.asLong(0);
                      // Valid indexes run from 1 to the number of channels. The check comes before
                      // the subtraction below, which would turn 0 into a huge unsigned index.
                      if (at < 1 || at > int32_t(i.channels.size()))
                          vb::raise(vb::errSubscriptOutOfRange);
                      return i.channels[std::size_t(at - 1)];
                  })
        .method("Crash", {},
                [](Instrument&, automation::Arguments&) -> Variant {
                    // Deliberately not a vb::Error. The engine has to turn a foreign C++ exception
                    // into run-time error 51 with the text "Internal error: driver fault", which
                    // On Error Resume Next can handle like other errors.
                    throw std::runtime_error("driver fault");
                })
        .property("Count", {},
                  [](Instrument& i, automation::Arguments&) {
                      return Variant(int32_t(i.channels.size()));
                  })
        .enumerator(
            [](Instrument& i) { return std::make_shared<automation::ListEnumerator>(i.channels); })
        .registerIn(lib);
}

// Builds the instrument the tests share as a pattern, a new one for each call: Strain1 = 1.5,
// Strain2 = 3 and Force = 4.5. Expected outputs further down rely on these names, values and their
// order.
std::shared_ptr<Instrument> makeInstrument() {
    registerClasses();
    auto instrument = std::make_shared<Instrument>();
    for (const char* name : {"Strain1", "Strain2", "Force"}) {
        auto c = std::make_shared<Channel>();
        c->name = name;
        // The size is read before the push below, so the first channel gets (0 + 1) * 1.5 = 1.5
        // and the third (2 + 1) * 1.5 = 4.5.
        c->value = double(instrument->channels.size() + 1) * 1.5;
        instrument->channels.push_back(Variant(c));
    }
    return instrument;
}

TEST(Engine, ScriptDrivesARegisteredClassThroughNamedAndMemberGlobals) {
    auto instrument = makeInstrument();
    ScriptRun r;
    r.engine.AddGlobal("Rig", Variant(instrument));
    r.engine.AddGlobal("", Variant(instrument)); // every member becomes a global name
    bool ok = r.engine.runSource(R"(
Sub Main()
    Rig.Gain = 2
    Dim n As Long
    Debug.Print Rig.Measure(1.5, n); n
    Debug.Print Gain; Count; Channels(3).Name
    Dim ch, names As String
    For Each ch In Rig
        names = names & ch.Name & "=" & ch & " "
    Next
    Debug.Print names
    On Error Resume Next
    Rig.Fail
    Debug.Print Err.Number - vbObjectError; Err.Source; ": "; Err.Description
    Err.Clear
    Dim x
    x = Rig.Channels(9)
    Debug.Print "bad index raised"; Err.Number
    Err.Clear
    Rig.Crash
    Debug.Print Err.Number; Err.Description
    Dim made As Object
    Set made = New TestInstrument
    Debug.Print TypeName(made); made.Gain
End Sub
)");
    ASSERT_TRUE(ok) << r.engine.ErrorText();
    // Debug.Print puts a space before a non-negative number and one after each number, hence the
    // double gaps. Measure gives 1.5 * 2 = 3 and sets n to 3. The last line shows gain 1 because
    // New made a separate instrument, untouched by Rig.Gain = 2.
    EXPECT_EQ(r.output, " 3  3 \n"
                        " 2  3 Force\n"
                        "Strain1=1.5 Strain2=3 Force=4.5 \n"
                        " 7 TestInstrument: The instrument is not ready.\n"
                        "bad index raised 9 \n"
                        " 51 Internal error: driver fault\n"
                        "TestInstrument 1 \n");
    // The script worked on the host's own object, not on a copy of it.
    EXPECT_EQ(instrument->gain, 2);
}

// A bench that hands out a shelf of channels (a collection whose default
// member is Item) and its readings through members without parameters, as
// Application hands out its channel lists.
struct Shelf : vb::Object {
    std::string className() const override { return "TestShelf"; }
    std::vector<Variant> channels;
};

// Each bench makes its own shelf up front. The Shelf property hands out that shared object, so
// channels put in from C++ are what the script finds.
struct Bench : vb::Object {
    std::string className() const override { return "TestBench"; }
    std::shared_ptr<Shelf> shelf = std::make_shared<Shelf>();
};

// Shelf, Readings and Label take no parameters, so an index written after them must be applied to
// the result: to the default member of an object, to the element of an array, or, for plain text,
// to nothing, which raises an error.
TEST(Engine, ArgumentsAfterAMemberWithoutParametersGoToWhatItReturns) {
    // The initializer of a static local runs once, so running this test again in the same process
    // does not register the classes twice.
    static const bool registered = [] {
        auto& lib = automation::typeLibrary();
        automation::ClassBuilder<Shelf>("TestShelf", "Channels on a shelf.")
            .property("Item", {{"Index"}},
                      [](Shelf& s, automation::Arguments& a) {
                          int32_t at = a.asLong(0);
                          if (at < 1 || at > int32_t(s.channels.size()))
                              vb::raise(vb::errSubscriptOutOfRange);
                          return s.channels[std::size_t(at - 1)];
                      })
            .defaultMember("Item")
            .registerIn(lib);
        automation::ClassBuilder<Bench>("TestBench", "A bench.")
            .property("Shelf", {},
                      [](Bench& b, automation::Arguments&) { return Variant(b.shelf); })
            .method("Readings", {},
                    [](Bench&, automation::Arguments&) {
                        // An array with bounds 0 to 2 holding 0, 10 and 20. Readings(2) is
                        // therefore 20 and Readings(1) is 10, whereas the shelf's Item counts from
                        // 1.
                        vb::Array a = vb::Array::vector(vb::VarType::Variant, 0, 2);
                        for (int32_t i = 0; i <= 2; ++i)
                            a.set(i, Variant(10.0 * i));
                        return Variant(std::move(a));
                    })
            .property("Label", {}, [](Bench&, automation::Arguments&) { return Variant("B1"); })
            .registerIn(lib);
        return true;
    }();
    (void)registered;
    auto bench = std::make_shared<Bench>();
    // The temporary instrument is gone after this statement; the copied Variants keep its channels
    // alive on the shelf.
    bench->shelf->channels = makeInstrument()->channels;
    ScriptRun r;
    r.engine.AddGlobal("Bench", Variant(bench));
    r.engine.AddGlobal("", Variant(bench));
    bool ok = r.engine.runSource(R"(
Sub Main()
    Debug.Print Bench.Shelf(2).Name; Bench.Shelf(3); Shelf(1).Name
    Dim c As Object
    Set c = Bench.Shelf(1)
    Debug.Print c.Name; Bench.Readings(2); Readings(1)
    On Error Resume Next
    Debug.Print Bench.Label(1)
    Debug.Print "not indexable"; Err.Number
    Err.Clear
    Debug.Print Bench.Shelf(7).Name
    Debug.Print "out of range"; Err.Number
End Sub
)");
    ASSERT_TRUE(ok) << r.engine.ErrorText();
    // Bench.Shelf(3) passes through two default members: Item(3) gives the Force channel, and its
    // Value prints as 4.5. The Debug.Print lines that fail with 450 and 9 print nothing
    // themselves; only the lines after them show the number.
    EXPECT_EQ(r.output, "Strain2 4.5 Strain1\n"
                        "Strain1 20  10 \n"
                        "not indexable 450 \n"
                        "out of range 9 \n");
}

// What an object is handed of a Latin-1 name (a marked character a byte):
// the name's bytes where the type library marks a file or folder name, UTF-8
// text everywhere else, whatever the member or parameter is called.
struct Disk : vb::Object {
    std::string className() const override { return "TestDisk"; }
    std::vector<std::string> seen;
};

TEST(Engine, OnlyMembersMarkedForFileNamesGetAScriptsBytes) {
    static const bool registered = [] {
        // Records the arguments in call order, so the test can compare the exact bytes the object
        // was handed.
        auto keep = [](Disk& d, automation::Arguments& a) {
            for (std::size_t i = 0; i < a.size(); ++i)
                d.seen.push_back(a.asString(i));
            return Variant();
        };
        // The assigned value is not among the arguments keep walks through, so it is added after
        // them. That is why "Site" comes before the text assigned to FileKeyword.
        auto keepAssigned = [keep](Disk& d, automation::Arguments& a) {
            keep(d, a);
            d.seen.push_back(vb::CStr(a.assigned()));
            return Variant();
        };
        // fileName("Where") marks one parameter of Keep and leaves Note as text; fileName()
        // without a name marks the value assigned to Output. FileKeyword and Load stay unmarked
        // although their names suggest files.
        automation::ClassBuilder<Disk>("TestDisk", "Names handed to a disk.")
            .method("Keep", {{"Where"}, {"Note"}}, keep)
            .fileName("Where")
            .property("Output", {}, {}, keepAssigned)
            .fileName()
            .property("FileKeyword", {{"KeyName"}}, {}, keepAssigned)
            .method("Load", {{"filename"}}, keep)
            .registerIn(automation::typeLibrary());
        return true;
    }();
    (void)registered;
    auto disk = std::make_shared<Disk>();
    ScriptRun r;
    r.engine.AddGlobal("Disk", Variant(disk));
    // The source holds the accented letter as two UTF-8 bytes, and StrConv with vbFromUnicode
    // turns it into the single byte E9. The same string then goes to marked and unmarked places,
    // some of them with an Omega, which Latin-1 does not have.
    ASSERT_TRUE(r.engine.runSource("Sub Main()\n"
                                   "    Dim latin As String\n"
                                   "    latin = StrConv(\"caf\xC3\xA9\", vbFromUnicode)\n"
                                   "    Disk.Keep latin, latin & \" 120 \xCE\xA9\"\n"
                                   "    Disk.Output = latin & \"/r.quf\"\n"
                                   "    Disk.FileKeyword(\"Site\") = latin & \" 120 \xCE\xA9\"\n"
                                   "    Disk.Load latin\n"
                                   "End Sub\n"))
        << r.engine.ErrorText();
    // Byte E9 arrives only for Where and Output. Note, the FileKeyword value and Load's argument
    // arrive as C3 A9, valid UTF-8 also beside the Omega's CE A9.
    EXPECT_EQ(disk->seen,
              (std::vector<std::string>{"caf\xE9", "caf\xC3\xA9 120 \xCE\xA9", "caf\xE9/r.quf",
                                        "Site", "caf\xC3\xA9 120 \xCE\xA9", "caf\xC3\xA9"}));
}

TEST(Engine, UnhandledAutomationErrorEndsTheScriptWithNumberAndLine) {
    auto instrument = makeInstrument();
    ScriptRun r;
    r.engine.AddGlobal("Rig", Variant(instrument));
    EXPECT_FALSE(
        r.engine.runSource("Sub Main()\n  Debug.Print 1\n  Rig.Fail\n  Debug.Print 2\nEnd Sub\n"));
    ASSERT_TRUE(r.engine.lastError());
    EXPECT_EQ(r.engine.lastError()->number, automation::objectErrorBase + 7);
    EXPECT_EQ(r.engine.lastError()->line, 3);
    EXPECT_EQ(r.output, " 1 \n");
    EXPECT_EQ(r.engine.ErrorText(),
              "Line 3: Run-time error -2147221497: The instrument is not ready.");
}

// A value past the Double range that an object hands over is no number a
// script can write or show: Write # and Format raise 6 (Overflow).
TEST(Engine, AnInfiniteValueFromAnObjectRaisesOverflowInWriteAndFormat) {
    auto instrument = makeInstrument();
    // The cast holds because makeInstrument puts nothing but Channel objects in the vector.
    // Element 0 is what the script calls Rig.Channels(1).
    static_cast<Channel&>(*instrument->channels[0].object()).value =
        std::numeric_limits<double>::infinity();
    ScriptRun r;
    r.engine.AddGlobal("Rig", Variant(instrument));
    std::string path = ::testing::TempDir() + "/infinite_value.txt";
    bool ok = r.engine.runSource(R"(
Sub Main()
    On Error Resume Next
    Open ")" + path + R"(" For Output As #1
    Write #1, Rig.Channels(1).Value
    Debug.Print "Write #:"; Err.Number
    Err.Clear
    Debug.Print Format(Rig.Channels(1).Value, "0.00")
    Debug.Print "Format:"; Err.Number
    Err.Clear
    Write #1, Rig.Channels(2).Value
    Close #1
End Sub
)");
    ASSERT_TRUE(ok) << r.engine.ErrorText();
    // The Debug.Print with the failing Format writes nothing, not even a line end, so only the two
    // lines that report Err.Number appear.
    EXPECT_EQ(r.output, "Write #: 6 \nFormat: 6 \n");
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as the
    // declaration of a function.
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "3\r\n") << "only the finite value is written";
    std::remove(path.c_str());
}

TEST(Engine, FindProcByDeclarationAndCallProcByReference) {
    ScriptRun r;
    ASSERT_TRUE(r.engine.load(R"(
Public Sub Form_Unload(Cancel As Integer)
    Cancel = 1
    Debug.Print "unloading"
End Sub

Sub Initialize(uform As Object, ByVal copy As Long)
    copy = 99
End Sub

Sub Broken()
    Debug.Print 1 / 0
End Sub

Function Twice(x)
    Twice = x * 2
End Function
)"));
    // The declaration is matched by meaning, not letter by letter: Public is left out here and
    // "as" is in lower case, and the sub is still found.
    auto unload = r.engine.FindProc("Sub Form_Unload(Cancel as Integer)");
    ASSERT_TRUE(unload);
    // The Variant's int16_t is the script's Integer. Cancel is by reference, since the sub does
    // not say ByVal, so the call writes 1 back into this vector.
    std::vector<Variant> args{Variant(int16_t(0))};
    r.engine.CallProc(unload, args);
    EXPECT_EQ(args[0], Variant(int16_t(1)));
    EXPECT_EQ(r.output, "unloading\n");

    // A by-value parameter leaves the caller's value alone.
    auto init = r.engine.FindProc("sub  Initialize(uform As Object, ByVal copy As Long)");
    ASSERT_TRUE(init);
    // An empty object reference is accepted for uform. The sub sets copy to 99, yet the 5 here
    // must survive.
    std::vector<Variant> initArgs{Variant(vb::ObjectRef()), Variant(int32_t(5))};
    r.engine.CallProc(init, initArgs);
    EXPECT_EQ(initArgs[1], Variant(int32_t(5)));

    // Both an unknown name and a known name with a different parameter list give a null reference,
    // so a host can ask for an optional handler and learn whether it has the expected form.
    EXPECT_EQ(r.engine.FindProc("Sub ShowPopup()"), nullptr);
    EXPECT_EQ(r.engine.FindProc("Sub Form_Unload()"), nullptr);

    auto twice = r.engine.FindProc("Function Twice(x)");
    ASSERT_TRUE(twice);
    std::vector<Variant> x{Variant(21.0)};
    EXPECT_EQ(r.engine.CallProc(twice, x), Variant(42.0));

    try {
        // Passing on the null result of a failed FindProc raises an error the host can catch
        // instead of crashing.
        r.engine.CallProc(nullptr, {});
        ADD_FAILURE() << "an empty reference must raise";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), basic::errObjectNotSet);
    }
    try {
        r.engine.CallProc(r.engine.FindProc("Sub Broken()"), {});
        ADD_FAILURE() << "a failing sub must raise";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), vb::errDivisionByZero);
        EXPECT_EQ(r.engine.lastError()->line, 12);
    }
    // Too few arguments for a required parameter.
    try {
        r.engine.CallProc(unload, {});
        ADD_FAILURE() << "a missing argument must raise";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), vb::errArgumentNotOptional);
    }
}

// Measure calls back into the host, which calls a second procedure of the script that is still
// running. The end of that inner call must not mark the engine idle while Main is unfinished.
TEST(Engine, IsBusyWhileAScriptRuns) {
    auto instrument = makeInstrument();
    ScriptRun r;
    bool busyInside = false, busyAfterEvent = false;
    // The host answers the call with an event into the running script.
    instrument->onMeasure = [&] {
        busyInside = r.engine.IsBusy();
        r.engine.CallProc(r.engine.FindProc("Sub OnMeasure()"), {});
        busyAfterEvent = r.engine.IsBusy();
    };
    r.engine.AddGlobal("Rig", Variant(instrument));
    EXPECT_FALSE(r.engine.IsBusy());
    ASSERT_TRUE(r.engine.runSource("Sub Main()\n  Rig.Measure 1\n  Debug.Print \"end\"\nEnd Sub\n"
                                   "Sub OnMeasure()\n  Debug.Print \"event\"\nEnd Sub\n"))
        << r.engine.ErrorText();
    EXPECT_TRUE(busyInside);
    EXPECT_TRUE(busyAfterEvent);
    EXPECT_FALSE(r.engine.IsBusy());
    // "event" comes first because OnMeasure runs to its end inside Rig.Measure, before Main
    // reaches its own Debug.Print.
    EXPECT_EQ(r.output, "event\nend\n");
}

TEST(Engine, RunFileReportsAMissingFileAndAMissingMain) {
    ScriptRun r;
    // The path carries its own quotation marks, which RunFile accepts around a file name.
    EXPECT_FALSE(r.engine.RunFile("\"/nonexistent/script.bas\""));
    EXPECT_EQ(r.engine.lastError()->number, basic::errFileNotFound);
    // This source compiles; it fails because runSource needs a Sub Main to start.
    EXPECT_FALSE(r.engine.runSource("Sub NotMain()\nEnd Sub\n"));
    EXPECT_EQ(r.engine.lastError()->number, basic::errSubNotDefined);
}

TEST(Engine, RunFileReadsQuotedPathsAndWindows1252Text) {
    std::string path = ::testing::TempDir() + "/latin.bas";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        // "Grüße" in Windows-1252, with CR LF line ends.
        std::fputs("Sub Main()\r\n  Debug.Print \"Gr\xFC\xDF"
                   "e\"\r\nEnd Sub\r\n",
                   f);
        std::fclose(f);
    }
    ScriptRun r;
    ASSERT_TRUE(r.engine.RunFile("\"" + path + "\"")) << r.engine.ErrorText();
    // The bytes FC and DF of the file come out as the UTF-8 pairs C3 BC and C3 9F. The literal is
    // split before the "e" because a hex escape takes in every hex digit that follows it.
    EXPECT_EQ(r.output, "Gr\xC3\xBC\xC3\x9F"
                        "e\n");
}

} // namespace

namespace {

// Without limits in the compiler such sources could use up the stack and end the whole test
// program, so each must come back as an ordinary compile error.
TEST(Engine, DeeplyNestedSourceFailsToCompileInsteadOfCrashing) {
    std::string parentheses = "Sub Main()\n  Debug.Print " + std::string(100000, '(') + "1" +
                              std::string(100000, ')') + "\nEnd Sub\n";
    // A sum of 100001 terms without one bracket, so a limit on parentheses alone would not catch
    // it.
    std::string chain = "Sub Main()\n  Debug.Print 1";
    for (int i = 0; i < 100000; ++i)
        chain += " + 1";
    chain += "\nEnd Sub\n";
    std::string negations =
        "Sub Main()\n  Debug.Print " + std::string(100000, '-') + "1\nEnd Sub\n";
    std::string blocks = "Sub Main()\n";
    for (int i = 0; i < 5000; ++i)
        blocks += "If 1 Then\n";
    for (int i = 0; i < 5000; ++i)
        blocks += "End If\n";
    blocks += "End Sub\n";
    // Pointers, because a list of the strings themselves would copy these large sources.
    for (const std::string* source : {&parentheses, &chain, &negations, &blocks}) {
        basic::Engine engine;
        EXPECT_FALSE(engine.runSource(*source));
        ASSERT_TRUE(engine.lastError());
        EXPECT_EQ(engine.lastError()->number, basic::errCompile);
    }
    // Nesting that real scripts use still compiles.
    basic::Engine engine;
    // Fifty parentheses and a double minus stay within the limits: 2 * -(-3) is 6.
    std::string output;
    engine.setOutput([&](const std::string& t) { output += t; });
    EXPECT_TRUE(engine.runSource("Sub Main()\n  Debug.Print " + std::string(50, '(') + "2" +
                                 std::string(50, ')') + " * -(-3)\nEnd Sub\n"))
        << engine.ErrorText();
    EXPECT_EQ(output, " 6 \n");
}

// The source is read as far as the parser gets: a line of megabytes that is
// refused as too long is not read to its end first, nor what follows it (the
// unterminated text on the line after would be a syntax error of its own).
TEST(Engine, AnExpressionTooLongIsRefusedBeforeTheRestIsRead) {
    std::string source = "Sub Main()\n  x = 1";
    // Grows the second line until the source reaches 8 MiB (8388608 bytes).
    while (source.size() < (8u << 20))
        source += "+1";
    source += "\n  y = \"never closed\nEnd Sub\n";
    basic::Engine engine;
    EXPECT_FALSE(engine.load(source));
    ASSERT_TRUE(engine.lastError());
    EXPECT_EQ(engine.lastError()->number, basic::errCompile);
    EXPECT_NE(engine.lastError()->description.find("expression too long"), std::string::npos)
        << engine.lastError()->description;
    EXPECT_EQ(engine.lastError()->line, 2);
    // A module read to its end still meets the error on its last line.
    basic::Engine last;
    EXPECT_FALSE(last.load("Sub Main()\n  x = 1 + 2\nEnd Sub\ny = \"open\n"));
    ASSERT_TRUE(last.lastError());
    EXPECT_NE(last.lastError()->description.find("unterminated string"), std::string::npos)
        << last.lastError()->description;
    EXPECT_EQ(last.lastError()->line, 4);
}

// Debug.Assert stops as Stop does when its condition is False (or Null)
// and a debugger is attached; a True one goes on without a word.
TEST(Engine, DebugAssertStopsOnlyWhenFalse) {
    ScriptRun r;
    basic::Debugger debugger;
    std::vector<int> stops;
    // Only notes the line and returns, so the script carries on after each stop and still prints
    // all three letters.
    debugger.onStop = [&](const std::string&, int line) { stops.push_back(line); };
    r.engine.setDebugger(&debugger);
    ASSERT_TRUE(r.engine.runSource("Sub Main\n"
                                   "    Debug.Assert 1 < 2\n"
                                   "    Debug.Print \"a\";\n"
                                   "    Debug.Assert Len(\"°C\") = 3\n"
                                   "    Debug.Print \"b\";\n"
                                   "    Debug.Assert Null\n"
                                   "    Debug.Print \"c\"\n"
                                   "End Sub\n"))
        << r.engine.ErrorText();
    EXPECT_EQ(stops, (std::vector<int>{4, 6}));
    EXPECT_EQ(r.output, "abc\n");
    // The debugger is declared after r and so is destroyed before it; detaching it keeps the
    // engine from holding a pointer to an object that is gone.
    r.engine.setDebugger(nullptr);
}

// A name declared twice is a compile error with its own number, and the
// engine's text says so as it does for other compile errors.
TEST(Engine, DuplicateDeclarationIsACompileError) {
    ScriptRun r;
    EXPECT_FALSE(r.engine.runSource("Sub Main\n    Dim a\n    Dim b, A\nEnd Sub\n"));
    ASSERT_TRUE(r.engine.lastError());
    EXPECT_EQ(r.engine.lastError()->number, 10);
    EXPECT_EQ(r.engine.ErrorText(), "Line 3: Duplicate declaration in current scope");
    EXPECT_EQ(r.output, "");
}

} // namespace
