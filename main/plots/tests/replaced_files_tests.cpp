// Files written over a file already there, by every writer that replaces
// files, through the real stack (session, kernel, translators, script
// engine, plots):
// - a write whose own channels are read from the target is refused with one
//   box naming it, before anything is asked, and the file stays;
// - a target whose channels a list or a plot merely shows is replaced, and
//   the list and the plot read it anew;
// - a symbolic link keeps naming the file it named, which takes the new
//   content, and a file keeps who may read and write it;
// - on a file system that holds no modes (FAT and exFAT drivers refuse every
//   change of mode) every save goes through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/analysis.h"
#include "analysis/run_flows.h"
#include "full_disk.h"
#include "kernel_messages.h"
#include "long_recording.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "objects/output_run.h"
#include "plots/plot.h"
#include "plots/plot_export.h"
#include "plots/plots_collection.h"
#include "plots/registration.h"
#include "refused_modes.h"
#include "script_host_fixture.h"
#include "shell/file_save_as.h"
#include "tzwin32/replacing_file.h"

namespace {

using namespace shell_test;
namespace api = objects::modKELOapi;
using vb::Variant;

enum class Writer {
    DialogAnalysis,
    ScriptAnalysis,
    ScriptWriteFile,
    SaveAs,
    ClassSave,
    PlotBitmap,
    PlotMetafile,
    PlotSave,
    ExportDialog,
    BasicPrint,
    ScriptAscii,
};
enum class Target {
    OwnInput,
    Listed,
    Plotted,
    Neither,
    Link,
    PrivateFile,
    // The file its own channels are read from, spelt another way.
    OwnInputLink,
    OwnInputDotDot,
    OwnInputSlashes,
    // A file a channel is still being written into.
    BeingWritten,
};

const char* nameOf(Writer w) {
    switch (w) {
    case Writer::DialogAnalysis:
        return "a dialog's Filter";
    case Writer::ScriptAnalysis:
        return "a script's Filter";
    case Writer::ScriptWriteFile:
        return "a script's WriteFile";
    case Writer::SaveAs:
        return "Save As";
    case Writer::ClassSave:
        return "a script's Rainflow.Save";
    case Writer::PlotBitmap:
        return "a script's Plot.Bitmap";
    case Writer::PlotMetafile:
        return "a script's Plot.Metafile";
    case Writer::PlotSave:
        return "a script's Plot.Save";
    case Writer::ExportDialog:
        return "the Export dialog's BMP";
    case Writer::BasicPrint:
        return "Basic Print #";
    case Writer::ScriptAscii:
        return "a script's Application.SaveChannelsToASCII";
    }
    return "";
}

const char* nameOf(Target t) {
    switch (t) {
    case Target::OwnInput:
        return "over the file its own channels are read from";
    case Target::Listed:
        return "over a file the channel list shows";
    case Target::Plotted:
        return "over a file a plot shows";
    case Target::Neither:
        return "over a file nothing shows";
    case Target::Link:
        return "over a link";
    case Target::PrivateFile:
        return "over a file only its owner may read";
    case Target::OwnInputLink:
        return "over its own channels' file through a link";
    case Target::OwnInputDotDot:
        return "over its own channels' file spelt with sub/..";
    case Target::OwnInputSlashes:
        return "over its own channels' file spelt with //";
    case Target::BeingWritten:
        return "over a file a channel is still being written into";
    }
    return "";
}

// The writers whose file is a data file the lists can read again.
bool writesData(Writer w) {
    return w == Writer::DialogAnalysis || w == Writer::ScriptAnalysis ||
           w == Writer::ScriptWriteFile || w == Writer::SaveAs;
}

// The writers that ask before they replace a file.
bool asks(Writer w) {
    return w == Writer::DialogAnalysis || w == Writer::SaveAs || w == Writer::ExportDialog;
}

unsigned modeOf(const fs::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class ReplacedResults : public ScriptHostTest {
  protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        static const bool registered = [] {
            plots::registerPlotClasses(automation::typeLibrary());
            return true;
        }();
        (void)registered;
        api::SetPropBool(objects::context().workspace, "AutomaticOutputNames", "", -1,
                         vb::Variant(false));
        // The kernel's messages reach the user in boxes, as in the program.
        told = std::make_unique<KernelMessagesShown>(*session);
    }
    void TearDown() override {
        told.reset();
        ScriptHostTest::TearDown();
    }
    shell::Application& app() { return *session->app; }
    // What the file reads as now, through a list of its own: its channels'
    // names and first values.
    std::vector<std::string> readsAs(const fs::path& file) {
        objects::ChannelsCollection list;
        list.Init();
        list.AddFile(file.string());
        std::vector<std::string> seen;
        for (const auto& c : list.members()) {
            const auto v = firstValue(*c);
            seen.push_back(c->text("ChanName") + "=" + (v ? std::to_string(*v) : "unread"));
        }
        list.Clear();
        list.Delete();
        return seen;
    }
    // Runs a script's Main; what it printed.
    std::string runScript(const std::string& body) {
        ::testing::internal::CaptureStdout();
        const bool ran = scriptHost->RunScript(
            script("write.bas", "Sub Main()\r\n" + body + "End Sub\r\n").string());
        std::string printed = ::testing::internal::GetCapturedStdout();
        return ran ? printed : printed + "(the script failed)";
    }
    bool ranTrue(const std::string& body) {
        return runScript(body).find("ran True") != std::string::npos;
    }
    // The first channel of `source` in the channel list, selected.
    void selectFrom(const fs::path& source) {
        const int32_t first = app().ChannelsList->Count() + 1;
        app().ChannelsList->AddFile(source.string());
        app().SelectedChannels->Add(
            Variant(vb::ObjectRef(app().ChannelsList->Item(Variant(first)))));
    }
    // A script's plot of `source` written to `out` by `call` ("Bitmap(...)").
    std::string plotScript(const std::string& source, const std::string& call) {
        return "    Dim recording As New ChannelsCollection\r\n    recording.Init\r\n"
               "    recording.AddFile \"" +
               source +
               "\"\r\n    Set p = Application.Plots.Add(plotOverPlot)\r\n"
               "    p.Channels.Add recording.Item(1)\r\n    " +
               call + "\r\n";
    }
    // A plot of the first channel of `file`.
    std::shared_ptr<plots::Plot> plotOf(const fs::path& file) {
        objects::ChannelsCollection recording;
        recording.Init();
        EXPECT_TRUE(recording.AddFile(file.string()));
        auto plot = app().Plots->AddByName("OverPlot");
        EXPECT_TRUE(plot);
        plot->Channels()->Add(Variant(vb::ObjectRef(recording.Item(Variant(int32_t(1))))));
        recording.Clear();
        recording.Delete();
        return plot;
    }
    // Writes `out` from the channels of `source`, answering Yes to a question
    // before a file is replaced; true when the writer said it wrote (a save
    // that answers nothing: when the file is what it wrote).
    bool write(Writer writer, const fs::path& source, const fs::path& out) {
        const std::string src = source.string(), dst = out.string();
        ui.answers.push_back(shell::Answer::Yes);
        switch (writer) {
        case Writer::DialogAnalysis: {
            selectFrom(source);
            analysis::Analysis filter;
            EXPECT_TRUE(filter.Create("Filter"));
            ui.saveAnswers.push_back({dst});
            const bool ran = analysis::RunAnalysis(filter);
            filter.Delete();
            return ran;
        }
        case Writer::ScriptAnalysis:
            return ranTrue("    Dim f As New Filter\r\n    f.Channels.AddFile \"" + src +
                           "\"\r\n    f.Output = \"" + dst +
                           "\"\r\n    Debug.Print \"ran \" & f.Run()\r\n");
        case Writer::ScriptWriteFile:
            return ranTrue("    Dim w As New WriteFile\r\n    w.OutputType = wfQUF\r\n"
                           "    w.Channels.AddFile \"" +
                           src + "\"\r\n    w.Output = \"" + dst +
                           "\"\r\n    Debug.Print \"ran \" & w.Run()\r\n");
        case Writer::SaveAs: {
            selectFrom(source);
            ui.saveAnswers.push_back({dst});
            const std::size_t told = ui.shown.size();
            shell::modMain::SaveDataFileAs(*session);
            for (std::size_t i = told; i < ui.shown.size(); ++i)
                if (ui.shown[i].buttons == shell::Buttons::Ok)
                    return false;
            return true;
        }
        case Writer::ClassSave: {
            const std::string before = readBytes(out);
            runScript("    Dim r As New Rainflow\r\n    r.Channels.AddFile \"" + src +
                      "\"\r\n    r.Save \"" + dst + "\"\r\n");
            return readBytes(out) != before;
        }
        case Writer::PlotBitmap:
            return ranTrue(plotScript(src, "Debug.Print \"ran \" & p.Bitmap(\"" + dst +
                                               "\", 4, 3, \"Inches\")"));
        case Writer::PlotMetafile:
            return ranTrue(plotScript(src, "Debug.Print \"ran \" & p.Metafile(\"" + dst +
                                               "\", 4, 3, \"Inches\")"));
        case Writer::PlotSave: {
            const std::string before = readBytes(out);
            runScript(plotScript(src, "p.Save \"" + dst + "\""));
            return readBytes(out) != before;
        }
        case Writer::ExportDialog: {
            auto plot = plotOf(source);
            return plots::exportToFile(*plot, plots::ExportSettings{4, 3, "BMP"}, dst,
                                       [this](const std::string& question) {
                                           return ui.MessageBox(question, shell::Buttons::YesNo,
                                                                "") == shell::Answer::Yes;
                                       });
        }
        case Writer::BasicPrint:
            return ranTrue("    Open \"" + dst +
                           "\" For Output As #1\r\n    Print #1, \"new\"\r\n" +
                           "    Close #1\r\n    Debug.Print \"ran True\"\r\n");
        case Writer::ScriptAscii:
            return ranTrue(
                "    Dim s As New ChannelsCollection\r\n    s.Init\r\n    s.AddFile \"" + src +
                "\"\r\n    Debug.Print \"ran \" & Application.SaveChannelsToASCII(s, \"" + dst +
                "\", False)\r\n");
        }
        return false;
    }
    // The boxes shown since `from`: questions and messages.
    std::vector<shell::ShownMessage> shownSince(std::size_t from) const {
        return {ui.shown.begin() + std::ptrdiff_t(from), ui.shown.end()};
    }
    std::unique_ptr<KernelMessagesShown> told;

    void clear() {
        app().SelectedChannels->Clear();
        app().ChannelsList->Clear();
        app().Plots->Clear();
        ui.answers.clear();
        ui.saveAnswers.clear();
        ui.shown.clear();
    }
};

// The file at a name: another file (a rename put it there) or the same.
ino_t fileAt(const fs::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

// One table: every writer over each kind of target. A file that a list or a
// plot shows holds what the writer wrote before (a result run again, a save
// made again), or for a writer of pictures and objects a recording; after
// the write the channel shown reads the file as it is now, or, where it is
// no data file any more, says once that it cannot.
TEST_F(ReplacedResults, AWriteRefusesItsOwnInputAndReplacesWhatListsAndPlotsShow) {
    const std::vector<Writer> writers = {
        Writer::DialogAnalysis, Writer::ScriptAnalysis, Writer::ScriptWriteFile, Writer::SaveAs,
        Writer::ClassSave,      Writer::PlotBitmap,     Writer::PlotMetafile,    Writer::PlotSave,
        Writer::ExportDialog,   Writer::BasicPrint,     Writer::ScriptAscii};
    const std::string recording = readBytes(exampleFile());
    int row = 0;
    auto refusedTargets = {Target::OwnInput, Target::OwnInputLink, Target::OwnInputDotDot,
                           Target::OwnInputSlashes, Target::BeingWritten};
    for (const Writer writer : writers)
        for (const Target target : {Target::OwnInput, Target::Listed, Target::Plotted,
                                    Target::Neither, Target::OwnInputLink, Target::OwnInputDotDot,
                                    Target::OwnInputSlashes, Target::BeingWritten}) {
            const bool refused = std::find(refusedTargets.begin(), refusedTargets.end(), target) !=
                                 refusedTargets.end();
            // The ASCII save is a writer of the refused kinds here, Print # of
            // the file being written alone: it reads no channels.
            if ((writer == Writer::ScriptAscii && !refused) ||
                (writer == Writer::BasicPrint && target != Target::BeingWritten))
                continue;
            SCOPED_TRACE(std::string(nameOf(writer)) + " " + nameOf(target));
            const fs::path folder = home / ("kinds" + std::to_string(++row));
            fs::create_directories(folder / "sub");
            const fs::path source = folder / "source.quf";
            writeBytes(source, recording);
            fs::path out = folder / "shown.quf";
            // The file that must keep its bytes when the write is refused.
            fs::path kept = source;
            std::shared_ptr<objects::Channel> writing;
            if (target == Target::OwnInput) {
                out = source;
            } else if (target == Target::OwnInputLink) {
                out = folder / "link.quf";
                fs::create_symlink("source.quf", out);
            } else if (target == Target::OwnInputDotDot) {
                out = folder / "sub" / ".." / "source.quf";
            } else if (target == Target::OwnInputSlashes) {
                out = fs::path(folder.string() + "//source.quf");
            } else if (target == Target::BeingWritten) {
                // Its header written, the channel still holds the file.
                out = kept = folder / "written.quf";
                writeBytes(out, "the old written.quf");
                app().ChannelsList->AddNew("TIMHIS", 2);
                writing = app().ChannelsList->Item(Variant(app().ChannelsList->Count()));
                writing->setProperty("SampleRate", Variant(100.0));
                ASSERT_EQ(writing->NewWriteHeader(out.string(), 0), 1);
            } else if (writesData(writer)) {
                ASSERT_TRUE(write(writer, source, folder / "earlier.quf"));
                clear();
                fs::rename(folder / "earlier.quf", out);
            } else {
                writeBytes(out, recording);
            }
            std::shared_ptr<plots::Plot> viewer;
            if (target == Target::Listed)
                ASSERT_TRUE(app().ChannelsList->AddFile(out.string()));
            if (target == Target::Plotted)
                viewer = plotOf(out);
            const std::string before = readBytes(out);
            const ino_t old = fileAt(out);
            const std::size_t from = ui.shown.size();

            const bool wrote = write(writer, source, out);

            const auto shown = shownSince(from);
            if (refused) {
                EXPECT_FALSE(wrote);
                EXPECT_EQ(readBytes(kept), before);
                EXPECT_EQ(fileAt(kept), old);
                // One box, naming the file as it was spelt, with the rule's
                // words; nothing asked before it.
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0].buttons, shell::Buttons::Ok);
                EXPECT_NE(shown[0].text.find(out.string()), std::string::npos) << shown[0].text;
                EXPECT_NE(shown[0].text.find(target == Target::BeingWritten
                                                 ? "it is still being written by another script "
                                                   "or analysis, which puts it in place when it "
                                                   "ends"
                                                 : "read from that file"),
                          std::string::npos)
                    << shown[0].text;
                if (writing) {
                    // The file stays the channel's: its puts go on.
                    vb::Array values = vb::Array::vector(vb::VarType::Double, 0, 99);
                    EXPECT_EQ(writing->PutDoubleBuffer(values, 100), 100);
                    writing.reset();
                    objects::runs::finish(false);
                    EXPECT_EQ(readBytes(kept), before);
                }
                clear();
                continue;
            }
            EXPECT_TRUE(wrote);
            EXPECT_NE(fileAt(out), old) << "a new file took the old one's place";
            // The question where the writer asks one, and no message, but the
            // word of what showed a data file that now is none.
            const std::size_t questions = asks(writer) ? 1 : 0;
            const bool unreadable = !writesData(writer) && target != Target::Neither;
            ASSERT_EQ(shown.size(), questions + (unreadable ? 1 : 0));
            if (questions)
                EXPECT_EQ(shown[0].buttons, shell::Buttons::YesNo) << shown[0].text;
            std::shared_ptr<objects::Channel> shownChannel;
            if (target == Target::Listed) {
                int members = 0;
                for (const auto& c : app().ChannelsList->members())
                    if (c->text("FilePath") == out.string()) {
                        if (!shownChannel)
                            shownChannel = c;
                        ++members;
                    }
                ASSERT_TRUE(shownChannel);
                EXPECT_EQ(size_t(members), writesData(writer) ? readsAs(out).size() : 4u)
                    << "read anew, not added again";
            }
            if (target == Target::Plotted) {
                ASSERT_EQ(viewer->Channels()->Count(), 1);
                shownChannel = viewer->Channels()->Item(Variant(int32_t(1)));
            }
            if (shownChannel && !unreadable) {
                const auto v = firstValue(*shownChannel);
                ASSERT_TRUE(v) << "the channel shown reads the new file";
                EXPECT_EQ(readsAs(out).front(),
                          shownChannel->text("ChanName") + "=" + std::to_string(*v));
            } else if (shownChannel) {
                EXPECT_FALSE(firstValue(*shownChannel));
                EXPECT_NE(shown.back().text.find(out.string()), std::string::npos)
                    << shown.back().text;
            }
            clear();
        }
}

// An analysis holds its result from its start, as every other write holds
// its file: a write going on (another copy of the program's) refuses it
// before its engine runs, with that write's words; and while it runs, a
// write of its result by anyone else is refused. Its hold goes with it.
TEST_F(ReplacedResults, AnAnalysisHoldsItsResultFromItsStart) {
    // Long enough for the engine to show its progress as it goes.
    const fs::path source = home / "long.wav", out = home / "result.quf";
    writeWav(source, 400'000, 1000);
    // Runs an upsample of `source` into `out`, from a dialog or a script.
    const auto upsample = [&](bool fromScript) {
        if (fromScript)
            return ranTrue("    Dim u As New Upsample\r\n    u.Channels.AddFile \"" +
                           source.string() + "\"\r\n    u.Factor = 2\r\n    u.Output = \"" +
                           out.string() + "\"\r\n    Debug.Print \"ran \" & u.Run()\r\n");
        selectFrom(source);
        analysis::Analysis dialog;
        EXPECT_TRUE(dialog.Create("Upsample"));
        dialog.KeloObject().setValue("Factor", -1, Variant(int32_t(2)));
        ui.saveAnswers.push_back({out.string()});
        ui.answers.push_back(shell::Answer::Yes);
        const bool ran = analysis::RunAnalysis(dialog);
        dialog.Delete();
        return ran;
    };
    const auto engineShown = [&](std::size_t from) {
        for (std::size_t i = from; i < display.calls.size(); ++i)
            if (display.calls[i].starts_with("show Upsampling"))
                return true;
        return false;
    };
    for (const bool fromScript : {false, true}) {
        SCOPED_TRACE(fromScript ? "a script's Upsample" : "a dialog's Upsample");
        writeBytes(out, "the old result");
        {
            tzwin32::ReplacingFile other(out);
            ASSERT_TRUE(other.ok()) << other.reason();
            const std::size_t from = ui.shown.size(), calls = display.calls.size();
            EXPECT_FALSE(upsample(fromScript));
            EXPECT_FALSE(engineShown(calls)) << "the engine ran";
            const auto shown = shownSince(from);
            ASSERT_FALSE(shown.empty());
            EXPECT_NE(shown.back().text.find("Cannot write the result to " + out.string() +
                                             ": this copy of the program (process " +
                                             std::to_string(::getpid()) + " on this machine, "),
                      std::string::npos)
                << shown.back().text;
            EXPECT_NE(
                shown.back().text.find("is writing it now ('.result.quf.hold' beside it says so)"),
                std::string::npos)
                << shown.back().text;
        }
        EXPECT_EQ(readBytes(out), "the old result");
        clear();

        // While the engine runs, another write of the result is refused.
        std::vector<std::string> refusals;
        display.onShow = [&](const std::string& task) {
            if (!task.starts_with("Upsampling") || !refusals.empty())
                return;
            std::string reason;
            refusals.push_back(
                tzwin32::replaceFileSafely(out, "another write", &reason) ? "replaced" : reason);
        };
        const std::size_t calls = display.calls.size();
        EXPECT_TRUE(upsample(fromScript));
        display.onShow = nullptr;
        EXPECT_TRUE(engineShown(calls));
        ASSERT_EQ(refusals.size(), 1u) << "the engine showed no progress";
        EXPECT_NE(refusals[0].find("this copy of the program (process " +
                                   std::to_string(::getpid()) + " on this machine, "),
                  std::string::npos)
            << refusals[0];
        EXPECT_EQ(readsAs(out).size(), 1u) << "the result is in place";
        EXPECT_TRUE(tzwin32::beingWritten(out).empty());
        for (const auto& entry : fs::directory_iterator(home))
            EXPECT_EQ(entry.path().filename().string().find(".result"), std::string::npos)
                << "left behind: " << entry.path();
        clear();
    }
}

TEST_F(ReplacedResults, LinksAndPermissionsAreKept) {
    struct Case {
        Writer writer;
        Target target;
    };
    std::vector<Case> cases;
    for (const Writer writer : {Writer::DialogAnalysis, Writer::ScriptAnalysis,
                                Writer::ScriptWriteFile, Writer::SaveAs, Writer::BasicPrint})
        for (const Target target : {Target::Link, Target::PrivateFile})
            cases.push_back({writer, target});
    const std::string recording = readBytes(exampleFile());
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.writer)) + " " + nameOf(c.target));
        const fs::path folder = home / ("row" + std::to_string(++row));
        fs::create_directories(folder / "elsewhere");
        const fs::path source = folder / "source.quf";
        writeBytes(source, recording);
        const fs::path out = folder / "result.quf";
        // The file whose content the write must replace.
        fs::path replaced = out;
        const std::string before = "the old file";
        if (c.target == Target::Link) {
            replaced = folder / "elsewhere" / "named.quf";
            writeBytes(replaced, before);
            fs::create_symlink("elsewhere/named.quf", out);
        } else {
            writeBytes(out, before);
            fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write);
        }
        const unsigned mode = modeOf(replaced);

        EXPECT_TRUE(write(c.writer, source, out));

        EXPECT_NE(readBytes(replaced), before);
        if (c.writer == Writer::BasicPrint)
            EXPECT_EQ(readBytes(replaced).rfind("new", 0), 0u);
        else
            EXPECT_FALSE(readsAs(replaced).empty());
        EXPECT_EQ(modeOf(replaced), mode);
        if (c.target == Target::Link) {
            std::error_code error;
            EXPECT_EQ(fs::read_symlink(out, error), fs::path("elsewhere/named.quf"));
        }
        // Nothing the write made meanwhile is left beside the file.
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            left.push_back(entry.path().lexically_relative(folder).string());
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected = {"elsewhere", "result.quf", "source.quf"};
        if (c.target == Target::Link)
            expected.push_back("elsewhere/named.quf");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
        clear();
    }
}

// A FAT or exFAT stick through its user-space driver answers ENOSYS to any
// change of mode, and a driver that cannot hold a mode EPERM: every writer
// writes there all the same, a first file and over an older one, and says
// nothing of it.
TEST_F(ReplacedResults, EverySaveGoesThroughWhereTheDiskRefusesModes) {
    const std::vector<Writer> writers = {
        Writer::DialogAnalysis, Writer::ScriptAnalysis, Writer::ScriptWriteFile,
        Writer::SaveAs,         Writer::ClassSave,      Writer::PlotBitmap,
        Writer::PlotMetafile,   Writer::PlotSave,       Writer::BasicPrint};
    const std::string recording = readBytes(exampleFile());
    int row = 0;
    for (const int refusal : {ENOSYS, EPERM})
        for (const Writer writer : writers)
            for (const bool older : {false, true}) {
                SCOPED_TRACE(std::string(nameOf(writer)) + (older ? " over an older file" : "") +
                             (refusal == ENOSYS ? " (ENOSYS)" : " (EPERM)"));
                const fs::path folder = home / ("stick" + std::to_string(++row));
                fs::create_directories(folder);
                const fs::path source = folder / "source.quf", out = folder / "result.quf";
                writeBytes(source, recording);
                if (older)
                    writeBytes(out, "the old file");
                bool wrote = false;
                int refused = 0;
                {
                    RefusedModes stick(refusal);
                    wrote = write(writer, source, out);
                    refused = stick.refused();
                }
                EXPECT_TRUE(wrote);
                EXPECT_TRUE(fs::exists(out));
                EXPECT_NE(readBytes(out), older ? "the old file" : "");
                if (older)
                    EXPECT_GT(refused, 0) << "the writer asked for the old file's mode";
                std::vector<std::string> told;
                for (const auto& box : ui.shown)
                    if (box.buttons == shell::Buttons::Ok)
                        told.push_back(box.text);
                EXPECT_EQ(told, std::vector<std::string>{});
                clear();
            }
}

// A plot export on a full disk: it answers False, the user reads one box
// that names the file and why, and an older file of that name is kept with
// nothing left beside it.
TEST_F(ReplacedResults, APlotExportOnAFullDiskFailsWithOneBoxNamingTheFileAndWhy) {
    struct Export {
        const char* name;
        const char* extension;
        std::function<bool(plots::Plot&, const std::string&)> write;
    };
    auto viaDialog = [](const char* type) {
        return [type](plots::Plot& p, const std::string& file) {
            return plots::exportToFile(p, plots::ExportSettings{4, 3, type}, file,
                                       [](const std::string&) { return true; });
        };
    };
    const Export exports[] = {
        {"Plot.Metafile", ".svg",
         [](plots::Plot& p, const std::string& f) { return p.Metafile(f, 4, 3, "Inches"); }},
        {"Plot.Bitmap", ".bmp",
         [](plots::Plot& p, const std::string& f) { return p.Bitmap(f, 4, 3, "Inches"); }},
        {"Plot.Save", ".plt", [](plots::Plot& p, const std::string& f) { return p.Save(f); }},
        {"the Export dialog's SVG", ".svg", viaDialog("EMF")},
        {"the Export dialog's BMP", ".bmp", viaDialog("BMP")},
        {"the Export dialog's plot script", ".plt", viaDialog("PLT")},
    };
    const fs::path source = home / "source.quf";
    writeBytes(source, readBytes(exampleFile()));
    int row = 0;
    for (const Export& e : exports)
        for (const bool older : {true, false}) {
            SCOPED_TRACE(std::string(e.name) + (older ? " over an older file" : " to a new name"));
            const fs::path folder = home / ("full" + std::to_string(++row));
            fs::create_directories(folder);
            const fs::path file = folder / (std::string("picture") + e.extension);
            if (older)
                writeBytes(file, "an older picture");
            auto plot = plotOf(source);
            ui.shown.clear();
            bool wrote = true;
            {
                FullDisk full(1024);
                wrote = e.write(*plot, file.string());
            }
            EXPECT_FALSE(wrote);
            ASSERT_EQ(ui.shown.size(), 1u);
            const std::string& told = ui.shown[0].text;
            EXPECT_NE(told.find(file.string()), std::string::npos) << told;
            EXPECT_NE(told.find("the disk is full"), std::string::npos) << told;
            EXPECT_EQ(told.find("Error in"), std::string::npos) << told;
            std::vector<std::string> left;
            for (const auto& entry : fs::directory_iterator(folder))
                left.push_back(entry.path().filename().string());
            EXPECT_EQ(left, older ? std::vector<std::string>{file.filename().string()}
                                  : std::vector<std::string>{});
            if (older)
                EXPECT_EQ(readBytes(file), "an older picture");
            clear();
        }
}

} // namespace
