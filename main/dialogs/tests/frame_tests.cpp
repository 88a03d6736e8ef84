// The dialog frame through the rainflow / peak-valley matrix dialog in the
// main window: a user's run from the menu to the histogram plots, the buttons,
// the deferred close that waits for a run, a failed save, the export texts.
#include <QToolBar>

#include <fstream>
#include <sstream>

#include "dialog_window_test.h"
#include "dialogs/pv_matrix_dialog.h"
#include "left_beside.h"
#include "vbrt/conversions.h"

namespace {

using dialogs::anPVMatrix;
using dialogs_test::DialogWindowTest;
namespace fs = std::filesystem;

// Both entries open the same class, anPVMatrix, so the cast in openFromMenu cannot tell a wrong
// entry from the right one. The tests that care compare the caption or the help topic.
const QStringList kRainflowMenu = {"&Tools", "Data&Modes", "&Rainflow..."};
const QStringList kMatrixMenu = {"&Tools", "Data&Modes", "PV &Matrix..."};

// Binary mode keeps every "\r\n" as two characters on each platform, which the export test
// compares byte for byte. A file that does not open gives "", the same as an empty one.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using FrameTest = DialogWindowTest;

TEST_F(FrameTest, RainflowFromTheMenuOnTwoChannelsWritesTheResultAndOpensItsHistogramPlots) {
    setWorkspaceFlag("AutomaticPlots", true);
    // A matrix of ranges and means: the user takes the two-dimensional view offered.
    int asked = 0;
    session.onHistogramCompression = [&](objects::Channel&) { return ++asked, true; };
    openExample();
    auto* dialog = openFromMenu<anPVMatrix>(kRainflowMenu);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->visible());
    EXPECT_EQ(dialog->caption(), "Rainflow");
    pickChannels({1, 2});
    ASSERT_EQ(session.app->SelectedChannels->Count(), 2);
    // The channels were picked after the dialog opened, so it has to become active again to take
    // over the new selection.
    activate(*dialog);
    dialog->NumBins->setEditText("16");
    click(dialog->Analyze);

    // Nothing waits here: the run happens inside the click, so the output name is already set when
    // the click returns.
    const std::string output = dialog->analysis()->Output();
    ASSERT_FALSE(output.empty());
    EXPECT_TRUE(fs::exists(output)) << output;
    EXPECT_EQ(fs::path(output).parent_path(), fs::path(session.state.outputFilesDir));
    EXPECT_EQ(leftBeside(fs::path(output).parent_path()), std::vector<std::string>{});
    // One histogram plot for each result channel, and the result is listed.
    objects::ChannelsCollection result;
    result.Init();
    ASSERT_TRUE(result.AddFile(output));
    // The expected number of plots is read from the result file itself, through a collection
    // separate from the application's list. It is copied before Delete because the plots are
    // compared after it.
    const int channels = result.Count();
    result.Delete();
    EXPECT_GE(channels, 2);
    EXPECT_EQ(session.app->Plots->Count(), channels);
    EXPECT_EQ(plotWindows(), channels);
    bool listed = false;
    for (const auto& c : session.app->ChannelsList->members())
        listed = listed || c->text("FilePath") == output;
    EXPECT_TRUE(listed);
    // The settings on screen went into the object before the run, and the
    // controls are enabled again.
    EXPECT_EQ(
        vb::CLng(dialog->analysis()->HistDimensions()->Item(vb::Variant(1))->value("NumBins")), 16);
    EXPECT_TRUE(dialog->Analyze->isEnabled());
    EXPECT_TRUE(dialog->NumBins->isEnabled());
}

TEST_F(FrameTest, TheMatrixDialogAnalyzesNothingWithoutSelectionAndNoResultWithoutAName) {
    openExample();
    auto* dialog = openFromMenu<anPVMatrix>(kMatrixMenu);
    ASSERT_NE(dialog, nullptr);
    // Messages are compared with the count before the click, so whatever opening the dialog showed
    // does not matter.
    const std::size_t shown = ui.shown.size();
    click(dialog->Analyze);
    EXPECT_EQ(ui.shown.size(), shown) << "no message without a selection";
    EXPECT_TRUE(dialog->analysis()->Output().empty());

    // Result names asked for, and the question cancelled: nothing runs.
    setWorkspaceFlag("AutomaticOutputNames", false);
    pickChannels({1});
    activate(*dialog);
    // The answer is queued before the click because the question is asked and answered inside it.
    // The empty name stands for a cancelled question.
    ui.saveAnswers.push_back({"", 0});
    click(dialog->Analyze);
    EXPECT_TRUE(dialog->analysis()->Output().empty());
    // Stops the test here if no question was asked, since back() on an empty list is undefined.
    ASSERT_FALSE(ui.saveRequests.empty());
    EXPECT_EQ(ui.saveRequests.back().DialogTitle, "Save Analysis Result");
    EXPECT_TRUE(dialog->Analyze->isEnabled());
    EXPECT_TRUE(dialog->HelpButton->isEnabled());

    // A chosen name is where the result goes.
    const std::string chosen = (home / "chosen.quf").string();
    ui.saveAnswers.push_back({chosen, 0});
    click(dialog->Analyze);
    EXPECT_EQ(dialog->analysis()->Output(), chosen);
    EXPECT_TRUE(fs::exists(chosen));
}

TEST_F(FrameTest, AClosePressedDuringARunTakesEffectAfterIt) {
    openExample();
    auto* dialog = openFromMenu<anPVMatrix>(kRainflowMenu);
    ASSERT_NE(dialog, nullptr);
    pickChannels({1});
    activate(*dialog);
    // Taken after the example is open, so its channels are not mistaken for the result at the end.
    const int32_t listed = session.app->ChannelsList->Count();
    bool closedDuringRun = false, pressed = false;
    // Progress may be shown many times in one run, but the close is pressed once. The flag is set
    // before closing, so a display raised by the close itself returns at once.
    display.onShow = [&](const std::string&) {
        if (pressed)
            return;
        pressed = true;
        // The close box, then the main window's close tick, while the engine runs.
        dialog->window()->close();
        window.tickPendingClose();
        // Only recorded here and checked after the click. No analysis left at this point would
        // mean the dialog was dropped under its own running engine.
        closedDuringRun = session.app->Analyses->Count() == 0;
    };
    click(dialog->Analyze);
    // Without this, closedDuringRun would be false simply because the hook was never called, and
    // the next check would prove nothing.
    ASSERT_TRUE(pressed) << "the run showed no progress";
    EXPECT_FALSE(closedDuringRun);
    // The run finished and listed its result; the close came after it.
    window.tickPendingClose();
    EXPECT_EQ(session.app->Analyses->Count(), 0);
    int results = 0;
    // rfind with position 0 tests for a prefix: "Rainflow_1.quf" gives 0 and counts,
    // "my_Rainflow_1.quf" gives npos and does not. Exactly one such file shows that the early
    // close neither lost the result nor caused a second run.
    for (const auto& entry : fs::directory_iterator(session.state.outputFilesDir))
        results += entry.path().filename().string().rfind("Rainflow_", 0) == 0 ? 1 : 0;
    EXPECT_EQ(results, 1);
    EXPECT_GT(session.app->ChannelsList->Count(), listed) << "the result is listed";
}

TEST_F(FrameTest, OkSavesTheDefaultsAndCancelDoesNotAFailedSaveKeepsTheDialogOpen) {
    auto* dialog = openFromMenu<anPVMatrix>(kRainflowMenu);
    ASSERT_NE(dialog, nullptr);
    dialog->Hysteresis->setEditText("2.5");
    click(dialog->CancelButton);
    // The button leaves the close pending and the tick carries it out. The old pointer is not used
    // after this; it is assigned again when the dialog is reopened.
    window.tickPendingClose();
    EXPECT_EQ(session.app->Analyses->Count(), 0);
    // A lambda, so that each check looks the defaults up afresh: Hysteresis must read 0 after
    // Cancel and 2.5 after OK.
    auto defaults = [] {
        return objects::modKELOapi::GetPropObject(objects::context().workspace, "RainflowUI", "",
                                                  -1, 0);
    };
    EXPECT_EQ(vb::CDbl(objects::modKELOapi::GetPropDouble(defaults(), "Hysteresis", "", -1, 0.0)),
              0.0);

    dialog = openFromMenu<anPVMatrix>(kRainflowMenu);
    ASSERT_NE(dialog, nullptr);
    // The cancelled 2.5 must not come back on screen either; otherwise the OK below could pass
    // without the new text being taken.
    EXPECT_EQ(dialog->Hysteresis->currentText(), "0");
    dialog->Hysteresis->setEditText("2.5");
    click(dialog->OKButton);
    window.tickPendingClose();
    EXPECT_EQ(session.app->Analyses->Count(), 0);
    EXPECT_EQ(vb::CDbl(objects::modKELOapi::GetPropDouble(defaults(), "Hysteresis", "", -1, 0.0)),
              2.5);

    // A dialog over an analysis file whose folder has gone: OK says so and stays.
    const fs::path folder = home / "gone";
    fs::create_directories(folder);
    const std::string file = (folder / "rain.ana").string();
    {
        // This analysis serves only to write the file, and is deleted before the dialog is opened
        // from it.
        analysis::Analysis a;
        ASSERT_TRUE(a.Create("Rainflow"));
        ASSERT_TRUE(a.Save(file));
        a.Delete();
    }
    session.app->Analyses->AddDialogFromFile(file);
    analysis::CurrentAnalysis()->ShowDialog(-1);
    dialog = dynamic_cast<anPVMatrix*>(analysis::CurrentAnalysis()->Dialog());
    ASSERT_NE(dialog, nullptr);
    // The folder goes only now, because opening the dialog had to read the file. The save on OK
    // then has no place to write to.
    fs::remove_all(folder);
    const std::size_t shown = ui.shown.size();
    click(dialog->OKButton);
    window.tickPendingClose();
    // The tick has just given a pending close its chance, so one remaining analysis shows that
    // none was requested. It is an ASSERT because the dialog is used again below.
    ASSERT_EQ(session.app->Analyses->Count(), 1);
    ASSERT_GT(ui.shown.size(), shown);
    EXPECT_NE(lastMessage().find("was not saved"), std::string::npos) << lastMessage();
    EXPECT_TRUE(dialog->visible());
}

TEST_F(FrameTest, ExportWritesTheAnalysisFileOrTheDataModeTextsHelpOpensTheTypesPage) {
    auto* dialog = openFromMenu<anPVMatrix>(kRainflowMenu);
    ASSERT_NE(dialog, nullptr);
    dialog->Hysteresis->setEditText("1.5");
    // Cancelled: nothing written.
    click(dialog->ExportButton);
    ASSERT_EQ(ui.saveRequests.size(), 1U);
    EXPECT_EQ(ui.saveRequests[0].DialogTitle, "Export Rainflow Analysis");
    EXPECT_EQ(ui.saveRequests[0].Filters,
              (std::vector<std::string>{dialogs::kAnalysisFileFilter, dialogs::kYolFilter,
                                        dialogs::kOstrelFilter}));

    const std::string ana = (home / "r.ana").string(), yol = (home / "r.yol").string(),
                      ini = (home / "r.ini").string();
    // The number beside the name follows the filter list checked above, counted from one: 1 is the
    // analysis file, 2 and 3 are the two text formats.
    ui.saveAnswers.push_back({ana, 1});
    click(dialog->ExportButton);
    objects::keloObject saved;
    ASSERT_TRUE(saved.Load(ana));
    // The 1.5 was only typed, never confirmed with OK, so the export has to take the values on
    // screen.
    EXPECT_EQ(vb::CDbl(saved.value("Hysteresis")), 1.5);
    saved.Delete();

    ui.saveAnswers.push_back({yol, 2});
    click(dialog->ExportButton);
    const std::string text = "[DataItem]\r\nPrefix=RANFLW\r\nNodeName=192.168.0.100\r\n"
                             "ID=new_RANFLW\r\nInputChs =1\r\nInputCh_1=twanger\r\n"
                             "Connector=N / a\r\nTrigCond=None\r\nTrigChan=\r\n";
    // The file holds one line break more than the message shown. The third format adds an ObjectID
    // line before that blank line.
    EXPECT_EQ(fileBytes(yol), text + "\r\n");
    EXPECT_EQ(lastMessage(), text) << "the text is shown before it is written";

    ui.saveAnswers.push_back({ini, 3});
    click(dialog->ExportButton);
    EXPECT_EQ(fileBytes(ini), text + "ObjectID=0\r\n\r\n");
    EXPECT_TRUE(dialog->visible()) << "Export does not close the dialog";

    click(dialog->HelpButton);
    EXPECT_EQ(ui.helpTopics, std::vector<std::string>{"Rainflow"});

    // The toolbar's key opens the other kind of the same form, with its own page.
    QAction* key = nullptr;
    // The action is found by its object name, not by a menu path. With no match key stays null and
    // the ASSERT below stops the test.
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (action->objectName() == "PVMatrix")
                key = action;
    ASSERT_NE(key, nullptr);
    key->trigger();
    QApplication::processEvents();
    auto* matrix = dynamic_cast<anPVMatrix*>(analysis::CurrentAnalysis()->Dialog());
    ASSERT_NE(matrix, nullptr);
    // The first dialog is still open, so two different pointers mean two dialogs side by side, not
    // one that changed its kind.
    EXPECT_NE(matrix, dialog);
    EXPECT_EQ(matrix->caption(), "PVMatrix");
    click(matrix->HelpButton);
    EXPECT_EQ(ui.helpTopics.back(), "PVMatrix");
}

TEST_F(FrameTest, UseTriggerEnablesTheTriggerListsAndTheChannelListFollowsTheSelection) {
    openExample();
    // Picked before the dialog opens, so the trigger list must be filled from the selection
    // already there; the change further down tests the refresh.
    pickChannels({2, 3});
    auto* dialog = openFromMenu<anPVMatrix>(kMatrixMenu);
    ASSERT_NE(dialog, nullptr);
    auto* type = dialog->form()->findChild<QComboBox*>("TriggerType");
    auto* channel = dialog->form()->findChild<QComboBox*>("TriggerChannel");
    auto* use = dialog->form()->findChild<QCheckBox*>("UseTrigger");
    ASSERT_TRUE(type && channel && use);
    EXPECT_FALSE(type->isEnabled());
    click(use);
    EXPECT_TRUE(type->isEnabled());
    EXPECT_TRUE(channel->isEnabled());
    ASSERT_EQ(channel->count(), 2);
    // The first entry starts with 0 although the first pick is 2, so the number is not the one
    // picked. Only four characters are compared, which leaves the rest of the entry free.
    EXPECT_EQ(channel->itemText(0).left(4), "0 - ");
    click(use);
    EXPECT_FALSE(channel->isEnabled());

    pickChannels({1, 2, 3});
    activate(*dialog);
    EXPECT_EQ(channel->count(), 3) << "UpdateSelectedChannels when the dialog became active";
}

} // namespace
