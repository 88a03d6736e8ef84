// The bytes the file statements write, and the old file kept whole until
// a file opened For Output is closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "basic/engine.h"
#include "full_disk.h"
#include "test_share.h"
#include "tzwin32/replacing_file.h"

namespace {

namespace fs = std::filesystem;

struct TempFolder {
    fs::path path =
        fs::temp_directory_path() /
        ("basic_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempFolder() { fs::create_directories(path); }
    ~TempFolder() { fs::remove_all(path); }
    std::string file(const char* name) const { return (path / name).string(); }
};

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string basicText(const std::string& s) {
    return "\"" + s + "\"";
}

TEST(FileStatements, PrintWritesCrLfLinesAndZones) {
    TempFolder folder;
    std::string path = folder.file("out.txt");
    basic::Engine engine;
    ASSERT_TRUE(engine.runSource(std::string("Sub Main()\n") + "Open " + basicText(path) +
                                 " For Output As #1\n"
                                 "Print #1, \"a\", 1.5; \"b\"\n"
                                 "Print #1, \"part \";\n"
                                 "Print #1, \"rest\"\n"
                                 "Print #1,\n"
                                 "Close #1\n"
                                 "End Sub\n"))
        << engine.ErrorText();
    EXPECT_EQ(contents(path), "a              1.5 b\r\npart rest\r\n\r\n");
}

TEST(FileStatements, LineInputAcceptsEveryLineEnd) {
    TempFolder folder;
    std::string path = folder.file("in.txt");
    std::ofstream(path, std::ios::binary) << "crlf\r\ncr\rlf\n\nlast";
    basic::Engine engine;
    std::string output;
    engine.setOutput([&](const std::string& t) { output += t; });
    ASSERT_TRUE(engine.runSource(std::string("Sub Main()\n") + "Open " + basicText(path) +
                                 " For Input As #1\n"
                                 "Do Until EOF(1)\n"
                                 "Line Input #1, s\n"
                                 "Debug.Print \"[\" & s & \"]\";\n"
                                 "Loop\n"
                                 "End Sub\n"))
        << engine.ErrorText();
    EXPECT_EQ(output, "[crlf][cr][lf][][last]");
}

TEST(FileStatements, OutputReplacesTheOldFileOnlyOnClose) {
    TempFolder folder;
    std::string path = folder.file("keep.txt");
    std::ofstream(path, std::ios::binary) << "old\r\n";
    basic::Engine engine;
    ASSERT_TRUE(engine.load(std::string("Sub Begin()\n") + "Open " + basicText(path) +
                            " For Output As #1\n"
                            "Print #1, \"new\"\n"
                            "End Sub\n"
                            "Sub Finish()\n"
                            "Close\n"
                            "End Sub\n"))
        << engine.ErrorText();
    engine.CallProc(engine.FindProc("Sub Begin()"), {});
    EXPECT_EQ(contents(path), "old\r\n");
    engine.CallProc(engine.FindProc("Sub Finish()"), {});
    EXPECT_EQ(contents(path), "new\r\n");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
}

// On a full disk every statement that writes raises 61 "Disk full" itself,
// also when its few bytes would wait in a buffer and the script ends without
// Close; the old file stays whole and no temporary is left behind.
TEST(FileStatements, AFullDiskRaisesDiskFullAtTheStatementThatWrote) {
    TempFolder folder;
    const std::string kept = folder.file("keep.txt"), big = folder.file("big.txt");
    std::ofstream(kept, std::ios::binary) << "old\r\n";
    std::ofstream(big, std::ios::binary) << std::string(100000, 'x');
    const std::string binary = basicText(folder.file("records.bin"));
    const std::string random = basicText(folder.file("records.dat"));
    const struct {
        const char* what;
        std::string body; // from line 2 of the script
        int line;         // of the statement that wrote
        std::string file; // the file it wrote
    } cases[] = {
        {"Print # of a long text",
         "Open " + basicText(kept) + " For Output As #1\nPrint #1, Space$(100000)\nClose #1\n", 3,
         kept},
        {"Print # of a line, no Close",
         "Open " + basicText(kept) + " For Output As #1\nPrint #1, \"new\"\n", 3, kept},
        {"Write # to Append",
         "Open " + basicText(kept) + " For Append As #1\nWrite #1, 1, \"two\"\nClose\n", 3, kept},
        {"Binary Put, no Close", "Open " + binary + " For Binary As #1\nPut #1, , 1.5\n", 3,
         folder.file("records.bin")},
        {"Binary Put of a long text",
         "Open " + binary + " For Binary As #1\nPut #1, , Space$(100000)\nClose #1\n", 3,
         folder.file("records.bin")},
        {"Random Put", "Open " + random + " For Random As #1 Len = 8\nPut #1, 2, 1.5\nClose #1\n",
         3, folder.file("records.dat")},
        {"FileCopy", "FileCopy " + basicText(big) + ", " + basicText(kept) + "\n", 2, kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool ran;
        std::optional<basic::ScriptError> error;
        {
            basic::Engine engine; // closes the script's files as it goes
            FullDisk full(0);
            ran = engine.runSource("Sub Main()\n" + c.body + "End Sub\n");
            error = engine.lastError();
        }
        EXPECT_FALSE(ran);
        EXPECT_TRUE(error);
        if (!error)
            continue;
        EXPECT_EQ(error->number, 61);
        EXPECT_EQ(error->description, "Cannot write " + c.file + ": the disk is full");
        EXPECT_EQ(error->line, c.line);
        EXPECT_EQ(contents(kept), "old\r\n");
        for (const auto& entry : fs::directory_iterator(folder.path))
            EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
    }
    // A file past the size the program may write (ulimit -f) raises the same
    // number, and says what limit it met.
    std::optional<basic::ScriptError> error;
    {
        basic::Engine engine;
        FileSizeLimit limit(0);
        EXPECT_FALSE(engine.runSource("Sub Main()\nOpen " + basicText(kept) +
                                      " For Output As #1\nPrint #1, Space$(100000)\nClose #1\n"
                                      "End Sub\n"));
        error = engine.lastError();
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number, 61);
    EXPECT_EQ(error->description, "Cannot write " + kept +
                                      ": the file would be larger than the program may write "
                                      "(ulimit -f: 0 bytes)");
    EXPECT_EQ(contents(kept), "old\r\n");
}

// A file For Output is there from its Open, as the dialect gives: a new
// one empty, an existing one with its old content until Close. Dir,
// FileLen, FileCopy and Kill see it so. A script that ends by an error
// removes the new name it never closed and keeps the old file's content.
TEST(FileStatements, AFileForOutputIsThereFromItsOpen) {
    TempFolder folder;
    const std::string fresh = folder.file("new.txt"), old = folder.file("old.txt");
    std::ofstream(old, std::ios::binary) << "old\r\n";
    basic::Engine engine;
    std::string output;
    engine.setOutput([&](const std::string& t) { output += t; });
    const std::string f = basicText(fresh), o = basicText(old);
    const std::string begin = "Sub Begin()\nOpen " + f + " For Output As #1\nOpen " + o +
                              " For Output As #2\nPrint #1, \"new\": Print #2, \"new\"\nEnd Sub\n";
    const std::string copy = basicText(folder.file("copy.txt"));
    std::string look = "Sub Look()\nOn Error Resume Next\n";
    look += "Debug.Print Dir(" + basicText(folder.file("*.txt")) + ") & \" \" & Dir()\n";
    look += "Debug.Print FileLen(" + f + "); FileLen(" + o + ")\n";
    look += "FileCopy " + f + ", " + copy + "\nDebug.Print Err.Number: Err.Clear\n";
    look += "Kill " + f + "\nDebug.Print Err.Number\nEnd Sub\n";
    ASSERT_TRUE(engine.load(begin + look + "Sub Finish()\nClose\nEnd Sub\n")) << engine.ErrorText();
    engine.CallProc(engine.FindProc("Sub Begin()"), {});
    engine.CallProc(engine.FindProc("Sub Look()"), {});
    EXPECT_EQ(output, "new.txt old.txt\n 0  5 \n 70 \n 75 \n");
    EXPECT_EQ(contents(fresh), "");
    EXPECT_EQ(contents(old), "old\r\n");
    engine.CallProc(engine.FindProc("Sub Finish()"), {});
    EXPECT_EQ(contents(fresh), "new\r\n");
    EXPECT_EQ(contents(old), "new\r\n");

    // Ended by an error before Close: the new name goes, the old file stays.
    fs::remove(fresh);
    std::ofstream(old, std::ios::binary) << "old\r\n";
    basic::Engine failing;
    std::string raised = begin;
    raised.replace(raised.find("End Sub"), 7, "Err.Raise 5\nEnd Sub");
    raised.replace(0, std::string("Sub Begin()").size(), "Sub Main()");
    EXPECT_FALSE(failing.runSource(raised));
    ASSERT_TRUE(failing.lastError());
    EXPECT_EQ(failing.lastError()->number, 5);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(contents(old), "old\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
}

// Kill of an empty name or of a folder's name with its "/" names no file:
// 53, and nothing is removed (Dir's rule would read them as "*"). A pattern
// removes the files it matches and no other.
TEST(FileFunctions, KillRemovesOnlyWhatItsNameMatches) {
    const std::vector<std::string> all = {"a.txt",     "b.dat",     "dir",
                                          "dir/c.txt", "dir/d.txt", "dir/e.dat"};
    const struct {
        const char* name; // from the folder's own place
        int error;
        std::vector<std::string> left;
    } cases[] = {
        {"", 53, all},
        {"dir/", 53, all},
        {"dir\\", 53, all},
        {"missing.txt", 53, all},
        {"dir/*.xyz", 53, all},
        {"dir/*.txt", 0, {"a.txt", "b.dat", "dir", "dir/e.dat"}},
        {"a.txt", 0, {"b.dat", "dir", "dir/c.txt", "dir/d.txt", "dir/e.dat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("Kill \"") + c.name + "\"");
        TempFolder folder;
        fs::create_directory(folder.path / "dir");
        for (const char* file : {"a.txt", "b.dat", "dir/c.txt", "dir/d.txt", "dir/e.dat"})
            std::ofstream(folder.path / file) << "kept";
        const fs::path here = fs::current_path();
        fs::current_path(folder.path);
        basic::Engine engine;
        std::string output;
        engine.setOutput([&](const std::string& t) { output += t; });
        const bool ran = engine.runSource(std::string("Sub Main()\nOn Error Resume Next\nKill \"") +
                                          c.name + "\"\nDebug.Print Err.Number\nEnd Sub\n");
        fs::current_path(here);
        EXPECT_TRUE(ran) << engine.ErrorText();
        EXPECT_EQ(output, " " + std::to_string(c.error) + " \n");
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(folder.path))
            left.push_back(fs::relative(entry.path(), folder.path).string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
    }
}

TEST(FileStatements, EndClosesTheScriptsFiles) {
    TempFolder folder;
    std::string path = folder.file("ended.txt");
    basic::Engine engine;
    ASSERT_TRUE(engine.runSource(std::string("Sub Main()\n") + "Open " + basicText(path) +
                                 " For Output As #1\n"
                                 "Print #1, \"kept\"\n"
                                 "End\n"
                                 "End Sub\n"))
        << engine.ErrorText();
    EXPECT_EQ(contents(path), "kept\r\n");
}

// The record layout other programs read: little-endian numbers, a Random
// record's String after its 16-bit length, a Variant after its VarType,
// every record padded to Len.
TEST(FileStatements, PutWritesTheRunTimesRecordLayout) {
    TempFolder folder;
    std::string binary = folder.file("values.bin"), random = folder.file("values.dat");
    basic::Engine engine;
    ASSERT_TRUE(
        engine.runSource(std::string("Sub Main()\n"
                                     "Dim i As Integer, l As Long, d As Double, s As "
                                     "String, b As Boolean, v\n"
                                     "i = -2: l = 65536 + 3: d = 0.5: s = \"ab\": b = True: "
                                     "v = 7\n"
                                     "Open ") +
                         basicText(binary) +
                         " For Binary As #1\n"
                         "Put #1, , i\nPut #1, , l\nPut #1, , d\nPut #1, , s\n"
                         "Put #1, , b\nPut #1, , v\n"
                         "Close #1\n"
                         "Open " +
                         basicText(random) +
                         " For Random As #2 Len = 6\n"
                         "Put #2, 2, s\nPut #2, 1, v\n"
                         "Close #2\n"
                         "End Sub\n"))
        << engine.ErrorText();
    using namespace std::string_literals;
    EXPECT_EQ(contents(binary), "\xFE\xFF"s                         // Integer -2
                                "\x03\x00\x01\x00"s                 // Long 65539
                                "\x00\x00\x00\x00\x00\x00\xE0\x3F"s // Double 0.5
                                "ab"s                               // String: its bytes
                                "\xFF\xFF"s                         // Boolean True
                                "\x02\x00\x07\x00"s);               // Variant: Integer 7
    EXPECT_EQ(contents(random), "\x02\x00\x07\x00\x00\x00"s         // record 1: Variant
                                "\x02\x00"
                                "ab\x00\x00"s); // record 2: String
}

// Statements after a colon take file numbers as anywhere else; a date or
// time literal between two # stays one.
TEST(FileStatements, FileNumbersAfterAColonAreNoDateLiterals) {
    TempFolder folder;
    const std::string file = basicText(folder.file("colons.txt"));
    const std::string readBack =
        "Open " + file + " For Input As #3: Line Input #3, s: Close #3: Debug.Print s\n";
    const struct {
        const char* what;
        std::string body;
        std::string printed;
    } cases[] = {
        {"Print #, Close #",
         "Open " + file + " For Output As #2\nPrint #2, \"a\": Close #2\n" + readBack, "a\n"},
        {"Open, Print #, Close # on one line",
         "x = 5\nOpen " + file + " For Output As #1: Print #1, x: Close #1\n" + readBack, " 5 \n"},
        {"a date written after a file number",
         "Open " + file + " For Output As #1: Write #1, #1/2/2020#, 3: Close #1\n" + readBack,
         "#2020-01-02#,3\n"},
        {"a date after a colon", "x = 1: d = #1/2/2020#: Debug.Print Year(d) & \"-\" & Day(d)\n",
         "2020-2\n"},
        {"a time with PM", "t = #1:30:00 PM#: Debug.Print Hour(t) & \":\" & Minute(t)\n",
         "13:30\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        basic::Engine engine;
        std::string output;
        engine.setOutput([&](const std::string& t) { output += t; });
        EXPECT_TRUE(engine.runSource("Sub Main()\n" + c.body + "End Sub\n")) << engine.ErrorText();
        EXPECT_EQ(output, c.printed);
    }
}

// Sizes and positions past 2 GiB do not fit the Long these functions give:
// they raise Overflow (6), as the Seek statement does, rather than wrap.
TEST(FileFunctions, SizesAndPositionsPast2GiBOverflow) {
    TempFolder folder;
    const std::string edge = folder.file("edge.bin"), big = folder.file("big.bin");
    // Sparse: no gigabytes are written.
    std::ofstream(edge, std::ios::binary).close();
    std::ofstream(big, std::ios::binary).close();
    fs::resize_file(edge, 2147483647);
    fs::resize_file(big, uint64_t(3) << 30);
    const std::string openBig = "Open " + basicText(big) + " For Binary Access Read As #1\n";
    // Reads 4 bytes from the last position a Long reaches: the file position
    // is then past 2 GiB.
    const std::string pastTheEdge = openBig + "Seek #1, 2147483647\nGet #1, , l\n";
    const struct {
        const char* what;
        std::string body;
        std::string printed; // "" when the last line raises Overflow
    } cases[] = {
        {"FileLen at the edge", "Debug.Print CStr(FileLen(" + basicText(edge) + "))\n",
         "2147483647\n"},
        {"FileLen past it", "Debug.Print CStr(FileLen(" + basicText(big) + "))\n", ""},
        {"LOF at the edge",
         "Open " + basicText(edge) + " For Binary Access Read As #1\nDebug.Print CStr(LOF(1))\n",
         "2147483647\n"},
        {"LOF past it", openBig + "Debug.Print CStr(LOF(1))\n", ""},
        {"Seek() past it", pastTheEdge + "Debug.Print CStr(Seek(1))\n", ""},
        {"Loc past it", pastTheEdge + "Debug.Print CStr(Loc(1))\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        basic::Engine engine;
        std::string output;
        engine.setOutput([&](const std::string& t) { output += t; });
        const std::string source = "Sub Main()\nDim l As Long\n" + c.body + "End Sub\n";
        const bool ran = engine.runSource(source);
        EXPECT_EQ(output, c.printed);
        if (!c.printed.empty()) {
            EXPECT_TRUE(ran) << engine.ErrorText();
            continue;
        }
        EXPECT_FALSE(ran);
        if (ran)
            continue;
        EXPECT_EQ(engine.lastError()->number, 6);
        EXPECT_EQ(engine.lastError()->description, "Overflow");
        // The line that asked for the number.
        EXPECT_EQ(engine.lastError()->line,
                  int(std::count(source.begin(), source.end(), '\n')) - 1);
    }
}

} // namespace

namespace {

struct Raised {
    int32_t number = 0;
    std::string description;
};

// The error a statement of a script raises, 0 when none.
Raised raisedBy(const std::string& statement) {
    basic::Engine engine;
    std::string output;
    engine.setOutput([&](const std::string& t) { output += t; });
    EXPECT_TRUE(engine.runSource("Sub Main()\nOn Error Resume Next\n" + statement +
                                 "\nDebug.Print Err.Number\nDebug.Print Err.Description\n"
                                 "End Sub\n"))
        << engine.ErrorText();
    Raised r;
    std::istringstream lines(output);
    std::string number;
    std::getline(lines, number);
    r.number = number.empty() ? -1 : std::stoi(number);
    std::getline(lines, r.description);
    return r;
}

} // namespace

// A write of the file going on elsewhere (another copy of the program) is
// told as such, also where the new file has no name yet.
TEST(FileFunctions, KillOfAFileBeingWrittenSaysWhoWritesIt) {
    TempFolder folder;
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "an old file there" : "a new file");
        const std::string path = folder.file(old ? "old.txt" : "new.txt");
        if (old)
            std::ofstream(path) << "old";
        tzwin32::ReplacingFile writing(path);
        ASSERT_TRUE(writing.ok()) << writing.reason();
        const Raised r = raisedBy("Kill " + basicText(path));
        EXPECT_EQ(r.number, 70);
        EXPECT_NE(r.description.find("Cannot write " + path + ": "), std::string::npos)
            << r.description;
        EXPECT_NE(r.description.find("is writing it now"), std::string::npos) << r.description;
        writing.discard();
        EXPECT_EQ(fs::exists(path), old);
    }
}

// A share that fails every read and open with the device's I/O error: the
// dialect's 57, with the file named.
TEST(FileStatements, AnIOErrorIsDeviceIOErrorWithTheFileNamed) {
    TempFolder folder;
    const fs::path backing = folder.path / "backing", flag = folder.path / "failing";
    fs::create_directories(backing);
    std::ofstream(backing / "data.txt") << "1,2\r\n";
    TestShare share(backing, folder.path / "share", "failflag=" + flag.string());
    if (!share.mounted())
        GTEST_SKIP() << share.skipReason();
    std::ofstream(flag) << "";
    const std::string data = (share.path() / "data.txt").string(),
                      made = (share.path() / "made.txt").string();
    struct Case {
        std::string statement, path;
    } cases[] = {
        {"Open " + basicText(data) + " For Input As #1", data},
        {"Open " + basicText(data) + " For Binary As #1", data},
        {"Open " + basicText(made) + " For Output As #1", made},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const Raised r = raisedBy(c.statement);
        EXPECT_EQ(r.number, 57) << r.description;
        EXPECT_NE(r.description.find(c.path), std::string::npos) << r.description;
    }
    fs::remove(flag);
    EXPECT_EQ(raisedBy("Open " + basicText(data) + " For Input As #1\nClose #1").number, 0);
}
