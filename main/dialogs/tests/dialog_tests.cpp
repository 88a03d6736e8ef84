// The dialogs built on the frame, each through the main window as a user
// works it: menu, channel pick, settings, Analyze, the result window; their
// export texts byte for byte; the calculator's keypad; the statistics list.
#include <QListWidget>

#include <fstream>
#include <sstream>

#include "controls/ordered_list_dialog.h"
#include "dialog_window_test.h"
#include "dialogs/calculator_dialog.h"
#include "dialogs/history_dialogs.h"
#include "dialogs/pv_matrix_dialog.h"
#include "dialogs/table_dialogs.h"
#include "dialogs/time_at_level_dialog.h"
#include "plots/text_windows.h"
#include "services/twips.h"
#include "vbrt/conversions.h"

namespace {

using dialogs::AnalysisForm;
using dialogs_test::DialogWindowTest;
namespace fs = std::filesystem;

// Binary mode keeps the carriage returns, which the export texts are compared with. A file that
// cannot be opened gives an empty string.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

QStringList modes(const char* entry) {
    return {"&Tools", "Data&Modes", entry};
}

using DialogTest = DialogWindowTest;

// Each dialog run from its menu over two channels, with automatic plots on:
// the result file and the window the dialog shows it in.
TEST_F(DialogTest, EachDialogRunsFromItsMenuAndShowsItsResult) {
    setWorkspaceFlag("AutomaticPlots", true);
    // Answers yes for each channel.
    session.onHistogramCompression = [](objects::Channel&) { return true; };
    openExample();
    // An empty setUp leaves the dialog as it opens. The two numbers are how many new plot and
    // table windows the run must add.
    struct Case {
        QStringList menu;
        std::function<void(AnalysisForm&)> setUp;
        int plots, tables;
    } cases[] = {
        {modes("Peak Valley..."), nullptr, 1, 0},
        {modes("Time &History..."),
         [](AnalysisForm& d) {
             auto& th = dynamic_cast<dialogs::anTimeHistory&>(d);
             th.form()->findChild<QComboBox*>("TriggerType")->setCurrentIndex(0); // Gate
         },
         1, 0},
        {modes("Time-At-Le&vel..."),
         [](AnalysisForm& d) {
             auto& tal = dynamic_cast<dialogs::anTimeAtLevel&>(d);
             EXPECT_EQ(tal.egrid->rows(), 3) << "a heading row and one row per channel";
         },
         1, 0},
        {{"&Tools", "&Signal Calculator..."},
         [](AnalysisForm& d) {
             // The channel reference counts from 0, so 1 inserts Chan2.
             auto& calc = dynamic_cast<dialogs::anCalculator&>(d);
             calc.PressKey(36); // Clear
             calc.InsertChannelRef(1);
             calc.PressKey(16); // *
             calc.PressKey(7);  // 2
             EXPECT_EQ(calc.Equation->text(), "Chan2 * 2");
         },
         1,
         0},
        {{"&Tools", "&Statistics..."}, nullptr, 0, 1},
        {{"WriteFile"},
         [](AnalysisForm& d) {
             auto& wf = dynamic_cast<dialogs::anWriteFile&>(d);
             // Chosen by its text, so the test does not depend on the order of the types. A text
             // not found would give -1 and clear the choice.
             wf.OutputType->setCurrentIndex(wf.OutputType->findText("ASCII text"));
         },
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu.join(" > ").toStdString());
        // Windows from earlier cases stay open, so the test compares differences and not totals.
        const int plotsBefore = plotWindows(), tablesBefore = session.app->TextWins->Count();
        auto* dialog =
            c.menu.size() == 1 ? openByScript(c.menu[0].toStdString()) : openFromMenu(c.menu);
        ASSERT_NE(dialog, nullptr);
        // The channels are picked with the dialog already open. Activating it afterwards makes it
        // take up the new selection before setUp looks at it.
        pickChannels({1, 2});
        activate(*dialog);
        if (c.setUp)
            c.setUp(*dialog);
        click(dialog->Analyze);
        const std::string output = dialog->analysis()->Output();
        // The output name is filled in even for a table analysis, which is why the file itself is
        // looked for next.
        EXPECT_FALSE(output.empty());
        // A table analysis writes no file: its result is the table.
        EXPECT_EQ(fs::exists(output), c.tables == 0) << output;
        EXPECT_EQ(plotWindows() - plotsBefore, c.plots);
        EXPECT_EQ(session.app->TextWins->Count() - tablesBefore, c.tables);
        for (const auto& m : ui.shown)
            ADD_FAILURE() << "shown: " << m.text;
        // Emptied so that one case's messages are not reported again by the next.
        ui.shown.clear();
        click(dialog->CancelButton);
        window.tickPendingClose();
    }
}

// No recording is opened and no channel picked, so the expected texts describe each dialog with
// its own starting values apart from the hysteresis and trigger type set here.
TEST_F(DialogTest, ExportWritesEachDialogsDataModeTextByteForByte) {
    // The marks %P and %T stand for the data mode's code and its trigger mode, and are filled in
    // for each case below.
    const std::string head = "[DataItem]\r\nPrefix=%P\r\nNodeName=192.168.0.100\r\nID=new_%P\r\n"
                             "InputChs =1\r\nInputCh_1=twanger\r\n";
    const std::string trigger = "Connector=N / a\r\nTrigCond=%T\r\nTrigChan=\r\n";
    // closing holds the lines expected after the trigger block, and filters the number of file
    // filters the save dialog must offer.
    struct Case {
        QStringList menu;
        std::string code, triggerMode, closing;
        int filters;
    } cases[] = {
        {modes("PV &Matrix..."), "PVMATR", "None", "", 3},
        {modes("Time &History..."), "TIMHIS", "Gate", "ObjectID=0\r\n", 3},
        {modes("&Burst History..."), "BRSHIS", "WhenTrue", "ObjectID=0\r\n", 3},
        {modes("Peak Valley..."), "PEKVAL", "None", "Hyst=0.25\r\n", 3},
        {modes("Time-At-Le&vel..."), "TIMLEV", "None", "", 3},
        {{"&Tools", "&Signal Calculator..."}, "CALCUL", "", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto* dialog = openFromMenu(c.menu);
        ASSERT_NE(dialog, nullptr);
        // Set wherever the box exists, though the value is expected only in the peak valley text.
        if (auto* hysteresis = dialog->form()->findChild<QComboBox*>("Hysteresis"))
            hysteresis->setEditText("0.25");
        if (auto* type = dialog->form()->findChild<QComboBox*>("TriggerType"))
            type->setCurrentIndex(type->findText(QString::fromStdString(c.triggerMode)));
        std::string expected = head;
        // The calculator's text ends after the input channels, with no trigger lines.
        if (c.code != "CALCUL")
            expected += trigger + c.closing;
        // Each pair replaces the first mark still left, so %P is listed twice for its two places:
        // Prefix=PVMATR, then ID=new_PVMATR. The calculator has no %T; the search finds nothing
        // and the pair is skipped.
        for (auto [mark, value] :
             {std::pair{"%P", c.code}, std::pair{"%P", c.code}, std::pair{"%T", c.triggerMode}})
            if (auto at = expected.find(mark); at != std::string::npos)
                expected.replace(at, 2, value);
        const std::string file = (home / (c.code + ".yol")).string();
        // The answer is the path and filter number 2; the second filter offered is checked below
        // to be the data mode one.
        ui.saveAnswers.push_back({file, 2});
        click(dialog->ExportButton);
        ASSERT_FALSE(ui.saveRequests.empty());
        EXPECT_EQ(int(ui.saveRequests.back().Filters.size()), c.filters);
        EXPECT_EQ(ui.saveRequests.back().Filters[1], dialogs::kYolFilter);
        // The last line already ends in a line break, so the file closes with an empty line.
        EXPECT_EQ(bytesOf(file), expected + "\r\n");
        click(dialog->CancelButton);
        window.tickPendingClose();
    }
    // The dialogs without data modes offer the analysis file alone.
    for (const QStringList& menu :
         {QStringList{"&Tools", "&Statistics..."}, QStringList{"WriteFile"}}) {
        auto* dialog = menu.size() == 1 ? openByScript(menu[0].toStdString()) : openFromMenu(menu);
        ASSERT_NE(dialog, nullptr);
        click(dialog->ExportButton);
        // The list must hold this one filter and nothing else.
        EXPECT_EQ(ui.saveRequests.back().Filters,
                  std::vector<std::string>{dialogs::kAnalysisFileFilter});
        click(dialog->CancelButton);
        window.tickPendingClose();
    }
}

// Works on the keypad's functions alone, with no window: text and caret go in, and the changed
// text and caret come out.
TEST(CalculatorKeypad, KeysInsertAtTheCaretAsTheirCaptionSays) {
    // Both caret values count characters from 0, as a position between them: 1 in "ab" lies
    // between the letters.
    struct Case {
        const char* before;
        int32_t caret;
        const char* key;
        const char* after;
        int32_t caretAfter;
    } cases[] = {
        {"Chan1 + ", 8, "sqrt", "Chan1 + sqrt()", 13},
        {"", 0, "eq", " == ", 4},
        {"", 0, "not", " ! ", 3},
        {"a", 1, "^", "a^", 2},
        {"a", 1, "-", "a - ", 4},
        {"x", 1, "intgn", "xintegral()", 10},
        {"ab", 1, ">>", "a >> b", 5},
        {"ab", 1, "and", "a & b", 4},
        {"ab", 2, "Bksp", "a", 1},
        {"ab", 0, "Bksp", "ab", 0},
        {"abc", 2, "Clear", "", 0},
        {"abc", 1, "", "abc", 1},
        {"abc", 1, "pi", "apibc", 3},
        {"abc", 1, "1", "a1bc", 2},
    };
    // Functions leave the caret between their parentheses: sqrt at 8 gives 8 + 5 = 13. Operators
    // such as >> bring a space on each side, so 1 becomes 1 + 4 = 5, while ^ brings none. A
    // caption may differ from what it inserts: intgn writes integral(). Bksp at the start and an
    // empty caption change nothing.
    for (const Case& c : cases) {
        dialogs::EquationEdit e{c.before, c.caret};
        dialogs::Keypad::press(e, c.key);
        EXPECT_EQ(e.text, c.after) << c.key;
        EXPECT_EQ(e.caret, c.caretAfter) << c.key;
    }
    // Three blocks of keys: "Bksp" 7 * 560 + 200 twips right of "7", "int" 4 * 350 below.
    EXPECT_STREQ(dialogs::Keypad::captions()[35], "Bksp");
    // Seven key steps of 560 twips and one gap of 200 between blocks make 4120.
    EXPECT_EQ(dialogs::Keypad::place(35).left - dialogs::Keypad::place(0).left, 7 * 560 + 200);
    EXPECT_STREQ(dialogs::Keypad::captions()[4], "int");
    EXPECT_EQ(dialogs::Keypad::place(4).top - dialogs::Keypad::place(0).top, 4 * 350);
}

// Drives the same key handling through real clicks, to check that the line edit's caret is passed
// in and put back.
TEST_F(DialogTest, CalculatorKeysAndChannelRowsEditTheEquationInTheWindow) {
    openExample();
    pickChannels({1, 2});
    auto* calc = openFromMenu<dialogs::anCalculator>({"&Tools", "&Signal Calculator..."});
    ASSERT_NE(calc, nullptr);
    ASSERT_EQ(calc->Channels->count(), 2);
    // Channel rows count from 0, so the second row names Chan2.
    EXPECT_EQ(calc->Channels->item(1)->text().left(8), "Chan2 - ");
    calc->Equation->setText("abc");
    // Selects the b, from position 1 to 2. The key inserts at the start of the selection and does
    // not replace it, so the b survives and the caret ends at 2.
    calc->Equation->setSelection(1, 1);
    click(calc->KeypadButtons[12]); // "3"
    EXPECT_EQ(calc->Equation->text(), "a3bc");
    EXPECT_EQ(calc->Equation->cursorPosition(), 2);
    click(calc->KeypadButtons[36]); // Clear
    calc->Equation->setText("Chan1 + ");
    calc->Equation->setCursorPosition(8);
    click(calc->KeypadButtons[30]); // sqrt
    // Items are drawn on the list's viewport, so the click goes there, at the middle of the second
    // row. The caret stands between the parentheses of sqrt, which is where the channel lands.
    QTest::mouseClick(calc->Channels->viewport(), Qt::LeftButton, {},
                      calc->Channels->visualItemRect(calc->Channels->item(1)).center());
    EXPECT_EQ(calc->Equation->text(), "Chan1 + sqrt(Chan2)");
    // The keys stand in three blocks.
    const QPoint first = calc->KeypadButtons[0]->pos(), bksp = calc->KeypadButtons[35]->pos();
    // Positions are rounded to whole pixels. At 96 pixels to the inch one pixel is 1440 / 96 = 15
    // twips, the tolerance allowed.
    EXPECT_NEAR(shell::ui::pixelsToTwips(calc->form(), bksp.x() - first.x()), 7 * 560 + 200, 15);
}

// The order is checked in three places: the list on the form, the table text in the object and the
// number of table windows.
TEST_F(DialogTest, StatisticsListReorderedInItsEditorChangesTheTable) {
    openExample();
    pickChannels({1});
    auto* stats = openFromMenu<dialogs::anStatistics>({"&Tools", "&Statistics..."});
    ASSERT_NE(stats, nullptr);
    // The swap below needs at least two entries to work on.
    ASSERT_GE(stats->OutputTemplate->count(), 3);
    const std::string first = stats->OutputTemplate->item(0)->text().toStdString();
    const std::string second = stats->OutputTemplate->item(1)->text().toStdString();
    click(stats->Analyze);
    // Kept from the object, not from the window, for comparison with the second run.
    const std::string before = vb::CStr(stats->object().value("TableString"));
    ASSERT_EQ(session.app->TextWins->Count(), 1);

    // Cancelled: nothing changes.
    ui.dialogAnswers.push_back([](shell::ModalDialog& d) { d.cancelModal(); });
    // The click runs the queued answer, so the editor has already closed when the next line reads
    // the list.
    click(stats->Properties);
    EXPECT_EQ(stats->OutputTemplate->item(0)->text().toStdString(), first);
    // The second statistic moved up and confirmed.
    ui.dialogAnswers.push_back([](shell::ModalDialog& d) {
        auto& editor = dynamic_cast<controls::frmOrderedList&>(d);
        // List rows count from 0, so this picks the second statistic; MoveUp then exchanges it
        // with the first.
        editor.OutList->setCurrentRow(1);
        editor.MoveUp();
        editor.PressOK();
    });
    click(stats->Properties);
    // Makes sure the ordered-list editor was the form that took the answer.
    ASSERT_EQ(ui.dialogsShown.back(), "frmOrderedList");
    EXPECT_EQ(stats->OutputTemplate->item(0)->text().toStdString(), second);
    EXPECT_EQ(stats->OutputTemplate->item(1)->text().toStdString(), first);
    click(stats->Analyze);
    const std::string after = vb::CStr(stats->object().value("TableString"));
    // The same channel with the same statistics in another order must give another text.
    EXPECT_NE(after, before);
    EXPECT_EQ(session.app->TextWins->Count(), 2) << "every run opens a table";
}

// Elapsed time can be chosen only while Slice is on. Switching Slice off clears and disables the
// box, and switching it on enables the box without ticking it again.
TEST_F(DialogTest, PeakValleySliceModeGovernsTheElapsedTimeBox) {
    auto* pv = openFromMenu<dialogs::anPeakValley>(modes("Peak Valley..."));
    ASSERT_NE(pv, nullptr);
    // Elapsed time without Slice is a pair the controls do not allow, so it is put into the object
    // directly to see how loading deals with it.
    pv->object().setValue("AddElapsedTime", -1, vb::Variant(true));
    pv->object().setValue("Slice", -1, vb::Variant(false));
    activate(*pv);
    // Activating a window that is already active brings no new activation, so another window is
    // made active in between and the dialog loads the values on return.
    window.mdiArea()->setActiveSubWindow(chanListWindow);
    QApplication::processEvents();
    activate(*pv);
    EXPECT_EQ(pv->AddElapsedTime->checkState(), Qt::Unchecked);
    EXPECT_FALSE(pv->AddElapsedTime->isEnabled());
    click(pv->Slice);
    EXPECT_TRUE(pv->AddElapsedTime->isEnabled());
    EXPECT_EQ(pv->AddElapsedTime->checkState(), Qt::Unchecked);
    // Ticked first, so that the next click on Slice has something to clear.
    click(pv->AddElapsedTime);
    click(pv->Slice);
    EXPECT_FALSE(pv->AddElapsedTime->isEnabled());
    EXPECT_EQ(pv->AddElapsedTime->checkState(), Qt::Unchecked);
    // Without a channel the run says so.
    click(pv->Analyze);
    EXPECT_EQ(lastMessage(), "You need some channels");
    // The object was given true at the start; it must now agree with the cleared box.
    EXPECT_FALSE(vb::CBool(pv->object().value("AddElapsedTime")));
    // The triggered histories never let the user switch the trigger off.
    auto* th = openFromMenu<dialogs::anTimeHistory>(modes("Time &History..."));
    ASSERT_NE(th, nullptr);
    EXPECT_FALSE(th->form()->findChild<QCheckBox*>("UseTrigger")->isEnabled());
}

// A bin count outside 1 to 256 reaches no engine from a dialog: typed into
// the time at level grid it is stored as typed and Analyze refuses it, saying
// so; typed into a matrix dialog's box it is refused there. Nothing is
// written either way.
TEST_F(DialogTest, ABinCountOutOfRangeIsRefusedByAnalyzeWithAMessage) {
    openExample();
    pickChannels({1});
    // Counts the regular files in the output folder. An unchanged count after a refused run shows
    // that nothing was written.
    const auto results = [&] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(session.state.outputFilesDir))
            n += entry.is_regular_file() ? 1 : 0;
        return n;
    };
    const int before = results();

    auto* tal = openFromMenu<dialogs::anTimeAtLevel>(modes("Time-At-Le&vel..."));
    ASSERT_NE(tal, nullptr);
    activate(*tal);
    auto dims = tal->analysis()->HistDimensions();
    // One value above the range and one below it.
    for (const char* typed : {"300", "0"}) {
        SCOPED_TRACE(std::string("Time at level, typed ") + typed);
        QTableView* view = tal->egrid->ctl();
        // Row 0 is the heading and column 0 the channel, so 1, 1 is the bin count of the first
        // dimension.
        view->setCurrentIndex(view->model()->index(1, 1));
        view->setFocus();
        // The first key opens the cell's text box, which takes the rest.
        QTest::keyClick(view, typed[0]);
        ASSERT_TRUE(tal->egrid->EditBox->isVisible());
        // The first character has already been sent, so "300" leaves "00" to type and "0" leaves
        // nothing.
        QTest::keyClicks(tal->egrid->EditBox, typed + 1);
        QTest::keyClick(tal->egrid->EditBox, Qt::Key_Return);
        // The grid compares only the two amplitudes with each other, so a bin count passes into
        // the dimension unchecked.
        EXPECT_EQ(vb::CStr(dims->Item(vb::Variant(1))->value("NumBins")), typed)
            << "stored as typed";
        // Cleared so that the message read next can only come from Analyze.
        ui.shown.clear();
        click(tal->Analyze);
        EXPECT_EQ(lastMessage(),
                  std::string("TimeAtLevel gave no result: NumBins of dimension 1 is ") + typed +
                      "; it takes a whole number from 1 to 256.");
        EXPECT_EQ(results(), before);
        // The refusal leaves the value alone, so the user still finds the number the message
        // speaks of.
        EXPECT_EQ(vb::CStr(dims->Item(vb::Variant(1))->value("NumBins")), typed);
    }
    leaveDialog();

    // The matrix dialogs' number box refuses the count as it is typed, and
    // Analyze runs nothing with a value the user did not see.
    for (const char* entry : {"&Rainflow...", "PV &Matrix..."}) {
        SCOPED_TRACE(entry);
        // Both menu entries open the same class, so one set of steps serves them both.
        auto* dialog = openFromMenu<dialogs::anPVMatrix>(modes(entry));
        ASSERT_NE(dialog, nullptr);
        activate(*dialog);
        auto dimension = dialog->analysis()->HistDimensions()->Item(vb::Variant(1));
        const std::string held = vb::CStr(dimension->value("NumBins"));
        // Selected first so that the typed 300 replaces the number in the box and is not added to
        // its digits.
        dialog->NumBins->lineEdit()->selectAll();
        QTest::keyClicks(dialog->NumBins->lineEdit(), "300");
        ui.shown.clear();
        click(dialog->Analyze);
        ASSERT_FALSE(ui.shown.empty()) << "refused without a word";
        // Only the value and the allowed range are looked for, leaving the rest of the wording
        // free.
        EXPECT_NE(lastMessage().find("300"), std::string::npos) << lastMessage();
        EXPECT_NE(lastMessage().find("1 to 256"), std::string::npos) << lastMessage();
        EXPECT_EQ(results(), before);
        // Unlike the grid, the box never passes the refused number on to the dimension.
        EXPECT_EQ(vb::CStr(dimension->value("NumBins")), held);
        leaveDialog();
    }
}

// CellChanged is called directly here, which tests its checks without the grid's editing in
// between.
TEST_F(DialogTest, TimeAtLevelRefusesCrossedAmplitudesAndFollowsTheSelection) {
    openExample();
    pickChannels({2, 1});
    auto* tal = openFromMenu<dialogs::anTimeAtLevel>(modes("Time-At-Le&vel..."));
    ASSERT_NE(tal, nullptr);
    auto dims = tal->analysis()->HistDimensions();
    // The expected name is taken from the selection itself, so the test does not assume an order
    // for channels 2 and 1.
    const std::string second = session.app->SelectedChannels->members()[0]->text("ChanName");
    EXPECT_EQ(vb::CStr(dims->Item(vb::Variant(1))->value("ChanName")), second);
    ASSERT_EQ(tal->egrid->rows(), 3);
    const std::string max = tal->egrid->TextMatrix(1, 4);
    std::string error;
    // Column 3 is the minimum and column 4 the maximum. Offering the maximum as the minimum tests
    // the boundary, since equal amplitudes are refused.
    tal->CellChanged(error, 1, 3, max);
    EXPECT_EQ(error, "New MinAmpl of " + max + " is not less than MaxAmpl of " + max +
                         ", restoring previous value.");
    // Must be emptied between calls, because CellChanged takes any text already in it as a
    // refusal.
    error.clear();
    tal->CellChanged(error, 1, 4, tal->egrid->TextMatrix(1, 3));
    EXPECT_NE(error.find("is not more than MinAmpl of"), std::string::npos);
    error.clear();
    tal->CellChanged(error, 1, 3, "-50");
    EXPECT_TRUE(error.empty());
    // The accepted minimum reaches the dimension at once as its lower bound, without a save or a
    // run.
    EXPECT_EQ(vb::CDbl(dims->Item(vb::Variant(1))->value("LowerBound")), -50.0);

    pickChannels({3});
    activate(*tal);
    // One channel leaves the heading and a single row.
    EXPECT_EQ(tal->egrid->rows(), 2);
    // The dimensions fetched at the start are still the ones in use: the first now carries the
    // newly picked channel's name.
    EXPECT_EQ(vb::CStr(dims->Item(vb::Variant(1))->value("ChanName")),
              session.app->SelectedChannels->members()[0]->text("ChanName"));
}

} // namespace
