// A script's texts reach the program's objects and the files they save as
// UTF-8, whether typed or built with Chr, and a line read from a Windows-1252
// file reaches them as the characters it shows, also joined with typed text,
// and comes back equal to what was set (a file keyword too: text, no file
// name); a file name keeps a Latin-1 name's bytes: through the host's engine, the real kernel and
// translators, read back by another tool (Python).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include "script_host_fixture.h"

namespace {

using namespace shell_test;

// Replaces every {F} by the test's folder and {X} by the example recording.
std::string filled(std::string text, const fs::path& folder) {
    // The search starts again from the beginning after each replacement, so the text put in must
    // not contain its own mark, or the loop would not end.
    for (auto [mark, with] : {std::pair{std::string("{F}"), folder.string()},
                              std::pair{std::string("{X}"), exampleFile()}})
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, mark.size(), with);
    return text;
}

// What saved_texts.py read of the files; nullopt when Python with numpy is
// not there to read them.
std::optional<std::string> readByPython(const fs::path& folder,
                                        const std::vector<std::string>& files) {
    // A missing interpreter and a missing numpy both give a non-zero status here. The callers then
    // skip their file checks instead of failing; the redirection keeps the probe's error text out
    // of the test log.
    if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0)
        return std::nullopt;
    std::string command = "/usr/bin/python3 " SHELL_TEST_SCRIPTS "/saved_texts.py";
    // The quotes keep a folder with spaces in its name as one argument. They also mean that
    // neither the folder nor a file name may contain a single quote.
    for (const std::string& f : files)
        command += " '" + (folder / f).string() + "'";
    // Python's error output joins its normal output, so a traceback ends up in the returned text,
    // where the caller's comparison fails and shows it.
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[512];
    // A line longer than the buffer arrives in pieces of up to 511 characters, which the appending
    // puts together again.
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    ::pclose(pipe);
    return out;
}

// Adds to the host fixture a way to run a script given as text, with its marks filled in. Each run
// replaces told, so a test must look at it before it runs another script.
class ScriptTextTest : public ScriptHostTest {
  protected:
    // Returns what the script printed and leaves the kernel's messages in told. The two streams
    // are captured apart, so a warning cannot disturb an exact comparison of the output. Both
    // captures end before the checks, whose failure messages would otherwise be lost in them.
    std::string run(const std::string& script) {
        // The parameter hides the fixture's function of the same name, so the call needs this->.
        const fs::path file = this->script("text.bas", filled(script, home));
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const bool ran = scriptHost->RunScript(file.string());
        told = ::testing::internal::GetCapturedStderr();
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(scriptHost->lastRunFailed());
        return out;
    }
    // The kernel's messages, which a run without the main window prints.
    std::string told;
};

// Chr(176) and Chr(181) must give the same text as a typed ° and µ. The count taken after the
// first AddFile locates the second copy: channel n + 3 is its third channel, as channel 3 is that
// of the first.
TEST_F(ScriptTextTest, AChannelNamedWithChrIsSavedAsTheTypedName) {
    // The recording twice: its third channel named with Chr in one, typed
    // in the other, each saved alone in every format that keeps names, and
    // as WAV beside the second channel, whose values are larger.
    const std::string out =
        run("Function Saved(c As Object, other As Object, kind As Integer, file As String)\r\n"
            "    Dim wf As New WriteFile\r\n"
            "    wf.OutputType = kind\r\n"
            "    wf.Channels.Add c\r\n"
            "    If Not other Is Nothing Then wf.Channels.Add other\r\n"
            "    wf.Output = \"{F}/\" & file\r\n"
            "    Saved = wf.Run()\r\n"
            "End Function\r\n"
            "Sub Main()\r\n"
            "    Dim l As New ChannelsCollection, built As Object, typed As Object, n As Long\r\n"
            "    l.Init\r\n"
            "    l.AddFile \"{X}\"\r\n"
            "    n = l.Count\r\n"
            "    l.AddFile \"{X}\"\r\n"
            "    Set built = l(3)\r\n"
            "    built.ChanName = \"Temp\" & Chr(176) & \"C\"\r\n"
            "    built.Units(2) = Chr(181) & \"m/m\"\r\n"
            "    Set typed = l(n + 3)\r\n"
            "    typed.ChanName = \"Temp°C\"\r\n"
            "    typed.Units(2) = \"µm/m\"\r\n"
            "    Debug.Print built.ChanName = typed.ChanName; built.Units(2) = typed.Units(2); "
            "Len(built.ChanName)\r\n"
            "    Debug.Print Saved(built, Nothing, wfQUF, \"built.quf\"); "
            "Saved(typed, Nothing, wfQUF, \"typed.quf\"); "
            "Saved(built, Nothing, wfASCII, \"built.txt\"); "
            "Saved(typed, Nothing, wfASCII, \"typed.txt\"); "
            "Saved(built, Nothing, wfMatLab, \"built.mat\"); "
            "Saved(typed, Nothing, wfMatLab, \"typed.mat\")\r\n"
            // Beside a channel of larger values, the WAV writer names the
            // one that keeps few steps.
            "    Debug.Print Saved(built, l(2), wfWAV, \"built.wav\"); "
            "Saved(typed, l(n + 2), wfWAV, \"typed.wav\")\r\n"
            "End Sub\r\n");
    // The 6 is the length of "Temp°C" in characters; in UTF-8 it takes 7 bytes, so a count of
    // bytes would show here. The eight values True after that line are the results of the six
    // single saves and the two WAV saves.
    EXPECT_EQ(out, "TrueTrue 6 \nTrueTrueTrueTrueTrueTrue\nTrueTrue\n");
    // The WAV writer's warning names the channel as it was typed.
    for (const char* file : {"built.wav", "typed.wav"})
        EXPECT_NE(told.find(file + std::string(" holds all its channels on one scale (that of the "
                                               "largest) as a WAV file keeps no units: Temp°C "
                                               "keeps ")),
                  std::string::npos)
            << told;

    const auto read = readByPython(home, {"built.quf", "typed.quf", "built.txt", "typed.txt",
                                          "built.mat", "typed.mat", "built.wav", "typed.wav"});
    // The checks above need no Python and have already run, so a machine without it skips just the
    // reading back.
    if (!read)
        GTEST_SKIP() << "no python3 with numpy to read the saved files back";
    std::istringstream lines(*read);
    std::map<std::string, std::string> texts;
    // Each line is a file name, a colon, a space and the text: "built.quf: Temp°C|µm/m" is stored
    // as "Temp°C|µm/m" under "built.quf". The 2 steps over the colon and the space; later colons
    // stay in the text.
    for (std::string line; std::getline(lines, line);)
        texts[line.substr(0, line.find(':'))] = line.substr(line.find(':') + 2);
    // Must stop the test: operator[] below makes an empty entry for a missing key, so a built and
    // a typed file both missing would compare as equal.
    ASSERT_EQ(texts.size(), 8u) << *read;
    // This shows just that the two files of a format agree. The checks after it fix what the built
    // one holds, and with it the typed one.
    for (const char* kind : {"quf", "txt", "mat", "wav"})
        EXPECT_EQ(texts[std::string("built.") + kind], texts[std::string("typed.") + kind]) << kind;
    EXPECT_EQ(texts["built.quf"], "Temp°C|µm/m");
    EXPECT_EQ(texts["built.txt"], "Temp°C|µm/m");
    // A MATLAB name holds letters, digits and underscores only.
    EXPECT_EQ(texts["built.mat"].rfind("Temp__C ", 0), 0u) << texts["built.mat"];
    // A find from the end limited to position 0 tests how the text begins. Two channels are
    // expected since the larger one was saved beside the named one.
    EXPECT_EQ(texts["built.wav"].rfind("2 channels ", 0), 0u) << texts["built.wav"];
}

TEST_F(ScriptTextTest, XmlAttributesBuiltWithChrOrReadFromAWindows1252FileAreWellFormed) {
    // In Windows-1252, B0 is °, 84 and 93 are the quotes „ and “, and DF is ß. The literal is
    // split before the C because C is a hex digit and would be taken into the escape.
    writeBytes(home / "names.txt", "Temp\xB0"
                                   "C\r\n\x84Ma\xDF\x93\r\n");
    // The attributes come from three sources: a line as read, text built with Chr, and a line
    // joined with Chr(128), which is € in Windows-1252. The last statement compares the stored
    // name with a typed "Temp°C".
    const std::string out =
        run("Sub Main()\r\n"
            "    Dim doc As New XMLDoc, node As Object, line As String, quoted As String\r\n"
            "    Open \"{F}/names.txt\" For Input As #1\r\n"
            "    Line Input #1, line\r\n"
            "    Line Input #1, quoted\r\n"
            "    Close #1\r\n"
            "    Debug.Print doc.LoadXML(\"<Channels/>\")\r\n"
            "    Set node = doc.NewNode(\"Chan\")\r\n"
            "    node.SetAttribute \"Name\", line\r\n"
            "    node.SetAttribute \"Units\", Chr(181) & \"m/m\"\r\n"
            "    node.SetAttribute \"Note\", quoted & \" \" & Chr(128) & \"12\"\r\n"
            "    doc.Root.AppendChild node\r\n"
            "    doc.Save \"{F}/chans.xml\"\r\n"
            "    Debug.Print doc.Root.Child(1).AttributeValue(\"Name\") = \"Temp°C\"\r\n"
            "End Sub\r\n");
    EXPECT_EQ(out, "True\nTrue\n");
    const auto read = readByPython(home, {"chans.xml"});
    if (!read)
        GTEST_SKIP() << "no python3 with numpy to read the saved file back";
    // The attributes are listed by name, not in the order the script set them, so Note stands
    // before Units.
    EXPECT_EQ(*read, "chans.xml: Channels ; Chan Name=Temp°C Note=„Maß“ €12 Units=µm/m\n");
}

// The texts join characters read as single bytes with typed ones. Each is set on an object,
// compared with what was set, measured with Len, and then looked at in the saved files.
TEST_F(ScriptTextTest, TextOfBothKindsComesBackAsSetAndIsSavedAsUtf8) {
    writeBytes(home / "names.txt", "Temp\xB0"
                                   "C\r\n");
    // The name holds the single byte E4 for ä, which is not valid UTF-8. Dir hands this name to
    // the script, and FileExists finds the file only if that byte comes through unchanged.
    writeBytes(home / "l\xE4nge.txt", "Latin-1\r\n");
    const std::string out =
        run("Sub Main()\r\n"
            "    Dim l As New ChannelsCollection, c As Object, line As String, given As String\r\n"
            "    Dim doc As New XMLDoc, node As Object, latin As String, wf As New WriteFile\r\n"
            "    Open \"{F}/names.txt\" For Input As #1\r\n"
            "    Line Input #1, line\r\n"
            "    Close #1\r\n"
            "    l.Init\r\n"
            "    l.AddFile \"{X}\"\r\n"
            "    Set c = l(3)\r\n"
            "    given = line & \" in µm\"\r\n"
            "    c.ChanName = given\r\n"
            "    Debug.Print c.ChanName = given; Len(c.ChanName); c.ChanName = \"Temp°C in µm\"\r\n"
            "    latin = Dir(\"{F}/l*.txt\")\r\n"
            "    c.Units(2) = latin & \"_geprüft\"\r\n"
            "    Debug.Print c.Units(2) = latin & \"_geprüft\"; Len(c.Units(2)); "
            "Application.FileExists(\"{F}/\" & latin)\r\n"
            "    c.FileKeyword(\"Site\") = line & \" 120 Ω\"\r\n"
            "    Debug.Print c.FileKeyword(\"Site\") = line & \" 120 Ω\"; "
            "Len(c.FileKeyword(\"Site\"))\r\n"
            "    Debug.Print doc.LoadXML(\"<Channels/>\")\r\n"
            "    Set node = doc.NewNode(\"Chan\")\r\n"
            "    node.SetAttribute \"Name\", given\r\n"
            "    node.SetAttribute \"File\", latin & \"_geprüft\"\r\n"
            "    doc.Root.AppendChild node\r\n"
            "    doc.Save \"{F}/chans.xml\"\r\n"
            "    Debug.Print doc.Root.Child(1).AttributeValue(\"Name\") = given; "
            "doc.Root.Child(1).AttributeValue(\"File\") = latin & \"_geprüft\"\r\n"
            "    wf.OutputType = wfQUF\r\n"
            "    wf.Channels.Add c\r\n"
            "    wf.Output = \"{F}/set.quf\"\r\n"
            "    Debug.Print wf.Run()\r\n"
            "End Sub\r\n");
    // The lengths count characters: "Temp°C in µm" has 12, "länge.txt_geprüft" has 9 + 8 = 17 and
    // "Temp°C 120 Ω" has 12. Windows-1252 has no Ω, so the keyword could not be kept whole in that
    // code page.
    EXPECT_EQ(out, "True 12 True\nTrue 17 True\nTrue 12 \nTrue\nTrueTrue\nTrue\n");
    const auto read = readByPython(home, {"set.quf", "chans.xml"});
    if (!read)
        GTEST_SKIP() << "no python3 with numpy to read the saved files back";
    // The file name that kept its byte E4 for FileExists is written as UTF-8 once it is text in a
    // unit or an attribute: the same script value serves both uses.
    EXPECT_EQ(*read, "set.quf: Temp°C in µm|länge.txt_geprüft\n"
                     "chans.xml: Channels ; Chan File=länge.txt_geprüft Name=Temp°C in µm\n");
}

// What a script saves as XML, Python's parser reads: prefixes declared,
// names given by name. A prefix no xmlns declares and characters XML 1.0
// cannot hold are refused with error 5 and words, and nothing is written.
TEST_F(ScriptTextTest, SavedXmlIsReadByOtherReadersAndWhatTheyRefuseIsNotSaved) {
    // The first Save comes before On Error Resume Next, so an error there would end the run. The
    // two bad prefixes are tried one after the other: ns:n is removed before a:b is set, so that
    // the second message can only be about the attribute.
    const std::string out =
        run("Sub Main()\r\n"
            "    Dim doc As New XMLDoc, n As Object, bad As Object\r\n"
            "    Debug.Print doc.LoadXML(\"<Channels xmlns:tz='urn:tazmero'/>\")\r\n"
            "    Set n = doc.NewNode(NodeName:=\"tz:Chan\")\r\n"
            "    n.SetAttribute value:=\"mV\", name:=\"Unit\"\r\n"
            "    n.SetAttribute \"tz:Gain\", \"2\"\r\n"
            "    n.SetAttribute \"Note\", \"tab\" & vbTab & ChrW(181)\r\n"
            "    doc.Root.AppendChild n\r\n"
            "    doc.Save \"{F}/named.xml\"\r\n"
            "    On Error Resume Next\r\n"
            "    Set bad = doc.NewNode(\"ns:n\")\r\n"
            "    doc.Root.AppendChild bad\r\n"
            "    doc.Save \"{F}/unbound.xml\"\r\n"
            "    Debug.Print Err.Number; Err.Description\r\n"
            "    Err.Clear\r\n"
            "    doc.Root.RemoveChild \"ns:n\"\r\n"
            "    doc.Root.SetAttribute \"a:b\", \"1\"\r\n"
            "    doc.Save \"{F}/unbound.xml\"\r\n"
            "    Debug.Print Err.Number; Err.Description\r\n"
            "    Err.Clear\r\n"
            "    n.SetAttribute \"Note\", \"a\" & Chr(1) & \"b\"\r\n"
            "    Debug.Print Err.Number; Err.Description\r\n"
            "    Err.Clear\r\n"
            "    n.SetAttribute \"Cut\", \"a\" & Chr(0) & \"b\"\r\n"
            "    Debug.Print Err.Number; Err.Description; n.NumAttributes\r\n"
            "    Debug.Print Dir(\"{F}/unbound.xml\") = \"\"\r\n"
            "End Sub\r\n");
    const std::string folder = home.string();
    // Prefixes are judged by Save, characters already by SetAttribute. In "a" & Chr(1) & "b" the
    // bad character is number 2, counted from 1. The closing 3 counts Unit, tz:Gain and Note: the
    // refused "Cut" was not added. The final True says that neither refused Save left an
    // unbound.xml behind.
    EXPECT_EQ(out, "True\n"
                   " 5 Save: " +
                       folder +
                       "/unbound.xml is not written: the element \"ns:n\" uses the prefix "
                       "\"ns\", which no xmlns:ns declares, which XML readers refuse\n"
                       " 5 Save: " +
                       folder +
                       "/unbound.xml is not written: the attribute \"a:b\" of the element "
                       "\"Channels\" uses the prefix \"a\", which no xmlns:a declares, which XML "
                       "readers refuse\n"
                       " 5 SetAttribute: the value of \"Note\" holds Chr(1) at character 2, a "
                       "character that an XML 1.0 document cannot hold\n"
                       " 5 SetAttribute: the value of \"Cut\" holds Chr(0) at character 2, a "
                       "character that an XML 1.0 document cannot hold 3 \n"
                       "True\n");
    const auto read = readByPython(home, {"named.xml"});
    if (!read)
        GTEST_SKIP() << "no python3 with numpy to read the saved file back";
    // Python gives a prefixed name as its namespace in braces, so tz: must have been saved with
    // its declaration. Note still has the value from before the refused Chr(1). Its tab survives
    // only if saved as a character reference, since an XML parser turns a bare tab in an attribute
    // into a space.
    EXPECT_EQ(*read, "named.xml: Channels ; {urn:tazmero}Chan Note=tab\tµ Unit=mV "
                     "{urn:tazmero}Gain=2\n");
}

// Names built with Chr reach the file a typed name makes; a box shows a
// Windows-1252 line as its characters.
TEST_F(ScriptTextTest, NamesBuiltWithChrAreTheTypedNamesAndBoxesShowCharacters) {
    // FC and DF are ü and ß in Windows-1252. The literal is split before the e, a hex digit that
    // the escape would otherwise take in.
    writeBytes(home / "title.txt", "Gr\xFC\xDF"
                                   "e\r\n");
    // The file is created under a name with Chr(246) and opened again under the typed ö, so both
    // must lead to one file. The box then joins a line read from that file with Chr(181), and its
    // title comes from the Windows-1252 file.
    const std::string out = run("Sub Main()\r\n"
                                "    Dim line As String, title As String\r\n"
                                "    Open \"{F}/n\" & Chr(246) & \".txt\" For Output As #1\r\n"
                                "    Print #1, \"T\" & Chr(176) & \"C\"\r\n"
                                "    Close #1\r\n"
                                "    Debug.Print Application.FileExists(\"{F}/nö.txt\"); "
                                "Application.FileExists(\"{F}/n\" & Chr(246) & \".txt\")\r\n"
                                "    Open \"{F}/nö.txt\" For Input As #1\r\n"
                                "    Line Input #1, line\r\n"
                                "    Close #1\r\n"
                                "    Open \"{F}/title.txt\" For Input As #1\r\n"
                                "    Line Input #1, title\r\n"
                                "    Close #1\r\n"
                                "    MsgBox line & \" \" & Chr(181) & \"m/m\", vbOKOnly, title\r\n"
                                "End Sub\r\n");
    EXPECT_EQ(out, "TrueTrue\n");
    // The bytes are compared as they stand: Print # wrote Chr(176) as the two UTF-8 bytes of °,
    // and ended the line with CR LF.
    EXPECT_EQ(readBytes(home / "nö.txt"), "T°C\r\n");
    // Must hold before the next lines, which index the first message.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "T°C µm/m");
    EXPECT_EQ(ui.shown[0].title, "Grüße");
}

} // namespace
