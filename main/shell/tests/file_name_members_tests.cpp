// Every member of the type library that takes a file or folder name, walked
// with a name in Latin-1 bytes: a folder "caf\xE9" beside its UTF-8 twin
// "café", each with files of the same names and other contents. The script
// (the host's engine, the kernel, the real translators) builds the Latin-1
// name as a file name is read from the disk; each member must write, read or
// keep the folder asked for, and the twin must come out byte for byte as it
// was. The table must hold a row for every marked member, so a member marked
// later is walked too.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "controls/registration.h"
#include "handheld/hhd_plot.h"
#include "monitors/live/rt_plot.h"
#include "plots/registration.h"
#include "script_host_fixture.h"
#include "scripting/user_icons.h"
#include "shell/application.h"

namespace {

using namespace shell_test;

// On a file system that compares names by their bytes these are two different folders: the Latin-1
// name is 4 bytes long, the UTF-8 one 5. The byte E9 at the end of a name is not valid UTF-8, so a
// member that converts the name on its way to the disk ends up at another folder than the one
// asked for.
const std::string kLatin = "caf\xE9", kTwin = "caf\xC3\xA9";

// One marked member and what its script shows. `member` is "Class.Member",
// or "*.Member" for every class whose only marked members are Output and
// Save (the analyses): {C} in its script is the class.
struct Row {
    // Compared as a whole string in rowOf, so it must be spelled as the type library spells class
    // and member. The walk also tests the first character for '*' to tell a row of every class.
    std::string member;
    // Each line must end in \r\n, since run() puts "End Sub" straight after the last one. Left
    // empty where `needs` is set, as the script is then not run.
    std::string script;                 // lines of Main; L is the Latin-1 folder, U its twin
    // Compared with the end of the output only, so a runnable row needs some text here: an empty
    // string would match whatever was printed.
    std::string printed;                // what the script prints
    // Relative to the folder; {C} is replaced here as well, so "{C}.ana" for the class Filter is
    // looked for as "Filter.ana". The walk removes each of them after its check.
    std::vector<std::string> made = {}; // files it leaves in the Latin-1 folder
    // Must be among the files SetUp writes with the text "to remove", because the walk puts them
    // back with just those bytes.
    std::vector<std::string> gone = {}; // files it removes from there
    // Any text here makes the walk skip the row and list the member at the end with this reason;
    // the test does not fail for it.
    std::string needs = {};             // why this build cannot run it here
};

// rowOf hands out pointers into this table, which hold because it is one static object that stays
// unchanged after it is built. A row with a member's full name wins over a "*." row, wherever the
// two stand in the table.
const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"Application.SaveChannelsToASCII",
         "    Dim cl As New ChannelsCollection\r\n"
         "    cl.Init\r\n"
         "    cl.AddFile L & \"/rec.quf\"\r\n"
         "    Debug.Print SaveChannelsToASCII(cl, L & \"/rec_ascii.txt\", False)\r\n"
         "    Debug.Print Left(FirstLine(L & \"/rec_ascii.txt\"), 4) <> \"old \"\r\n",
         "True\nTrue\n",
         {"rec_ascii.txt"}},
        {"Application.NextAvailableOutputName",
         "    Dim d As String, stem As String\r\n"
         "    d = Application.OutputFilesDir\r\n"
         "    stem = StrConv(\"café\", vbFromUnicode)\r\n"
         "    Open d & \"/\" & stem & \"_00000.quf\" For Output As #1: Close #1\r\n"
         "    Debug.Print Application.NextAvailableOutputName(stem) = d & \"/\" & stem & "
         "\"_00001.quf\"\r\n"
         "    Kill d & \"/\" & stem & \"_00000.quf\"\r\n",
         "True\n"},
        {"Application.NextAvailableOutputStem",
         "    Dim d As String, stem As String\r\n"
         "    d = Application.OutputFilesDir\r\n"
         "    stem = StrConv(\"café\", vbFromUnicode)\r\n"
         "    Open d & \"/\" & stem & \"_00000.txt\" For Output As #1: Close #1\r\n"
         "    Debug.Print Application.NextAvailableOutputStem(stem) = d & \"/\" & stem & "
         "\"_00001\"\r\n"
         "    Kill d & \"/\" & stem & \"_00000.txt\"\r\n",
         "True\n"},
        // The folder box starts in the folder named (the test checks it).
        {"Application.GetDirPath", "    Debug.Print \"[\" & Application.GetDirPath(L) & \"]\"\r\n",
         "[]\n"},
        {"Application.Obj2XML",
         "    Dim o As New keloObject\r\n"
         "    Debug.Print o.Create(\"Analysis::Rainflow\")\r\n"
         "    Application.Obj2XML o, L & \"/o.xml\"\r\n",
         "True\n",
         {"o.xml"}},
        {"Application.FileExists",
         "    Debug.Print Application.FileExists(L & \"/only-latin.txt\") & \" \" & "
         "Application.FileExists(U & \"/only-latin.txt\")\r\n",
         "True False\n"},
        {"Application.DirExists",
         "    Debug.Print Application.DirExists(L & \"/sub\") & \" \" & Application.DirExists(U & "
         "\"/sub\")\r\n",
         "True False\n"},
        {"Application.keloDeleteFile",
         "    Debug.Print Application.keloDeleteFile(L & \"/gone.txt\")\r\n",
         "True\n",
         {},
         {"gone.txt"}},
        {"Application.DownloadFile", "", "", {}, {}, "a web server"},
        {"Application.UploadFileToRuxa", "", "", {}, {}, "a web server"},
        {"Application.RunScript", "    Debug.Print Application.RunScript(L & \"/inner.bas\")\r\n",
         "latin\nTrue\n"},
        {"Application.OKtoWrite",
         "    Debug.Print Application.OKtoWrite(L & \"/sub/new.txt\") & \" \" & "
         "Application.OKtoWrite(U & \"/sub/new.txt\")\r\n",
         "True False\n"},
        {"keloObject.Save",
         "    Dim o As New keloObject, p As New keloObject\r\n"
         "    Debug.Print o.Create(\"Analysis::Rainflow\")\r\n"
         "    o.Save L & \"/o.kob\"\r\n"
         "    Debug.Print p.Load(L & \"/o.kob\")\r\n",
         "True\nTrue\n",
         {"o.kob"}},
        {"Channel.NewWriteHeader",
         "    Dim c As Object, v(0 To 9) As Double\r\n"
         "    ChannelsList.AddNew \"TIMHIS\", 2\r\n"
         "    Set c = ChannelsList.Item(ChannelsList.Count)\r\n"
         "    c.ChanName = \"Made\": c.SampleRate = 100: c.OutputType = \"Quf\"\r\n"
         "    Debug.Print c.NewWriteHeader(L & \"/made.quf\", 0); c.PutDoubleBuffer(v, 10)\r\n",
         " 1  10 \n",
         {"made.quf"}},
        {"Channel.WriteHeader",
         "    Dim c As Object, v(0 To 9) As Double\r\n"
         "    ChannelsList.AddNew \"TIMHIS\", 2\r\n"
         "    Set c = ChannelsList.Item(ChannelsList.Count)\r\n"
         "    c.ChanName = \"Made\": c.SampleRate = 100: c.OutputType = \"Quf\"\r\n"
         "    Debug.Print c.WriteHeader(L & \"/made.quf\", \"WRITE\"); c.PutDoubleBuffer(v, "
         "10)\r\n",
         " 1  10 \n",
         {"made.quf"}},
        {"ChannelsCollection.AddFile",
         "    Dim cl As New ChannelsCollection\r\n"
         "    cl.Init\r\n"
         "    cl.AddFile L & \"/rec.quf\"\r\n"
         "    Debug.Print cl.Count > 0\r\n",
         "True\n"},
        {"ChannelsCollection.Add",
         "    Dim cl As New ChannelsCollection\r\n"
         "    cl.Init\r\n"
         "    cl.Add L & \"/rec.quf\", 1\r\n"
         "    Debug.Print cl.Count\r\n",
         " 1 \n"},
        {"ChannelsCollection.RemoveFile",
         "    Dim cl As New ChannelsCollection\r\n"
         "    cl.Init\r\n"
         "    cl.AddFile L & \"/rec.quf\"\r\n"
         "    cl.AddFile L & \"/more.quf\"\r\n"
         "    cl.RemoveFile L & \"/rec.quf\"\r\n"
         "    Debug.Print cl.Count > 0 And cl(1).FileStem = \"more\"\r\n",
         "True\n"},
        {"ChannelsCollection.Save",
         "    Dim cl As New ChannelsCollection, back As New ChannelsCollection\r\n"
         "    cl.Init\r\n"
         "    cl.AddFile L & \"/rec.quf\"\r\n"
         "    cl.Save L & \"/list.lst\"\r\n"
         "    Debug.Print back.Init(L & \"/list.lst\"); back.Count = cl.Count\r\n",
         "TrueTrue\n",
         {"list.lst"}},
        {"Random.OpenFile",
         "    Dim r As New Random, b As Variant, i As Integer, s As String\r\n"
         "    r.CreateDataFile L & \"/made.bin\"\r\n"
         "    r.WriteString \"made\"\r\n"
         "    r.CloseFile\r\n"
         "    r.OpenFile L & \"/seed.txt\"\r\n"
         "    b = r.ReadBytes(5)\r\n"
         "    r.CloseFile\r\n"
         "    For i = LBound(b) To UBound(b): s = s & Chr(b(i)): Next\r\n"
         "    Debug.Print s\r\n",
         "latin\n",
         {"made.bin"}},
        {"AAAClassNamer.filename",
         "    Dim n As New AAAClassNamer\r\n"
         "    n.filename = L & \"/seed.txt\"\r\n"
         "    Debug.Print FirstLine(n.filename)\r\n",
         "latin\n"},
        {"Plot.Save",
         "    Dim p As Object, q As Object\r\n"
         "    Set p = Plots.Add(plotMultiPlot)\r\n"
         "    p.Save L & \"/p.plt\"\r\n"
         "    Debug.Print p.Load(L & \"/p.plt\")\r\n"
         "    Set q = Plots.Load(L & \"/p.plt\")\r\n"
         "    Debug.Print Not q Is Nothing\r\n",
         "True\nTrue\n",
         {"p.plt"}},
        {"Plot.Metafile", "", "", {}, {}, "a plot window to draw"},
        {"TextWinsCollection.OpenText", "", "", {}, {}, "a text window"},
        {"TextWin.filename",
         "    Dim n As New TextWin\r\n"
         "    n.filename = L & \"/seed.txt\"\r\n"
         "    Debug.Print FirstLine(n.filename)\r\n",
         "latin\n"},
        {"Table.Save", "", "", {}, {}, "a table window"},
        // User shortcuts reach a script only as objects handed to it; the
        // test hands one as Icon.
        {"UserIcon.Fullpath",
         "    Icon.Fullpath = L & \"/seed.txt\"\r\n"
         "    Debug.Print FirstLine(Icon.Fullpath)\r\n",
         "latin\n"},
        {"PostRunTask.FilePath",
         "    Dim t As Object\r\n"
         "    Set t = Application.PRTasks.Add\r\n"
         "    t.FilePath = L & \"/seed.txt\"\r\n"
         "    Debug.Print FirstLine(t.FilePath)\r\n",
         "latin\n"},
        {"XMLDoc.Save",
         "    Dim d As New XMLDoc, e As New XMLDoc\r\n"
         "    Debug.Print d.LoadXML(\"<Run/>\")\r\n"
         "    d.Save L & \"/d.xml\"\r\n"
         "    Debug.Print e.Load(L & \"/d.xml\")\r\n"
         "    d.INIfilename = L & \"/seed.txt\"\r\n"
         "    d.INIDirectory = L\r\n"
         "    Debug.Print FirstLine(d.INIfilename); FirstLine(d.INIDirectory & \"/seed.txt\")\r\n",
         "True\nTrue\nlatinlatin\n",
         {"d.xml"}},
        {"FCNodesCollection.LastSetupFile",
         "    Dim n As Object\r\n"
         "    Set n = Application.FCNodes\r\n"
         "    n.LastSetupFile = L & \"/seed.txt\"\r\n"
         "    n.CurrentTCNDirectory = L\r\n"
         "    n.TestGetFileStem = L & \"/seed\"\r\n"
         "    Debug.Print FirstLine(n.LastSetupFile); FirstLine(n.CurrentTCNDirectory & "
         "\"/seed.txt\"); FirstLine(n.TestGetFileStem & \".txt\")\r\n",
         "latinlatinlatin\n"},
        {"FCNodesCollection.SaveSetup", "", "", {}, {}, "a test network with its nodes"},
        {"FCNodesCollection.TestGetDataFile", "", "", {}, {}, "a recording unit"},
        {"FCNode.Setupfilename", "", "", {}, {}, "a node of a test network"},
        {"FCNode.TestGetDataFile", "", "", {}, {}, "a recording unit"},
        {"FCNode.GetDataFile", "", "", {}, {}, "a recording unit"},
        {"Analysis.Save",
         "    Dim a As New Analysis, b As New Analysis\r\n"
         "    Debug.Print a.Create(\"Rainflow\")\r\n"
         "    a.Output = L & \"/Analysis.out\"\r\n"
         "    a.filename = L & \"/seed.txt\"\r\n"
         "    a.Save L & \"/Analysis.ana\"\r\n"
         "    Debug.Print b.Load(L & \"/Analysis.ana\"); FirstLine(a.filename)\r\n",
         "True\nTruelatin\n",
         {"Analysis.ana"}},
        {"Analysis.PlotResults", "", "", {}, {}, "an analysis dialog (the windowed program)"},
        {"*.Output",
         "    Dim a As New {C}\r\n"
         "    a.Output = L & \"/{C}.out\"\r\n"
         "    a.Save L & \"/{C}.ana\"\r\n"
         "    Debug.Print a.Output = L & \"/{C}.out\"\r\n",
         "True\n",
         {"{C}.ana"}},
        {"StrainLife.Load",
         "    Dim a As New StrainLife, b As New StrainLife\r\n"
         "    a.Output = L & \"/StrainLife.out\"\r\n"
         "    a.Save L & \"/StrainLife.ana\"\r\n"
         "    Debug.Print b.Load(L & \"/StrainLife.ana\"); b.Output = a.Output\r\n",
         "TrueTrue\n",
         {"StrainLife.ana"}},
        {"CrackGrowth.StressIntensityFile",
         "    Dim a As New CrackGrowth\r\n"
         "    a.StressIntensityFile = L & \"/seed.txt\"\r\n"
         "    a.Output = L & \"/CrackGrowth.out\"\r\n"
         "    a.Save L & \"/CrackGrowth.ana\"\r\n"
         "    Debug.Print FirstLine(a.StressIntensityFile)\r\n",
         "latin\n",
         {"CrackGrowth.ana"}},
        {"*.PlotResults", "", "", {}, {}, "plot windows (the windowed program)"},
        {"Material.Save",
         "    Dim m As New Material, n As New Material\r\n"
         "    m.MaterialName = \"Steel\"\r\n"
         "    m.Save L & \"/steel.mat\"\r\n"
         "    Debug.Print n.Load(L & \"/steel.mat\"); n.MaterialName\r\n",
         "TrueSteel\n",
         {"steel.mat"}},
    };
    return table;
}

// The members whose rows above show them too: the row of the first shows
// the others (a Save and the Load of what it saved, a pair of fields).
const std::map<std::string, std::string>& shownWith() {
    // The value must be the `member` of a row above. rowOf looks here once and does not follow a
    // chain, so a value that is itself a key of this map would not lead on to its row. A member
    // whose row has `needs` is listed as not walked along with it, as Plot.Bitmap is with
    // Plot.Metafile.
    static const std::map<std::string, std::string> with = {
        {"keloObject.Load", "keloObject.Save"},
        {"ChannelsCollection.Init", "ChannelsCollection.Save"},
        {"Random.CreateDataFile", "Random.OpenFile"},
        {"Plot.Load", "Plot.Save"},
        {"PlotsCollection.Load", "Plot.Save"},
        {"Plot.Bitmap", "Plot.Metafile"},
        {"Table.Load", "Table.Save"},
        {"TablesCollection.Load", "Table.Save"},
        {"XMLDoc.Load", "XMLDoc.Save"},
        {"XMLDoc.INIfilename", "XMLDoc.Save"},
        {"XMLDoc.INIDirectory", "XMLDoc.Save"},
        {"FCNodesCollection.CurrentTCNDirectory", "FCNodesCollection.LastSetupFile"},
        {"FCNodesCollection.TestGetFileStem", "FCNodesCollection.LastSetupFile"},
        {"FCNodesCollection.LoadSetup", "FCNodesCollection.SaveSetup"},
        {"FCNode.ExportDir", "FCNode.Setupfilename"},
        {"Analysis.Load", "Analysis.Save"},
        {"Analysis.Output", "Analysis.Save"},
        {"Analysis.filename", "Analysis.Save"},
        {"Material.Load", "Material.Save"},
    };
    return with;
}

// Fills the type library that markedMembers reads. A class left out here has no marked members to
// walk, and nothing but the count check in the test could notice it, so a new group of classes has
// to be added to this list.
void registerEveryClass() {
    // SetUp runs before each test while the type library is shared by the whole process; the
    // static makes the registration happen on the first call only.
    static const bool registered = [] {
        registerScriptClasses();
        monitors::registerLiveMonitorClasses(automation::typeLibrary());
        handheld::registerHHDPlot(automation::typeLibrary());
        controls::registerControlClasses(automation::typeLibrary());
        plots::registerPlotClasses(automation::typeLibrary());
        scripting::registerScriptingClasses(automation::typeLibrary());
        return true;
    }();
    (void)registered;
}

// Every marked member of the program's type library, as "Class.Member".
std::vector<std::string> markedMembers() {
    // The names come from the same library that findClass searches, which is why its result is
    // used without a check.
    std::vector<std::string> marked;
    for (const std::string& name : automation::typeLibrary().classNames())
        for (const automation::Member& m : automation::typeLibrary().findClass(name)->members)
            if (m.takesFileName())
                marked.push_back(name + "." + m.name);
    return marked;
}

// The row that walks a member: its own, the one it is shown with, or the
// one of every class for Output and Save.
const Row* rowOf(const std::string& member) {
    // A member of the map is looked up under the name of the row that shows it, any other under
    // its own name.
    const std::string shown = shownWith().count(member) ? shownWith().at(member) : member;
    for (const Row& row : rows())
        if (row.member == shown)
            return &row;
    // Taken from the member itself and not from `shown`, so the search for a "*." row ignores the
    // map.
    const std::string name = member.substr(member.find('.') + 1);
    // Save shares the row of Output, as that script sets Output and then saves. Filter.Save thus
    // leads to "*.Output" and Filter.PlotResults to "*.PlotResults", while a Load without a row of
    // its own would look for "*.Load", which is not in the table, and get null.
    const std::string anyClass = "*." + std::string(name == "Save" ? "Output" : name);
    for (const Row& row : rows())
        if (row.member == anyClass)
            return &row;
    // The walk turns this into a failure that names the member, which is how a newly marked member
    // without a row is noticed.
    return nullptr;
}

using Tree = std::map<std::string, std::string>; // relative path: bytes ("/" for a folder)

// Two trees are equal when they have the same relative paths with the same bytes, so a file added,
// removed or changed shows up in the comparison. Times are not part of it: a file written again
// with the same bytes counts as unchanged. The map sorts the paths, as the directory iterator
// promises no order.
Tree treeOf(const fs::path& folder) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        tree[fs::relative(entry.path(), folder).string()] =
            entry.is_directory() ? std::string("/") : readBytes(entry.path());
    return tree;
}

// Works on its own copy of the text, so the table's row keeps its {C} for the next class.
std::string replaced(std::string text, const std::string& mark, const std::string& with) {
    // Each search starts from the beginning again, so `with` must not contain `mark`, and `mark`
    // must not be empty, or the loop would not end. A class name in place of {C} meets both.
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
        text.replace(at, mark.size(), with);
    return text;
}

class FileNameMembers : public ScriptHostTest {
  protected:
    void SetUp() override {
        registerEveryClass();
        // Must come before the lines below, which build on `home`; an overriding SetUp has to call
        // the base's itself.
        ScriptHostTest::SetUp();
        latin = home / kLatin;
        twin = home / kTwin;
        // Both folders get the same file names but another word inside, so what a script reads
        // tells which folder it reached: "latin" is what the rows expect, "twin" means the name
        // was converted on the way.
        for (const auto& [folder, word] : {std::pair{latin, "latin"}, std::pair{twin, "twin"}}) {
            fs::create_directory(folder);
            writeBytes(folder / "seed.txt", std::string(word) + "\r\n");
            // Present in both folders, so that a delete that goes to the wrong one removes a file
            // there and shows in the comparison of trees.
            writeBytes(folder / "gone.txt", "to remove\r\n");
            // Run by the Application.RunScript row: the inner script prints its word first, then
            // the outer one prints the result, which gives "latin" and "True" on two lines.
            writeBytes(folder / "inner.bas", std::string("Sub Main()\r\n    Debug.Print \"") +
                                                 word + "\"\r\nEnd Sub\r\n");
        }
        // Only the asked folder holds a recording, another file and a folder;
        // only the twin holds an older text file of the name a save gives.
        fs::copy_file(exampleFile(), latin / "rec.quf");
        // The same recording under a second name: the RemoveFile row adds both files, removes
        // rec.quf and expects the first channel left to have the stem "more".
        fs::copy_file(exampleFile(), latin / "more.quf");
        // Gives the FileExists row its "True False": the same question about the twin has to be
        // answered with False.
        writeBytes(latin / "only-latin.txt", "here\r\n");
        // Serves DirExists in the same way, and OKtoWrite, which is asked about a new file inside
        // it: the twin has no such folder to write into.
        fs::create_directory(latin / "sub");
        // The ASCII export must leave this alone. Its row also checks that the first line of the
        // exported file does not begin with "old ".
        writeBytes(twin / "rec_ascii.txt", "old text\r\n");
    }

    // Runs Main with L and U set; what it printed.
    std::string run(const std::string& body) {
        // FirstLine reads through file number 7, so a row's script may have other numbers open
        // while it calls it, but not that one. L and U come from the same literal: U keeps it as
        // it stands and L is what StrConv makes of it. The path of `home` goes through StrConv too
        // and sits inside quotes, so it should be plain ASCII without a quote mark.
        const std::string code = "Function FirstLine(p As String) As String\r\n"
                                 "    Dim s As String\r\n"
                                 "    Open p For Input As #7\r\n"
                                 "    Line Input #7, s\r\n"
                                 "    Close #7\r\n"
                                 "    FirstLine = s\r\n"
                                 "End Function\r\n"
                                 "Sub Main()\r\n"
                                 "    Dim L As String, U As String\r\n"
                                 "    L = StrConv(\"" +
                                 home.string() +
                                 "/café\", vbFromUnicode)\r\n"
                                 "    U = \"" +
                                 home.string() + "/café\"\r\n" + body + "End Sub\r\n";
        const fs::path file = script("member.bas", code);
        ::testing::internal::CaptureStdout();
        // The result is kept and checked only after the capture has ended. gtest writes its
        // failures to stdout, so a failed check made here would land in the captured text instead
        // of the test's log.
        const bool ran = scriptHost->RunScript(file.string());
        const std::string out = ::testing::internal::GetCapturedStdout();
        // Shows the output on failure, as that is where the script's words are; the caller still
        // gets it and makes its own comparison.
        EXPECT_TRUE(ran) << out;
        return out;
    }

    fs::path latin, twin;
};

TEST_F(FileNameMembers, EveryMarkedMemberKeepsTheFolderItIsGiven) {
    // Held here for the whole test, so that the collection outlives every script that uses its
    // icon.
    auto icons = std::make_shared<scripting::UserIconsCollection>();
    // Has to be in place before the walk starts, since the UserIcon.Fullpath row uses Icon without
    // declaring it.
    scriptHost->ide().AddGlobal("Icon", vb::Variant(vb::ObjectRef(icons->Add())));

    const std::vector<std::string> marked = markedMembers();
    // Guards against an empty walk: with no classes registered the loop below would have nothing
    // to do and the test would pass without checking anything.
    ASSERT_GT(marked.size(), 60u) << "the program's classes are registered";
    // `walked` holds the keys of rows already run, `notHere` the finished lines for members that
    // were skipped; as sets they drop repeats, and the report comes out sorted.
    std::set<std::string> walked, notHere;
    for (const std::string& member : marked) {
        const Row* row = rowOf(member);
        // Ends the whole test at the first member without a row, as the pointer is used right
        // below.
        ASSERT_TRUE(row) << member << " is marked for a file name but has no row";
        const std::string className = member.substr(0, member.find('.'));
        if (!row->needs.empty()) {
            notHere.insert(member + " (needs " + row->needs + ")");
            continue;
        }
        // A row shows every member it stands for at once; a row of every
        // class runs once a class.
        const std::string key = row->member[0] == '*' ? row->member + className : row->member;
        // For a class Filter, Output and Save both give the key "*.OutputFilter", so the second is
        // passed over, while AutoPower gives "*.OutputAutoPower" and runs the row again with its
        // own name. Analysis.Load and Analysis.Save share the plain key "Analysis.Save".
        if (!walked.insert(key).second)
            continue;
        // Names the member that first led to the row, which need not be the one the row is listed
        // under: Analysis.Load may stand here for the row of Analysis.Save.
        SCOPED_TRACE(member);
        // Taken anew for each row, so a change to the twin is reported for the row that made it
        // and not again for those after it.
        const Tree before = treeOf(twin);
        const std::string printed = run(replaced(row->script, "{C}", className));
        // The kernel's words (a database this build does not stage) may
        // come before what the script prints.
        EXPECT_TRUE(printed.ends_with(row->printed)) << printed;
        // Both rows save to a file named after the class. That holds for Analysis.Save as well,
        // since the members mapped to that row all belong to the class Analysis.
        if (row->member == "*.Output" || row->member == "Analysis.Save") {
            // A saved analysis holds its result's name as its bytes.
            const std::string ana = readBytes(latin / (className + ".ana"));
            // Looks for the raw bytes, for Filter the Latin-1 folder followed by "/Filter.out".
            // Loading the file back would not prove this, as a save and a load that both convert
            // the name could cancel each other out.
            EXPECT_NE(ana.find(kLatin + "/" + className + ".out"), std::string::npos) << ana;
            // Needed beside the check above, which would also pass if the file held the name in
            // both forms.
            EXPECT_EQ(ana.find(kTwin), std::string::npos) << ana;
        }
        for (const std::string& made : row->made) {
            const fs::path file = latin / replaced(made, "{C}", className);
            EXPECT_TRUE(fs::exists(file)) << file << " not written where asked";
            // Otherwise a later row could pass on this one's file: NewWriteHeader and WriteHeader
            // both make made.quf, and the second has to write it itself. Where the file is
            // missing, remove only returns false, and the walk goes on.
            fs::remove(file);
        }
        for (const std::string& gone : row->gone) {
            EXPECT_FALSE(fs::exists(latin / gone)) << gone;
            // Puts the file back as SetUp wrote it, so that the rows after this one find the
            // folder complete.
            writeBytes(latin / gone, "to remove\r\n");
        }
        // Comes after the checks of the asked folder, so a file that went astray is reported
        // twice: as missing there and as a change here.
        EXPECT_EQ(treeOf(twin), before) << "the UTF-8 twin changed";
        if (member == "Application.GetDirPath") {
            // The script prints only "[]" for this member, which says nothing about the name
            // passed in, so the folder the box was started in is checked instead. The list must
            // not be empty before back() is called on it.
            ASSERT_FALSE(ui.folderStarts.empty());
            EXPECT_EQ(ui.folderStarts.back(), latin.string());
        }
    }
    // Printed outside run(), so the lines reach the test's log and are not captured. They tell
    // which marked members this test has not exercised.
    for (const std::string& member : notHere)
        std::printf("not walked here: %s\n", member.c_str());
}

// The writers the old name rule missed put their results into the folder
// asked, as a run of each writes them, and the twin's files stay as they were.
TEST_F(FileNameMembers, AnalysesWriteTheirResultsIntoTheFolderAsked) {
    const struct {
        // Must declare the analysis as `a`, because the lines added in the loop set its Channels
        // and Output and run it.
        const char* setup;
        // Different for each case and not among the files SetUp makes. Nothing is removed between
        // the cases, so only then does finding the file prove that this run wrote it.
        const char* file;
    } cases[] = {
        {"    Dim a As New WriteFile\r\n    a.OutputType = wfQUF\r\n", "written.quf"},
        {"    Dim a As New WriteFile\r\n    a.OutputType = wfASCII\r\n", "written.txt"},
        {"    Dim a As New WriteFile\r\n    a.OutputType = wfMDAS\r\n", "RUN1.TH"},
        {"    Dim a As New Filter\r\n"
         "    a.FilterType = fltButterworth: a.PassType = fltLowPass\r\n"
         "    a.Order = 4: a.Cutoff1 = 0.2\r\n",
         "filtered.quf"},
        {"    Dim a As New Filter\r\n"
         "    a.FilterType = fltButterworth: a.PassType = fltLowPass\r\n"
         "    a.Order = 4: a.Cutoff1 = 0.2: a.ZeroPhase = True\r\n",
         "zero_phase.quf"},
        {"    Dim a As New AutoPower\r\n", "power.quf"},
    };
    for (const auto& [setup, file] : cases) {
        SCOPED_TRACE(file);
        const Tree before = treeOf(twin);
        // The input recording exists only in the Latin-1 folder, so both reading and writing
        // depend on the name arriving unchanged. The output is compared as a whole here, not just
        // its end: anything printed besides the result of Run fails the case.
        EXPECT_EQ(run(std::string(setup) +
                      "    a.Channels.AddFile L & \"/rec.quf\"\r\n"
                      "    a.Output = L & \"/" +
                      file + "\"\r\n    Debug.Print a.Run()\r\n"),
                  "True\n");
        // Checked apart from the printed True, because a Run that wrote its result somewhere else
        // could still report success.
        EXPECT_TRUE(fs::exists(latin / file)) << "not written where asked";
        EXPECT_EQ(treeOf(twin), before) << "the UTF-8 twin changed";
    }
}

} // namespace
