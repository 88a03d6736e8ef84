// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

#include "fakes.h"
#include "full_disk.h"
#include "kernel_messages.h"
#include "objects/kelo_api.h"
#include "refused_modes.h"
#include "script_host_fixture.h"
#include "test_share.h"
#include "tzwin32.h"
#include "vbrt/conversions.h"

namespace {

namespace fs = std::filesystem;
using namespace objects::modKELOapi;

class Session : public shell_test::SessionTest {
  protected:
    fs::path data() const { return home / "Documents" / "Kavro" / "Tazmero"; }
    int32_t savedChannels(const std::string& file, const char* list) {
        KeloHandle ws = keloObjectRestore(session->state.rootHandle, file.c_str());
        EXPECT_NE(ws, 0u);
        int32_t n = GetPropSize(GetPropObject(ws, list, "", -1, 0), "Channels", "", -1);
        keloObjectDelete(ws);
        return n;
    }
    // The main window's callback box, which shows the kernel's messages.
    TzHwnd callbackBox() {
        TzHwnd box = TzCreateTextWindow(
            [](void* context, TzHwnd, const char* text) {
                return static_cast<shell::Session*>(context)->callbacks.OnCallbackText(text);
            },
            session.get());
        session->SetCallbackWindow(box);
        return box;
    }
};

TEST_F(Session, FirstStartLaysOutFoldersAndTheNextStartRestoresTheLists) {
    ASSERT_TRUE(fs::exists(shell_test::exampleFile())) << "examples are not staged";
    start({shell_test::exampleFile()});
    auto& s = session->state;
    for (const char* sub : {"Users", "OutputFiles", "Examples", "VBScripts", "Tmp"})
        EXPECT_TRUE(fs::is_directory(data() / sub)) << sub;
    EXPECT_TRUE(fs::exists(data() / "Examples" / "StrainGaugeRecording.quf"));
    EXPECT_EQ(GetPropString(s.rootHandle, "KELOTmpDir", "", -1, ""), (data() / "Tmp").string());
    EXPECT_EQ(GetPropString(s.rootHandle, "AppDataDir", "", -1, ""), data().string());
    EXPECT_EQ(s.command.startFile, shell_test::exampleFile());

    session->RestoreSession("tester");
    EXPECT_EQ(s.inputChannelsDir, s.examplesDir); // "NONE" takes its default
    EXPECT_EQ(s.vbideDir, s.vbScriptsDir);
    ASSERT_TRUE(session->OpenStartFile());
    int32_t channels = session->app->ChannelsList->Count();
    EXPECT_GT(channels, 0);
    s.scriptsDir = "/somewhere/scripts";
    ASSERT_TRUE(session->SaveSession());
    session->Shutdown();
    EXPECT_TRUE(fs::exists(data() / "Users" / "tester.cfg"));

    // A later run copies nothing, even into an emptied Examples folder.
    fs::remove_all(data() / "Examples");
    start();
    EXPECT_TRUE(fs::is_directory(data() / "Examples"));
    EXPECT_FALSE(fs::exists(data() / "Examples" / "StrainGaugeRecording.quf"));
    session->RestoreSession("tester");
    EXPECT_EQ(session->app->ChannelsList->Count(), channels);
    EXPECT_EQ(session->state.scriptsDir, "/somewhere/scripts");
    EXPECT_NE(session->workspace->TestControlObject->Handle(), 0u);
    session->Shutdown();
}

// The first start's copy of the examples into a home on a stick that holds
// no modes, or on a disk that fills: each file whole or not there, the user
// told which were not copied, and the next start copies those again, also
// the empty file an older start left. The stick takes the workspace too.
TEST_F(Session, TheExamplesAreCopiedWholeOrToldAndCopiedAgainNextTime) {
    auto examples = [this] { return data() / "Examples"; };
    const std::string script =
        shell_test::readBytes(shell_test::stageDir() + "/Examples/ReadExample.bas");
    const std::string recording = shell_test::readBytes(shell_test::exampleFile());
    ASSERT_LT(script.size(), 16u * 1024);
    ASSERT_GT(recording.size(), 64u * 1024);
    auto copied = [&] {
        return std::make_pair(shell_test::readBytes(examples() / "ReadExample.bas"),
                              fs::exists(examples() / "StrainGaugeRecording.quf")
                                  ? shell_test::readBytes(examples() / "StrainGaugeRecording.quf")
                                  : std::string("(none)"));
    };
    {
        RefusedModes stick(ENOSYS);
        start();
    }
    EXPECT_EQ(copied(), std::make_pair(script, recording));
    // A new file is made with a new file's mode from its start: the stick's
    // refusal of every later change costs it nothing.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat copiedFile {};
    ASSERT_EQ(::stat((examples() / "ReadExample.bas").c_str(), &copiedFile), 0);
    EXPECT_EQ(copiedFile.st_mode & 0777, 0666 & ~mask);
    EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
    // The workspace is saved there too, the first time and over itself.
    session->RestoreSession("tester");
    for (int save = 0; save < 2; ++save) {
        RefusedModes stick(EPERM);
        EXPECT_TRUE(session->SaveSession());
    }
    EXPECT_TRUE(fs::exists(session->state.workspaceFile));
    EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
    session->Shutdown();

    home = shell_test::freshHome("TheExamplesOnAFullDisk");
    {
        FullDisk full(64 * 1024);
        start();
    }
    EXPECT_EQ(copied(), std::make_pair(script, std::string("(none)")));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text,
              "These files were not copied to your Tazmero folder; the next start copies them "
              "again:\n" +
                  (examples() / "StrainGaugeRecording.quf").string() + ": the disk is full");
    session->Shutdown();
    ui.shown.clear();
    // An older start left the script empty.
    shell_test::writeBytes(examples() / "ReadExample.bas", "");
    start();
    EXPECT_EQ(copied(), std::make_pair(script, recording));
    EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
    session->Shutdown();
}

TEST_F(Session, AListNotKeptIsSavedEmptyWhileTheRunningListStays) {
    start({shell_test::exampleFile()});
    session->RestoreSession("tester");
    session->OpenStartFile();
    int32_t channels = session->app->ChannelsList->Count();
    KeloHandle ws = session->app->workspace->Handle();
    SetPropBool(ws, "SaveChannelsList", "", -1, vb::Variant(false));
    ASSERT_TRUE(session->SaveSession());
    EXPECT_EQ(session->app->ChannelsList->Count(), channels);
    EXPECT_EQ(GetPropSize(GetPropObject(ws, "ChannelsList", "", -1, 0), "Channels", "", -1),
              channels);
    EXPECT_EQ(savedChannels(session->state.workspaceFile, "ChannelsList"), 0);

    SetPropBool(ws, "SaveChannelsList", "", -1, vb::Variant(true));
    ASSERT_TRUE(session->SaveSession());
    EXPECT_EQ(savedChannels(session->state.workspaceFile, "ChannelsList"), channels);
}

TEST_F(Session, AFailedSaveIsReportedWithWhyAndKeepsTheOldFile) {
    start();
    session->RestoreSession("tester");
    ASSERT_TRUE(session->SaveSession());
    const std::string saved = session->state.workspaceFile;
    const auto before = fs::file_size(saved);
    // A folder in the way of the rename target; a disk that fills while the
    // kernel writes the object (its own save fails, under a hidden name).
    const std::string blocked = session->state.usersDir + "/blocked.cfg";
    fs::create_directories(blocked + "/inside");
    const struct {
        const char* what;
        std::string file;
        rlim_t room; // bytes a file may grow to
        const char* why;
    } cases[] = {
        {"folder in the way", blocked, RLIM_INFINITY, "is a folder"},
        {"full disk", saved, 2048, "the disk is full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.shown.clear();
        session->state.workspaceFile = c.file;
        bool ok;
        testing::internal::CaptureStdout();
        {
            FullDisk full(c.room);
            ok = session->SaveSession();
        }
        // The box tells it, once: the kernel's reason adds no console line.
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(console.find("Cannot write"), std::string::npos) << console;
        EXPECT_FALSE(ok);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown.back().title, "Tazmero Error");
        const std::string& text = ui.shown.back().text;
        EXPECT_EQ(text.rfind("The workspace could not be saved to " + c.file + ": ", 0), 0u)
            << text;
        EXPECT_NE(text.find(c.why), std::string::npos) << text;
        EXPECT_EQ(text.find("/."), std::string::npos) << "names a hidden file: " << text;
    }
    EXPECT_TRUE(fs::is_directory(blocked + "/inside"));
    EXPECT_EQ(fs::file_size(saved), before);
    for (auto& entry : fs::directory_iterator(session->state.usersDir))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// Two machines on one home whose lock this copy cannot see (a share that
// shows the user's files under another account), or a copy whose lock
// another copy took: a save never writes over a workspace that another copy
// saved after this copy read it, nor over one another copy keeps. It is saved
// beside, at a free name that the words give, and every later save of the
// run goes there; the other copy's file stays as it is. A workspace only this
// copy saved is saved in its place, again and again.
TEST_F(Session, AWorkspaceAnotherCopySavedIsNotSavedOver) {
    struct Case {
        const char* what;
        bool thereAtStart;
        std::string otherCopySaves; // "" for none
        std::string notOver;
        std::string why; // "" where it is saved in its place
    };
    const std::string theirs = "another copy's workspace";
    const Case cases[] = {
        {"saved by this copy alone", true, "", "", ""},
        {"made by this copy", false, "", "", ""},
        {"saved by another copy after the start read it", true, theirs, "",
         "another copy of Tazmero saved FILE after this copy read it"},
        {"made by another copy after the start found none", false, theirs, "",
         "another copy of Tazmero saved FILE after this copy read it"},
        {"kept by another copy that holds the lock", true, "",
         "another copy of Tazmero on the machine 'lab-pc-07' (process 4242) holds this copy's "
         "lock now",
         "another copy of Tazmero on the machine 'lab-pc-07' (process 4242) holds this copy's "
         "lock now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data() / "Users");
        start();
        const std::string file = session->state.usersDir + "/tester.cfg";
        if (c.thereAtStart) {
            session->RestoreSession("tester");
            ASSERT_TRUE(session->SaveSession());
            session->Shutdown();
            start();
        }
        session->RestoreSession("tester");
        ASSERT_EQ(session->state.workspaceFile, file);
        if (!c.otherCopySaves.empty())
            shell_test::writeBytes(file, c.otherCopySaves);
        const std::string before = fs::exists(file) ? shell_test::readBytes(file) : "";
        ui.shown.clear();
        for (int save = 0; save < 2; ++save)
            EXPECT_TRUE(session->workspace->SaveWorkspace(file, c.notOver));
        const std::string beside = session->state.usersDir + "/tester.beside.cfg";
        if (c.why.empty()) {
            EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
            EXPECT_FALSE(fs::exists(beside));
            EXPECT_EQ(savedChannels(file, "ChannelsList"), 0);
        } else {
            std::string why = c.why;
            if (const std::size_t at = why.find("FILE"); at != std::string::npos)
                why.replace(at, 4, file);
            ASSERT_EQ(ui.shown.size(), 2u);
            EXPECT_EQ(ui.shown[0].text, "The workspace was saved as " + beside + ", beside " +
                                            file + ", which is left as it is: " + why + ".");
            EXPECT_EQ(ui.shown[1].text, ui.shown[0].text);
            EXPECT_EQ(shell_test::readBytes(file), before);
            EXPECT_EQ(savedChannels(beside, "ChannelsList"), 0);
            EXPECT_FALSE(fs::exists(session->state.usersDir + "/tester.beside2.cfg"));
        }
        session->Shutdown();
    }
}

TEST_F(Session, AQuietStartKeepsStoredPlotsForTheNextSave) {
    start();
    session->RestoreSession("tester");
    KeloHandle ws = session->app->workspace->Handle();
    KeloHandle plot = NewObject(session->state.rootHandle, "KELO::ChannelsList");
    ASSERT_EQ(keloObjectSetObject(ws, "Plots", nullptr, 0, plot), 1);
    keloObjectDelete(plot);
    // A workspace file that holds a stored plot (a save of the program puts
    // its own open plots there instead).
    ASSERT_EQ(keloObjectSave(ws, session->state.workspaceFile.c_str()), 1);
    session->Shutdown();

    start({"/Q"});
    session->RestoreSession("tester");
    ASSERT_TRUE(session->SaveSession());
    KeloHandle saved =
        keloObjectRestore(session->state.rootHandle, session->state.workspaceFile.c_str());
    EXPECT_EQ(GetPropSize(saved, "Plots", "", -1), 1);
    keloObjectDelete(saved);
}

TEST_F(Session, AStartFileIsNotOpenedWithAStartScript) {
    start({"/Sgo.bas", shell_test::exampleFile()});
    session->RestoreSession("tester");
    EXPECT_FALSE(session->OpenStartFile());
    EXPECT_EQ(session->app->ChannelsList->Count(), 0);
    EXPECT_EQ(session->state.command.params[1], shell_test::exampleFile());
}

TEST_F(Session, AStartFileThatCannotBeReadIsReportedInTheWindow) {
    // The restored list of an earlier run, so the missing file's list stays.
    start({shell_test::exampleFile()});
    session->RestoreSession("tester");
    ASSERT_TRUE(session->OpenStartFile());
    int32_t restored = session->app->ChannelsList->Count();
    ASSERT_TRUE(session->SaveSession());
    session->Shutdown();

    fs::path folder = home / "files";
    fs::create_directories(folder);
    { std::ofstream((folder / "empty.quf").string()); }
    { std::ofstream((folder / "notes.txt").string()) << "Some words, not a data file.\n"; }
    // Cut where its channels' records are: the reader's own words follow.
    const std::string whole = shell_test::readBytes(shell_test::exampleFile());
    shell_test::writeBytes(folder / "cut.quf", whole.substr(0, whole.size() / 2));
    const struct {
        std::string file, reason;
        int32_t channelsAfter;
        bool more = false; // the reason goes on after these words
    } cases[] = {
        {(folder / "missing.quf").string(), "the file does not exist", restored},
        {(folder / "empty.quf").string(), "the file is empty", 0},
        {(folder / "notes.txt").string(), "it is not a data file that any translator reads", 0},
        {(folder / "cut.quf").string(), "the file is cut short: it ends at byte", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        start({c.file});
        session->RestoreSession("tester");
        TzHwnd box = callbackBox();
        ui.shown.clear();
        EXPECT_FALSE(session->OpenStartFile());
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].title, "Tazmero Error");
        const std::string said = ui.shown[0].text;
        if (c.more)
            EXPECT_EQ(said.rfind("Cannot open the data file '" + c.file + "': " + c.reason, 0), 0u)
                << said;
        else
            EXPECT_EQ(said, "Cannot open the data file '" + c.file + "': " + c.reason + ".");
        EXPECT_EQ(said.find(c.file), said.rfind(c.file)) << "the file is named once: " << said;
        EXPECT_EQ(session->app->ChannelsList->Count(), c.channelsAfter);
        session->SetCallbackWindow(0);
        TzDestroyTextWindow(box);
        session->Shutdown();
    }
}

// A text start file whose header gives more points than its data hold is
// read as far as its data go, and the window says so once, naming the file,
// with Debug Messages off.
TEST_F(Session, AStartFileThatHoldsFewerPointsThanItsHeaderGivesIsToldInTheWindow) {
    const fs::path file = home / "claims.txt";
    {
        std::ofstream text(file, std::ios::binary);
        text << "DM_NumLogChans=1\nDM_LogicalChan=1\nDM_NumPoints=5000\nDM_Start=\n";
        for (int k = 0; k < 1000; ++k)
            text << k << "\n";
    }
    start({file.string()});
    session->RestoreSession("tester");
    TzHwnd box = callbackBox();
    ui.shown.clear();
    EXPECT_TRUE(session->OpenStartFile());
    ASSERT_EQ(session->app->ChannelsList->Count(), 1);
    EXPECT_EQ(
        vb::CLng(session->app->ChannelsList->Item(vb::Variant(int32_t(1)))->property("NumPoints")),
        1000);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, file.string() +
                                    ": its header gives 5000 points to channel 1 where its data "
                                    "hold 1000 points. The 1000 points are read.");
    session->SetCallbackWindow(0);
    TzDestroyTextWindow(box);
}

// A named pipe, a socket, a device and a folder given where a data file, a
// script, a setup or a workspace is read are refused at once, and the
// message says what the name is; none is waited on, read or replaced.
TEST_F(Session, ANameThatIsNoRegularFileIsRefusedSayingWhatItIs) {
    shell_test::registerScriptClasses();
    // Made in place, as another program would leave it; bound from its
    // folder, since a socket's address has room for a short name only.
    auto socketAt = [](const fs::path& path) {
        const fs::path was = fs::current_path();
        fs::current_path(path.parent_path());
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = path.filename().string();
        name.copy(address.sun_path, name.size());
        const int bound = ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::close(listener);
        fs::current_path(was);
        ASSERT_EQ(bound, 0) << path;
    };
    const struct Kind {
        const char* what;
        std::function<void(const fs::path&)> make; // empty: the name is /dev/zero itself
        const char* why;
    } kinds[] = {
        {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "it is not a regular file but a named pipe"},
        {"a socket", socketAt, "it is not a regular file but a socket"},
        {"a device", {}, "it is not a regular file but a device"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "it is a folder"},
    };
    const fs::path place = home / "kinds";
    fs::create_directories(place);
    auto make = [&](const Kind& kind, const std::string& name) {
        if (!kind.make)
            return fs::path("/dev/zero");
        const fs::path path = place / name;
        fs::remove_all(path);
        kind.make(path);
        return path;
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        start();
        session->RestoreSession("tester");
        session->state.opening = false;
        auto messages = std::make_unique<KernelMessagesShown>(*session);
        const auto said = [&]() {
            std::vector<std::string> texts;
            for (const shell::ShownMessage& m : ui.shown)
                texts.push_back(m.text);
            ui.shown.clear();
            return texts;
        };
        ui.shown.clear();

        const fs::path dataFile = make(kind, "d.quf");
        EXPECT_FALSE(session->app->ChannelsList->AddFile(dataFile.string()));
        EXPECT_EQ(session->app->ChannelsList->Count(), 0);
        EXPECT_EQ(said(), std::vector<std::string>{"Cannot open the data file '" +
                                                   dataFile.string() + "': " + kind.why + "."});

        const fs::path script = make(kind, "s.bas");
        {
            shell_test::FakeWindow window;
            shell::ScriptHost scripts(*session, window);
            window.host = &scripts;
            EXPECT_FALSE(scripts.RunScript(script.string()));
        }
        EXPECT_EQ(said(), std::vector<std::string>{"Cannot run the script '" + script.string() +
                                                   "': " + kind.why + "."});

        const fs::path setup = make(kind, "u.yol");
        EXPECT_FALSE(session->app->FCNodes->LoadSetup(setup.string()));
        EXPECT_EQ(said(), std::vector<std::string>{"The setup file " + setup.string() +
                                                   " cannot be read: " + kind.why + "."});

        messages.reset();
        session->Shutdown();

        // The workspace read at start: a new one is made, and the thing in
        // its place is not replaced by the save at exit.
        const fs::path workspace = data() / "Users" / "tester.cfg";
        fs::remove_all(workspace);
        if (kind.make)
            kind.make(workspace);
        else
            fs::create_symlink("/dev/zero", workspace);
        const fs::file_type type = fs::status(workspace).type();
        start();
        session->RestoreSession("tester");
        EXPECT_NE(session->app->workspace->Handle(), 0u);
        EXPECT_EQ(said(), std::vector<std::string>{"The workspace file " + workspace.string() +
                                                   " cannot be read: " + kind.why +
                                                   ".\nTazmero starts with a new workspace."});
        EXPECT_FALSE(session->SaveSession());
        EXPECT_EQ(fs::status(workspace).type(), type);
        session->Shutdown();
        fs::remove_all(workspace);
    }
}

TEST_F(Session, AWorkspaceWithoutListsOrSettingsGetsThemMadeAndStored) {
    start();
    // A workspace saved before it held lists: only its class.
    fs::create_directories(session->state.usersDir);
    std::ofstream(session->state.usersDir + "/old.cfg")
        << R"({"format": "Kelo object", "version": 1, "object": {"class": "KELO::User", )"
        << R"("properties": {}, "attributes": {}, "dynamic": {}}})";
    session->RestoreSession("old");
    KeloHandle ws = session->app->workspace->Handle();
    KeloHandle list = GetPropObject(ws, "ChannelsList", "", -1, 0);
    EXPECT_NE(list, 0u);
    EXPECT_EQ(session->app->ChannelsList->Handle(), list);
    EXPECT_NE(GetPropObject(ws, "OutputChannelsList", "", -1, 0), 0u);
    EXPECT_EQ(session->workspace->TestControlObject->Handle(),
              GetPropObject(ws, "TestControl", "", -1, 0));
    EXPECT_NE(session->workspace->TestControlObject->Handle(), 0u);
}

TEST_F(Session, ALaterLoadReplacesTheWorkspaceAndAnUnreadableFileChangesNothing) {
    start({shell_test::exampleFile()});
    session->RestoreSession("tester");
    session->OpenStartFile();
    int32_t channels = session->app->ChannelsList->Count();
    std::string saved = session->state.usersDir + "/saved.WRK";
    ASSERT_TRUE(session->workspace->SaveWorkspace(saved));
    session->app->ChannelsList->Clear();
    session->state.initialStartup = false;

    KeloHandle before = session->app->workspace->Handle();
    session->workspace->LoadWorkspace(session->state.usersDir + "/missing.WRK");
    EXPECT_EQ(session->app->workspace->Handle(), before);

    session->workspace->LoadWorkspace(saved);
    KeloHandle ws = session->app->workspace->Handle();
    EXPECT_NE(ws, before);
    EXPECT_EQ(session->app->ChannelsList->Count(), channels);
    EXPECT_EQ(GetPropBool(ws, "SaveDialogs", "", -1, false).get<bool>(), true);
    EXPECT_EQ(session->workspace->TestControlObject->Handle(),
              GetPropObject(ws, "TestControl", "", -1, 0));
    EXPECT_EQ(keloObjectGetSize(before, "ChannelsList", nullptr, -1, nullptr), 0)
        << "the old workspace object is released";
}

// A damaged workspace file costs only what is damaged: the rest is kept,
// the window says what was left out, and the damaged file stays beside the
// new one.
TEST_F(Session, ADamagedWorkspaceKeepsWhatCanBeReadAndTheDamagedFile) {
    start({shell_test::exampleFile()});
    session->RestoreSession("tester");
    ASSERT_TRUE(session->OpenStartFile());
    const int32_t channels = session->app->ChannelsList->Count();
    KeloHandle ws = session->app->workspace->Handle();
    SetPropString(ws, "BinDisplay", "", -1, "kept setting");
    for (int32_t i = 0; i < 4; ++i)
        SetPropDouble(ws, "ChanListPosition", "", i, vb::Variant(1111.0 * (i + 1)));
    session->state.scriptsDir = "/somewhere/scripts";
    ASSERT_TRUE(session->SaveSession());
    session->Shutdown();
    const std::string file = (data() / "Users" / "tester.cfg").string();
    std::string sound;
    {
        std::ifstream in(file, std::ios::binary);
        sound.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto replaced = [&](const std::string& what, const std::string& by) {
        std::string text = sound;
        const auto at = text.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        return at == std::string::npos ? text : text.replace(at, what.size(), by);
    };
    const struct Case {
        const char* what;
        std::string text;
        bool keptSettings; // BinDisplay and the channels come back
        std::string said;  // a line of the message
        std::string scriptsDir;
    } cases[] = {
        {"cut short", sound.substr(0, sound.find("\"ScriptsDir\"") + 5), true,
         "the file ends early: what it held after its last complete entry is lost",
         session->state.vbScriptsDir},
        {"a list entry of the wrong type", replaced("2222", "\"wide\""), true,
         "ChanListPosition entry 2: property 'ChanListPosition': Type DOUBLE expects a number, "
         "not 'wide'",
         "/somewhere/scripts"},
        // As a tool that writes Latin-1 would write a setting's name.
        {"a name that is not UTF-8",
         replaced("\"ScriptsDir\"", "\"Scripts\xe4"
                                    "Dir\""),
         true, "property 'Scripts\\xe4Dir' is not UTF-8 text (was the file written in Latin-1?)",
         session->state.vbScriptsDir},
        {"no workspace file at all", "\x01\x02 not a workspace", false,
         "Tazmero starts with a new workspace.", session->state.vbScriptsDir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(data() / "Users"))
            if (entry.path().string().find(".damaged") != std::string::npos)
                fs::remove(entry.path());
        { std::ofstream(file, std::ios::binary) << c.text; }
        start();
        ui.shown.clear();
        session->RestoreSession("tester");
        ws = session->app->workspace->Handle();
        ASSERT_NE(ws, 0u);
        EXPECT_EQ(GetPropString(ws, "BinDisplay", "", -1, ""),
                  c.keptSettings ? "kept setting" : "");
        EXPECT_EQ(session->app->ChannelsList->Count(), c.keptSettings ? channels : 0);
        EXPECT_EQ(session->state.scriptsDir, c.scriptsDir);
        EXPECT_NE(session->workspace->TestControlObject->Handle(), 0u);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].title, "Tazmero Warning");
        EXPECT_NE(ui.shown[0].text.find("\n" + c.said), std::string::npos) << ui.shown[0].text;
        EXPECT_NE(ui.shown[0].text.find("The damaged file is kept as " + file + ".damaged."),
                  std::string::npos)
            << ui.shown[0].text;
        std::ifstream in(file + ".damaged", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text);

        // Saved at exit, the file is sound again and loads without a word.
        ASSERT_TRUE(session->SaveSession());
        session->Shutdown();
        start();
        ui.shown.clear();
        session->RestoreSession("tester");
        EXPECT_TRUE(ui.shown.empty());
        EXPECT_EQ(GetPropString(session->app->workspace->Handle(), "BinDisplay", "", -1, ""),
                  c.keptSettings ? "kept setting" : "");
        session->Shutdown();
    }
    EXPECT_FALSE(fs::exists(file + ".damaged2")) << "a sound file is not copied";
}

// The numbers of the workspace the windows take as whole numbers of a fixed
// size (twips, print settings, milliseconds): one outside what it is taken
// as is damage like any other. The start keeps the rest, names each such
// number and puts it back to its default, and keeps the file aside; a later
// load names them as well; a number in range beside them is left alone.
TEST_F(Session, ANumberNoWindowTakesIsDamageNamedAndPutBack) {
    start({shell_test::exampleFile()});
    session->RestoreSession("tester");
    ASSERT_TRUE(session->OpenStartFile());
    KeloHandle ws = session->app->workspace->Handle();
    SetPropString(ws, "BinDisplay", "", -1, "kept setting");
    auto list = [&] {
        return GetPropObject(session->app->workspace->Handle(), "ChannelsList", "", -1, 0);
    };
    auto settings = [&] {
        return GetPropObject(session->app->workspace->Handle(), "TestControl", "", -1, 0);
    };
    // Two columns' widths, as the list window stores them.
    const double secondWidth = 1700;
    SetPropDouble(list(), "ColumnWidths", "", 0, vb::Variant(1500.0));
    SetPropDouble(list(), "ColumnWidths", "", 1, vb::Variant(secondWidth));
    ASSERT_EQ(GetPropSize(list(), "ColumnWidths", "", -1), 2);
    const struct Row {
        std::function<KeloHandle()> object;
        const char* property;
        int32_t index;
        double value, after;
        const char* said;
    } rows[] = {
        {list, "ColumnWidths", 0, 2147483648.0, 0,
         "ChannelsList: ColumnWidths entry 1: 2147483648 is outside what it takes (0 to "
         "2147483647); its default is used"},
        {[&] { return session->app->workspace->Handle(); }, "PaperSize", -1, 40000, 1,
         "PaperSize: 40000 is outside what it takes (-32768 to 32767); its default is used"},
        {[&] { return session->app->workspace->Handle(); }, "ChanListPosition", 2, -3e9, 0,
         "ChanListPosition entry 3: -3000000000 is outside what it takes (-2147483648 to "
         "2147483647); its default is used"},
        {settings, "Timeout", -1, 1e300, 10000,
         "TestControl: Timeout: 1e+300 is outside what it takes (0 to 2147483647); its default "
         "is used"},
    };
    for (const Row& row : rows)
        SetPropDouble(row.object(), row.property, "", row.index, vb::Variant(row.value));
    ASSERT_TRUE(session->SaveSession());
    session->Shutdown();
    const std::string file = (data() / "Users" / "tester.cfg").string();
    std::string written;
    {
        std::ifstream in(file, std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(in), {});
    }

    start();
    ui.shown.clear();
    session->RestoreSession("tester");
    ASSERT_EQ(ui.shown.size(), 1u);
    const std::string& text = ui.shown[0].text;
    for (const Row& row : rows) {
        EXPECT_NE(text.find("\n" + std::string(row.said)), std::string::npos) << text;
        EXPECT_EQ(vb::CDbl(GetPropDouble(row.object(), row.property, "", row.index, -1.0)),
                  row.after)
            << row.property;
    }
    EXPECT_NE(text.find("The damaged file is kept as " + file + ".damaged."), std::string::npos);
    {
        std::ifstream in(file + ".damaged", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), written);
    }
    EXPECT_EQ(GetPropString(session->app->workspace->Handle(), "BinDisplay", "", -1, ""),
              "kept setting");
    EXPECT_EQ(vb::CDbl(GetPropDouble(list(), "ColumnWidths", "", 1, 0.0)), secondWidth);
    EXPECT_GT(session->app->ChannelsList->Count(), 0);

    // A workspace file opened later says the same of what it holds.
    SetPropDouble(list(), "ColumnWidths", "", 0, vb::Variant(-1.0));
    const std::string saved = session->state.usersDir + "/saved.WRK";
    ASSERT_TRUE(session->workspace->SaveWorkspace(saved));
    session->state.initialStartup = false;
    ui.shown.clear();
    session->workspace->LoadWorkspace(saved);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text,
              "The workspace file " + saved +
                  " holds values the program cannot take; their defaults are used:\n"
                  "ChannelsList: ColumnWidths entry 1: -1 is outside what it takes (0 to "
                  "2147483647); its default is used");
    EXPECT_EQ(vb::CDbl(GetPropDouble(list(), "ColumnWidths", "", 0, -1.0)), 0);
    EXPECT_EQ(vb::CDbl(GetPropDouble(list(), "ColumnWidths", "", 1, 0.0)), secondWidth);
}

// The start looks for each data file of the workspace's lists once, however
// many channels it has, and says which one it looks for first, since a share
// may answer slowly; the Cancel skips the files left, whose channels are held
// back as a missing file's and come back at the next start.
TEST_F(Session, TheStartSaysWhichDataFileItLooksForAndACancelSkipsTheRest) {
    // On a share slowed as a lab's may be, where one can be mounted.
    fs::create_directories(home / "backing");
    TestShare share(home / "backing", home / "share", "flock=local,delay=20");
    if (!share.mounted())
        std::cout << "the data files are in a local folder: " << share.skipReason() << "\n";
    const fs::path folder = (share.mounted() ? share.path() : home) / "files";
    fs::create_directories(folder);
    std::vector<std::string> files;
    for (const char* name : {"a.quf", "b.quf", "c.quf"}) {
        files.push_back((folder / name).string());
        fs::copy_file(shell_test::exampleFile(), files.back());
    }
    start();
    session->RestoreSession("tester");
    for (const std::string& file : files)
        ASSERT_TRUE(session->app->ChannelsList->AddFile(file));
    const int32_t channels = session->app->ChannelsList->Count();
    ASSERT_GT(channels, 3) << "files of several channels each";
    ASSERT_TRUE(session->SaveSession());
    session->Shutdown();

    const std::string looking = "show Looking for the data file ";
    auto looked = [&] {
        std::vector<std::string> shown;
        for (const std::string& call : display.calls)
            if (call.rfind(looking, 0) == 0)
                shown.push_back(call.substr(looking.size(), call.rfind(' ') - looking.size()));
        return shown;
    };
    start();
    display.calls.clear();
    ui.shown.clear();
    // The user presses Cancel while the second file is looked for.
    display.onShow = [&](const std::string& task) {
        if (task == "Looking for the data file " + files[1])
            session->progress.RequestCancel();
    };
    session->RestoreSession("tester");
    display.onShow = nullptr;
    EXPECT_EQ(looked(), files) << "one look per file, in list order";
    const int32_t perFile = channels / 3;
    EXPECT_EQ(session->app->ChannelsList->Count(), 2 * perFile);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "The start did not look for these data files, as asked; their "
                                "channels are left out of the channel lists for now and are "
                                "looked for again at the next start:\n" +
                                    files[2]);
    ASSERT_TRUE(session->SaveSession());
    session->Shutdown();

    start();
    ui.shown.clear();
    session->RestoreSession("tester");
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(session->app->ChannelsList->Count(), channels) << "the skipped file is back";
}

// A data file missing at start-up (a share offline): its channels are left
// out of the list for that session, said once, and kept in the workspace, so
// they come back where they were when the file does; offline for two starts
// in a row loses nothing either.
TEST_F(Session, ChannelsOfDataFilesMissingAtStartAreLeftOutAndComeBackWithTheFile) {
    fs::path folder = home / "files";
    fs::create_directories(folder);
    const std::string kept = (folder / "kept.quf").string(), gone = (folder / "gone.quf").string();
    fs::copy_file(shell_test::exampleFile(), kept);
    fs::copy_file(shell_test::exampleFile(), gone);
    start({gone});
    session->RestoreSession("tester");
    ASSERT_TRUE(session->OpenStartFile());
    const int32_t perFile = session->app->ChannelsList->Count();
    ASSERT_TRUE(session->app->ChannelsList->AddFile(kept));
    ASSERT_TRUE(session->app->ChannelsList->AddFile(gone));
    ASSERT_TRUE(session->SaveSession());
    session->Shutdown();
    auto files = [this] {
        std::vector<std::string> paths;
        for (int32_t i = 1; i <= session->app->ChannelsList->Count(); ++i)
            paths.push_back(
                vb::CStr(session->app->ChannelsList->Item(vb::Variant(i))->property("FilePath")));
        return paths;
    };
    auto filesFor = [perFile](std::vector<std::string> order) {
        std::vector<std::string> paths;
        for (const std::string& file : order)
            paths.insert(paths.end(), std::size_t(perFile), file);
        return paths;
    };

    fs::rename(gone, gone + ".offline");
    for (int offlineStart = 1; offlineStart <= 2; ++offlineStart) {
        SCOPED_TRACE(offlineStart);
        start();
        ui.shown.clear();
        session->RestoreSession("tester");
        EXPECT_EQ(files(), filesFor({kept}));
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].title, "Tazmero Warning");
        EXPECT_EQ(ui.shown[0].text,
                  "This data file cannot be found; its channels are left out of the channel "
                  "lists for now and come back when it is there again:\n" +
                      gone);
        ASSERT_TRUE(session->SaveSession());
        EXPECT_EQ(files(), filesFor({kept})) << "the save leaves the running list as it is";
        session->Shutdown();
    }

    fs::rename(gone + ".offline", gone);
    start();
    ui.shown.clear();
    session->RestoreSession("tester");
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(files(), filesFor({gone, kept, gone}));
    session->Shutdown();
}

// What the user does with the list while a file is missing wins over the
// channels held back: they are saved again until the user empties their list
// or removes their file (files may be added, other channels removed). A file
// opened again once it is back is not listed twice; a start file lets them go.
TEST_F(Session, ChannelsHeldBackForAMissingFileYieldToTheUsersList) {
    fs::path folder = home / "files";
    fs::create_directories(folder);
    const std::string kept = (folder / "kept.quf").string(), gone = (folder / "gone.quf").string(),
                      other = (folder / "other.quf").string();
    for (const std::string& file : {kept, gone, other})
        fs::copy_file(shell_test::exampleFile(), file);
    auto list = [this]() -> objects::ChannelsCollection& { return *session->app->ChannelsList; };
    struct Case {
        const char* what;
        std::vector<std::string> tokens; // of the start while the file is missing
        std::function<void()> during;    // the user, in that session
        std::vector<std::string> after;  // the files listed once the file is back
        std::size_t fewerOfLast = 0;     // channels of the last file the user removed
    };
    const Case cases[] = {
        {"the file opened again",
         {},
         [&] {
             fs::rename(gone + ".offline", gone);
             ASSERT_TRUE(list().AddFile(gone));
         },
         {kept, gone}},
        {"another file added",
         {},
         [&] { ASSERT_TRUE(list().AddFile(other)); },
         {gone, kept, other}},
        {"the output list cleared",
         {},
         [&] { session->app->OutputChannelsList->Clear(); },
         {gone, kept}},
        {"a start file", {kept}, [] {}, {kept}},
        {"Clear, then another file",
         {},
         [&] {
             list().Clear();
             ASSERT_TRUE(list().AddFile(other));
         },
         {other}},
        {"the listed file removed", {}, [&] { list().RemoveFile(kept); }, {gone}},
        {"the missing file removed", {}, [&] { list().RemoveFile(gone); }, {kept}},
        {"a listed channel removed",
         {},
         [&] { list().Remove(vb::Variant(int32_t(1))); },
         {gone, kept},
         1},
        {"the list reloaded", {}, [&] { list().ReloadFiles(); }, {gone, kept}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start({gone});
        session->RestoreSession("tester");
        ASSERT_TRUE(session->OpenStartFile());
        const int32_t perFile = list().Count();
        ASSERT_TRUE(list().AddFile(kept));
        ASSERT_TRUE(session->SaveSession());
        session->Shutdown();

        fs::rename(gone, gone + ".offline");
        start(c.tokens);
        session->RestoreSession("tester");
        session->OpenStartFile();
        c.during();
        ASSERT_TRUE(session->SaveSession());
        session->Shutdown();

        if (fs::exists(gone + ".offline"))
            fs::rename(gone + ".offline", gone);
        start();
        session->RestoreSession("tester");
        std::vector<std::string> files, expected;
        for (int32_t i = 1; i <= list().Count(); ++i)
            files.push_back(vb::CStr(list().Item(vb::Variant(i))->property("FilePath")));
        for (const std::string& file : c.after)
            expected.insert(expected.end(), std::size_t(perFile), file);
        expected.resize(expected.size() - c.fewerOfLast);
        EXPECT_EQ(files, expected);
        session->Shutdown();
        fs::remove(session->state.workspaceFile);
    }
}

} // namespace
