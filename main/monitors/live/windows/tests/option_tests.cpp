// The live monitors' option dialogs: what each kind shows, the limit checks
// with their messages, the whole-number rule, and writing the settings
// between the window's unload and load. The models run over the real kernel
// (the channel limits are Kelo objects); the forms through their buttons.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "monitor_test.h"
#include "monitorwindows/option_dialogs.h"

using namespace monitors;
using monitor_test::MonitorTest;

namespace {

// Runs the option dialogs' models and forms against the fixture's one MonitorSettings. A model
// gets the settings through CurrentRTPlot; Open fills its texts, ticks and shown flags from them,
// the test edits those, and Apply writes them back between the host's unload and load. The host
// and the scripted UI record calls and messages, so the tests can also check what did not happen.
// The form tests take the same path through ShowOptions, typed text and button clicks.
struct Shown {
    bool chansPerTab, seconds, maxMin, logScale, pointsOnly, grid;
    bool operator==(const Shown&) const = default;
};

// The fields are filled by position, and all six are bool, so a swapped pair would still compile.
// The order here must stay that of Shown and of the rows in the table below.
Shown shownOf(const PlotOptionsModel& m) {
    return {m.ChansPerTabShown, m.SecondsShown,    m.MaxMinShown,
            m.LogScaleShown,    m.PointsOnlyShown, m.GridShown};
}

} // namespace

TEST_F(MonitorTest, PlotOptionsShowWhatEachKindUses) {
    struct Case {
        const char* kind;
        Shown shown;
    };
    // Each row reads chansPerTab, seconds, maxMin, logScale, pointsOnly, grid. QuvFFT, for
    // instance, shows the tab size, the log scale box and the limits grid, and nothing else.
    const Case cases[] = {
        {"StripChart", {true, true, true, false, false, true}},
        {"QuvStripChart", {true, true, true, false, false, true}},
        {"Overlay", {true, true, true, false, false, true}},
        {"QuvOverlay", {true, true, true, false, false, true}},
        {"XYPlot", {false, false, false, false, true, true}},
        {"QuvXYPlot", {false, false, false, false, true, true}},
        {"QuvFFT", {true, false, false, true, false, true}},
        {"AngularGauge", {false, false, false, false, false, true}},
        {"Annunciator", {true, false, false, false, false, false}},
    };
    auto& m = monitor("StripChart", 2);
    PlotOptionsModel options(host);
    options.CurrentRTPlot = &m;
    // One model is opened for all kinds in turn, so Open has to set every flag anew. XYPlot
    // follows QuvOverlay and fails if the seconds box stays shown from the row before.
    for (const Case& c : cases) {
        m.PlotMode = c.kind;
        options.Open();
        EXPECT_EQ(shownOf(options), c.shown) << c.kind;
        // The annunciator is the one kind without the limits grid, which is why its buttons sit
        // higher and its dialog is shorter.
        const bool annunciator = m.PlotMode == "Annunciator";
        EXPECT_EQ(options.ChansPerTabLabel, annunciator ? "Number Of Columns" : "Channels Per Tab")
            << c.kind;
        EXPECT_EQ(options.ButtonTop, annunciator ? 720 : 4080) << c.kind;
        EXPECT_EQ(options.DialogHeight, annunciator ? 1620 : 4560) << c.kind;
    }
    EXPECT_TRUE(host.calls.empty()) << "opening writes nothing";
}

TEST_F(MonitorTest, PlotOptionsFillFromTheMonitorAndTheGridListsItsChannels) {
    auto& m = monitor("StripChart", 2);
    m.ChansPerTab = 6;
    m.WidthInSeconds = 12.5;
    m.ShowMaxMin = true;
    PlotOptionsModel options(host);
    options.CurrentRTPlot = &m;
    options.Open();
    EXPECT_EQ(options.ChansPerTabText, "6");
    EXPECT_EQ(options.SecondsText, "12.5");
    EXPECT_TRUE(options.MaxMinChecked);
    // Row 0 holds the headings and column 0 the channel names, so channel n is in row n, with
    // FSMin in column 1 and FSMax in column 2.
    EXPECT_EQ(options.Matrix().TextMatrix(0, 1), "FSMin");
    EXPECT_EQ(options.Matrix().TextMatrix(0, 2), "FSMax");
    EXPECT_EQ(options.Matrix().TextMatrix(2, 0), "ch2");
    // The fixture gives channel i the limits -10*i and 10*i, hence -20 and 20 for ch2.
    EXPECT_EQ(options.Matrix().TextMatrix(2, 1), "-20");
    EXPECT_EQ(options.Matrix().TextMatrix(2, 2), "20");

    // An XY plot's box is "No Lines Between Data Points": ticked when the
    // trace is not drawn.
    m.PlotMode = "XYPlot";
    m.TraceVisible = false;
    options.Open();
    EXPECT_TRUE(options.PointsOnlyChecked);
}

TEST_F(MonitorTest, LimitChecksRefuseEqualOrCrossedLimitsWithTheirMessages) {
    auto& m = monitor("StripChart", 1);
    m.RTChans->Item(1)->FSMin = 5;
    m.RTChans->Item(1)->FSMax = 8;
    PlotOptionsModel options(host);
    options.CurrentRTPlot = &m;
    options.Open();
    struct Case {
        int32_t col;
        const char* text;
        const char* message; // "" when taken
    };
    // The rows build on each other and must keep their order. FSMax starts at 8; once 6 is taken,
    // an FSMin of 6 is refused as equal and 7 as crossed, though both would have passed against
    // the 8.
    const Case cases[] = {
        {2, "5", "New FSMax of 5 is not more than FSMin of 5, restoring previous value."},
        {2, "4.5", "New FSMax of 4.5 is not more than FSMin of 5, restoring previous value."},
        {2, "6", ""},
        {1, "6", "New FSMin of 6 is not less than FSMax of 6, restoring previous value."},
        {1, "7", "New FSMin of 7 is not less than FSMax of 6, restoring previous value."},
        {1, "-1", ""},
    };
    // CellChanged returns the message to show, or an empty string when the value was taken.
    for (const Case& c : cases)
        EXPECT_EQ(options.CellChanged(1, c.col, c.text), c.message) << c.col << " " << c.text;
    EXPECT_EQ(options.Matrix().TextMatrix(1, 1), "-1");
    EXPECT_EQ(options.Matrix().TextMatrix(1, 2), "6");

    options.Apply();
    // The typed limits reach the monitor's channel with Apply: -1 and 6 replace the 5 and 8 set at
    // the top.
    EXPECT_EQ(m.RTChans->Item(1)->FSMin, -1.0f);
    EXPECT_EQ(m.RTChans->Item(1)->FSMax, 6.0f);
    EXPECT_EQ(network[0]->FSMax, 10.0f) << "the network channel keeps its own limits";
}

TEST_F(MonitorTest, ApplyWritesShownSettingsBetweenUnloadAndLoad) {
    struct Case {
        const char* typed;
        int16_t chansPerTab;
    };
    // Text without a number, a negative number and one beyond int16_t (40000 is over 32767) all
    // give 1. A half goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4.
    const Case cases[] = {{"abc", 1}, {"2.5", 2}, {"3.5", 4}, {"40000", 1}, {"-3", 1}, {"7", 7}};
    auto& m = monitor("Overlay", 3);
    PlotOptionsModel options(host);
    options.CurrentRTPlot = &m;
    for (const Case& c : cases) {
        // Put back to 4 each round, so that the unload is seen with a value that none of the typed
        // texts gives.
        m.ChansPerTab = 4;
        options.Open();
        options.ChansPerTabText = c.typed;
        host.calls.clear();
        options.Apply();
        EXPECT_EQ(m.ChansPerTab, c.chansPerTab) << c.typed;
        // The host notes the tab size it sees at each call. The old 4 at the unload and the new
        // number at the load prove that the write falls between the two.
        EXPECT_EQ(host.calls,
                  (std::vector<std::string>{"Unload 4", "Load " + std::to_string(c.chansPerTab)}))
            << c.typed;
    }
    // The model is not opened again here; it still holds the Overlay monitor from the last round
    // of the loop.
    options.SecondsText = "12.5 s";
    options.MaxMinChecked = false;
    EXPECT_EQ(options.Apply(), "");
    EXPECT_EQ(m.WidthInSeconds, 12.5) << "the leading number";
    EXPECT_FALSE(m.ShowMaxMin);
    // A chart without width is refused before anything is written.
    for (const char* typed : {"0", "-2", "abc"}) {
        options.SecondsText = typed;
        // A probe for partial writes: ShowMaxMin is false by now, so it would turn true if Apply
        // wrote anything before refusing the width.
        options.MaxMinChecked = true;
        host.calls.clear();
        EXPECT_EQ(options.Apply(), "Width In Seconds must be more than 0.") << typed;
        EXPECT_EQ(m.WidthInSeconds, 12.5) << typed;
        EXPECT_FALSE(m.ShowMaxMin) << typed;
        EXPECT_TRUE(host.calls.empty()) << typed;
    }

    // An XY plot writes only its line setting.
    m.PlotMode = "XYPlot";
    m.WidthInSeconds = 30;
    m.ShowMaxMin = m.LogScale = true;
    m.ChansPerTab = 1;
    options.Open();
    // The typed 9 and 1 differ from the monitor's 1 and 30, so writing either of these hidden
    // boxes would show below.
    options.ChansPerTabText = "9";
    options.SecondsText = "1";
    options.PointsOnlyChecked = true;
    options.Apply();
    EXPECT_EQ(m.WidthInSeconds, 30);
    EXPECT_TRUE(m.ShowMaxMin);
    EXPECT_TRUE(m.LogScale);
    EXPECT_EQ(m.ChansPerTab, 1);
    // The box has the opposite sense of the setting: ticked means that the trace is not drawn.
    EXPECT_FALSE(m.TraceVisible);
}

TEST_F(MonitorTest, PickKeepsTypedLimitsOfChannelsPickedAgain) {
    auto& m = monitor("StripChart", 2);
    PlotOptionsModel options(host);
    options.CurrentRTPlot = &m;
    options.Open();
    // Row 2, column 2 is the FSMax of ch2, which was 20. The new value is in the dialog but has
    // not been applied.
    ASSERT_EQ(options.CellChanged(2, 2, "99"), "");
    options.ChansPerTabText = "3";
    // The picker drops ch1 and adds a new channel after ch2.
    host.pick = [this](testcontrol::MonitorSettings& mon) {
        // Taken before Clear, since the list has no second item afterwards.
        auto kept = mon.RTChans->Item(2);
        mon.RTChans->Clear();
        // Add is given the network channel behind the old one and returns the monitor's new
        // channel over it, whose limit is then set.
        mon.RTChans->Add(kept->SourceChan())->FSMax = kept->FSMax;
        mon.RTChans->Add(networkChannel("new", -1, 1));
    };
    options.Pick();
    EXPECT_EQ(host.calls, std::vector<std::string>{"Pick"});
    // The heading row, ch2 and the new channel. ch2 has moved from row 2 to row 1, and its typed
    // limit has to move with it.
    EXPECT_EQ(options.Matrix().rows(), 3);
    EXPECT_EQ(options.Matrix().TextMatrix(1, 0), "ch2");
    EXPECT_EQ(options.Matrix().TextMatrix(1, 2), "99") << "typed, not yet applied";
    EXPECT_EQ(options.Matrix().TextMatrix(2, 0), "new");
    EXPECT_EQ(options.ChansPerTabText, "3") << "the boxes keep what was typed";
    options.Apply();
    EXPECT_EQ(m.RTChans->Item(1)->FSMax, 99.0f);
    EXPECT_EQ(m.ChansPerTab, 3);
}

TEST_F(MonitorTest, LimitsFollowTheirChannelsNamesWhenTheListChangedUnderTheDialog) {
    auto& m = monitor("StripChart", 3);
    PlotOptionsModel options(host);
    options.CurrentRTPlot = &m;
    options.Open();
    ASSERT_EQ(options.CellChanged(2, 2, "77"), "");
    // A script moves ch2 to the front and drops ch3 while the dialog is open.
    m.RTChans->Move(2, -1);
    m.RTChans->Remove(3);
    // The grid still lists ch1, ch2, ch3 while the monitor now has ch2, ch1. Matched by position,
    // the 77 of row 2 would land on ch1; matched by name it reaches ch2, now the first, and the
    // row of ch3 finds no channel.
    options.Apply();
    EXPECT_EQ(m.RTChans->Item(1)->ChanName, "ch2");
    EXPECT_EQ(m.RTChans->Item(1)->FSMax, 77.0f);
    EXPECT_EQ(m.RTChans->Item(2)->FSMax, 10.0f);
}

TEST_F(MonitorTest, StreamingBarsPickChannelsAndMaxMins) {
    auto& m = monitor("StripChart", 1);
    // Set before Open, which is where the models take up the streaming state; the table model
    // below is opened again after each change for the same reason.
    host.streaming = true;
    PlotOptionsModel plot(host);
    plot.CurrentRTPlot = &m;
    plot.Open();
    EXPECT_FALSE(plot.PickEnabled);
    EXPECT_FALSE(plot.MaxMinEnabled);

    m.PlotMode = "Table";
    TableOptionsModel table(host);
    table.CurrentRTPlot = &m;
    table.Open();
    // The table dialog hides its pick button while streaming, where the plot dialog keeps it and
    // disables it.
    EXPECT_FALSE(table.PickShown);
    host.streaming = false;
    table.Open();
    EXPECT_TRUE(table.PickShown);
    m.PlotMode = "TableAll";
    table.Open();
    EXPECT_FALSE(table.PickShown) << "a TableAll monitor shows every ticked channel";
}

TEST_F(MonitorTest, TableOptionsTakeWholeNumbersAndTheWorkspaceForZero) {
    auto& m = monitor("Table", 3);
    m.TableRows = 25;
    m.TableCols = 50;
    TableOptionsModel table(host);
    table.CurrentRTPlot = &m;
    table.Open();
    EXPECT_EQ(table.TableRowsText, "25");
    EXPECT_EQ(table.TableColsText, "50");
    struct Case {
        const char *rows, *cols;
        int16_t tableRows, tableCols;
    };
    // 0, text without a number and a negative number take the workspace sizes, which RecordingHost
    // answers with 32 rows and 150 columns. 99999 does not fit int16_t and gives 1 instead. Halves
    // go to the even neighbour, as for the channels per tab.
    const Case cases[] = {
        {"0", "abc", 32, 150}, {"2.5", "3.5", 2, 4}, {"99999", "-1", 1, 150}, {"7", "8", 7, 8}};
    for (const Case& c : cases) {
        table.TableRowsText = c.rows;
        table.TableColsText = c.cols;
        host.calls.clear();
        table.Apply();
        EXPECT_EQ(m.TableRows, c.tableRows) << c.rows;
        EXPECT_EQ(m.TableCols, c.tableCols) << c.cols;
        // One unload and one load for each Apply.
        EXPECT_EQ(host.calls.size(), 2u);
    }
}

// Puts the tests that drive real forms into a suite of their own, with the same set-up as the
// model tests.
class OptionDialogTest : public MonitorTest {
  protected:
    using MonitorTest::typeInGrid;
};

TEST_F(OptionDialogTest, PlotDialogButtonsApplyCancelAndExplainRefusedLimits) {
    auto& m = monitor("StripChart", 2);
    MonitorOptionWindows windows(nullptr, &host);
    // The second argument picks the dialog: false opens the plot options, true the table options.
    windows.ShowOptions(m, false, "Edit Monitor #1");
    frmRTPlotOptions& d = windows.plot;
    // Asserted first because Qt reports a child widget as visible only while its window is, so the
    // checks below mean nothing on a hidden dialog.
    ASSERT_TRUE(d.isVisible());
    EXPECT_EQ(d.windowTitle(), "Edit Monitor #1");
    EXPECT_TRUE(d.Seconds->isVisible());
    EXPECT_FALSE(d.LogScale->isVisible());
    EXPECT_EQ(d.egrid->TextMatrix(1, 0), "ch1");

    // With one dialog open, a second monitor opens nothing.
    testcontrol::MonitorSettings other;
    other.PlotMode = "Table";
    windows.ShowOptions(other, true, "Edit Monitor #2");
    EXPECT_FALSE(windows.table.isVisible());

    // ch1 runs from -10 to 10, so an FSMax of -10 equals its FSMin and is refused. The message
    // arrives in the scripted UI's list, so no box waits for an answer.
    typeInGrid(*d.egrid, 1, 2, "-10");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text,
              "New FSMax of -10 is not more than FSMin of -10, restoring previous value.");
    EXPECT_EQ(d.egrid->TextMatrix(1, 2), "10") << "the cell keeps its old value";
    typeInGrid(*d.egrid, 1, 2, "15");
    EXPECT_EQ(d.egrid->TextMatrix(1, 2), "15");

    d.ChansPerTab->setText("1");
    QTest::mouseClick(d.ApplyButton, Qt::LeftButton);
    EXPECT_TRUE(d.isVisible()) << "Apply keeps the dialog open";
    // Apply takes both the text box and the limit typed in the grid.
    EXPECT_EQ(m.ChansPerTab, 1);
    EXPECT_EQ(m.RTChans->Item(1)->FSMax, 15.0f);

    d.ChansPerTab->setText("5");
    QTest::mouseClick(d.CancelButton, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(m.ChansPerTab, 1) << "Cancel keeps what Apply wrote and writes nothing";

    windows.ShowOptions(m, false, "Edit Monitor #1");
    QTest::mouseClick(d.HelpButton, Qt::LeftButton);
    EXPECT_EQ(ui.helpTopics, std::vector<std::string>{"TestControl_LiveMonitors.html#"});
    d.ChansPerTab->setText("2");
    // OK writes like Apply and then closes. The dialog object stays and is shown again by the next
    // ShowOptions.
    QTest::mouseClick(d.OKButton, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(m.ChansPerTab, 2);
    windows.ShowOptions(m, false, "Edit Monitor #1");
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible()) << "Esc is Cancel";
}

TEST_F(OptionDialogTest, AnnunciatorDialogIsShortAndAFailingWindowIsReported) {
    auto& m = monitor("Annunciator", 2);
    MonitorOptionWindows windows(nullptr, &host);
    windows.ShowOptions(m, false, "Edit Monitor #1");
    frmRTPlotOptions& d = windows.plot;
    EXPECT_FALSE(d.egrid->isVisible());
    EXPECT_EQ(d.Label1->text(), "Number Of Columns");
    // The short dialog must still hold its whole button row.
    EXPECT_GT(d.height(), d.OKButton->geometry().bottom());
    EXPECT_LT(d.height(), d.width() / 2) << "1620 of 5640 twips";

    // A picker that fails reaches the user as a message, never Qt.
    host.pick = [](testcontrol::MonitorSettings&) { throw std::runtime_error("no network"); };
    // The exception has to be caught inside the click handler, because Qt does not support
    // exceptions passing through its event loop. The message puts the action's name before the
    // exception's text.
    QTest::mouseClick(d.Pick, Qt::LeftButton);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "Pick Channels: no network");
    EXPECT_TRUE(d.KeepInFront);
    windows.HideOptions();
    EXPECT_FALSE(windows.OptionsVisible());
}

TEST_F(OptionDialogTest, TableDialogWritesItsCombosAndStaysInFront) {
    auto& m = monitor("Table", 2);
    m.TableRows = 25;
    m.TableCols = 50;
    MonitorOptionWindows windows(nullptr, &host);
    windows.ShowOptions(m, true, "Edit Monitor #1");
    frmRTTableOptions& d = windows.table;
    ASSERT_TRUE(d.isVisible());
    EXPECT_EQ(d.windowTitle(), "Edit Monitor #1");
    EXPECT_EQ(d.TableRows->count(), 3);
    EXPECT_EQ(d.TableCols->itemText(2), "150");
    EXPECT_EQ(d.TableRows->currentText(), "25");
    EXPECT_TRUE(d.Timer1.isActive());
    // The combos are editable, so a number can be typed as well as chosen. The 0 goes through the
    // same rule as in the model test and ends as the host's 32.
    d.TableRows->setEditText("0");
    d.TableCols->setEditText("100");
    QTest::mouseClick(d.OKButton, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(m.TableRows, 32) << "0 takes the workspace option";
    EXPECT_EQ(m.TableCols, 100);
}
