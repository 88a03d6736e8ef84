// Data files changed on disk while their channels are in the lists and a
// plot: the user is asked once per change; Yes reads the channels again
// everywhere, No leaves them unread. Save As does not write over a file
// whose channels are shown.
#include <optional>

#include <QCoreApplication>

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
    // The channel's first value; nullopt when the read is refused.
    static std::optional<double> first(const objects::Channel& c) {
        double value = 0;
        const auto h = KeloHandle(c.Handle());
        if (keloChannelDataSeek(h, 0, "POSITION_ABSOLUTE") != 1 ||
            keloChannelGetDataDouble(h, 1, &value) != 1)
            return std::nullopt;
        return value;
    }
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
    watch.Check();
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
    ASSERT_EQ(ui.shown.size(), shown + 1);
    EXPECT_EQ(ui.shown.back().text, changedQuestion());
    EXPECT_EQ(ui.shown.back().buttons, shell::Buttons::YesNo);
    EXPECT_EQ(listed(1), std::nullopt);
    EXPECT_EQ(first(*plotted()), std::nullopt) << "the plot draws neither old nor new data";
    watch.Check();
    EXPECT_EQ(ui.shown.size(), shown + 1) << "asked once for one change";

    // Changed again: asked again, and Yes reads the channels again by name.
    replace(data, {{"Speed", 200}, {"Torque (Nm)", 100}});
    ui.answers.push_back(Answer::Yes);
    const auto torque = app().ChannelsList->Item(Variant(1));
    watch.Check();
    ASSERT_EQ(ui.shown.size(), shown + 2);
    EXPECT_EQ(app().ChannelsList->Item(Variant(1)), torque);
    EXPECT_EQ(torque->text("ChanName"), "Torque (Nm)");
    EXPECT_EQ(listed(1), 100.0);
    EXPECT_EQ(listed(2), 200.0);
    EXPECT_EQ(plotted()->text("ChanName"), "Torque (Nm)");
    EXPECT_EQ(first(*plotted()), 100.0);
    watch.Check();
    EXPECT_EQ(ui.shown.size(), shown + 2);
}

TEST_F(ChangedDataFiles, SaveAsDoesNotWriteOverAFileWhoseChannelsAreShown) {
    openAndPlot();
    const std::string before = readBytes(data);
    app().SelectedChannels->Add(Variant(vb::ObjectRef(app().ChannelsList->Item(Variant(2)))));
    auto refusal = [](const fs::path& file) {
        return "'" + file.string() +
               "' is open in Tazmero: its channels are in the channel lists or a plot, and are "
               "read from it.\r\nSave to another name, or remove its channels from the lists "
               "and plots first.";
    };
    // By its own name, and by another name of the same file.
    for (const fs::path& target : {data, home / "." / "data.quf"}) {
        ui.saveAnswers.push_back({target.string(), 1});
        ui.answers.push_back(Answer::Yes); // to "Do you want to replace it?", were it asked
        shell::modMain::SaveDataFileAs(*session);
        ASSERT_FALSE(ui.shown.empty()) << target;
        EXPECT_EQ(ui.shown.back().text, refusal(target)) << target;
        EXPECT_EQ(readBytes(data), before) << target;
    }
    EXPECT_EQ(listed(2), 2.0);
    EXPECT_EQ(first(*plotted()), 1.0);
    ui.answers.clear();

    // Another name is written.
    const fs::path other = home / "other.quf";
    const std::size_t shown = ui.shown.size();
    ui.saveAnswers.push_back({other.string(), 1});
    shell::modMain::SaveDataFileAs(*session);
    EXPECT_EQ(ui.shown.size(), shown) << (ui.shown.empty() ? "" : ui.shown.back().text);
    EXPECT_TRUE(fs::exists(other));
}

} // namespace
