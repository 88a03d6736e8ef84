/*
 * Drives the channel list window as a user would, by commands, clicks, keys and dialogs, and
 * checks what it leaves in the session. Answers for file, save and popup prompts are queued in
 * `ui` before the command that asks, and the requests are read back from it afterwards. Two
 * numberings run through the tests: a view position counts the rows shown, while a row's `source`
 * is the channel's place in the collection, and both start at 1. Picks are compared in the order
 * they were made, so an expected list is usually not in row order.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>
#include <functional>
#include <sstream>

#include "analysis/analysis.h"
#include "analysis/binders.h"
#include "channels/chan_filter.h"
#include "channels/chan_filter_dialog.h"
#include "channels_test.h"
#include "objects/channel.h"
#include "objects/kelo_api.h"
#include "vbrt/conversions.h"

namespace {

using channels_test::ChanListTest;
using Rows = std::vector<int32_t>;

// Empty pieces are kept, so "a\t\tb" gives three cells and a text that ends with the separator
// gives one more, empty piece at the end. The column counts below depend on that. `by` must not be
// empty: `find` would then match at the same place each time and the loop would not end.
std::vector<std::string> split(const std::string& text, const std::string& by) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(by, from)) != std::string::npos; from = at + by.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

// Lists the collection numbers of the rows on view in tab 0, top to bottom. With channel 4
// filtered out the result is 1, 2, 3, 5 and so on, which is how a test sees both what is hidden
// and how the rest is ordered.
Rows shownSources(channels::frmChanList& w) {
    Rows rows;
    auto& view = w.listView(0);
    for (int32_t p = 1; p <= view.count(); ++p)
        rows.push_back(view.list().row(p).source);
    return rows;
}

// Names each channel by file and channel number, such as "a.quf:3". The file name is needed
// because the tests load two copies of one recording, whose channel numbers repeat; the copies
// must therefore have different names.
std::vector<std::string> chanNums(objects::ChannelsCollection& list) {
    std::vector<std::string> out;
    for (auto& c : list.members())
        out.push_back(c->text("FileName") + ":" + c->text("ChanNum"));
    return out;
}

TEST_F(ChanListTest, TwoFilesOpenedGiveOneTableLinePerChannelAndPicksKeepTheirOrder) {
    std::string a = copyOfExample("a.quf"), b = copyOfExample("b.quf");
    // Both answers are queued first, one for each Open below.
    ui.fileAnswers = {a, b};
    window->DispatchCommand("Open");
    window->DispatchCommand("Open");
    ASSERT_EQ(ui.fileRequests.size(), 2u);
    EXPECT_EQ(ui.fileRequests[0].title, "Load Channels List");
    auto& list = *session->app->ChannelsList;
    // Both files are copies of one recording, so each holds k channels: 1 to k come from a.quf and
    // k + 1 to 2k from b.quf. At least 3 are needed so that row 3 still belongs to the first file.
    int32_t k = list.Count() / 2;
    ASSERT_GE(k, 3) << "the example recording has fewer channels than the test needs";

    // The table: CR LF after every line, one cell per column key.
    const std::string& table = window->ChanListStrings[0];
    ASSERT_GE(table.size(), 2u);
    EXPECT_EQ(table.substr(table.size() - 2), "\r\n");
    // The last CR LF is cut off before splitting; otherwise an empty piece would follow the last
    // channel and the count would be 2k + 1.
    auto lines = split(table.substr(0, table.size() - 2), "\r\n");
    ASSERT_EQ(int32_t(lines.size()), 2 * k);
    auto obj = list.obj();
    int32_t columns = obj->size("ColumnKeys");
    EXPECT_EQ(obj->size("ColumnHeadings"), columns);
    EXPECT_EQ(obj->size("ColumnWidths"), columns);
    for (const auto& line : lines)
        EXPECT_EQ(int32_t(split(line, "\t").size()), columns) << line;
    EXPECT_EQ(split(lines[0], "\t")[0], "a.quf");
    // `lines` counts from 0, so `lines[k]` is channel k + 1, the first of the second file.
    EXPECT_EQ(split(lines[k], "\t")[0], "b.quf");
    EXPECT_EQ(window->listView(0).count(), 2 * k);

    // Picks in the order made, whatever the row order.
    click(3);
    click(1, Qt::ControlModifier);
    // Row k + 2 is the second channel of b.quf, hence the "b.quf" and "2" expected of the last
    // pick. The picks come back as 3, 1, k + 2; in row order the first two would be swapped.
    click(k + 2, Qt::ControlModifier);
    auto& selected = *session->app->SelectedChannels;
    ASSERT_EQ(selected.Count(), 3);
    auto members = selected.members();
    EXPECT_EQ(members[0]->text("ChanNum"), "3");
    EXPECT_EQ(members[1]->text("ChanNum"), "1");
    EXPECT_EQ(members[2]->text("FileName"), "b.quf");
    EXPECT_EQ(members[2]->text("ChanNum"), "2");
    EXPECT_EQ(selected.SelectionSource, "ChanList0");
    EXPECT_EQ(window->key(), "ChanList0");
    EXPECT_TRUE(window->buttonEnabled("CrossPlot"));

    // A click without Ctrl replaces the three picks by one. That leaves the single plot available
    // and turns off the plots that pair channels.
    click(2);
    EXPECT_EQ(selected.Count(), 1);
    EXPECT_TRUE(window->buttonEnabled("SinglePlot"));
    EXPECT_TRUE(window->buttonEnabled("Metadata"));
    EXPECT_FALSE(window->buttonEnabled("CrossPlot"));
    EXPECT_FALSE(window->buttonEnabled("XYXYMultiPlot"));

    // Changing tabs empties the selection, so the plot buttons go off until something is picked in
    // the new tab, and the window's key and title follow the tab.
    window->EnterTab(1);
    EXPECT_EQ(window->key(), "ChanList1");
    EXPECT_EQ(window->windowTitle(), "[Active] Output Channels List");
    EXPECT_EQ(selected.Count(), 0);
    EXPECT_FALSE(window->buttonEnabled("SinglePlot"));
}

TEST_F(ChanListTest, TableCellsOfEveryKeyFamilyAreTheChannelsOwnValues) {
    auto& list = *session->app->ChannelsList;
    ASSERT_TRUE(list.AddFile(shell_test::exampleFile()));
    auto first = list.Item(vb::Variant(int32_t(1)));
    ASSERT_GT(first->NumKeywords(), 0) << "the example has no channel keywords";
    // The file keyword column needs a keyword to read, so one is added when the recording brings
    // none. This must come before `FileKeywordName(1)` is asked for.
    if (first->NumFileKeywords() == 0)
        first->setFileKeyword("Site", "Proving ground, north loop");
    std::string chanKey = first->KeywordName(1), fileKey = first->FileKeywordName(1);
    auto obj = list.obj();
    // The default columns are cleared first so that the table holds just these six. Each key is a
    // family, the mark "!_!" and a name; the last has a family that does not exist.
    obj->Clear("ColumnKeys");
    std::vector<std::string> keys = {"CHANPROP!_!ChanName",  "CHANPROP!_!RunNum",
                                     "DIMPROP!_!AxisUnits",  "CHANKEY!_!" + chanKey,
                                     "FILEKEY!_!" + fileKey, "NOFAMILY!_!X"};
    for (size_t i = 0; i < keys.size(); ++i)
        obj->setValue("ColumnKeys", int32_t(i), vb::Variant(keys[i]));
    // The table text is formed from the new keys before the view is refreshed, the same order used
    // wherever a test changes a list directly.
    window->FormChanListString(0);
    window->UpdateChanList(0);
    auto lines = split(window->ChanListStrings[0], "\r\n");
    // Here the final CR LF is left in place, so the split gives one empty piece beyond the
    // channels.
    ASSERT_EQ(int32_t(lines.size()), list.Count() + 1);
    for (int32_t n = 1; n <= list.Count(); ++n) {
        auto c = list.Item(vb::Variant(n));
        auto cells = split(lines[n - 1], "\t");
        ASSERT_EQ(cells.size(), keys.size());
        EXPECT_EQ(cells[0], c->text("ChanName"));
        EXPECT_EQ(cells[1], c->text("RunNum"));
        // The axis column reads the units of dimension 1.
        EXPECT_EQ(cells[2], vb::CStr(c->dimensionProperty("Units", 1)));
        EXPECT_EQ(cells[3], c->Keyword(chanKey));
        EXPECT_EQ(cells[4], c->FileKeyword(fileKey));
        // An unknown family yields an empty cell, not a missing one, so the later columns would
        // keep their places.
        EXPECT_EQ(cells[5], "");
    }
    // A property column gets a readable heading, while a keyword column is headed by the keyword
    // itself.
    EXPECT_EQ(vb::CStr(obj->value("ColumnHeadings", 0)), "Channel Name");
    EXPECT_EQ(vb::CStr(obj->value("ColumnHeadings", 3)), chanKey);
    // The column types decide the sort.
    EXPECT_EQ(first->MetaDataType(keys[1]), "LONG");
}

TEST_F(ChanListTest, FilterBoxAndDialogShowAndColourTheRows) {
    std::string a = copyOfExample("a.quf"), b = copyOfExample("b.quf");
    window->LoadFile(a);
    window->LoadFile(b);
    auto& list = *session->app->ChannelsList;
    int32_t k = list.Count() / 2;

    // One row per file is left, its first channel. With 5 channels in each file the sources shown
    // would be 1 and 6.
    window->SelectMethodClick(1); // "Show Only Files"
    EXPECT_EQ(shownSources(*window), (Rows{1, k + 1}));
    window->SelectMethodClick(0);
    EXPECT_EQ(int32_t(shownSources(*window).size()), 2 * k);

    // "Show Selected Runs" with nothing selected shows nothing.
    window->listObject(0).DeSelectList();
    // `DeSelectList` clears the rows of the list and `SetSelectedItems` then brings the window's
    // selection into line, so the filter chosen next starts from no picks.
    window->SetSelectedItems();
    window->SelectMethodClick(3);
    EXPECT_TRUE(shownSources(*window).empty());
    window->SelectMethodClick(0);

    auto& dialog = window->filterDialog();
    window->OpenFilterDialog();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.RunsList->count(), 1) << "both files hold the same run";
    // Applying with the dialog's settings untouched hides no row but still sorts the channels into
    // groups, one per file here, and switches the window to the filter page's mode.
    dialog.ApplyFilter();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(window->FilterMode, "FilterPage");
    auto& view = window->listView(0);
    ASSERT_EQ(view.count(), 2 * k);
    // Rows 1 and k are the two ends of the first file and row k + 1 starts the second, so these
    // three checks pin the colour change to the file boundary.
    EXPECT_FALSE(view.list().row(1).blue);
    EXPECT_FALSE(view.list().row(k).blue);
    EXPECT_TRUE(view.list().row(k + 1).blue) << "the second file is group 2";
    EXPECT_EQ(list.Item(vb::Variant(k + 1))->FilterGroup, 2);

    // Unticking every run hides every row; the output list is never filtered.
    window->OpenFilterDialog();
    // The runs are ticked when the dialog opens, so one click on the box for all of them unticks
    // them.
    dialog.AllRuns->click();
    dialog.ApplyFilter();
    EXPECT_TRUE(shownSources(*window).empty());
    // The first argument is the tab and the second the channel number. The same channel number
    // fails the filter in tab 0 and passes in tab 1.
    EXPECT_TRUE(window->ListMatches(1, 1));
    EXPECT_FALSE(window->ListMatches(0, 1));
}

TEST_F(ChanListTest, RemoveTakesOnlyShownPickedRowsAndSaveAsChlReopens) {
    std::string a = copyOfExample("a.quf"), b = copyOfExample("b.quf");
    window->LoadFile(a);
    window->LoadFile(b);
    auto& list = *session->app->ChannelsList;
    int32_t total = list.Count();
    // Sources up to 5 are used below, and with two equal files a total of 6 means at least three
    // channels in each.
    ASSERT_GE(total, 6);
    auto before = chanNums(list);

    // Row 4 hidden: the view shows 1 2 3 5 ...; pick sources 2, 4's neighbours and 5.
    list.Item(vb::Variant(int32_t(4)))->FilterMatch = false;
    // Setting `FilterMatch` on a channel does not by itself redraw the rows; this call applies it
    // to the view.
    window->UpdateChanList(0);
    window->listObject(0).SelectAllItems(); // every shown row picked ...
    window->listObject(0).DeSelectList();
    click(2);
    click(4, Qt::ControlModifier); // view position 4 is source 5
    ASSERT_EQ(session->app->SelectedChannels->Count(), 2);
    window->DispatchCommand("Remove");
    auto after = chanNums(list);
    auto expected = before;
    // The removed channels are sources 5 and 2, indexes 4 and 1. The higher index is erased first,
    // because erasing index 1 first would move source 5 down to index 3.
    expected.erase(expected.begin() + 4);
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(after, expected);
    // The removed channels leave the selection empty, although a row is highlighted in the view.
    // The two are checked separately for that reason.
    EXPECT_EQ(session->app->SelectedChannels->Count(), 0);
    EXPECT_TRUE(window->listView(0).list().selected(2))
        << "the row now at position 2 is highlighted";

    // Save As .CHL names a new file in a save dialog and writes the whole
    // list there; a new list made from the file has it.
    std::string chl = (home / "saved").string();
    // The answer has no extension; the export adds ".CHL", so the file looked for afterwards is
    // "saved.CHL".
    ui.saveAnswers = {{chl}};
    window->DispatchCommand("Export");
    ASSERT_EQ(ui.saveRequests.size(), 1u);
    EXPECT_EQ(ui.saveRequests[0].DialogTitle, "SaveAs Data File");
    EXPECT_EQ(ui.saveRequests[0].Filters,
              std::vector<std::string>{"Entire Channels List (*.CHL)|*.CHL"});
    EXPECT_TRUE(ui.saveRequests[0].OverwritePrompt);
    ASSERT_TRUE(std::filesystem::exists(chl + ".CHL"));
    // A separate collection reads the file back, so the comparison rests on what was written and
    // not on the list still in memory. Channel 4 was hidden when the list was saved and must be in
    // the file too.
    auto reopened = std::make_shared<objects::ChannelsCollection>();
    ASSERT_TRUE(reopened->Init(vb::Variant(chl + ".CHL")));
    EXPECT_EQ(chanNums(*reopened), after);
    reopened->Delete();
}

TEST_F(ChanListTest, PopupOffersByTabAndSelection) {
    window->LoadFile(shell_test::exampleFile());
    // Reads the newest popup each time it is called and drops the "Space" entries, so the lists
    // below compare commands and their order.
    auto keys = [&] {
        std::vector<std::string> out;
        for (auto& item : ui.popups.back())
            if (item.key != "Space")
                out.push_back(item.key);
        return out;
    };
    using Keys = std::vector<std::string>;
    // Nothing is picked yet, so the menu has no "Edit".
    window->ShowChanListPopup(0);
    EXPECT_EQ(keys(), (Keys{"Open", "Copy", "SelectAll", "Remove", "RemoveAll", "Setup", "Update",
                            "Help"}));
    click(1);
    // The queued answer makes the popup carry out SelectAll. The menu was built before that, with
    // one row picked, and has "Edit" just before "Help".
    ui.popupAnswers = {"SelectAll"};
    window->ShowChanListPopup(0);
    EXPECT_EQ(keys()[keys().size() - 2], "Edit");
    EXPECT_EQ(session->app->SelectedChannels->Count(), session->app->ChannelsList->Count());
    // Entering the output tab drops the picks, so "Edit" is gone again. This tab has no "Open" but
    // offers "Transfer".
    window->EnterTab(1);
    window->ShowChanListPopup(1);
    EXPECT_EQ(keys(), (Keys{"Copy", "SelectAll", "Remove", "RemoveAll", "Setup", "Update",
                            "Transfer", "Help"}));
}

TEST_F(ChanListTest, ToolbarPlotButtonsAndADoubleClickPlotThePicksAndHelpOpensItsPage) {
    window->LoadFile(shell_test::exampleFile());
    auto& app = *session->app;
    click(1);
    click(2, Qt::ControlModifier);
    ASSERT_EQ(app.SelectedChannels->Count(), 2);
    // Buttons are found by the object name of their action. A failed ASSERT inside a lambda leaves
    // the lambda, not the test, so the checks after each call still run.
    auto press = [&](const char* key) {
        auto* action = window->findChild<QAction*>(key);
        ASSERT_NE(action, nullptr) << key;
        ASSERT_TRUE(action->isEnabled()) << key;
        action->trigger();
        QApplication::processEvents();
    };
    struct Case {
        const char* key;
        int newPlots;
        const char* type; // of the last new plot
        int channels;     // in it
    };
    // Both picks stay selected through the loop. SinglePlot turns them into two plots of one
    // channel each, and such a plot has the type "OverPlot"; Preferred makes one plot with a
    // single channel.
    for (const Case& c :
         {Case{"SinglePlot", 2, "OverPlot", 1}, Case{"OverPlot", 1, "OverPlot", 2},
          Case{"MultiPlot", 1, "MultiPlot", 2}, Case{"CrossPlot", 1, "XYPlot", 2},
          Case{"XYXYOverPlot", 1, "XYXYOverPlot", 2}, Case{"Preferred", 1, "OverPlot", 1}}) {
        const int32_t before = app.Plots->Count();
        press(c.key);
        ASSERT_EQ(app.Plots->Count(), before + c.newPlots) << c.key;
        auto last = app.Plots->members().back();
        EXPECT_EQ(last->PlotType(), c.type) << c.key;
        EXPECT_EQ(last->Channels()->Count(), c.channels) << c.key;
    }
    const int32_t tables = app.Tables->Count();
    press("Tabular");
    EXPECT_EQ(app.Tables->Count(), tables + 1);

    // A double-click on a row plots it as Preferred does and leaves it picked.
    window->listObject(0).DeSelectList();
    auto& view = window->listView(0);
    // The model counts rows from 0, so `index(0, 1)` is the row at view position 1. The rectangle
    // is in viewport coordinates, which is why the mouse events go to the viewport and not to the
    // view.
    const QPoint row = view.visualRect(view.list().index(0, 1)).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, row);
    // Counted after the single click and before the double-click, so the one new plot is due to
    // the double-click.
    const int32_t before = app.Plots->Count();
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, row);
    QApplication::processEvents();
    EXPECT_EQ(app.Plots->Count(), before + 1);
    EXPECT_EQ(app.SelectedChannels->Count(), 1);
    EXPECT_TRUE(view.isEnabled());

    press("Help");
    ASSERT_FALSE(ui.helpTopics.empty());
    EXPECT_EQ(ui.helpTopics.back(), "ChannelsList");
    app.Plots->Clear();
    app.Tables->Clear();
}

// The picks are channels, not row numbers: a sort, "Show Selected Channel
// Name" and a double-click keep them on their channels, and the highlight
// always shows the channels picked.
TEST_F(ChanListTest, PicksFollowTheirChannelsThroughSortsFiltersAndDoubleClicks) {
    std::string a = copyOfExample("a.quf"), b = copyOfExample("b.quf");
    window->LoadFile(a);
    window->LoadFile(b);
    auto& list = *session->app->ChannelsList;
    const int32_t k = list.Count() / 2;
    ASSERT_GE(k, 3);
    auto& view = window->listView(0);
    auto picked = [&] { return chanNums(*session->app->SelectedChannels); };
    // Collects the highlighted channels by way of each row's source, so the result holds under any
    // sort. It is put in name order because the rows cannot tell the order of picking; compare it
    // with `sorted(picks)`, and `picked()` with the picks as they are.
    auto highlighted = [&] {
        std::vector<std::string> out;
        for (int32_t p = 1; p <= view.count(); ++p)
            if (view.list().selected(p)) {
                auto c = list.Item(vb::Variant(view.list().row(p).source));
                out.push_back(c->text("FileName") + ":" + c->text("ChanNum"));
            }
        std::sort(out.begin(), out.end());
        return out;
    };
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // Two channels of the second file, the later one first.
    click(k + 3);
    click(k + 2, Qt::ControlModifier);
    const auto picks = picked();
    ASSERT_EQ(picks.size(), 2u);

    // Sorting by name, down and up: the same channels stay picked, in pick order.
    for (int i = 0; i < 2; ++i) {
        // Clicks the header of view column 2, a few pixels inside its left edge. The first pass
        // sorts one way and the second the other, and the position is worked out anew in each
        // pass.
        QHeaderView* header = view.header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
        EXPECT_EQ(picked(), picks) << i;
        EXPECT_EQ(highlighted(), sorted(picks)) << i;
    }

    // "Show Selected Channel Name" over one picked channel of the second file:
    // the channels of that name in both files show, the picked one highlighted.
    const int32_t second = view.list().row(1).source > k ? 1 : 2;
    // After the sort by name, the two channels of one name, one from each file, lie next to each
    // other. If row 1 has a source above k it is the second file's, otherwise row 2 is. A pick
    // from the second file shows up a highlight that wrongly falls on the first match.
    click(second);
    const auto one = picked();
    ASSERT_EQ(one.size(), 1u);
    window->SelectMethodClick(4);
    EXPECT_EQ(view.count(), 2);
    EXPECT_EQ(picked(), one);
    EXPECT_EQ(highlighted(), one);
    window->SelectMethodClick(0);
    EXPECT_EQ(highlighted(), one);

    // A double-click on a row of the output list plots it and leaves it picked.
    ASSERT_TRUE(session->app->OutputChannelsList->AddFile(a));
    // The file goes straight into the output collection and not through the window, so the table
    // and the view of tab 1 are brought up to date by hand before the tab is entered.
    window->FormChanListString(1);
    window->UpdateChanList(1);
    window->EnterTab(1);
    QApplication::processEvents();
    auto& results = window->listView(1);
    // Model row 1 is view position 2, the position checked with `selected(2)` below.
    const QPoint row2 = results.visualRect(results.list().index(1, 1)).center();
    const int32_t plots = session->app->Plots->Count();
    // As a user's double-click arrives: press, release, double-click, release.
    QTest::mouseClick(results.viewport(), Qt::LeftButton, {}, row2);
    QTest::mouseDClick(results.viewport(), Qt::LeftButton, {}, row2);
    QTest::mouseRelease(results.viewport(), Qt::LeftButton, {}, row2);
    QApplication::processEvents();
    EXPECT_EQ(session->app->Plots->Count(), plots + 1);
    EXPECT_EQ(session->app->SelectedChannels->Count(), 1);
    EXPECT_TRUE(results.list().selected(2));
    session->app->Plots->Clear();
    window->EnterTab(0);

    // The filter dialog names a channel without a data mode by its name.
    list.Item(vb::Variant(int32_t(1)))
        ->setProperty("ChanName", vb::Variant(std::string("Result_1.RN_1")));
    // The name set on channel 1 is "Result_1.RN_1", and the dialog lists the part before the dot,
    // "Result_1". No entry may be blank.
    window->OpenFilterDialog();
    auto& dialog = window->filterDialog();
    std::vector<std::string> names;
    for (int i = 0; i < dialog.ChanList->count(); ++i)
        names.push_back(dialog.ChanList->item(i)->text().toStdString());
    EXPECT_EQ(std::count(names.begin(), names.end(), ""), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Result_1"), 1);
    dialog.hide();
}

// Rows picked with the keys are the selection every command reads, as the
// same rows picked with the mouse are, whichever of Shift and the arrow the
// user lets go first: the Over plot, the Cross plot and an analysis all get
// the rows in the order they were picked.
TEST_F(ChanListTest, PicksByKeysAndByMouseGiveTheSameSelectionToPlotsAndAnalyses) {
    window->LoadFile(shell_test::exampleFile());
    auto& app = *session->app;
    auto& view = window->listView(0);
    ASSERT_GE(view.count(), 4);
    window->activateWindow();
    // Keys are sent to the application's focus widget, which exists only while a window is active,
    // so the window is activated before the view takes the focus.
    QApplication::setActiveWindow(window.get());
    view.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &view);

    // One key going down or up, with the shift state the keyboard has then.
    auto send = [&](QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers held) {
        QKeyEvent event(type, key, held);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
    };
    auto plain = [&](Qt::Key key) {
        send(QEvent::KeyPress, key, {});
        send(QEvent::KeyRelease, key, {});
    };
    // Shift held over the arrow, let go after it or before it.
    auto shifted = [&](Qt::Key key, bool shiftFirst) {
        send(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        send(QEvent::KeyPress, key, Qt::ShiftModifier);
        if (shiftFirst) {
            send(QEvent::KeyRelease, Qt::Key_Shift, {});
            send(QEvent::KeyRelease, key, {});
        } else {
            send(QEvent::KeyRelease, key, Qt::ShiftModifier);
            send(QEvent::KeyRelease, Qt::Key_Shift, {});
        }
    };
    auto names = [](objects::ChannelsCollection& channels) {
        std::vector<std::string> out;
        for (const auto& c : channels.members())
            out.push_back(c->text("ChanName"));
        return out;
    };
    // Turns row numbers into channel names. It looks them up in the collection, which is valid
    // because this test neither sorts nor filters, so a view position equals its source.
    auto rowNames = [&](Rows rows) {
        std::vector<std::string> out;
        for (int32_t r : rows)
            out.push_back(app.ChannelsList->Item(vb::Variant(r))->text("ChanName"));
        return out;
    };
    auto press = [&](const char* key) {
        auto* action = window->findChild<QAction*>(key);
        EXPECT_TRUE(action && action->isEnabled()) << key << " is disabled";
        if (action && action->isEnabled())
            action->trigger();
    };
    // The channels an analysis takes from the selection, as its run does.
    auto analysed = [&] {
        analysis::Analysis statistics;
        std::vector<std::string> out;
        EXPECT_TRUE(statistics.Create("Statistics"));
        EXPECT_TRUE(analysis::ImportSelectedChannels(statistics.KeloObject()));
        const KeloHandle h = statistics.KeloObject().Handle();
        for (int32_t i = 0, n = objects::modKELOapi::GetPropSize(h, "Channels", "", -1); i < n; ++i)
            out.push_back(objects::modKELOapi::GetPropString(
                objects::modKELOapi::GetPropObject(h, "Channels", "", i, 0), "ChanName", "", -1,
                ""));
        statistics.Delete();
        return out;
    };

    // Ctrl held over a key, let go last, as a hand does.
    auto withCtrl = [&](Qt::Key key) {
        send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        send(QEvent::KeyPress, key, Qt::ControlModifier);
        send(QEvent::KeyRelease, key, Qt::ControlModifier);
        send(QEvent::KeyRelease, Qt::Key_Control, {});
    };

    const struct {
        const char* how;
        std::function<void()> pick;
        Rows rows; // in pick order
    } cases[] = {
        {"Home, Shift+Down three times, Shift let go last",
         [&] {
             plain(Qt::Key_Home);
             for (int i = 0; i < 3; ++i)
                 shifted(Qt::Key_Down, false);
         },
         {1, 2, 3, 4}},
        {"Home, Shift+Down three times, Shift let go first",
         [&] {
             plain(Qt::Key_Home);
             for (int i = 0; i < 3; ++i)
                 shifted(Qt::Key_Down, true);
         },
         {1, 2, 3, 4}},
        {"a click on 1, Shift+click on 4",
         [&] {
             click(1);
             click(4, Qt::ShiftModifier);
         },
         {1, 2, 3, 4}},
        {"Down to 4, Shift+Up three times, Shift let go first",
         [&] {
             // Plain Down moves the single pick along, so only row 4 is picked when Shift+Up
             // begins. The range then grows upwards and the pick order is 4, 3, 2, 1.
             plain(Qt::Key_Home);
             for (int i = 0; i < 3; ++i)
                 plain(Qt::Key_Down);
             for (int i = 0; i < 3; ++i)
                 shifted(Qt::Key_Up, true);
         },
         {4, 3, 2, 1}},
        {"a click on 4, Ctrl+clicks on 3, 2 and 1",
         [&] {
             click(4);
             for (int32_t row : {3, 2, 1})
                 click(row, Qt::ControlModifier);
         },
         {4, 3, 2, 1}},
        {"a click on 4, Ctrl+clicks on 3, 2 and 1, then Ctrl+Down and Ctrl+Up move the cursor only",
         [&] {
             click(4);
             for (int32_t row : {3, 2, 1})
                 click(row, Qt::ControlModifier);
             // The last click left the cursor on row 1. Three times down and once up takes it to 3
             // by way of 4, across picked rows, and the picks must stay untouched.
             withCtrl(Qt::Key_Down);
             withCtrl(Qt::Key_Down);
             withCtrl(Qt::Key_Down);
             withCtrl(Qt::Key_Up);
         },
         {4, 3, 2, 1}},
        {"Home, then Ctrl+Space on 1, Ctrl+Down and Ctrl+Space on 2, 3 and 4",
         [&] {
             plain(Qt::Key_Home);
             withCtrl(Qt::Key_Space); // the row was picked: Ctrl+Space takes it away
             withCtrl(Qt::Key_Space);
             for (int i = 0; i < 3; ++i) {
                 withCtrl(Qt::Key_Down);
                 withCtrl(Qt::Key_Space);
             }
         },
         {1, 2, 3, 4}},
        {"Home, Shift+Down, Ctrl+Down to 4, Ctrl+Space on 4 twice, Ctrl+Up to 3, Ctrl+Space, "
         "Ctrl+Down to 4, Ctrl+Space",
         [&] {
             // The picks go 1, then 1 2; the cursor moves to 4 and the first Ctrl+Space gives 1 2
             // 4, the second takes 4 away again. Row 3 is then added, and after it row 4, which
             // now comes last: 1 2 3 4. A row picked again must not return to its earlier place.
             plain(Qt::Key_Home);
             shifted(Qt::Key_Down, false);
             withCtrl(Qt::Key_Down);
             withCtrl(Qt::Key_Down);
             withCtrl(Qt::Key_Space);
             withCtrl(Qt::Key_Space);
             withCtrl(Qt::Key_Up);
             withCtrl(Qt::Key_Space);
             withCtrl(Qt::Key_Down);
             withCtrl(Qt::Key_Space);
         },
         {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case starts from a single pick on the last row, so the four picks of the case
        // before cannot pass for its own result.
        click(view.count());
        c.pick();
        const std::vector<std::string> expected = rowNames(c.rows);
        ASSERT_EQ(names(*app.SelectedChannels), expected);
        // The four rows picked are the same in every case, whatever their order, so the highlight
        // is checked by position alone.
        for (int32_t p = 1; p <= view.count(); ++p)
            EXPECT_EQ(view.list().selected(p), p <= 4) << "row " << p << " highlighted";

        const int32_t before = app.Plots->Count();
        press("OverPlot");
        press("CrossPlot");
        ASSERT_EQ(app.Plots->Count(), before + 2);
        // New plots are added at the end, so the Over plot is at index `before` and the Cross plot
        // right after it. The order of the channels matters in both, not just which ones they are.
        const auto over = app.Plots->members()[std::size_t(before)];
        const auto cross = app.Plots->members()[std::size_t(before + 1)];
        EXPECT_EQ(over->PlotType(), "OverPlot");
        EXPECT_EQ(names(*over->Channels()), expected);
        EXPECT_EQ(cross->PlotType(), "XYPlot");
        EXPECT_EQ(names(*cross->Channels()), expected);
        EXPECT_EQ(analysed(), expected);
        app.Plots->Clear();
        // The keys of the next case go to whatever has the focus, so it is given back to the list
        // after the plots.
        view.setFocus();
    }
}

// Every page a Help button of the channel list, its dialogs, the metadata
// editor, the options, the Export Tool and the plots asks for is shipped.
TEST(HelpPages, EveryTopicTheWindowsAskForIsShipped) {
    // Each topic is the page's file name without ".htm", so it must match in spelling and case
    // where file names are case-sensitive. EXPECT lets the loop go on, and a run reports every
    // missing page.
    for (const char* topic :
         {"ChannelsList", "ChannelsListFilter", "EditChannelsListColumns", "EditMetadata",
          "TazmeroOptions", "MultiSplitter", "AliasTable", "CopyAs", "Print", "PrintSetup",
          "SinglePlot", "OverPlot", "MultiPlot", "XYPlot", "PlotOptions", "ExportPlot",
          "TazmeroMainHelp"})
        EXPECT_TRUE(
            std::filesystem::is_regular_file(std::string(TZ_STAGE_DIR) + "/help/" + topic + ".htm"))
            << topic;
}

// Loads and clears that do not go through the window (a script, the recent
// files, a workspace) show in it, and the picks never keep a channel whose
// list dropped it.
TEST_F(ChanListTest, EveryLoadAndClearShowsInTheWindowAndDropsStalePicks) {
    auto& app = *session->app;
    // As the program wires the window to the session.
    session->onChannelListChanged = [this](int tab) {
        window->FormChanListString(tab);
        window->UpdateChanList(tab);
    };
    // Pending events are handled before the rows are counted, so a refresh that waits in the event
    // queue is included.
    auto rows = [&] {
        QApplication::processEvents();
        return window->listView(0).count();
    };
    ASSERT_TRUE(app.ChannelsList->AddFile(shell_test::exampleFile()));
    const int32_t count = app.ChannelsList->Count();
    // More than two channels are needed: two are picked, and a row must remain beside them.
    ASSERT_GT(count, 2);
    EXPECT_EQ(rows(), count);
    click(1);
    click(2, Qt::ControlModifier);
    ASSERT_EQ(app.SelectedChannels->Count(), 2);

    // Channel 1 is one of the two picks. Removing it from the collection has to take it out of the
    // selection as well, leaving one pick and one row fewer.
    app.ChannelsList->Remove(vb::Variant(int32_t(1)));
    EXPECT_EQ(app.SelectedChannels->Count(), 1);
    EXPECT_EQ(rows(), count - 1);

    app.ChannelsList->Clear();
    EXPECT_EQ(app.SelectedChannels->Count(), 0);
    EXPECT_EQ(rows(), 0);

    ASSERT_TRUE(app.ChannelsList->AddFile(shell_test::exampleFile()));
    EXPECT_EQ(rows(), count);
    // This was the one file loaded, so removing it empties the view just as `Clear` did.
    app.ChannelsList->RemoveFile(shell_test::exampleFile());
    EXPECT_EQ(rows(), 0);
}

} // namespace
