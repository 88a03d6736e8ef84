// A script's file statements in the user's folder in a lab's group folder
// (2775, not sticky), while another member of the group swaps that folder
// for his link into the user's private folder again and again, or puts his
// link to the user's file in the place of each new copy's temporary: every
// statement acts in the lab's folder or is refused with words naming the
// link, and nothing in the private folder is made, changed or removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "basic/engine.h"
#include "folder_swaps.h"

namespace basic_folder_swaps {

namespace fs = std::filesystem;

constexpr uid_t colleague = 64141;
constexpr gid_t labGroup = 64140;

struct Lab {
    fs::path base, lab, runs, own;
    Lab() {
        char pattern[] = "/tmp/basic-folder-swaps-XXXXXX";
        base = ::mkdtemp(pattern) ? fs::path(pattern) : fs::path();
        lab = base / "lab", runs = lab / "runs", own = base / "private";
        ::chmod(base.c_str(), 0755);
        for (const auto& shared : {lab, runs}) {
            fs::create_directory(shared);
            ::chown(shared.c_str(), 0, labGroup);
            ::chmod(shared.c_str(), 02775);
        }
        fs::create_directory(own);
        ::chmod(own.c_str(), 0700);
    }
    ~Lab() {
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }
};

// The statements, each counted as it went: acted ("landed"), refused with
// the words of a link that is not followed, or anything else, which the
// script lists. Kill, Name and RmDir act on what an earlier statement made,
// once it was made. The rounds go on until every statement has met the race
// both ways (a bounded time at most).
const char* const statementsScript = R"(
Dim landed(1 To 10) As Long, refused(1 To 10) As Long, others As String
Sub Tell(k As Long)
    If Err.Number = 0 Then
        landed(k) = landed(k) + 1
    ElseIf InStr(Err.Description, "' is a link ") > 0 Then
        refused(k) = refused(k) + 1
    Else
        others = others & k & ": " & Err.Number & " " & Err.Description & vbLf
    End If
    Err.Clear
End Sub
' Every statement has both landed and been refused: the race was met.
Function BothMet() As Boolean
    Dim k As Long
    For k = 1 To 10
        If landed(k) = 0 Or refused(k) = 0 Then Exit Function
    Next
    BothMet = True
End Function
Sub Main()
    Dim r As String, i As Long, k As Long, made As Boolean, named As Boolean, folder As Boolean
    Dim source As String, started As Single
    r = "@RUNS@": source = "@SOURCE@"
    started = Timer
    On Error Resume Next
    For i = 1 To 300
        Err.Clear
        Open r & "/out.txt" For Output As #1
        If Err.Number = 0 Then Print #1, "lab line " & i: Close #1
        Tell 1
        Open r & "/log.txt" For Append As #1
        If Err.Number = 0 Then Print #1, "lab line " & i: Close #1
        Tell 2
        Open r & "/rec.bin" For Binary As #1
        If Err.Number = 0 Then Put #1, 1, "lab line": Close #1
        Tell 3
        Open r & "/rnd.bin" For Random As #1 Len = 16
        If Err.Number = 0 Then Put #1, 1, "lab line": Close #1
        Tell 4
        FileCopy source, r & "/copy.txt"
        Tell 5
        If made Then
            Kill r & "/victim.txt"
            If Err.Number = 0 Then made = False
            Tell 6
        Else
            Open r & "/victim.txt" For Output As #1
            If Err.Number = 0 Then Close #1
            If Err.Number = 0 Then made = True
            Err.Clear
        End If
        If named Then
            Name r & "/renamed.txt" As r & "/named.txt"
            If Err.Number = 0 Then named = False
            Tell 7
        Else
            Name r & "/named.txt" As r & "/renamed.txt"
            If Err.Number = 0 Then named = True
            Tell 7
        End If
        If folder Then
            RmDir r & "/made"
            If Err.Number = 0 Then folder = False
            Tell 9
        Else
            MkDir r & "/made"
            If Err.Number = 0 Then folder = True
            Tell 8
        End If
        SetAttr r & "/attr.txt", IIf(i Mod 2 = 0, vbReadOnly, vbNormal)
        Tell 10
        ' Each round acts on what the round before left; a few rounds more
        ' once the race was met both ways, but never long.
        If (i >= 20 And BothMet()) Or Timer - started > 20 Then Exit For
    Next
    For k = 1 To 10
        Debug.Print k; landed(k); refused(k)
    Next
    Debug.Print "others: " & others
End Sub
)";

TEST(BasicFolderSwaps, EveryStatementActsInTheFolderItJudged) {
    if (const std::string why = folder_swaps::WhyNot(); !why.empty())
        GTEST_SKIP() << why;
    const Lab lab;
    ASSERT_FALSE(lab.base.empty());
    // The user's private files bear the names the statements use.
    for (const char* name : {"out.txt", "log.txt", "rec.bin", "rnd.bin", "copy.txt", "victim.txt",
                             "named.txt", "renamed.txt", "attr.txt"})
        std::ofstream(lab.own / name) << "the user's own " << name;
    fs::create_directory(lab.own / "made");
    std::ofstream(lab.runs / "named.txt") << "lab";
    std::ofstream(lab.runs / "attr.txt") << "lab";
    std::ofstream(lab.base / "source.txt") << "copied";
    ASSERT_EQ(::symlink(lab.own.c_str(), (lab.lab / "runs.x").c_str()), 0);
    ASSERT_EQ(::lchown((lab.lab / "runs.x").c_str(), colleague, labGroup), 0);
    const std::string before = folder_swaps::Record(lab.own);

    const std::string stop = (lab.base / "stop").string();
    folder_swaps::Swapper swapper(
        colleague, labGroup, {"exchange", lab.runs.string(), (lab.lab / "runs.x").string(), stop},
        stop);
    ASSERT_TRUE(swapper.started());
    basic::Engine engine;
    std::string output;
    engine.setOutput([&](const std::string& text) { output += text; });
    std::string script = statementsScript;
    script.replace(script.find("@RUNS@"), 6, lab.runs.string());
    script.replace(script.find("@SOURCE@"), 8, (lab.base / "source.txt").string());
    const bool ran = engine.runSource(script);
    EXPECT_GT(swapper.stop(), 0);
    ASSERT_TRUE(ran) << engine.ErrorText();

    EXPECT_EQ(folder_swaps::Record(lab.own), before) << "the private folder was touched";
    EXPECT_NE(output.find("others: \n"), std::string::npos) << output;
    std::istringstream lines(output);
    const char* names[] = {"",     "Output", "Append", "Binary", "Random", "Copy",
                           "Kill", "Name",   "MkDir",  "RmDir",  "SetAttr"};
    for (int k = 1; k <= 10; ++k) {
        long number = 0, landed = 0, refused = 0;
        lines >> number >> landed >> refused;
        ASSERT_EQ(number, k) << output;
        // Both sides of the race were met.
        EXPECT_GT(landed, 0) << names[k] << "\n" << output;
        EXPECT_GT(refused, 0) << names[k] << "\n" << output;
    }
}

// The colleague puts his link to the user's notes in the place of each new
// temporary of FileCopy the moment it appears: every copy still lands whole
// at its name, and the notes keep their content and mode.
TEST(BasicFolderSwaps, ACopysTemporarySwappedForALinkLeadsNowhere) {
    if (const std::string why = folder_swaps::WhyNot(); !why.empty())
        GTEST_SKIP() << why;
    const Lab lab;
    ASSERT_FALSE(lab.base.empty());
    const fs::path notes = lab.own / "notes.txt";
    std::ofstream(notes) << "my notes";
    ::chmod(notes.c_str(), 0600);
    // Large enough that a copy takes a moment after its temporary appears.
    std::string copied;
    for (int line = 0; copied.size() < (2 << 20); ++line)
        copied += "recorded line " + std::to_string(line) + "\n";
    std::ofstream(lab.base / "source.txt", std::ios::binary) << copied;
    const std::string before = folder_swaps::Record(lab.own);
    const std::string stop = (lab.base / "stop").string();
    folder_swaps::Swapper swapper(
        colleague, labGroup,
        {"watch", lab.runs.string(), ".copy.txt.writing-", notes.string(), stop}, stop);
    ASSERT_TRUE(swapper.started());
    basic::Engine engine;
    std::string output;
    engine.setOutput([&](const std::string& text) { output += text; });
    const std::string copy = (lab.runs / "copy.txt").string();
    const bool ran =
        engine.runSource("Sub Main()\n"
                         "Dim i As Long, copies As Long\n"
                         "For i = 1 To 30\n"
                         "  FileCopy \"" +
                         (lab.base / "source.txt").string() + "\", \"" + copy +
                         "\"\n"
                         "  If FileLen(\"" +
                         copy + "\") = FileLen(\"" + (lab.base / "source.txt").string() +
                         "\") Then copies = copies + 1\n"
                         "Next\n"
                         "Debug.Print copies\n"
                         "End Sub\n");
    const long swaps = swapper.stop();
    ASSERT_TRUE(ran) << engine.ErrorText();
    long copies = 0;
    std::istringstream(output) >> copies;
    EXPECT_EQ(copies, 30) << "copies whole at their name: " << output;
    EXPECT_GE(swaps, 15) << "the colleague swapped too few temporaries to tell";
    struct stat placed {};
    ASSERT_EQ(::lstat(copy.c_str(), &placed), 0);
    EXPECT_TRUE(S_ISREG(placed.st_mode));
    std::ifstream in(copy, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              copied);
    EXPECT_EQ(folder_swaps::Record(lab.own), before) << "the user's notes were touched";
}

} // namespace basic_folder_swaps
