// WriteFile through the real stack: every output type the installed
// translators write, read back and compared with the source; the X range and
// the padding; a cancelled or failed run leaving an older file as it was; the
// output type table of the script class; and the Basic script end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "analysis/analysis.h"
#include "analysis/script_classes.h"
#include "full_disk.h"
#include "keloapi.h"
#include "kernel_messages.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "read_channel.h"
#include "refused_modes.h"
#include "script_host_fixture.h"
#include "tzwin32.h"

namespace {

using namespace shell_test;
namespace api = objects::modKELOapi;

class WriteFileTest : public ScriptHostTest {
  protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        source = exampleFile();
        first = readChannel(source, 1);
        second = readChannel(source, 2);
        ASSERT_GT(first.points, 100);
    }
    // A writer of the type over channels 1 and 2 of the example recording.
    std::unique_ptr<analysis::Analysis> writer(const std::string& type, const std::string& out) {
        auto a = std::make_unique<analysis::Analysis>();
        EXPECT_TRUE(a->Create("WriteFile"));
        a->KeloObject().setValue("OutputType", -1, vb::Variant(type));
        a->KeloObject().setValue("Output", -1, vb::Variant(out));
        a->Channels()->AddFile(source);
        while (a->Channels()->Count() > 2)
            a->Channels()->Remove(vb::Variant(int32_t(3)));
        return a;
    }
    std::string out(const std::string& name) { return (home / name).string(); }
    // Every file the writer's run would write, made there already with old contents.
    std::vector<std::string> olderFiles(const analysis::Analysis& a) {
        const int32_t files = api::GetPropSize(KeloHandle(a.eHandle), "OutputNames", "", -1);
        std::vector<std::string> names;
        for (int32_t f = 0; f < files; ++f) {
            names.push_back(
                vb::CStr(api::GetPropString(KeloHandle(a.eHandle), "OutputNames", "", f, "")));
            writeBytes(names.back(), "the old file");
        }
        return names;
    }
    std::string source;
    ChannelData first, second;
};

// Largest difference relative to the channel's range.
double relativeError(const ChannelData& a, const ChannelData& b) {
    double low = HUGE_VAL, high = -HUGE_VAL, worst = 0;
    for (double v : a.values)
        low = std::min(low, v), high = std::max(high, v);
    for (std::size_t i = 0; i < std::min(a.values.size(), b.values.size()); ++i)
        worst = std::max(worst, std::fabs(a.values[i] - b.values[i]));
    return high > low ? worst / (high - low) : worst;
}

// Every output type an installed translator writes, with the file name
// extension its filter offers.
struct WritableType {
    std::string type, extension;
};
std::vector<WritableType> writableTypes() {
    const KeloHandle root = objects::context().root;
    std::vector<WritableType> types;
    const int32_t n = api::GetPropSize(root, "WriteTranslatorOutputTypes", "", -1);
    for (int32_t i = 0; i < n; ++i) {
        const std::string filter =
            vb::CStr(api::GetPropString(root, "WriteTranslatorDisplayChoices", "", i, ""));
        const std::string pattern = filter.substr(filter.rfind('|') + 1);
        types.push_back(
            {vb::CStr(api::GetPropString(root, "WriteTranslatorOutputTypes", "", i, "")),
             pattern == "*.*" ? ".th" : pattern.substr(1)});
    }
    return types;
}

TEST_F(WriteFileTest, EveryWritableTypeReadsBackTheSameChannels) {
    const std::vector<WritableType> types = writableTypes();
    ASSERT_GE(types.size(), 6u);
    for (const auto& [type, extension] : types) {
        SCOPED_TRACE(type);
        auto a = writer(type, out("both" + extension));
        const int32_t files = api::GetPropSize(KeloHandle(a->eHandle), "OutputNames", "", -1);
        ASSERT_TRUE(a->Run());
        std::vector<ChannelData> back;
        for (int32_t f = 0; f < files; ++f) {
            const std::string written =
                vb::CStr(api::GetPropString(KeloHandle(a->eHandle), "OutputNames", "", f, ""));
            const int32_t count = channelCount(written);
            for (int32_t c = 1; c <= count; ++c)
                back.push_back(readChannel(written, c));
        }
        a->Delete();
        ASSERT_EQ(back.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            const ChannelData& want = k == 0 ? first : second;
            ChannelData got = back[std::size_t(k)];
            // RPC III keeps whole frames: the last one is filled with zeroes.
            if (type == "RPCIII" && got.points > want.points) {
                EXPECT_LT(got.points - want.points, 4096);
                for (std::size_t i = std::size_t(want.points); i < got.values.size(); ++i)
                    EXPECT_EQ(got.values[i], 0.0);
                got.points = want.points;
                got.values.resize(want.values.size());
            }
            EXPECT_EQ(got.points, want.points);
            // A Level-4 MAT file keeps the matrix only: it reads back at 1 Hz.
            if (type != "Matlab") {
                EXPECT_NEAR(got.rate, want.rate, want.rate * 1e-6);
            }
            ASSERT_EQ(got.values.size(), want.values.size());
            // A WAV file keeps no units: the channels share one full scale,
            // which reads back as 32767.
            if (type == "WAV") {
                double peak = 0;
                for (const ChannelData* c : {&first, &second})
                    for (double v : c->values)
                        peak = std::max(peak, std::fabs(v));
                for (double& v : got.values)
                    v *= peak / 32767;
            }
            // WAV, MDAS and RPC III keep 16-bit samples over the channel's range.
            const bool counts = type == "WAV" || type == "MDAS" || type == "RPCIII";
            EXPECT_LT(relativeError(want, got), counts ? 1e-4 : 1e-6);
        }
    }
}

// A copy keeps the run its channels were recorded in, in every format whose
// file holds a run number: an upload of several runs saved again must not
// read back as run 1.
TEST_F(WriteFileTest, EveryFormatThatHoldsARunKeepsTheChannelsOwnRun) {
    const KeloHandle root = objects::context().root;
    std::vector<std::string> keeping;
    for (const auto& [type, extension] : writableTypes()) {
        auto a = writer(type, out("runs" + extension));
        for (int32_t c = 1; c <= 2; ++c)
            a->Channels()->Item(vb::Variant(c))->setProperty("RunNum", vb::Variant(int32_t(c + 1)));
        ASSERT_TRUE(a->Run()) << type;
        std::vector<int32_t> runs;
        for (int32_t f = 0; f < api::GetPropSize(KeloHandle(a->eHandle), "OutputNames", "", -1);
             ++f) {
            const std::string written =
                vb::CStr(api::GetPropString(KeloHandle(a->eHandle), "OutputNames", "", f, ""));
            for (int32_t c = 1; c <= channelCount(written); ++c) {
                const KeloHandle h = keloChannelOpen(root, written.c_str(), c);
                ASSERT_TRUE(h) << written;
                runs.push_back(vb::CLng(api::GetPropLong(h, "RunNum", "", -1, int32_t(0))));
                keloObjectDelete(h);
            }
        }
        a->Delete();
        if (runs != std::vector<int32_t>{1, 1}) {
            keeping.push_back(type);
            EXPECT_EQ(runs, (std::vector<int32_t>{2, 3})) << type;
        }
    }
    // The formats whose files hold a run number.
    EXPECT_EQ(keeping, (std::vector<std::string>{"Quf", "DatASCII"}));
}

TEST_F(WriteFileTest, TheXRangeAndThePaddingShapeTheSequences) {
    auto a = writer("Quf", out("range.quf"));
    const double dt = 1 / first.rate;
    for (int k = 1; k <= 2; ++k) {
        auto c = a->Channels()->Item(vb::Variant(int32_t(k)));
        c->setProperty("XLower", vb::Variant(first.base + 10 * dt));
        c->setProperty("XUpper", vb::Variant(first.base + 59 * dt));
    }
    ASSERT_TRUE(a->Run());
    ChannelData cut = readChannel(out("range.quf"), 1);
    ASSERT_EQ(cut.points, 50);
    EXPECT_NEAR(cut.base, first.base + 10 * dt, dt * 1e-3);
    EXPECT_NEAR(cut.values[0], first.values[10], 1e-4);
    EXPECT_NEAR(cut.values[49], first.values[59], 1e-4);

    // Padded past the range with zeroes; cut below it.
    a->KeloObject().setValue("PadWithZeroes", -1, vb::Variant(int32_t(60)));
    ASSERT_TRUE(a->Run());
    ChannelData padded = readChannel(out("range.quf"), 2);
    ASSERT_EQ(padded.points, 60);
    EXPECT_NEAR(padded.values[49], second.values[59], 1e-4);
    EXPECT_EQ(padded.values[50], 0.0);
    EXPECT_EQ(padded.values[59], 0.0);
    a->KeloObject().setValue("PadWithZeroes", -1, vb::Variant(int32_t(5)));
    ASSERT_TRUE(a->Run());
    EXPECT_EQ(readChannel(out("range.quf"), 1).points, 5);
    a->Delete();
}

TEST_F(WriteFileTest, AsciiWithoutMetadataIsPlainDelimitedText) {
    auto a = writer("DatASCII", out("plain.txt"));
    a->KeloObject().setValue("OutputMetaData", -1, vb::Variant(false));
    a->KeloObject().setValue("Delimiter", -1, vb::Variant(std::string(",")));
    a->KeloObject().setValue("AddTimeChannel", -1, vb::Variant(true));
    const double dt = 1 / first.rate;
    for (int k = 1; k <= 2; ++k) {
        auto c = a->Channels()->Item(vb::Variant(int32_t(k)));
        c->setProperty("XLower", vb::Variant(first.base + 3 * dt));
        c->setProperty("XUpper", vb::Variant(first.base + 4 * dt));
    }
    ASSERT_TRUE(a->Run());
    a->Delete();
    std::istringstream lines(readBytes(out("plain.txt")));
    std::string line;
    int row = 0;
    while (std::getline(lines, line)) {
        ASSERT_EQ(line.back(), '\r');
        std::istringstream cells(line);
        std::string cell;
        std::vector<double> numbers;
        while (std::getline(cells, cell, ','))
            numbers.push_back(std::stod(cell));
        ASSERT_EQ(numbers.size(), 3u) << line;
        EXPECT_NEAR(numbers[0], first.base + (3 + row) * dt, dt * 1e-6);
        EXPECT_NEAR(numbers[1], first.values[std::size_t(3 + row)], 1e-3);
        EXPECT_NEAR(numbers[2], second.values[std::size_t(3 + row)], 1e-3);
        ++row;
    }
    EXPECT_EQ(row, 2);
}

// A save as plain text per delimiter, as a script makes it: those the
// program reads back (tab, blank, comma) open again with the channels'
// values and say nothing; a file split by anything else is written for the
// programs that want it, and the save says at once that this program will
// not open it.
TEST_F(WriteFileTest, APlainTextSaveIsReadBackOrSaysWhenMadeThatItWillNotBe) {
    const struct {
        const char* delimiter;
        bool readBack;
    } cases[] = {{"\t", true}, {" ", true}, {",", true}, {";", false}, {"|", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("delimiter \"") + c.delimiter + "\"");
        const std::string path = out("plain" + std::to_string(++n) + ".txt");
        auto a = writer("DatASCII", path);
        a->KeloObject().setValue("OutputMetaData", -1, vb::Variant(false));
        a->KeloObject().setValue("AddTimeChannel", -1, vb::Variant(false));
        a->KeloObject().setValue("Delimiter", -1, vb::Variant(std::string(c.delimiter)));
        ui.shown.clear();
        {
            KernelMessagesShown shown(*session);
            ASSERT_TRUE(a->RunFromScript("WriteFile.Run"));
        }
        a->Delete();
        const std::string firstLine = readBytes(path).substr(0, readBytes(path).find('\r'));
        ASSERT_EQ(std::count(firstLine.begin(), firstLine.end(), c.delimiter[0]), 1)
            << "two columns split as asked: " << firstLine;
        if (c.readBack) {
            EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
            ASSERT_EQ(channelCount(path), 2);
            for (const auto& [k, source] : {std::pair{1, &first}, std::pair{2, &second}}) {
                const ChannelData read = readChannel(path, k);
                ASSERT_EQ(read.points, source->points) << k;
                EXPECT_LT(relativeError(*source, read), 1e-6) << k;
            }
        } else {
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_EQ(ui.shown.front().title, shell::titleWarning);
            EXPECT_EQ(ui.shown.front().text,
                      "'" + path + "' was written with \"" + c.delimiter +
                          "\" between its values. This program reads back only text files whose "
                          "values tabs, blanks or commas separate: it will not open that file.");
            EXPECT_EQ(channelCount(path), 0) << "as the save said";
        }
    }
}

TEST_F(WriteFileTest, AFailedOrCancelledRunLeavesTheOldFile) {
    const std::string target = out("kept.quf");
    writeBytes(target, "the old file");
    // An output type no installed translator writes.
    auto a = writer("Quv", target);
    EXPECT_EQ(vb::CBool(a->KeloObject().value("FilesExist", -1)), true);
    EXPECT_FALSE(a->Run());
    EXPECT_EQ(readBytes(target), "the old file");
    a->Delete();

    // A cancel at the first block of progress.
    auto b = writer("Quf", target);
    api::SetPropLong(objects::context().root, "WinCancelFlag", "", -1, vb::Variant(int32_t(1)));
    EXPECT_FALSE(b->Run());
    EXPECT_EQ(readBytes(target), "the old file");
    for (const auto& entry : fs::directory_iterator(home))
        EXPECT_EQ(entry.path().filename().string().rfind(".writing-", 0), std::string::npos)
            << entry.path();
    // The file the channels are read from is not written over: it stays whole.
    auto c = writer("Quf", out("self.quf"));
    ASSERT_TRUE(c->Run());
    const std::string written = readBytes(out("self.quf"));
    auto d = writer("Quf", out("again.quf"));
    d->Channels()->Clear();
    d->Channels()->AddFile(out("self.quf"));
    d->KeloObject().setValue("Output", -1, vb::Variant(out("self.quf")));
    d->KeloObject().setValue("PadWithZeroes", -1, vb::Variant(int32_t(20)));
    EXPECT_FALSE(d->Run());
    EXPECT_EQ(readBytes(out("self.quf")), written);
    b->Delete(), c->Delete(), d->Delete();
}

// Every writable type on a full disk: Run answers false, the old file stays
// whole, nothing is left beside it, and one sentence names the file and why.
TEST_F(WriteFileTest, AFullDiskKeepsTheOldFileOfEveryWritableType) {
    const std::vector<WritableType> types = writableTypes();
    ASSERT_GE(types.size(), 6u);
    for (const auto& [type, extension] : types) {
        SCOPED_TRACE(type);
        const fs::path folder = home / ("full-" + type);
        fs::create_directory(folder);
        auto a = writer(type, (folder / ("kept" + extension)).string());
        const std::vector<std::string> names = olderFiles(*a);
        const auto files = std::ptrdiff_t(names.size());
        ui.shown.clear();
        bool ran = true;
        {
            KernelMessagesShown shown(*session);
            FullDisk full(2048);
            ran = a->Run();
        }
        a->Delete();
        EXPECT_FALSE(ran);
        for (const std::string& name : names)
            EXPECT_EQ(readBytes(name), "the old file") << name;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), files);
        // The message names the file where it is, never a hidden place.
        ASSERT_EQ(ui.shown.size(), 1u);
        const std::string& text = ui.shown.front().text;
        EXPECT_NE(text.find(names.front()), std::string::npos) << text;
        EXPECT_EQ(text.find(".writing-"), std::string::npos) << text;
        EXPECT_NE(text.find("disk is full"), std::string::npos) << text;
        // One sentence: the writer's account of its steps is not the user's.
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
}

// Every writable type on a stick whose driver refuses any change of mode
// (ENOSYS, as FAT and exFAT drivers answer): the run writes every file,
// over older ones, and says nothing of the modes it could not keep.
TEST_F(WriteFileTest, EveryWritableTypeIsWrittenWhereTheDiskRefusesModes) {
    for (const auto& [type, extension] : writableTypes()) {
        SCOPED_TRACE(type);
        const fs::path folder = home / ("stick-" + type);
        fs::create_directory(folder);
        auto a = writer(type, (folder / ("older" + extension)).string());
        const std::vector<std::string> names = olderFiles(*a);
        ui.shown.clear();
        bool ran = false;
        {
            KernelMessagesShown shown(*session);
            RefusedModes stick(ENOSYS);
            ran = a->Run();
            EXPECT_GT(stick.refused(), 0);
        }
        a->Delete();
        EXPECT_TRUE(ran);
        for (const std::string& name : names)
            EXPECT_NE(readBytes(name), "the old file") << name;
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_NE(entry.path().filename().string()[0], '.') << "left beside: " << entry.path();
        EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
    }
}

// A script that writes a channel itself on a full disk is told: values that
// do not fit what the writer keeps make the call that wrote them answer 0;
// a few values the writer kept fail the run when the script's end finishes
// the file. Either way the user reads once which file and why, and the old
// file stays.
TEST_F(WriteFileTest, AScriptsChannelWritesOnAFullDiskAreToldAndKeepTheOldFile) {
    const std::vector<WritableType> types = writableTypes();
    ASSERT_GE(types.size(), 6u);
    struct Size {
        int points;
        rlim_t room;
        bool toldByTheWrite; // else by the call or by the run
    } sizes[] = {{300000, 4096, true}, {100, 512, false}};
    for (const Size& size : sizes) {
        for (const auto& [type, extension] : types) {
            SCOPED_TRACE(type + " " + std::to_string(size.points) + " points");
            const fs::path folder =
                home / ("script-full-" + type + "-" + std::to_string(size.points));
            fs::create_directory(folder);
            const std::string target = (folder / ("made" + extension)).string();
            writeBytes(target, "the old file");
            const std::string last = std::to_string(size.points - 1);
            const std::string code = "Sub Main()\r\n"
                                     "    Dim c As Object, v() As Double\r\n"
                                     "    ReDim v(0 To " +
                                     last +
                                     ")\r\n"
                                     "    v(1) = 100: v(2) = -100\r\n"
                                     "    ChannelsList.AddNew \"TIMHIS\", 2\r\n"
                                     "    Set c = ChannelsList.Item(ChannelsList.Count)\r\n"
                                     "    c.ChanName = \"Made\"\r\n"
                                     "    c.SampleRate = 100\r\n"
                                     "    c.OutputType = \"" +
                                     type +
                                     "\"\r\n"
                                     "    Debug.Print \"header \" & c.NewWriteHeader(\"" +
                                     target +
                                     "\", 0)\r\n"
                                     "    Debug.Print \"put \" & c.PutDoubleBuffer(v, " +
                                     std::to_string(size.points) +
                                     ")\r\n"
                                     "End Sub\r\n";
            const fs::path file = script("write_channel.bas", code);
            ui.shown.clear();
            ::testing::internal::CaptureStdout();
            {
                KernelMessagesShown shown(*session);
                FullDisk full(size.room);
                EXPECT_TRUE(scriptHost->RunScript(file.string()));
            }
            const std::string out = ::testing::internal::GetCapturedStdout();
            const bool toldByACall =
                out.find("header 0") != std::string::npos || out.find("put 0") != std::string::npos;
            if (size.toldByTheWrite)
                EXPECT_TRUE(toldByACall) << out;
            // Whether a call or the run's end met the disk, the file was not
            // written: the run fails, and the kernel's words for the calls
            // after the failure are not printed.
            EXPECT_TRUE(scriptHost->lastRunFailed()) << out;
            EXPECT_EQ(out.find("keloChannelSetData"), std::string::npos) << out;
            EXPECT_EQ(readBytes(target), "the old file");
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1)
                << "nothing left beside it";
            ASSERT_EQ(ui.shown.size(), 1u) << out;
            const std::string& text = ui.shown.front().text;
            EXPECT_NE(text.find(target), std::string::npos) << text;
            EXPECT_NE(text.find("disk is full"), std::string::npos) << text;
            EXPECT_EQ(text.find(".writing-"), std::string::npos) << text;
        }
    }
}

// The channel files a script writes are finished when it ends whole; when
// an error it does not handle, or End, ends it before its end, they are not
// written, the old files stay, and the message names them as it names files
// For Output left open.
TEST_F(WriteFileTest, AScriptsChannelFilesAreFinishedAtItsEndOrLeftUnwrittenByItsError) {
    struct Row {
        const char* what;
        const char* ending; // the script's last statements
        bool whole;
    } rows[] = {
        {"ends whole", "", true},
        {"ends with End", "    End\r\n", false},
        {"fails", "    Err.Raise 5\r\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path folder = home / ("script-end-" + std::to_string(&row - rows));
        fs::create_directory(folder);
        const std::string target = (folder / "made.quf").string();
        const std::string text = (folder / "notes.txt").string();
        writeBytes(target, "the old file");
        const std::string code = std::string("Sub Main()\r\n"
                                             "    Dim c As Object, v(0 To 99) As Double\r\n"
                                             "    Open \"") +
                                 text +
                                 "\" For Output As #1\r\n"
                                 "    Print #1, \"notes\"\r\n"
                                 "    ChannelsList.AddNew \"TIMHIS\", 2\r\n"
                                 "    Set c = ChannelsList.Item(ChannelsList.Count)\r\n"
                                 "    c.ChanName = \"Made\"\r\n"
                                 "    c.SampleRate = 100\r\n"
                                 "    v(7) = 7\r\n"
                                 "    Debug.Print \"header \" & c.NewWriteHeader(\"" +
                                 target +
                                 "\", 0)\r\n"
                                 "    Debug.Print \"put \" & c.PutDoubleBuffer(v, 100)\r\n"
                                 "    Close #1\r\n" +
                                 row.ending + "End Sub\r\n";
        const fs::path file = script("write_and_end.bas", code);
        ui.shown.clear();
        ::testing::internal::CaptureStdout();
        scriptHost->RunScript(file.string());
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("put 100"), std::string::npos) << out;
        EXPECT_EQ(scriptHost->lastRunFailed(), !row.whole) << out;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 2) << "nothing hidden beside";
        if (row.whole) {
            // On the disk before anything reads it.
            EXPECT_NE(readBytes(target), "the old file");
            const ChannelData back = readChannel(target, 1);
            ASSERT_EQ(back.values.size(), 100u);
            EXPECT_EQ(back.values[7], 7.0);
            EXPECT_TRUE(ui.shown.empty());
        } else {
            EXPECT_EQ(readBytes(target), "the old file");
            ASSERT_EQ(ui.shown.size(), 1u);
            const std::string& said = ui.shown.front().text;
            EXPECT_NE(said.find("not written: "), std::string::npos) << said;
            EXPECT_NE(said.find(target), std::string::npos) << said;
            EXPECT_EQ(said.find(text), std::string::npos) << "closed whole: " << said;
        }
    }
}

// Appending a channel copies the file's channels into a new one first: on a
// full disk, met while the copy runs or when the new channel's header is
// put, the script's header call answers 0, the user reads once which file
// and why, and the recording stays as it was.
TEST_F(WriteFileTest, AScriptsAppendOnAFullDiskIsToldAndKeepsTheRecording) {
    const auto channelScript = [&](const std::string& name, const std::string& target, int points,
                                   int mode) {
        const std::string last = std::to_string(points - 1);
        return script(name, "Sub Main()\r\n"
                            "    Dim c As Object, v() As Double\r\n"
                            "    ReDim v(0 To " +
                                last +
                                ")\r\n"
                                "    ChannelsList.AddNew \"TIMHIS\", 2\r\n"
                                "    Set c = ChannelsList.Item(ChannelsList.Count)\r\n"
                                "    c.ChanName = \"Added\"\r\n"
                                "    c.SampleRate = 100\r\n"
                                "    Debug.Print \"header \" & c.NewWriteHeader(\"" +
                                target + "\", " + std::to_string(mode) +
                                ")\r\n"
                                "    Debug.Print \"put \" & c.PutDoubleBuffer(v, " +
                                std::to_string(points) +
                                ")\r\n"
                                "End Sub\r\n");
    };
    struct Row {
        const char* what;
        int points; // of the recording appended to
    } rows[] = {
        {"the copy meets it", 400000}, // more than the writer gathers
        {"the header meets it", 1000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path folder = home / ("append-full-" + std::to_string(row.points));
        fs::create_directory(folder);
        const std::string target = (folder / "recording.quf").string();
        ASSERT_TRUE(scriptHost->RunScript(
            channelScript("make_recording.bas", target, row.points, 0).string()));
        ASSERT_FALSE(scriptHost->lastRunFailed());
        const std::string before = readBytes(target);
        ASSERT_GT(before.size(), std::size_t(row.points) * 4);
        ui.shown.clear();
        ::testing::internal::CaptureStdout();
        {
            KernelMessagesShown shown(*session);
            FullDisk full(before.size() / 2);
            EXPECT_TRUE(scriptHost->RunScript(
                channelScript("append_channel.bas", target, 100, 1).string()));
        }
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("header 0"), std::string::npos) << out;
        EXPECT_TRUE(readBytes(target) == before);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << "nothing left beside";
        ASSERT_EQ(ui.shown.size(), 1u) << out;
        EXPECT_EQ(ui.shown.front().text.rfind("Cannot write " + target + ": the disk is full", 0),
                  0u)
            << ui.shown.front().text;
    }
}

uint32_t u32At(const std::string& bytes, std::size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
void putU32At(std::string& bytes, std::size_t at, uint32_t v) {
    std::memcpy(bytes.data() + at, &v, 4);
}

// A Quf file of two channels whose headers claim `points` each, with no
// range and no values: a read of any value fails, so a save refused for its
// size before it reads says so, and one that reads first says something else.
void claimPoints(const std::string& path, uint32_t points) {
    std::string bytes = readBytes(path);
    int channels = 0;
    for (uint32_t list = u32At(bytes, 88); list != 0; list = u32At(bytes, list + 8), ++channels) {
        const uint32_t header = u32At(bytes, list + 104);
        ASSERT_NE(header, 0u);
        putU32At(bytes, header + 104, points); // the count of dimension 1
        putU32At(bytes, header + 88, 0);       // no range known
        putU32At(bytes, list + 108, 0);        // no data records
        putU32At(bytes, list + 116, 0);
    }
    ASSERT_EQ(channels, 2);
    writeBytes(path, bytes);
}

// A save whose size is known from its channels' point counts to pass what its
// format holds is refused before a value of the source is read, whether
// WriteFile writes it (Save As, the export tool) or a script copies the
// channels by their headers: one message names the file, the size needed
// and the limit, and the old file is kept byte for byte.
TEST_F(WriteFileTest, ASavePastItsFormatsSizeIsRefusedBeforeAValueIsRead) {
    const std::string claims = out("claims.quf");
    {
        auto a = writer("Quf", claims);
        ASSERT_TRUE(a->Run());
        a->Delete();
    }
    claimPoints(claims, 1200000000);
    struct Case {
        std::string type, extension;
        bool byHeaders; // a script's copy: keloChannelWriteHeader of each channel
        std::vector<std::string> said;
    };
    const std::string quf = "need at least 48000";
    const std::string qufLimit = "and a Quf file holds at most 4 GiB (4294967295 bytes)";
    const std::string wav = "1200000000 points (4800000000 bytes)";
    const std::string wavLimit = "a WAV file holds at most 4 GiB of samples";
    const Case cases[] = {
        {"Quf", ".quf", false, {quf, qufLimit}},
        {"WAV", ".wav", false, {wav, wavLimit}},
        {"Quf", ".quf", true, {quf, qufLimit}},
        {"WAV", ".wav", true, {wav, wavLimit}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + (c.byHeaders ? " by headers" : " by WriteFile"));
        const fs::path folder = home / ("limit-" + c.type + (c.byHeaders ? "-headers" : ""));
        fs::create_directory(folder);
        const std::string target = (folder / ("kept" + c.extension)).string();
        writeBytes(target, "the old file");
        ui.shown.clear();
        bool written = true;
        if (!c.byHeaders) {
            auto a = writer(c.type, target);
            a->Channels()->Clear();
            a->Channels()->AddFile(claims);
            ASSERT_EQ(a->Channels()->Count(), 2);
            {
                KernelMessagesShown shown(*session);
                written = a->Run();
            }
            a->Delete();
        } else {
            const KeloHandle root = objects::context().root;
            KernelMessagesShown shown(*session);
            for (int32_t n = 1; n <= 2 && written; ++n) {
                const KeloHandle h = keloChannelOpen(root, claims.c_str(), n);
                ASSERT_TRUE(h);
                ASSERT_EQ(vb::CLng(api::GetPropLong(h, "NumPoints", "", -1, int32_t(0))),
                          1200000000);
                written = keloChannelWriteHeader(h, target.c_str(), n == 1 ? "WRITE" : "APPEND");
                keloObjectDelete(h);
            }
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(readBytes(target), "the old file");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
        ASSERT_EQ(ui.shown.size(), 1u);
        const std::string& text = ui.shown.front().text;
        EXPECT_EQ(text.rfind("Cannot write " + target + ": ", 0), 0u) << text;
        for (const std::string& part : c.said)
            EXPECT_NE(text.find(part), std::string::npos) << text;
    }
}

// Two recordings whose names share their first 10 characters would share an
// MDAS ID file: the second save is refused, naming a name that would serve,
// and the first recording keeps its values.
TEST_F(WriteFileTest, AnMdasSaveNeverTakesAnotherRecordingsIdFile) {
    auto a = writer("MDAS", out("Messung_Januar_A.TH"));
    ASSERT_TRUE(a->Run());
    a->Delete();
    ui.shown.clear();
    auto b = writer("MDAS", out("Messung_Januar_B.TH"));
    {
        KernelMessagesShown shown(*session);
        EXPECT_FALSE(b->Run());
    }
    b->Delete();
    EXPECT_FALSE(fs::exists(out("Messung_Januar_B.TH")));
    // Told once, by the translator that knows why.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_NE(ui.shown.front().text.find(out("Messung_JB.TH") + " would serve."), std::string::npos)
        << ui.shown.front().text;
    const ChannelData kept = readChannel(out("Messung_Januar_A.TH"), 1);
    ASSERT_EQ(kept.points, first.points);
    EXPECT_LT(relativeError(first, kept), 1e-4);
}

// The non-empty bins of a histogram channel: value and indices.
std::vector<std::vector<double>> binsOf(objects::Channel& c) {
    std::vector<std::vector<double>> bins;
    const int32_t n = vb::CLng(c.property("NumDims")) - 1;
    vb::Array indexes = vb::Array::vector(vb::VarType::Long, 0, 6);
    double value = 0;
    c.SetPosition(0);
    while (c.GetNextBinValue(value, indexes, n)) {
        std::vector<double> bin{value};
        for (int32_t k = 0; k < n; ++k)
            bin.push_back(indexes.values<int32_t>()[std::size_t(k)]);
        bins.push_back(bin);
    }
    return bins;
}

// A rainflow result written as ASCII text: the matrix is written (every
// count where it was), and the user is told that its residue is not.
// The rainflow matrix of the example's first channel, written to cycles.quf.
bool writeRainflowMatrix(const std::string& source, const std::string& file) {
    analysis::Analysis rainflow;
    if (!rainflow.Create("Rainflow"))
        return false;
    rainflow.Channels()->AddFile(source);
    while (rainflow.Channels()->Count() > 1)
        rainflow.Channels()->Remove(vb::Variant(int32_t(2)));
    rainflow.KeloObject().setValue("Output", -1, vb::Variant(file));
    const bool ran = rainflow.Run();
    rainflow.Delete();
    return ran;
}

TEST_F(WriteFileTest, ARainflowMatrixAsTextKeepsItsCountsAndSaysItsResidueIsNot) {
    ASSERT_TRUE(writeRainflowMatrix(source, out("cycles.quf")));
    objects::ChannelsCollection result;
    result.Init();
    ASSERT_TRUE(result.AddFile(out("cycles.quf")));
    auto matrix = result.Item(vb::Variant(int32_t(1)));
    ASSERT_EQ(matrix->text("ChanType"), "HISTANDSEQ");
    const int32_t residue = vb::CLng(matrix->property("NumPoints"));
    ASSERT_GT(residue, 0);

    // As a script writes it: the warning comes in one box after the run,
    // debug messages or not.
    ASSERT_FALSE(session->state.flags.debugMessages);
    ui.shown.clear();
    ::testing::internal::CaptureStdout();
    KernelMessagesShown told(*session);
    const bool ran = scriptHost->RunScript(
        script("matrix.bas", "Sub Main()\r\n    Dim wf As New WriteFile\r\n"
                             "    wf.OutputType = wfASCII\r\n    wf.Output = \"" +
                                 out("cycles.txt") + "\"\r\n    wf.Channels.AddFile \"" +
                                 out("cycles.quf") +
                                 "\"\r\n    Debug.Print \"ran \" & wf.Run()\r\nEnd Sub\r\n")
            .string());
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ran);
    EXPECT_NE(printed.find("ran True"), std::string::npos) << printed;
    ASSERT_EQ(ui.shown.size(), 1u) << "nothing but the warning";
    EXPECT_EQ(ui.shown[0].title, shell::titleWarning);
    const std::string& said = ui.shown[0].text;
    EXPECT_NE(said.find(out("cycles.txt") + " keeps the counts of "), std::string::npos) << said;
    EXPECT_NE(said.find("not its residue of " + std::to_string(residue)), std::string::npos)
        << said;

    objects::ChannelsCollection back;
    back.Init();
    ASSERT_TRUE(back.AddFile(out("cycles.txt")));
    ASSERT_EQ(back.Count(), 1);
    const auto counts = binsOf(*matrix);
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(binsOf(*back.Item(vb::Variant(int32_t(1)))), counts);
    result.Clear();
}

// A format that holds time histories only has no place for a matrix's bins:
// the save is refused before a file is made, in one box that names the
// channel and the formats that keep it; Quf keeps the matrix whole.
TEST_F(WriteFileTest, ARainflowMatrixIsRefusedByFormatsOfTimeHistoriesOnly) {
    ASSERT_TRUE(writeRainflowMatrix(source, out("cycles.quf")));
    objects::ChannelsCollection result;
    result.Init();
    ASSERT_TRUE(result.AddFile(out("cycles.quf")));
    const auto counts = binsOf(*result.Item(vb::Variant(int32_t(1))));
    ASSERT_FALSE(counts.empty());
    const std::string name = result.Item(vb::Variant(int32_t(1)))->text("ChanName");
    const std::string timeHistoriesOnly =
        " holds time histories only, and " + name +
        " is a histogram (a rainflow matrix or a time at level). Quf and ASCII files keep "
        "histograms.";
    const struct Case {
        const char* type;
        const char* file;
        std::string refusal; // after the name; empty: the format keeps the matrix
    } cases[] = {
        {"wfQUF", "copy.quf", ""},
        {"wfWAV", "cycles.wav", "a WAV file" + timeHistoriesOnly},
        {"wfRPCIII", "cycles.rsp", "an RPC III file" + timeHistoriesOnly},
        {"wfMDAS", "cycles.th", "an MDAS file" + timeHistoriesOnly},
        {"wfMatLab", "cycles.mat", "a MATLAB file" + timeHistoriesOnly},
        // Tolva files keep plain histograms.
        {"wfDAC", "cycles.dac",
         "a Tolva file holds no rainflow matrix, and " + name +
             " is one. Quf and ASCII files keep rainflow matrices."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ui.shown.clear();
        KernelMessagesShown told(*session);
        ::testing::internal::CaptureStdout();
        const bool ran = scriptHost->RunScript(
            script("save.bas", std::string("Sub Main()\r\n    Dim wf As New WriteFile\r\n"
                                           "    wf.OutputType = ") +
                                   c.type + "\r\n    wf.Output = \"" + out(c.file) +
                                   "\"\r\n    wf.Channels.AddFile \"" + out("cycles.quf") +
                                   "\"\r\n    Debug.Print \"ran \" & wf.Run()\r\nEnd Sub\r\n")
                .string());
        const std::string printed = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ran);
        if (c.refusal.empty()) {
            EXPECT_NE(printed.find("ran True"), std::string::npos) << printed;
            objects::ChannelsCollection back;
            back.Init();
            ASSERT_TRUE(back.AddFile(out(c.file)));
            EXPECT_EQ(binsOf(*back.Item(vb::Variant(int32_t(1)))), counts);
            back.Clear();
            continue;
        }
        EXPECT_NE(printed.find("ran False"), std::string::npos) << printed;
        EXPECT_FALSE(fs::exists(out(c.file)));
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, out(c.file) + " was not written: " + c.refusal);
    }
    result.Clear();
}

TEST_F(WriteFileTest, OutputTypeMapsItsTableAndOtherTextsReadAsQuf) {
    vb::ObjectRef object = automation::typeLibrary().create("WriteFile");
    auto& wf = dynamic_cast<analysis::ScriptAnalysis&>(*object);
    auto let = [&](int32_t v) {
        vb::Variant value(v);
        automation::typeLibrary().invoke(*object, "OutputType", automation::InvokeKind::PropertyLet,
                                         {}, &value);
    };
    auto get = [&] {
        return vb::CLng(automation::typeLibrary().invoke(*object, "OutputType",
                                                         automation::InvokeKind::PropertyGet, {}));
    };
    let(10);
    EXPECT_EQ(vb::CStr(wf.analysis().KeloObject().value("OutputType", -1)), "Quv");
    let(9);
    EXPECT_EQ(vb::CStr(wf.analysis().KeloObject().value("OutputType", -1)), "ASCIIVision");
    // The kernel takes only the names of the table; another text can come
    // from an analysis file, and reads as Quf.
    wf.analysis().KeloObject().setValue("OutputType", -1, vb::Variant(std::string("quv")));
    EXPECT_EQ(vb::CStr(wf.analysis().KeloObject().value("OutputType", -1)), "ASCIIVision");
    const std::string file = out("foreign.ana");
    ASSERT_TRUE(wf.analysis().Save(file));
    std::string text = readBytes(file);
    const auto at = text.find("\"OutputType\": \"ASCIIVision\"");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, 27, "\"OutputType\": \"quv\"");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    ASSERT_TRUE(wf.analysis().Load(file));
    EXPECT_EQ(get(), 0);
    EXPECT_THROW(let(-1), vb::Error);
    EXPECT_EQ(vb::CStr(wf.analysis().KeloObject().value("OutputType", -1)), "quv");
}

TEST_F(WriteFileTest, ABasicScriptWritesFilesEndToEnd) {
    ::testing::internal::CaptureStdout();
    const bool ran = scriptHost->RunScript(std::string(ANALYSIS_TEST_SCRIPTS) + "/write_file.bas");
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(scriptHost->lastRunFailed()) << printed;
    EXPECT_NE(printed.find("failures: 0"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Tolva: "), std::string::npos) << printed;
    for (const shell::ShownMessage& m : ui.shown)
        ADD_FAILURE() << "shown: " << m.text;
}

} // namespace
