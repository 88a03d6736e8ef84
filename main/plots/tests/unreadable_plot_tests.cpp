// Plots over a data file that cannot be read, through the real kernel, the
// Vesk translator and offscreen plot windows: the file changed on disk after
// its channels were read (touched, removed, written anew, cut short), or its
// header claims points that no data record holds. Every plot path that reads
// it tells the user once, naming the file and the reason in the words of
// whoever refused the read, and draws no trace as if it were the data.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "gdi/gdi.h"
#include "kernel_messages.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plot_fixture.h"
#include "plots/plot_export.h"
#include "shell/changed_data_files.h"
#include "shell/workspace.h"

namespace {

using namespace plots_test;
using vb::Variant;
namespace fs = std::filesystem;

class UnreadablePlots : public PlotSession {
  protected:
    void SetUp() override {
        PlotSession::SetUp();
        useWindows();
    }
    void settle() { QTest::qWait(700); }
    // A copy of the example recording: four channels of 10000 points.
    std::string recording(const std::string& name) {
        const fs::path copy = home / (name + ".quf");
        fs::copy_file(shell_test::exampleFile(), copy, fs::copy_options::overwrite_existing);
        return copy.string();
    }
    // A Quf file whose one channel claims `points` points but holds no data
    // record, as a writer leaves it that stopped before the first.
    std::string claims(const std::string& name, int32_t points,
                       const std::string& channelName = "Strain") {
        const std::string path = (home / (name + ".quf")).string();
        const KeloHandle root = objects::context().root;
        const KeloHandle writer = keloChannelCreate(root, "TIMHIS", 2);
        EXPECT_NE(writer, 0u);
        keloObjectSetCString(writer, "ChanName", nullptr, -1, channelName.c_str());
        keloObjectSetDouble(writer, "SampleRate", nullptr, -1, 100.0);
        keloObjectSetLong(writer, "NumPoints", nullptr, -1, points);
        EXPECT_EQ(keloChannelWriteHeader(writer, path.c_str(), "WRITE"), 1);
        EXPECT_EQ(keloChannelWriteNumPoints(writer), 1);
        keloObjectDelete(writer);
        EXPECT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
        return path;
    }
    // Adds the file to the main list; its first channel.
    std::shared_ptr<objects::Channel> listed(const std::string& path) {
        const int first = app().ChannelsList->Count() + 1;
        EXPECT_TRUE(app().ChannelsList->AddFile(path)) << path;
        return channel(first);
    }
    // A plot of the channel with no window, as a script makes one to export it.
    std::shared_ptr<plots::Plot> unshownPlot(const std::shared_ptr<objects::Channel>& c) {
        auto p = plots().AddByName("OverPlot");
        EXPECT_TRUE(p);
        p->Channels()->Add(Variant(vb::ObjectRef(c)));
        return p;
    }
};

void touch(const fs::path& file) {
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
}

std::string changedText(const std::string& path, const char* what) {
    return "The plot cannot be drawn: the data file '" + path + "' " + what +
           " after its channels were read: they are not read again until the file is reloaded.";
}

std::string claimsText(const std::string& path, int points, const std::string& channel) {
    return "The plot cannot be drawn: " + path + " is cut short: channel 1 (" + channel +
           ") claims " + std::to_string(points) + " points but holds none.";
}

// The ways a file the list has read becomes unreadable, and what the user is told.
struct Spoiling {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    const char* what;
};

const Spoiling spoilings[] = {
    {"touched", touch, "changed on disk"},
    {"removed", [](const fs::path& f) { fs::remove(f); }, "was removed or renamed"},
    {"written anew",
     [](const fs::path& f) {
         const std::string bytes = shell_test::readBytes(f);
         fs::remove(f);
         shell_test::writeBytes(f, bytes);
         touch(f);
     },
     "changed on disk"},
    {"cut short", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); },
     "changed on disk"},
};

// The exports of a plot, each of which draws it anew from its channels: true
// when the export says it wrote its file.
struct Export {
    const char* name;
    const char* extension;
    std::function<bool(plots::Plot&, const std::string&)> write;
};

bool viaExportDialog(plots::Plot& p, const std::string& file, const char* type) {
    return plots::exportToFile(p, plots::ExportSettings{4, 3, type}, file,
                               [](const std::string&) { return true; });
}

const Export exports[] = {
    {"bitmap", ".bmp",
     [](plots::Plot& p, const std::string& f) { return p.Bitmap(f, 4, 3, "Inches"); }},
    {"metafile", ".svg",
     [](plots::Plot& p, const std::string& f) { return p.Metafile(f, 4, 3, "Inches"); }},
    {"pdf", ".pdf", [](plots::Plot& p, const std::string& f) { return p.Pdf(f, 4, 3); }},
    {"Export dialog's SVG", ".svg",
     [](plots::Plot& p, const std::string& f) { return viaExportDialog(p, f, "EMF"); }},
    {"Export dialog's BMP", ".bmp",
     [](plots::Plot& p, const std::string& f) { return viaExportDialog(p, f, "BMP"); }},
};

// The names in a folder.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Every export of a plot whose file became unreadable after it was drawn,
// and of a plot over a file whose header claims points it does not hold:
// the export fails and the user reads one message naming the file and why,
// not the plot's own words for a read that gave nothing. A failed export
// writes nothing: an earlier export of that name keeps its bytes, a new name
// gets no file, and no temporary is left beside it; a good export replaces
// the file of its name.
TEST_F(UnreadablePlots, EveryExportOfAnUnreadableFileFailsWithOneMessageNamingFileAndReason) {
    KernelMessagesShown told(*session);
    int n = 0;
    for (const Export& out : exports) {
        for (const Spoiling& s : spoilings) {
            SCOPED_TRACE(std::string(out.name) + " of a plot over a file " + s.name);
            const std::string name = "export-" + std::to_string(++n);
            const std::string file = recording(name);
            auto p = unshownPlot(listed(file));
            // The name exported to is a link to a file of the user's that
            // only its owner may read.
            const fs::path folder = home / "exports" / name, kept = folder / "kept";
            fs::create_directories(kept);
            const std::string fileName = name + out.extension;
            const fs::path target = folder / fileName, real = kept / fileName;
            const std::string earlier = "an earlier file of this name";
            shell_test::writeBytes(real, earlier);
            const auto mode = fs::perms::owner_read | fs::perms::owner_write;
            fs::permissions(real, mode);
            fs::create_symlink(fs::path("kept") / fileName, target);
            ASSERT_TRUE(out.write(*p, target.string())) << "drawn while the file is as it was read";
            const std::string good = shell_test::readBytes(real);
            EXPECT_NE(good, earlier) << "a good export replaces the file of its name";
            EXPECT_GT(good.size(), 100u);
            EXPECT_TRUE(fs::is_symlink(target));
            EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, mode);
            s.spoil(file);
            ui.shown.clear();
            EXPECT_FALSE(out.write(*p, target.string()));
            EXPECT_EQ(messages(), std::vector<std::string>{changedText(file, s.what)});
            EXPECT_TRUE(shell_test::readBytes(real) == good) << "the earlier export is kept";
            EXPECT_TRUE(fs::is_symlink(target));
            EXPECT_EQ(namesIn(folder), (std::set<std::string>{fileName, "kept"}));
            EXPECT_EQ(namesIn(kept), std::set<std::string>{fileName});
            p->Delete();
        }
        SCOPED_TRACE(std::string(out.name) + " of a plot over a file that claims points");
        const std::string name = "export-" + std::to_string(++n);
        const std::string file = claims(name, 10000);
        auto p = unshownPlot(listed(file));
        const fs::path folder = home / "exports" / name;
        fs::create_directories(folder);
        const fs::path target = folder / (name + out.extension);
        ui.shown.clear();
        EXPECT_FALSE(out.write(*p, target.string()));
        EXPECT_EQ(messages(), std::vector<std::string>{claimsText(file, 10000, "Strain")});
        EXPECT_EQ(namesIn(folder), std::set<std::string>{}) << "no file, not even an empty one";
        // Told once by the translator; a later draw names the file and the point.
        ui.shown.clear();
        EXPECT_FALSE(out.write(*p, target.string()));
        EXPECT_EQ(messages(), std::vector<std::string>{"The plot cannot be drawn: the data file '" +
                                                       file + "' could not be read at point 0."});
        EXPECT_EQ(namesIn(folder), std::set<std::string>{});
        p->Delete();
    }
}

// A plot window over a file whose header claims points it does not hold,
// whether the whole channel is reduced to columns (many points) or drawn
// point by point (few), opened or drawn again after the user had the
// changed file read anew, zoomed in or not, and scaled to its data limits
// then: one message names the file and why, no trace is drawn, and the
// window stays.
TEST_F(UnreadablePlots, APlotWindowOverAFileThatClaimsPointsSaysWhyOnceAndDrawsNoTrace) {
    KernelMessagesShown told(*session);
    const struct {
        const char* name;
        int points;
        bool readAgain; // the plot was open over good data; the file was replaced and read again
        bool zoomed;
    } cases[] = {
        {"opened, many points", 10000, false, false},
        {"opened, few points", 100, false, false},
        {"read again", 10000, true, false},
        {"read again while zoomed in", 10000, true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "window-" + std::to_string(++n);
        const std::string file = c.readAgain ? recording(name) : claims(name, c.points);
        const int index = app().ChannelsList->Count() + 1;
        listed(file);
        select({index});
        session->state.pendingCloses.take();
        ui.shown.clear();
        plots::OverPlotSelected();
        settle();
        auto p = plots().Active;
        ASSERT_TRUE(p);
        if (c.readAgain) {
            auto& w = *plots::ui::windowOf(*p);
            ASSERT_TRUE(messages().empty()) << messages().front();
            ASSERT_GT(traceBluePixels(*gdi::surfaceImage(w.dc())), 50) << "the good data is drawn";
            if (c.zoomed) {
                auto& v = w.view();
                const int left = v.plotArea.left, width = v.plotArea.right - left;
                drag(v, left + width / 4, left + width / 2);
                v.ButtonClick("Down");
                ASSERT_EQ(v.zoomLevel, 1);
            }
            fs::create_directories(home / "fresh");
            // Written anew by a recorder that has not yet written its first record.
            fs::rename(claims("fresh/" + name, c.points,
                              p->Channels()->Item(Variant(1))->text("ChanName")),
                       file);
            shell::ChangedDataFiles watch(*session);
            ui.answers.push_back(shell::Answer::Yes);
            watch.Check();
            settle();
            ASSERT_FALSE(ui.shown.empty());
            ui.shown.erase(ui.shown.begin()); // the question whether to read it again
        }
        EXPECT_EQ(messages(),
                  std::vector<std::string>{claimsText(
                      file, c.points, p->Channels()->Item(Variant(1))->text("ChanName"))});
        auto* w = plots::ui::windowOf(*p);
        ASSERT_TRUE(w);
        // A draw that cannot read its channels leaves the window open,
        // empty, so the plot keeps its place in the workspace.
        EXPECT_FALSE(w->view().closePending);
        EXPECT_EQ(session->state.pendingCloses.take(), "");
        EXPECT_EQ(traceBluePixels(*gdi::surfaceImage(w->dc())), 0) << "no trace, old or new";
        if (!c.readAgain)
            continue;
        // Scaled to the data's minimum and maximum: the translator has told
        // its account; the kernel's names the file and the point, and the
        // window that cannot draw stays.
        ui.shown.clear();
        w->view().ButtonClick("DataLimits");
        settle();
        ASSERT_EQ(messages().size(), 1u) << ::testing::PrintToString(messages());
        EXPECT_EQ(messages()[0].rfind("The plot cannot be drawn: the data file '" + file +
                                          "' could not be read at point ",
                                      0),
                  0u)
            << messages()[0];
        EXPECT_FALSE(w->view().closePending);
        EXPECT_EQ(session->state.pendingCloses.take(), "");
    }
}

// Plot windows over the two channels of a headerless CSV (both "NA"): the
// file rewritten with one column and read again (Yes), the plot of channel 1
// draws its new values and the plot of channel 2 draws no trace, saying that
// the file holds no channel 2 now, where it drew channel 1's values.
TEST_F(UnreadablePlots, AfterReadingAgainAPlotOfAChannelTheFileLostDrawsNoneAndSaysSo) {
    KernelMessagesShown told(*session);
    const fs::path file = home / "columns.csv";
    std::string two, one;
    for (int k = 0; k < 200; ++k) {
        two += std::to_string(k % 17) + "," + std::to_string(1000 + k) + "\n";
        one += std::to_string((k * 7) % 23) + "\n";
    }
    shell_test::writeBytes(file, two);
    const int index = app().ChannelsList->Count() + 1;
    listed(file.string());
    std::vector<plots::ui::frmPlot*> windows;
    for (int c : {index, index + 1}) {
        select({c});
        plots::OverPlotSelected();
        settle();
        ASSERT_TRUE(plots().Active);
        windows.push_back(plots::ui::windowOf(*plots().Active));
        ASSERT_TRUE(windows.back());
        ASSERT_GT(traceBluePixels(*gdi::surfaceImage(windows.back()->dc())), 50);
    }
    ASSERT_TRUE(messages().empty()) << messages().front();
    shell_test::writeBytes(file, one);
    shell::ChangedDataFiles watch(*session);
    ui.shown.clear();
    ui.answers.push_back(shell::Answer::Yes);
    watch.Check();
    settle();
    ASSERT_FALSE(ui.shown.empty());
    ui.shown.erase(ui.shown.begin()); // the question whether to read it again
    EXPECT_EQ(messages(), std::vector<std::string>{"The plot cannot be drawn: the data file '" +
                                                   file.string() + "' holds no channel 2 now."});
    EXPECT_GT(traceBluePixels(*gdi::surfaceImage(windows[0]->dc())), 50) << "channel 1 anew";
    EXPECT_EQ(traceBluePixels(*gdi::surfaceImage(windows[1]->dc())), 0) << "no trace";
    EXPECT_FALSE(windows[1]->view().closePending) << "the plot keeps its place";
    EXPECT_EQ(session->state.pendingCloses.take(), "");
}

// The program runs its events at each progress step of a draw: a plot over a
// file that claims points, shown meanwhile, fails inside the other's draw.
// It says why once and stays; the plot around it draws its data whole.
TEST_F(UnreadablePlots, APlotThatFailsInsideAnothersDrawLeavesThatDrawWhole) {
    KernelMessagesShown told(*session);
    const std::string file = claims("inner", 10000);
    const auto unreadable = listed(file);
    std::shared_ptr<plots::Plot> inner;
    display.onShow = [&](const std::string&) {
        if (inner)
            return;
        inner = plots().AddByName("OverPlot");
        inner->Channels()->Add(Variant(vb::ObjectRef(unreadable)));
        inner->Show();
    };
    ui.shown.clear();
    select({1});
    const std::size_t before = plots().members().size();
    plots::OverPlotSelected();
    display.onShow = nullptr;
    ASSERT_GT(plots().members().size(), before);
    auto outer = plots().members()[before];
    settle();
    ASSERT_TRUE(inner) << "the draw showed no progress";
    EXPECT_EQ(messages(), std::vector<std::string>{claimsText(file, 10000, "Strain")});
    ASSERT_NE(outer, inner);
    auto& w = *plots::ui::windowOf(*outer);
    EXPECT_FALSE(w.view().closePending);
    EXPECT_GT(traceBluePixels(*gdi::surfaceImage(w.dc())), 50);
    EXPECT_FALSE(plots::ui::windowOf(*inner)->view().closePending);
}

} // namespace

namespace {

// A workspace keeps an Over Plot of a text file's second channel; at the next
// session the file reads as one channel (a program that reads text files
// otherwise, or a file put back in an older shape: the same file to the
// kernel). The plot's channel cannot be read: the user is told which file and
// why, not the drawing's own words, and the window stays, so that the plot
// keeps its place in the workspace and is drawn again once the file reads as
// it did.
TEST_F(UnreadablePlots, APlotWhoseChannelItsFileNoLongerHoldsStaysInTheWorkspace) {
    KernelMessagesShown told(*session);
    const fs::path file = home / "counts.csv";
    const std::string twoChannels = "sample,adc\n0,3323\n1,350\n2,2734\n";
    shell_test::writeBytes(file, twoChannels);
    const int index = app().ChannelsList->Count() + 1;
    listed(file.string());
    ASSERT_EQ(app().ChannelsList->Count(), index + 1);
    select({index + 1});
    plots::OverPlotSelected();
    settle();
    ASSERT_EQ(plots().Count(), 1);
    ASSERT_TRUE(messages().empty()) << messages().front();
    const std::string workspace = session->state.usersDir + "/counts.WRK";
    objects::modKELOapi::SetPropBool(objects::context().workspace, "SavePlots", "", -1,
                                     vb::Variant(true));
    ASSERT_TRUE(session->workspace->SaveWorkspace(workspace));
    const auto written = fs::last_write_time(file);
    // The file in another shape, the same to the kernel (place, size and
    // time), read afresh as at a new session's start.
    auto nextSession = [&](const std::string& bytes) {
        plots().Clear();
        app().SelectedChannels->Clear();
        app().ChannelsList->RemoveFile(file.string());
        settle();
        {
            std::fstream same(file, std::ios::in | std::ios::out | std::ios::binary);
            same << bytes;
        }
        fs::last_write_time(file, written);
        ui.shown.clear();
        session->state.pendingCloses.take();
        session->state.initialStartup = false;
        session->workspace->LoadWorkspace(workspace);
        settle();
        EXPECT_EQ(session->state.pendingCloses.take(), "");
        EXPECT_EQ(plots().Count(), 1);
        return plots().Count() == 1 ? plots::ui::windowOf(*plots().members()[0]) : nullptr;
    };
    const std::string oneChannel = "sample_adc\n0.3323\n1.350\n2.2734\n";
    ASSERT_EQ(oneChannel.size(), twoChannels.size());
    auto* w = nextSession(oneChannel);
    ASSERT_TRUE(w);
    EXPECT_EQ(messages(), std::vector<std::string>{"The plot cannot be drawn: the data file '" +
                                                   file.string() + "' holds no channel 2 now."});
    EXPECT_FALSE(w->view().closePending);
    EXPECT_EQ(traceBluePixels(*gdi::surfaceImage(w->dc())), 0) << "no trace";
    // Kept at the next save, and drawn once the file reads as it did.
    ASSERT_TRUE(session->workspace->SaveWorkspace(workspace));
    w = nextSession(twoChannels);
    ASSERT_TRUE(w);
    EXPECT_TRUE(messages().empty()) << messages().front();
    EXPECT_GT(traceBluePixels(*gdi::surfaceImage(w->dc())), 50);
}

} // namespace
