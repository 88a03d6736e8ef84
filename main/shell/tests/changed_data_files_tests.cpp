// Data files changed on disk while their channels are in the lists and a
// plot: the user is asked once per change; Yes reads the channels again
// everywhere, No leaves them unread. Save As does not write over the file
// of the channels it saves, and a file it replaces is read anew where shown.
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include "objects/channels_collection.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/plot.h"
#include "plots/plots_collection.h"
#include "script_host_fixture.h"
#include "shell/changed_data_files.h"
#include "shell/file_save_as.h"

namespace {

using namespace shell_test;
using shell::Answer;
using vb::Variant;

class ChangedDataFiles : public ScriptHostTest {
  protected:
    shell::Application& app() { return *session->app; }
    // A Quf file of sequential channels of 4 points, each of one value.
    void write(const fs::path& file, const std::vector<std::pair<std::string, double>>& channels) {
        objects::ChannelsCollection made;
        made.Init();
        for (std::size_t c = 0; c < channels.size(); ++c) {
            made.AddNew("TIMHIS", 2);
            auto ch = made.Item(Variant(int32_t(c + 1)));
            ch->setProperty("ChanName", Variant(channels[c].first));
            ch->setProperty("SampleRate", Variant(10.0));
            ASSERT_EQ(ch->WriteHeader(file.string(), c == 0 ? "WRITE" : "APPEND"), 1);
            vb::Array v = vb::Array::vector(vb::VarType::Double, 0, 3);
            for (double& x : v.values<double>())
                x = channels[c].second;
            ASSERT_EQ(ch->PutDoubleBuffer(v, 4), 4);
        }
        objects::modKELOapi::CallObjectSub(objects::context().root, "CloseOutputFiles");
        made.Clear();
    }
    // The file written anew elsewhere and moved over the old one.
    void replace(const fs::path& file,
                 const std::vector<std::pair<std::string, double>>& channels) {
        const fs::path fresh = home / "fresh" / file.filename();
        fs::create_directories(fresh.parent_path());
        write(fresh, channels);
        fs::rename(fresh, file);
    }
    static std::optional<double> first(const objects::Channel& c) { return firstValue(c); }
    std::optional<double> listed(int32_t i) { return first(*app().ChannelsList->Item(Variant(i))); }
    // "data.quf" with Torque and Speed in the main list, Torque in a plot.
    void openAndPlot() {
        data = home / "data.quf";
        write(data, {{"Torque (Nm)", 1}, {"Speed", 2}});
        ASSERT_TRUE(app().ChannelsList->AddFile(data.string()));
        plot = app().Plots->AddByName("OverPlot");
        ASSERT_TRUE(plot);
        plot->Channels()->Add(Variant(vb::ObjectRef(app().ChannelsList->Item(Variant(1)))));
        ASSERT_EQ(first(*plotted()), 1.0);
    }
    std::shared_ptr<objects::Channel> plotted() { return plot->Channels()->Item(Variant(1)); }
    // The watch's look at the files, off the window's thread, and the
    // questions it asks after it.
    static void lookAndAsk(shell::ChangedDataFiles& watch) {
        watch.Check();
        settled(watch);
    }
    static void settled(shell::ChangedDataFiles& watch) {
        QElapsedTimer clock;
        clock.start();
        while (watch.looking() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_FALSE(watch.looking()) << "the look did not end";
    }
    std::string changedQuestion() {
        return "The data file '" + data.string() +
               "' changed on disk after its channels were read.\r\n\r\nRead its channels again "
               "in the channel lists and plots?\r\n(No: they stay as they are and are not read "
               "until the file is reloaded.)";
    }

    fs::path data;
    std::shared_ptr<plots::Plot> plot;
};

TEST_F(ChangedDataFiles, TheUserIsAskedOncePerChangeAndYesReadsTheChannelsAgainEverywhere) {
    openAndPlot();
    shell::ChangedDataFiles watch(*session);
    const std::size_t shown = ui.shown.size();
    lookAndAsk(watch);
    EXPECT_EQ(ui.shown.size(), shown) << "nothing changed";

    // Replaced with the channels in the other order. A plot drawn now stays
    // blank and the user is asked soon after, outside the draw; No leaves
    // the channels unread.
    replace(data, {{"Speed", 20}, {"Torque (Nm)", 10}});
    ui.answers.push_back(Answer::No);
    watch.Watch(
        3600000, [] { return false; }, [] { return true; });
    plot->DrawInPicture(0, 100, 100);
    EXPECT_EQ(ui.shown.size(), shown) << "not asked inside the draw";
    QCoreApplication::processEvents();
    settled(watch);
    ASSERT_EQ(ui.shown.size(), shown + 1);
    EXPECT_EQ(ui.shown.back().text, changedQuestion());
    EXPECT_EQ(ui.shown.back().buttons, shell::Buttons::YesNo);
    EXPECT_EQ(listed(1), std::nullopt);
    EXPECT_EQ(first(*plotted()), std::nullopt) << "the plot draws neither old nor new data";
    lookAndAsk(watch);
    EXPECT_EQ(ui.shown.size(), shown + 1) << "asked once for one change";

    // Changed again: asked again, and Yes reads the channels again by name.
    replace(data, {{"Speed", 200}, {"Torque (Nm)", 100}});
    ui.answers.push_back(Answer::Yes);
    const auto torque = app().ChannelsList->Item(Variant(1));
    lookAndAsk(watch);
    ASSERT_EQ(ui.shown.size(), shown + 2);
    EXPECT_EQ(app().ChannelsList->Item(Variant(1)), torque);
    EXPECT_EQ(torque->text("ChanName"), "Torque (Nm)");
    EXPECT_EQ(listed(1), 100.0);
    EXPECT_EQ(listed(2), 200.0);
    EXPECT_EQ(plotted()->text("ChanName"), "Torque (Nm)");
    EXPECT_EQ(first(*plotted()), 100.0);
    lookAndAsk(watch);
    EXPECT_EQ(ui.shown.size(), shown + 2);
}

// The watch looks at files in a process of its own, and what it finds of
// each is what the kernel notes of a file it reads (its time with the
// fraction of a second Perl writes): a file as the kernel read it is
// unchanged to the watch, which then asks the kernel nothing. A name in any bytes is looked at as
// it is; a file not there, or a link to none, is not found.
TEST_F(ChangedDataFiles, TheWatchSeesAFileAsTheKernelNotesIt) {
    const std::vector<long> nanoseconds = {0,       1,         100,       999999,    1000000,
                                           5000000, 123456789, 250000000, 500000000, 999999999};
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < nanoseconds.size(); ++i) {
        const fs::path file = home / ("time" + std::to_string(i) + ".txt");
        writeBytes(file, std::string(i + 1, 'x'));
        const timespec times[2] = {{time_t(1700000000 + 86400 * i), nanoseconds[i]},
                                   {time_t(1700000000 + 86400 * i), nanoseconds[i]}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        paths.push_back(file.string());
    }
    const fs::path latin1 = home / "Mess\xfcng.txt", gone = home / "not there.txt",
                   dangling = home / "dangling";
    writeBytes(latin1, "12");
    fs::create_symlink(home / "nowhere", dangling);
    for (const fs::path& other : {latin1, gone, dangling})
        paths.push_back(other.string());

    shell::FileLooks looks(session->state.installDir + "/perl/site/lib");
    std::map<std::string, std::string> now;
    bool answered = false;
    ASSERT_TRUE(looks.Look(paths, [&](const std::map<std::string, std::string>& seen) {
        now = seen;
        answered = true;
    }));
    EXPECT_FALSE(looks.Look(paths, {})) << "one look at a time";
    QElapsedTimer clock;
    clock.start();
    while (!answered && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(looks.looking());
    ASSERT_EQ(now.size(), paths.size());
    // "device:inode:size:time"
    auto field = [](const std::string& identity, int n) {
        std::size_t from = 0;
        for (int k = 0; k < n; ++k)
            from = identity.find(':', from) + 1;
        return identity.substr(from, identity.find(':', from) - from);
    };
    for (std::size_t i = 0; i < nanoseconds.size(); ++i) {
        const std::string& identity = now[paths[i]];
        EXPECT_EQ(field(identity, 2), std::to_string(i + 1)) << identity;
        EXPECT_NEAR(std::stod(field(identity, 3)),
                    1700000000.0 + 86400.0 * double(i) + double(nanoseconds[i]) * 1e-9, 1e-5)
            << identity;
        const std::string same = "KELO::DataFile::identity_of('" + paths[i] + "') eq '" + identity +
                                 "' or die \"the kernel notes it otherwise\\n\"";
        EXPECT_EQ(keloObjectRunPerl(objects::context().root, same.c_str()), 1) << identity;
    }
    EXPECT_EQ(field(now[latin1.string()], 2), "2") << now[latin1.string()];
    EXPECT_EQ(now[gone.string()], "");
    EXPECT_EQ(now[dangling.string()], "");
}

// A look stopped half-way (a load the user or a SIGTERM ends) leaves no
// process running for the program's end to destroy.
TEST_F(ChangedDataFiles, AStoppedLookLeavesNoProcessRunning) {
    {
        shell::FileLooks looks(session->state.installDir + "/perl/site/lib");
        ASSERT_TRUE(looks.Look(std::vector<std::string>(20000, (home / "nowhere").string()), {}));
        looks.Cancel();
        ASSERT_TRUE(looks.Look({(home / "nowhere").string()}, {}));
    }
    for (const QProcess* process : QCoreApplication::instance()->findChildren<QProcess*>())
        EXPECT_EQ(process->state(), QProcess::NotRunning) << process->program().toStdString();
}

// A headerless CSV names every channel "NA": reading it again finds each
// channel at its own place. Rewritten with one column, the plot of channel 2
// reads none (not channel 1's values) and stays, and the list holds one row;
// with two columns again, each plot reads its own channel and the list holds
// two rows, however often the file changes.
TEST_F(ChangedDataFiles, ChannelsWithoutNamesAreFoundAgainByTheirPlace) {
    data = home / "columns.csv";
    writeBytes(data, "1,10\n2,20\n3,30\n");
    const int32_t before = app().ChannelsList->Count();
    ASSERT_TRUE(app().ChannelsList->AddFile(data.string()));
    ASSERT_EQ(app().ChannelsList->Count(), before + 2);
    std::vector<std::shared_ptr<plots::Plot>> plots;
    for (int32_t c = 1; c <= 2; ++c) {
        plots.push_back(app().Plots->AddByName("OverPlot"));
        ASSERT_TRUE(plots.back());
        plots.back()->Channels()->Add(
            Variant(vb::ObjectRef(app().ChannelsList->Item(Variant(before + c)))));
    }
    auto drawn = [&](int32_t c) {
        return first(*plots[std::size_t(c - 1)]->Channels()->Item(Variant(1)));
    };
    ASSERT_EQ(drawn(1), 1.0);
    ASSERT_EQ(drawn(2), 10.0);
    auto rows = [&] {
        int32_t n = 0;
        for (const auto& c : app().ChannelsList->members())
            n += c->text("FilePath") == data.string();
        return n;
    };
    shell::ChangedDataFiles watch(*session);
    const struct {
        const char* bytes;
        std::optional<double> first, second;
    } changes[] = {
        {"5\n6\n7\n", 5.0, std::nullopt},
        {"8,80\n9,90\n", 8.0, 80.0},
        {"4\n3\n", 4.0, std::nullopt},
        {"7,70\n6,60\n5,50\n4,40\n", 7.0, 70.0},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.bytes);
        writeBytes(data, change.bytes);
        const std::size_t shown = ui.shown.size();
        ui.answers.push_back(Answer::Yes);
        lookAndAsk(watch);
        ASSERT_EQ(ui.shown.size(), shown + 1);
        EXPECT_EQ(ui.shown[shown].text, changedQuestion());
        EXPECT_EQ(drawn(1), change.first);
        EXPECT_EQ(drawn(2), change.second);
        EXPECT_EQ(plots[1]->Channels()->Count(), 1) << "the plot keeps its place for channel 2";
        EXPECT_EQ(rows(), change.second ? 2 : 1) << "one row per channel of the file";
        lookAndAsk(watch);
        EXPECT_EQ(ui.shown.size(), shown + 1) << "asked once for one change";
    }
}

TEST_F(ChangedDataFiles, SaveAsRefusesItsOwnChannelsFileAndReplacesOneThatIsOnlyShown) {
    openAndPlot();
    const std::string before = readBytes(data);
    app().SelectedChannels->Add(Variant(vb::ObjectRef(app().ChannelsList->Item(Variant(2)))));
    auto refusal = [](const fs::path& file) {
        return "Cannot write " + file.string() +
               ": the channels to save are read from that file, and writing it would destroy "
               "them as they are read.\r\nWrite to another name.";
    };
    // By its own name, and by another name of the same file: refused before
    // the question to replace it.
    for (const fs::path& target : {data, home / "." / "data.quf"}) {
        const std::size_t shown = ui.shown.size();
        ui.saveAnswers.push_back({target.string(), 1});
        shell::modMain::SaveDataFileAs(*session);
        ASSERT_EQ(ui.shown.size(), shown + 1) << target;
        EXPECT_EQ(ui.shown.back().text, refusal(target)) << target;
        EXPECT_EQ(readBytes(data), before) << target;
    }
    EXPECT_EQ(listed(2), 2.0);
    EXPECT_EQ(first(*plotted()), 1.0);

    // Channels of another file replace it, after the question, and the list
    // and the plot read it anew: Torque of its new value in place, Speed gone
    // with the old file, Power listed as the new file's.
    const fs::path other = home / "other.quf";
    write(other, {{"Torque (Nm)", 5}, {"Power", 6}});
    ASSERT_TRUE(app().ChannelsList->AddFile(other.string()));
    app().SelectedChannels->Clear();
    for (int32_t i : {3, 4})
        app().SelectedChannels->Add(Variant(vb::ObjectRef(app().ChannelsList->Item(Variant(i)))));
    const auto torque = app().ChannelsList->Item(Variant(1));
    const std::size_t shown = ui.shown.size();
    ui.saveAnswers.push_back({data.string(), 1});
    ui.answers.push_back(Answer::Yes);
    shell::modMain::SaveDataFileAs(*session);
    ASSERT_EQ(ui.shown.size(), shown + 1);
    EXPECT_EQ(ui.shown.back().buttons, shell::Buttons::YesNo) << ui.shown.back().text;
    EXPECT_NE(readBytes(data), before);
    std::vector<std::string> ofData;
    for (const auto& c : app().ChannelsList->members())
        if (c->text("FilePath") == data.string())
            ofData.push_back(c->text("ChanName") + "=" + std::to_string(first(*c).value_or(-1)));
    EXPECT_EQ(ofData, (std::vector<std::string>{"Torque (Nm)=" + std::to_string(5.0),
                                                "Power=" + std::to_string(6.0)}));
    EXPECT_EQ(app().ChannelsList->Item(Variant(1)), torque) << "read in place";
    EXPECT_EQ(plotted()->text("ChanName"), "Torque (Nm)");
    EXPECT_EQ(first(*plotted()), 5.0);
}

} // namespace
