// File > Save As to every writable format, the verbose ASCII output and Copy
// As Data, through the real kernel and translators: files reopened and
// compared, a golden verbose ASCII file and a golden Copy As Data text, a
// cancel that leaves the old file, and the selection survey.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "channel_values.h"
#include "export/ascii_output.h"
#include "full_disk.h"
#include "keloapi.h"
#include "kernel_messages.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "script_host_fixture.h"
#include "shell/file_save_as.h"

namespace {

using namespace shell_test;
using shell::Answer;
using vb::Variant;
namespace modMain = shell::modMain;
namespace modASCII = shell::modASCII;
namespace api = objects::modKELOapi;

// Compares text with a committed golden file; TZ_UPDATE_GOLDEN=1 writes it.
void expectGolden(const std::string& text, const std::string& name) {
    const fs::path golden = fs::path(SHELL_TEST_GOLDEN) / name;
    if (std::getenv("TZ_UPDATE_GOLDEN")) {
        writeBytes(golden, text);
        return;
    }
    EXPECT_EQ(text, readBytes(golden)) << "golden file " << golden;
}

class FileSaveAs : public ScriptHostTest {
  protected:
    shell::Application& app() { return *session->app; }
    void select(objects::ChannelsCollection& list, std::initializer_list<int32_t> items) {
        app().SelectedChannels->Clear();
        for (int32_t i : items)
            app().SelectedChannels->Add(Variant(vb::ObjectRef(list.Item(Variant(i)))));
    }
    // A small Quf file: three sequential channels of 5 points (or more) at
    // 10 Hz, the unit's names with data modes A (twice) and B.
    std::string fixture(int32_t points = 5) {
        const std::string file = (home / "fixture.quf").string();
        objects::ChannelsCollection made;
        made.Init();
        const char* names[] = {"A@Load.RN_1", "A@Strain.RN_1", "B@Speed.RN_1"};
        for (int c = 0; c < 3; ++c) {
            made.AddNew("TIMHIS", 2);
            auto ch = made.Item(Variant(int32_t(c + 1)));
            ch->setProperty("ChanName", Variant(std::string(names[c])));
            ch->setProperty("SampleRate", Variant(10.0));
            ch->setProperty("NumPoints", Variant(points));
            ch->setDimensionProperty("Units", 2, -1, Variant(std::string(c == 2 ? "km/h" : "kN")));
            ch->setDimensionProperty("Units", 1, -1, Variant(std::string("sec")));
            ch->setDimensionProperty("Labels", 1, -1, Variant(std::string("Time")));
            EXPECT_EQ(ch->WriteHeader(file, c == 0 ? "WRITE" : "APPEND"), 1);
            vb::Array v = vb::Array::vector(vb::VarType::Double, 0, points - 1);
            auto data = v.values<double>();
            for (int i = 0; i < points; ++i)
                data[std::size_t(i)] = (c + 1) * 10 + i * 0.5;
            EXPECT_EQ(ch->PutDoubleBuffer(v, points), points);
        }
        objects::modKELOapi::CallObjectSub(objects::context().root, "CloseOutputFiles");
        made.Clear();
        return file;
    }
    // The fixture in the main list, behind a message channel made in memory,
    // with the recorded run start of each channel.
    void listFixture(int32_t points = 5) {
        app().ChannelsList->AddNew("MESSAGE", 2);
        app()
            .ChannelsList->Item(Variant(int32_t(1)))
            ->setProperty("ChanName", Variant(std::string("A@Notes.RN_1")));
        ASSERT_TRUE(app().ChannelsList->AddFile(fixture(points)));
        for (int32_t i = 2; i <= 4; ++i)
            app()
                .ChannelsList->Item(Variant(i))
                ->setKeyword("quv_test/core:start_time", "2004-06-01T12:00:00.25+02:00");
    }
    std::string out(const std::string& name) { return (home / name).string(); }
    // The extension of writable type i (from 0), from its filter entry.
    std::string extensionOf(int32_t i) {
        const std::string filter = vb::CStr(objects::modKELOapi::GetPropString(
            objects::context().root, "WriteTranslatorDisplayChoices", "", i, ""));
        const std::string pattern = filter.substr(filter.rfind('|') + 1);
        return pattern == "*.*" ? ".th" : pattern.substr(1, pattern.find(';') - 1);
    }
    std::vector<std::string> writableTypes() {
        const KeloHandle root = objects::context().root;
        std::vector<std::string> types;
        for (int32_t i = 0;
             i < objects::modKELOapi::GetPropSize(root, "WriteTranslatorOutputTypes", "", -1); ++i)
            types.push_back(vb::CStr(
                objects::modKELOapi::GetPropString(root, "WriteTranslatorOutputTypes", "", i, "")));
        return types;
    }
};

TEST(RunStartTimes, TextsAndSplitsIntoWholeAndFractionalSeconds) {
    struct Case {
        const char* text;
        int64_t seconds;
        double fraction;
    } cases[] = {
        {"2004-06-01T12:00:00.25+02:00", 1086084000, 0.25},
        {"20040601T100000Z", 1086084000, 0},
        {"2004-06-01 10:00:00 UTC", 1086084000, 0},
        {"2004-06-01T07:30:00-02:30", 1086084000, 0},
        // Past the 32-bit end of 2038 and before its start in 1901.
        {"2100-01-01T00:00:00", 4102444800, 0},
        {"1850-07-04T00:00:00.5", -3770928000, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto t = modASCII::ParseTimeText(c.text);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->seconds, c.seconds);
        EXPECT_DOUBLE_EQ(t->fraction, c.fraction);
    }
    for (const char* bad : {"", "yesterday", "2004-13-01T00:00:00", "2004-02-30T00:00:00"})
        EXPECT_FALSE(modASCII::ParseTimeText(bad)) << bad;
    EXPECT_EQ(modASCII::ZeroStartTime().seconds, -2209161600);

    double pairs[] = {0, 0.0, 0, 0.80, 0, 2.75};
    modASCII::SplitSeconds(1086084000, 0.25, pairs, 3);
    EXPECT_EQ(pairs[0], 1086084000);
    EXPECT_DOUBLE_EQ(pairs[1], 0.25);
    EXPECT_EQ(pairs[2], 1086084001);
    EXPECT_NEAR(pairs[3], 0.05, 1e-12);
    EXPECT_EQ(pairs[4], 1086084003);
    EXPECT_DOUBLE_EQ(pairs[5], 0.0);
}

TEST(ChannelNames, UnitNamesSplitIntoPrefixNameAndRun) {
    struct Case {
        const char* name;
        const char* prefix;
        const char* part;
        int32_t run;
    } cases[] = {
        {"A@Strain.RN_12", "A", "Strain", 12},
        {"Strain", "", "Strain", 1},
        {"A@Strain", "A", "A@Strain", 1},
        {"A@Strain.X_3", "A", "Strain", 1},
        {"@S.RN_7x", "", "S", 7},
    };
    for (const Case& c : cases) {
        auto parts = modASCII::ParseChannelName(c.name);
        EXPECT_EQ(parts.Prefix, c.prefix) << c.name;
        EXPECT_EQ(parts.Name, c.part) << c.name;
        EXPECT_EQ(parts.RunNumber, c.run) << c.name;
    }
}

TEST(FileDialogHelpers, PathsSplitAtTheLastDotAndFiltersJoinWithBars) {
    struct Case {
        const char *path, *dir, *name, *ext;
    } cases[] = {
        {"/data/run1.dat", "/data/", "run1", "dat"},
        {"/data/a.b.c", "/data/", "a.b", "c"},
        {"/scripts/run.2026.12.bas", "/scripts/", "run.2026.12", "bas"},
        {"/x.y/plain", "/x.y/", "plain", ""},
        {"notes", "", "notes", ""},
        {"/data/", "/data/", "", ""},
        {"/a/trailing.", "/a/", "trailing", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        shell::PathParts parts{"stale", "stale", "stale"};
        shell::SplitPath(c.path, parts);
        EXPECT_EQ(parts.Dir, c.dir) << c.path;
        EXPECT_EQ(parts.Name, c.name) << c.path;
        EXPECT_EQ(parts.Ext, c.ext) << c.path;
    }
    shell::FileDialogRequest request;
    EXPECT_EQ(shell::FilterString(request), "");
    request.Filters = {"A (*.a)|*.a"};
    EXPECT_EQ(shell::FilterString(request), "A (*.a)|*.a");
    request.Filters.push_back("B (*.b)|*.b");
    EXPECT_EQ(shell::FilterString(request), "A (*.a)|*.a|B (*.b)|*.b");

    // An open dialog answers the last listed name first; one file has no bar.
    EXPECT_EQ(shell::JoinOpenSelection({"/d/a.txt", "/d/b.txt", "/d/c.txt"}),
              "/d/c.txt|/d/b.txt|/d/a.txt");
    EXPECT_EQ(shell::JoinOpenSelection({"/d/a.txt"}), "/d/a.txt");
    EXPECT_EQ(shell::SplitOpenSelection("/d/b.txt|/d/a.txt"),
              (std::vector<std::string>{"/d/b.txt", "/d/a.txt"}));
    EXPECT_TRUE(shell::SplitOpenSelection("").empty());
}

TEST_F(FileSaveAs, FileOpenAddsTheChosenFilesAndRemembersTypeAndFolder) {
    const std::string made = fixture();
    const fs::path folder = home / "in";
    fs::create_directories(folder);
    std::vector<std::string> listed;
    for (const char* name : {"a.quf", "b.quf", "c.quf"}) {
        fs::copy_file(made, folder / name);
        listed.push_back((folder / name).string());
    }
    session->state.inputChannelsDir = home.string();
    const int32_t before = app().ChannelsList->Count();
    ui.openAnswers.push_back({listed, 2});
    const std::vector<std::string> opened = modMain::OpenDataFiles(*session);
    ASSERT_EQ(ui.openRequests.size(), 1u);
    const shell::FileDialogRequest& asked = ui.openRequests[0];
    EXPECT_EQ(asked.DialogTitle, "Load Channels List");
    EXPECT_TRUE(asked.MultiSelect);
    EXPECT_EQ(asked.FilterIndex, 1) << "the first entry at first use";
    EXPECT_EQ(asked.InitDir, home.string());
    const int32_t readable =
        api::GetPropSize(objects::context().root, "ReadTranslatorDisplayChoices", "", -1);
    ASSERT_GT(readable, 0);
    ASSERT_EQ(asked.Filters.size(), std::size_t(readable + 2));
    EXPECT_EQ(asked.Filters.front(), "All Kavro Files (*.QUF;*.QUV)|*.quf;*.quv");
    EXPECT_EQ(asked.Filters.back(), "All Files (*.*)|*.*");

    // The answer names the box's last file first; the list takes them in
    // the box's order, as they were picked.
    EXPECT_EQ(opened, listed);
    ASSERT_EQ(app().ChannelsList->Count(), before + 9);
    EXPECT_EQ(app().ChannelsList->Item(Variant(before + 1))->text("FilePath"), listed[0]);
    EXPECT_EQ(app().ChannelsList->Item(Variant(before + 9))->text("FilePath"), listed[2]);
    EXPECT_EQ(session->state.inputChannelsDir, folder.string());
    EXPECT_EQ(api::GetPropString(objects::context().workspace, "InputChannelsDir", "", -1, ""),
              folder.string());
    EXPECT_EQ(session->state.openFilterIndex, 2);

    // A cancel changes nothing; the dialog opened on the remembered type and folder.
    EXPECT_TRUE(modMain::OpenDataFiles(*session).empty());
    EXPECT_EQ(ui.openRequests.back().FilterIndex, 2);
    EXPECT_EQ(ui.openRequests.back().InitDir, folder.string());
    EXPECT_EQ(session->state.openFilterIndex, 2);
    EXPECT_EQ(session->state.inputChannelsDir, folder.string());
    EXPECT_EQ(app().ChannelsList->Count(), before + 9);

    // With "ReplaceCurrentFiles" the list holds only the files just opened;
    // a file that does not open is not among the answer's paths.
    api::SetPropBool(objects::context().workspace, "ReplaceCurrentFiles", "", -1, Variant(true));
    const std::string broken = (folder / "broken.quf").string();
    writeBytes(broken, "not a recording");
    ui.openAnswers.push_back({{listed[1], broken}});
    EXPECT_EQ(modMain::OpenDataFiles(*session), std::vector<std::string>{listed[1]});
    EXPECT_EQ(app().ChannelsList->Count(), 3);
}

TEST_F(FileSaveAs, DataModesFollowPrefixesAndRunsOrTheTimeBase) {
    objects::ChannelsCollection list;
    list.Init();
    const char* names[] = {"A@a.RN_1", "A@b.RN_1", "B@c.RN_1", "A@d.RN_2"};
    for (const char* name : names) {
        list.AddNew("TIMHIS", 2);
        list.Item(Variant(list.Count()))->setProperty("ChanName", Variant(std::string(name)));
    }
    auto modes = modASCII::GroupIntoDataModes(list);
    ASSERT_EQ(modes.size(), 3u);
    EXPECT_EQ(modes[0].Members, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(modes[1].Members, (std::vector<int32_t>{3}));
    EXPECT_EQ(modes[2].TimeStampName, "A@TimeStamp.RN_2");
    EXPECT_EQ(modes[1].TimeStampName, "B@TimeStamp.RN_1");

    // One name without "@": the time base decides, names come from numbers;
    // a histogram always starts its own data mode.
    list.Item(Variant(int32_t(2)))->setProperty("ChanName", Variant(std::string("plain")));
    list.AddNew("PVMATR", 3);
    list.AddNew("TIMHIS", 2);
    modes = modASCII::GroupIntoDataModes(list);
    ASSERT_EQ(modes.size(), 3u);
    EXPECT_EQ(modes[0].Members, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(modes[0].TimeStampName, "DM_1@TimeStamp");
    EXPECT_EQ(modes[1].ChanType, "HISTOGRAM");
    EXPECT_EQ(modes[2].Members, (std::vector<int32_t>{6}));
}

// The channels of an upload of all runs: the unit's names, alike in every
// run, and runs of other lengths. Each run is a data mode of its own, with
// a time-stamp channel of its own run, and every channel comes back whole.
TEST_F(FileSaveAs, TheRunsOfOneUploadAreWrittenAsDataModesOfTheirOwn) {
    const std::string file = out("all_runs.quf");
    {
        objects::ChannelsCollection made;
        made.Init();
        const int32_t points[] = {30, 30, 12, 12};
        for (int32_t c = 0; c < 4; ++c) {
            made.AddNew("TIMHIS", 2);
            auto ch = made.Item(Variant(c + 1));
            ch->setProperty("ChanName", Variant(std::string(c % 2 ? "TH@ch2" : "TH@ch1")));
            ch->setProperty("RunNum", Variant(c / 2 + 1));
            ch->setProperty("SampleRate", Variant(10.0));
            ch->setProperty("NumPoints", Variant(points[c]));
            ASSERT_EQ(ch->WriteHeader(file, c == 0 ? "WRITE" : "APPEND"), 1);
            vb::Array v = vb::Array::vector(vb::VarType::Double, 0, points[c] - 1);
            auto data = v.values<double>();
            for (int32_t i = 0; i < points[c]; ++i)
                data[std::size_t(i)] = 100 * c + i;
            ASSERT_EQ(ch->PutDoubleBuffer(v, points[c]), points[c]);
        }
        api::CallObjectSub(objects::context().root, "CloseOutputFiles");
        made.Clear();
    }
    auto& list = *app().ChannelsList;
    ASSERT_TRUE(list.AddFile(file));
    ASSERT_EQ(list.Count(), 4);
    select(list, {1, 2, 3, 4});
    auto modes = modASCII::GroupIntoDataModes(*app().SelectedChannels);
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].TimeStampName, "TH@TimeStamp.RN_1");
    EXPECT_EQ(modes[1].TimeStampName, "TH@TimeStamp.RN_2");

    ui.saveAnswers.push_back({out("all_runs.txt"), int32_t(writableTypes().size()) + 2});
    {
        KernelMessagesShown told(*session);
        modMain::SaveDataFileAs(*session);
    }
    for (const shell::ShownMessage& m : ui.shown)
        ADD_FAILURE() << "shown: " << m.text;
    objects::ChannelsCollection back;
    back.Init();
    ASSERT_TRUE(back.AddFile(out("all_runs.txt")));
    std::vector<std::vector<double>> got;
    for (int32_t i = 1; i <= back.Count(); ++i)
        if (back.Item(Variant(i))->text("ChanName").find("TimeStamp") == std::string::npos)
            got.push_back(shell_test::channelValues(*back.Item(Variant(i))));
    ASSERT_EQ(got.size(), 4u);
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_EQ(got[std::size_t(c)], shell_test::channelValues(*list.Item(Variant(c + 1))))
            << "channel " << c + 1;
}

TEST_F(FileSaveAs, VerboseAsciiOutputMatchesItsGoldenFile) {
    listFixture();
    // The message channel first: it is skipped, and the next one starts a data mode.
    const std::string file = out("verbose.txt");
    ASSERT_TRUE(modASCII::SaveChannelsToASCII(*app().ChannelsList, file, true));
    expectGolden(readBytes(file), "verbose_ascii_with_time.txt");
    ASSERT_TRUE(modASCII::SaveChannelsToASCII(*app().ChannelsList, out("plain.txt"), false));
    objects::ChannelsCollection back;
    back.Init();
    ASSERT_TRUE(back.AddFile(out("plain.txt")));
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(shell_test::channelValues(*back.Item(Variant(int32_t(3)))),
              (std::vector<double>{30, 30.5, 31, 31.5, 32}));
    // The caller's channels are as they were.
    EXPECT_EQ(app().ChannelsList->Count(), 4);
    for (const auto& entry : fs::directory_iterator(home))
        EXPECT_EQ(entry.path().filename().string().find(".txt."), std::string::npos)
            << "a temporary is left: " << entry.path();
}

TEST_F(FileSaveAs, ACancelledAsciiOutputLeavesTheOldFile) {
    // Three chunks of 2048 scans in the first data mode.
    listFixture(5000);
    const std::string file = out("kept.txt");
    writeBytes(file, "old");
    // Cancelled while the first data mode is written.
    bool asked = false;
    std::vector<std::string> shown;
    display.onShow = [&](const std::string& task) {
        shown.push_back(task);
        if (!asked && task.rfind("Writing DataMode #1", 0) == 0) {
            asked = true;
            session->progress.RequestCancel();
        }
    };
    ui.answers.push_back(Answer::Yes); // "Cancel Process?"
    EXPECT_FALSE(modASCII::SaveChannelsToASCII(*app().ChannelsList, file, true));
    EXPECT_TRUE(asked);
    EXPECT_EQ(shown, std::vector<std::string>(2, "Writing DataMode #1 of 2")) << "stops at once";
    EXPECT_EQ(readBytes(file), "old");
    for (const auto& entry : fs::directory_iterator(home))
        EXPECT_EQ(entry.path().filename().string().find(".txt."), std::string::npos)
            << "a temporary is left: " << entry.path();
    EXPECT_TRUE(ui.answers.empty());
}

// A disk that fills while the ASCII text is written, at any point of it:
// the save answers False and the old file stays, with nothing beside it; what
// the user is told names the file, not a hidden one beside it.
TEST_F(FileSaveAs, AnAsciiOutputOnAFullDiskLeavesTheOldFile) {
    listFixture(5000);
    const fs::path folder = home / "full";
    fs::create_directory(folder);
    const std::string file = (folder / "kept.txt").string();
    ASSERT_TRUE(modASCII::SaveChannelsToASCII(*app().ChannelsList, file, true));
    const auto whole = fs::file_size(file);
    for (const double part : {0.1, 0.5, 0.9, 0.999}) {
        SCOPED_TRACE(part);
        writeBytes(file, "the old file");
        ui.shown.clear();
        bool saved = true;
        {
            KernelMessagesShown told(*session);
            FullDisk full(rlim_t(double(whole) * part));
            saved = modASCII::SaveChannelsToASCII(*app().ChannelsList, file, true);
        }
        EXPECT_FALSE(saved);
        ASSERT_FALSE(ui.shown.empty());
        for (const auto& box : ui.shown) {
            EXPECT_NE(box.text.find(file), std::string::npos) << box.text;
            EXPECT_EQ(box.text.find("/."), std::string::npos) << box.text;
        }
        EXPECT_EQ(readBytes(file), "the old file");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
    }
}

TEST_F(FileSaveAs, EveryWritableFormatIsWrittenAndReadBack) {
    auto& list = *app().ChannelsList;
    ASSERT_TRUE(list.AddFile(exampleFile()));
    select(list, {2, 1});
    const auto types = writableTypes();
    const int32_t n = int32_t(types.size());
    ASSERT_GE(n, 6);
    double peak = 0;
    for (const auto& c : app().SelectedChannels->members())
        for (double v : shell_test::channelValues(*c))
            peak = std::max(peak, std::fabs(v));
    for (int32_t d = 1; d <= n; ++d) {
        SCOPED_TRACE(types[std::size_t(d - 1)]);
        const std::string file = out("saved" + std::to_string(d) + extensionOf(d - 1));
        ui.saveAnswers.push_back({file, d});
        modMain::SaveDataFileAs(*session);
        const auto& request = ui.saveRequests.back();
        EXPECT_EQ(request.DialogTitle, "SaveAs Data File");
        ASSERT_EQ(int32_t(request.Filters.size()), n + 3);
        EXPECT_EQ(request.Filters[std::size_t(n + 1)],
                  "Verbose ASCII File with Time (*.TXT)|*.TXT");
        EXPECT_EQ(request.FilterIndex, d == 1 ? 1 : d - 1) << "opens on the type used last";
        // A Tolva file holds one channel: the second goes beside it.
        std::vector<std::shared_ptr<objects::Channel>> back;
        objects::ChannelsCollection reread;
        reread.Init();
        if (types[std::size_t(d - 1)] == "DatBrivo") {
            for (const auto& entry : fs::directory_iterator(home))
                if (entry.path().filename().string().rfind("saved" + std::to_string(d) + "_", 0) ==
                    0) {
                    ASSERT_TRUE(reread.AddFile(entry.path().string()));
                }
            ASSERT_EQ(reread.Count(), 2);
        } else {
            ASSERT_TRUE(reread.AddFile(file));
        }
        ASSERT_EQ(reread.Count(), 2);
        for (int32_t k = 1; k <= 2; ++k) {
            auto want = app().SelectedChannels->Item(Variant(k));
            auto got = reread.Item(Variant(k));
            if (types[std::size_t(d - 1)] == "DatBrivo")
                for (int32_t j = 1; j <= 2; ++j)
                    if (reread.Item(Variant(j))->text("ChanName") == want->text("ChanName"))
                        got = reread.Item(Variant(j));
            const auto a = shell_test::channelValues(*want);
            auto b = shell_test::channelValues(*got);
            // RPC III keeps whole frames: the last one is filled with zeroes.
            if (types[std::size_t(d - 1)] == "RPCIII" && b.size() > a.size())
                b.resize(a.size());
            ASSERT_EQ(a.size(), b.size());
            double worst = 0, range = 0;
            for (std::size_t i = 0; i < a.size(); ++i) {
                worst = std::max(worst, std::fabs(a[i] - b[i]));
                range = std::max(range, std::fabs(a[i]));
            }
            const std::string& type = types[std::size_t(d - 1)];
            // WAV keeps no units: the channels' one full scale reads back as
            // 32767; MDAS, RPC III and WAV keep 16-bit samples.
            if (type == "WAV") {
                worst = 0;
                for (std::size_t i = 0; i < a.size(); ++i)
                    worst = std::max(worst, std::fabs(a[i] - b[i] * peak / 32767));
            }
            const bool counts = type == "MDAS" || type == "RPCIII" || type == "WAV";
            EXPECT_LE(worst, range * (counts ? 1e-4 : 1e-6));
        }
    }
    EXPECT_EQ(ui.clipboardWrites, 0) << "Save As leaves the clipboard alone";
    EXPECT_EQ(session->state.saveFilterIndex, n);
    EXPECT_EQ(session->state.saveChannelsDir, home.string());
}

// A typed extension that a writable type owns decides the format, whatever
// entry the filter box was left on: the file holds the same bytes as one
// saved with that type chosen.
// The typed extension decides the format; a name whose extension the
// chosen format does not name gets the format's own, so that the file opens
// again as that format (an MDAS file is read only as .th), and the user is
// told the name written.
TEST_F(FileSaveAs, TheTypedExtensionDecidesTheFormatWrittenAndRemembered) {
    auto& list = *app().ChannelsList;
    ASSERT_TRUE(list.AddFile(exampleFile()));
    select(list, {2, 1});
    const auto types = writableTypes();
    const auto n = int32_t(types.size());
    auto entryOf = [&](const std::string& type) {
        for (int32_t k = 1; k <= n; ++k)
            if (types[std::size_t(k - 1)] == type)
                return k;
        ADD_FAILURE() << "no writable type " << type;
        return 1;
    };
    const int32_t ascii = entryOf("DatASCII"), wav = entryOf("WAV"), mat = entryOf("Matlab"),
                  mdas = entryOf("MDAS");
    struct Case {
        const char* name;
        int32_t chosen;    // the entry the filter box was on
        int32_t written;   // the entry the file must be written through
        const char* added; // the extension added to the typed name
    } cases[] = {
        {"run.wav", ascii, wav, ""},
        {"run.mat", ascii, mat, ""},
        {"RUN2.WAV", n + 2, wav, ""}, // a verbose ASCII entry, upper-case name
        {"run3.txt", wav, ascii, ""},
        {"run4.txt", n + 1, n + 1, ""}, // the verbose entry names .TXT too: kept
        {"run5.dat", mat, mat, ".mat"}, // an extension no entry writes
        {"two.mdas", mdas, mdas, ".th"},
        {"three", wav, wav, ".wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.shown.clear();
        const std::string typed = out(c.name), written = typed + c.added;
        ui.saveAnswers.push_back({typed, c.chosen});
        modMain::SaveDataFileAs(*session);
        ASSERT_TRUE(fs::exists(written)) << (ui.shown.empty() ? "" : ui.shown.back().text);
        EXPECT_EQ(session->state.saveFilterIndex, c.written) << "the next dialog opens on it";
        if (*c.added) {
            EXPECT_FALSE(fs::exists(typed));
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_NE(ui.shown[0].text.find("saved as " + written + ","), std::string::npos)
                << ui.shown[0].text;
        } else {
            for (const shell::ShownMessage& m : ui.shown)
                ADD_FAILURE() << "shown: " << m.text;
        }
        // It opens again, as the format it was written in.
        objects::ChannelsCollection back;
        back.Init();
        ASSERT_TRUE(back.AddFile(written));
        EXPECT_EQ(back.Count(), 2);
        const std::string reference = out(std::string("reference_") + c.name);
        ui.saveAnswers.push_back({reference, c.written});
        modMain::SaveDataFileAs(*session);
        // Compared whole; a binary difference is not worth printing.
        EXPECT_TRUE(readBytes(written) == readBytes(reference + c.added))
            << "differs from " << reference;
    }
    EXPECT_EQ(readBytes(out("run.wav")).substr(0, 4), "RIFF");
    // For a look with another program's reader.
    if (const char* keep = std::getenv("TZ_KEEP_SAVED_WAV"))
        fs::copy_file(out("run.wav"), keep, fs::copy_options::overwrite_existing);
}

// The dialog says what will be written: the selection's size and the
// window it was made in, a plot window's caption when a plot made it.
TEST_F(FileSaveAs, TheDialogSaysHowManyChannelsFromWhichWindow) {
    auto& list = *app().ChannelsList;
    ASSERT_TRUE(list.AddFile(exampleFile()));
    select(list, {1, 2});
    app().SelectedChannels->SelectionSource = "ChanList0";
    ui.saveAnswers.push_back({"", 0});
    modMain::SaveDataFileAs(*session);
    EXPECT_EQ(ui.saveRequests.back().Note, "Saves 2 channels, selected in the channel list.");

    auto plot = app().Plots->Add(1);
    ASSERT_TRUE(plot);
    plot->Caption = "Strain plot";
    select(list, {3});
    app().SelectedChannels->SelectionSource = plot->Key;
    ui.saveAnswers.push_back({"", 0});
    modMain::SaveDataFileAs(*session);
    EXPECT_EQ(ui.saveRequests.back().Note,
              "Saves 1 channel, selected in the plot window \"Strain plot\".");
}

// A save that fails is one box naming the file and the reason; the old file
// stays and nothing is left beside it.
TEST_F(FileSaveAs, AFailedSaveSaysOnceWhichFileAndWhy) {
    // A recording larger than the Quf writer gathers before it writes, so
    // the disk refuses the writer's own steps too.
    const fs::path wav = home / "long.wav";
    {
        const uint32_t points = 1'500'000, bytes = points * 2;
        std::string header = "RIFF....WAVEfmt " + std::string(20, '.') + "data....";
        auto put = [&](std::size_t at, uint32_t v, int width) {
            for (int b = 0; b < width; ++b)
                header[at + b] = char((v >> (8 * b)) & 0xFF);
        };
        put(4, 36 + bytes, 4);
        put(16, 16, 4), put(20, 1, 2), put(22, 1, 2), put(24, 1000, 4), put(28, 2000, 4);
        put(32, 2, 2), put(34, 16, 2), put(40, bytes, 4);
        writeBytes(wav.string(), header + std::string(bytes, '\0'));
    }
    auto& list = *app().ChannelsList;
    ASSERT_TRUE(list.AddFile(wav.string()));
    select(list, {1});
    const auto types = writableTypes();
    const auto quf = std::find(types.begin(), types.end(), "Quf");
    ASSERT_NE(quf, types.end());
    const fs::path folder = home / "full";
    fs::create_directory(folder);
    const std::string file = (folder / "kept.quf").string();
    writeBytes(file, "the old file");
    ui.saveAnswers.push_back({file, int32_t(quf - types.begin()) + 1});
    ui.answers.push_back(Answer::Yes);
    ui.shown.clear();
    ::testing::internal::CaptureStderr();
    {
        KernelMessagesShown shown(*session);
        FullDisk full(2048);
        modMain::SaveDataFileAs(*session);
    }
    const std::string console = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(ui.shown.size(), 2u) << "the replace question, then one failure";
    // One sentence of what failed and why; the writer's steps that fail
    // after the disk refused it add no line of their own to the console.
    const std::string& told = ui.shown.back().text;
    EXPECT_EQ(told.rfind("Cannot write " + file + ": the disk is full", 0), 0u) << told;
    EXPECT_EQ(told.find('\n'), std::string::npos) << told;
    EXPECT_EQ(console.find("Callback="), std::string::npos) << console;
    EXPECT_EQ(console.find("Write data in Data record failed"), std::string::npos) << console;
    EXPECT_EQ(readBytes(file), "the old file");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);

    // A folder that is not there: the reason says so.
    const std::string nowhere = (home / "no such folder" / "x.quf").string();
    ui.saveAnswers.push_back({nowhere, int32_t(quf - types.begin()) + 1});
    ui.shown.clear();
    {
        KernelMessagesShown shown(*session);
        modMain::SaveDataFileAs(*session);
    }
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_NE(ui.shown[0].text.find("does not exist"), std::string::npos) << ui.shown[0].text;
}

TEST_F(FileSaveAs, ReplacingAsksAndNoLeavesTheFile) {
    auto& list = *app().ChannelsList;
    ASSERT_TRUE(list.AddFile(exampleFile()));
    select(list, {1});
    const int32_t n = int32_t(writableTypes().size());
    const std::string file = out("existing.TXT");
    writeBytes(file, "old");
    ui.saveAnswers.push_back({file, n + 2});
    ui.answers.push_back(Answer::No);
    modMain::SaveDataFileAs(*session);
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().text, file + " already exists.\r\nDo you want to replace it?");
    EXPECT_EQ(ui.shown.back().title, "SaveAs DataFile");
    EXPECT_EQ(readBytes(file), "old");
    EXPECT_EQ(session->state.saveFilterIndex, 1) << "nothing remembered";

    ui.saveAnswers.push_back({file, n + 2});
    ui.answers.push_back(Answer::Yes);
    modMain::SaveDataFileAs(*session);
    objects::ChannelsCollection back;
    back.Init();
    ASSERT_TRUE(back.AddFile(file));
    EXPECT_EQ(back.Count(), 2) << "the time stamp channel and the channel";
    // The next Save As opens on the entry used.
    ui.saveAnswers.push_back({"", 0});
    modMain::SaveDataFileAs(*session);
    EXPECT_EQ(ui.saveRequests.back().FilterIndex, n + 2);

    // The whole list, whatever is selected.
    ui.saveAnswers.push_back({out("all.CHL"), n + 3});
    modMain::SaveDataFileAs(*session);
    EXPECT_TRUE(fs::exists(out("all.CHL")));
    EXPECT_EQ(session->state.saveFilterIndex, n + 2);

    app().SelectedChannels->Clear();
    const std::size_t asked = ui.saveRequests.size();
    modMain::SaveDataFileAs(*session);
    EXPECT_EQ(ui.shown.back().text, "No channels selected!");
    EXPECT_EQ(ui.saveRequests.size(), asked);
}

TEST_F(FileSaveAs, CopyAsDataPutsTheGoldenTextOnTheClipboard) {
    ASSERT_TRUE(app().ChannelsList->AddFile(fixture()));
    select(*app().ChannelsList, {3, 1});
    modMain::CopyChannelsAsData(*session, true, false);
    expectGolden(ui.clipboard, "copy_as_data.txt");
    modMain::CopyChannelsAsData(*session, false, false);
    EXPECT_EQ(ui.clipboard.substr(0, ui.clipboard.find("\r\n")), "0\t30\t10");
    for (const shell::ShownMessage& m : ui.shown)
        ADD_FAILURE() << "shown: " << m.text;

    // Kinds that cannot be copied together.
    app().ChannelsList->AddNew("PVMATR", 3);
    app().ChannelsList->AddNew("PVMATR", 3);
    const int32_t count = app().ChannelsList->Count();
    ui.clipboard.clear();
    select(*app().ChannelsList, {1, count});
    modMain::CopyChannelsAsData(*session, true, false);
    EXPECT_EQ(ui.shown.back().text, "Cannot mix sequential and histogram channels");
    select(*app().ChannelsList, {count - 1, count});
    modMain::CopyChannelsAsData(*session, true, false);
    EXPECT_EQ(ui.shown.back().text, "Only one histogram at a time can be copied!");
    EXPECT_TRUE(ui.clipboard.empty());
    app().SelectedChannels->Clear();
    modMain::CopyChannelsAsData(*session, true, false);
    EXPECT_EQ(ui.shown.back().text, "No channels selected!");
}

// The copy's text, reckoned before it is made, bounds the text made; a copy
// that would not fit in a quarter of the memory free is refused before it
// starts, saying how large it would be. The text is written in a working
// folder made for the copy and removed after it, and a working file an
// older copy left goes: nothing stays in the user's folder.
TEST_F(FileSaveAs, CopyAsDataTooLargeToHoldIsRefusedAndLeavesNothing) {
    const fs::path appData = session->state.appDataDir;
    auto leftOver = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(appData))
            if (entry.path().filename() == "tmp.txt" ||
                entry.path().filename().string().rfind("copy-", 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    };
    writeBytes((appData / "tmp.txt").string(), "an older copy");
    ASSERT_TRUE(app().ChannelsList->AddFile(fixture()));
    select(*app().ChannelsList, {3, 1});
    for (bool header : {true, false}) {
        modMain::CopyChannelsAsData(*session, header, false);
        ASSERT_FALSE(ui.clipboard.empty());
        EXPECT_LE(ui.clipboard.size(), modMain::CopyAsDataBytes(*app().SelectedChannels, header));
        EXPECT_EQ(leftOver(), std::vector<std::string>());
    }
    for (const shell::ShownMessage& m : ui.shown)
        ADD_FAILURE() << "shown: " << m.text;

    // Two billion points: refused whatever the machine has, nothing run.
    auto& list = *app().ChannelsList;
    list.AddNew("TIMHIS", 2);
    list.Item(Variant(list.Count()))->setProperty("NumPoints", Variant(int32_t(2000000000)));
    select(list, {list.Count()});
    ui.clipboard.clear();
    modMain::CopyChannelsAsData(*session, false, true);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown.back().text.rfind("The selected channels were not copied: as text they "
                                         "would take up to 68000 MB, and the program can hold a "
                                         "copy of at most ",
                                         0),
              0u)
        << ui.shown.back().text;
    EXPECT_TRUE(ui.clipboard.empty());
    EXPECT_EQ(app().TextWins->Count(), 0);
    EXPECT_EQ(leftOver(), std::vector<std::string>());

    // The bound: a quarter of the memory free. 10^7 points of one channel
    // with 512 MB free (the small laptop) are refused; 10^6 are copied.
    const uint64_t point = 17 + 15 + 2; // the time, a value, the line end
    struct Case {
        uint64_t bytes, free;
        const char* said; // empty: copied
    } cases[] = {
        {10000000 * point, 512000000,
         "would take up to 340 MB, and the program can hold a copy of at most 128 MB now (a "
         "quarter of the memory free to it). Copy a shorter range or fewer channels, or save "
         "them with File > Save As."},
        {1000000 * point, 512000000, ""},
        {128000000, 512000000, ""},
        {128000001, 512000000, "up to 129 MB"},
        {1, 0, "at most 0 MB"},
    };
    for (const Case& c : cases) {
        const std::string said = modMain::CopyTooLarge(c.bytes, c.free);
        if (*c.said == '\0')
            EXPECT_EQ(said, "") << c.bytes;
        else
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

// A number of kB in /proc/self/status or /proc/meminfo, in bytes; 0 when
// the line is not there.
uint64_t procBytes(const char* file, const std::string& key) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0)
            return std::stoull(line.substr(key.size())) * 1024;
    return 0;
}

// Runs `body` in a child process and answers its exit code (-1: it did not
// exit), so that limits set there leave the test process alone.
int inChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0)
        _exit(body());
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The memory free counts each limit of the process (ulimit -v, ulimit -d):
// a child process with 300 MB of room left under one has at most that free.
TEST(FreeMemory, EachLimitOfTheProcessBoundsIt) {
    struct Case {
        const char* name;
        int resource;
        const char* counted;
    } cases[] = {
        {"address space (ulimit -v)", RLIMIT_AS, "VmSize:"},
        {"data (ulimit -d)", RLIMIT_DATA, "VmData:"},
    };
    for (const Case& c : cases) {
        const int code = inChild([&] {
            const uint64_t used = procBytes("/proc/self/status", c.counted);
            const uint64_t room = 300u << 20;
            rlimit limit{};
            getrlimit(c.resource, &limit);
            limit.rlim_cur = used + room;
            if (used == 0 || setrlimit(c.resource, &limit) != 0)
                return 2;
            const uint64_t free = shell::modMain::FreeMemory();
            // The process's own size moves by a few pages between the reads.
            return free <= room + (1u << 20) && free > room / 2 ? 0 : 1;
        });
        EXPECT_EQ(code, 0) << c.name << ": 2: no limit could be set; 1: the limit was not counted";
    }
}

// Inside a cgroup v1 memory group whose parent allows little (512 MB, or a
// quarter of the memory available where that is less), the memory free is
// at most what the parent's limit leaves, and a copy of 10^8 points is
// refused before a byte is written.
TEST(FreeMemory, AMemoryGroupOfCgroupV1BoundsIt) {
    std::string own;
    {
        std::ifstream self("/proc/self/cgroup");
        for (std::string line; std::getline(self, line);)
            if (const auto at = line.find(":memory:"); at != std::string::npos)
                own = line.substr(at + 8);
    }
    const fs::path hierarchy = "/sys/fs/cgroup/memory";
    if (own.empty() || !fs::exists(hierarchy / "memory.limit_in_bytes"))
        GTEST_SKIP() << "no cgroup v1 memory hierarchy at " << hierarchy;
    const fs::path outer = hierarchy / fs::path(own).relative_path() /
                           ("tz-memory-test-" + std::to_string(getpid()));
    const fs::path inner = outer / "inner";
    if (::mkdir(outer.c_str(), 0755) != 0)
        GTEST_SKIP() << "no cgroup v1 memory group can be made here (" << outer
                     << "): " << std::strerror(errno);
    struct Remove {
        fs::path outer, inner;
        ~Remove() {
            ::rmdir(inner.c_str());
            ::rmdir(outer.c_str());
        }
    } remove{outer, inner};
    const uint64_t available = procBytes("/proc/meminfo", "MemAvailable:");
    const uint64_t limit = std::min<uint64_t>(512u << 20, available / 4);
    ASSERT_EQ(::mkdir(inner.c_str(), 0755), 0) << std::strerror(errno);
    std::ofstream(outer / "memory.limit_in_bytes") << limit;
    uint64_t set = 0;
    std::ifstream(outer / "memory.limit_in_bytes") >> set;
    if (set == 0 || set > limit)
        GTEST_SKIP() << "the group's limit could not be set to " << limit;
    const int code = inChild([&] {
        std::ofstream(inner / "cgroup.procs") << getpid() << std::flush;
        std::ifstream self("/proc/self/cgroup");
        std::string line, in;
        while (std::getline(self, line))
            if (line.find(":memory:") != std::string::npos)
                in = line;
        if (in.find("/inner") == std::string::npos)
            return 2;
        const uint64_t free = shell::modMain::FreeMemory();
        const uint64_t point = 17 + 15 + 2; // the time, a value, the line end
        if (free > limit || modMain::CopyTooLarge(100000000 * point, free).empty())
            return 1;
        return 0;
    });
    EXPECT_EQ(code, 0) << "2: the child could not join the group; 1: the group's limit was "
                          "not counted";
}

TEST_F(FileSaveAs, TheSurveyCountsKindsPointsAndSeries) {
    auto& list = *app().ChannelsList;
    list.AddNew("TIMHIS", 2);
    list.AddNew("PVMATR", 3);
    list.AddNew("MESSAGE", 2);
    list.Item(Variant(int32_t(1)))->setProperty("NumPoints", Variant(int32_t(100)));
    list.Item(Variant(int32_t(2)))->setProperty("NumPoints", Variant(int32_t(250)));
    modMain::ChannelSelectionInfo info;
    select(list, {1, 2});
    ASSERT_TRUE(modMain::CheckChannelSelection(*app().SelectedChannels, info, ui));
    EXPECT_TRUE(info.Incompatible && info.HasSequential && info.HasHistogram);
    EXPECT_EQ(info.SeriesCount, 2);
    EXPECT_EQ(info.MaxPoints, 250);
    EXPECT_EQ(info.MinPoints, 100);
    EXPECT_TRUE(info.PointsDiffer);
    EXPECT_EQ(info.MaxDims, 3);
    select(list, {2});
    ASSERT_TRUE(modMain::CheckChannelSelection(*app().SelectedChannels, info, ui));
    EXPECT_FALSE(info.Incompatible);
    select(list, {3, 1});
    ASSERT_TRUE(modMain::CheckChannelSelection(*app().SelectedChannels, info, ui));
    EXPECT_TRUE(info.Incompatible && info.HasMessage);
    app().SelectedChannels->Clear();
    EXPECT_FALSE(modMain::CheckChannelSelection(*app().SelectedChannels, info, ui));
    EXPECT_EQ(ui.shown.back().text, "No channels selected!");
}

} // namespace
