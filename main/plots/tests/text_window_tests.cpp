// Text windows over a real session: the collection's keys, active member and
// removal; the window's grid (fixed rows and columns, transposing, the copy
// of a selected block, Select All), its fit to a small grid, the user's
// close deferred to the main window's tick; and the program's producers of
// grid windows (the preferred-plot command TABLE, the metadata table) and a
// Basic script through Application.TextWins. With TZ_PLOT_SCREENSHOTS set,
// the windows are saved there as PNGs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <cstdlib>

#include "analysis/run_flows.h"
#include "controls/control_host.h"
#include "controls/grid_text.h"
#include "find_dialog.h"
#include "frm_table.h"
#include "frm_text_win.h"
#include "objects/kelo_api.h"
#include "plot_fixture.h"
#include "plots/text_find.h"
#include "plots/text_windows.h"
#include "script_host_fixture.h"
#include "shell/script_host.h"

namespace {

using namespace plots_test;
using plots::TextWin;
using vb::Variant;

const std::string kTable = "Name\tMin\tMax\r\nA\t1\t2\r\nB\t3\t4\r\nC\t5\t6\r\n";

class TextWindows : public PlotSession {
  protected:
    plots::TextWinsCollection& texts() { return *app().TextWins; }
    static plots::ui::frmTextWin* form(TextWin& w) { return plots::ui::windowOf(w); }
    std::shared_ptr<TextWin> shownGrid(const std::string& text, int32_t fixedRows,
                                       int32_t fixedCols) {
        texts().Add();
        auto w = texts().Active;
        w->ScrollBars = 3;
        w->FixedRows = fixedRows;
        w->FixedCols = fixedCols;
        w->Show();
        w->ShowGrid(text);
        return w;
    }
};

TEST_F(TextWindows, KeysActiveRemoveAndClear) {
    auto& c = texts();
    c.Add();
    c.Add();
    EXPECT_EQ(c.Active->key, "TextWin2");
    c.Add(Variant(std::string("X")));
    EXPECT_EQ(c.Active->key, "X");
    EXPECT_EQ(c.Active->Caption(), "X");
    c.Add(Variant(std::string("textwin3"))); // keys compare without case
    c.Add();
    EXPECT_EQ(c.Active->key, "TextWin4") << "a made-up key a caller used is skipped";
    EXPECT_EQ(c.Item(Variant(int32_t(3)))->key, "X");
    EXPECT_EQ(c.Item(Variant(std::string("textwin2")))->key, "TextWin2");

    // A key that is there already adds nothing and leaves Active alone.
    const auto active = c.Active;
    try {
        c.Add(Variant(std::string("x")));
        ADD_FAILURE() << "a second X was added";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), automation::errDuplicateKey);
    }
    EXPECT_EQ(c.Count(), 5);
    EXPECT_EQ(c.Active, active);

    // Any removal leaves no window active, though others stay.
    c.Remove(Variant(std::string("TextWin1")));
    EXPECT_EQ(c.Active, nullptr);
    EXPECT_EQ(c.Count(), 4);
    auto removed = c.Item(Variant(int32_t(1)));
    c.Active = removed;
    c.Remove(Variant(int32_t(1)));
    EXPECT_EQ(c.Active, nullptr);
    EXPECT_TRUE(removed->Closed);
    EXPECT_THROW(c.Item(Variant(std::string("TextWin2"))), vb::Error);
    EXPECT_EQ(c.find("TextWin2"), nullptr);
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    // Without a window, the members that need one say so.
    c.Add();
    EXPECT_THROW(c.Active->Text(), vb::Error);
    EXPECT_FALSE(c.Active->Selected());
}

TEST_F(TextWindows, TheGridShowsFixedHeadingsTransposesAndCopiesASelectedBlock) {
    useGridWindows();
    auto w = shownGrid(kTable, 1, 1);
    plots::ui::frmTextWin* f = form(*w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->egrid->FixedRows, 1);
    EXPECT_EQ(f->egrid->FixedCols, 1);
    EXPECT_EQ(f->egrid->ScrollBars, 3);
    EXPECT_TRUE(f->egrid->isVisibleTo(f));
    EXPECT_FALSE(f->Text1->isVisibleTo(f));
    EXPECT_EQ(w->TextMatrix(2, 2), "4");
    EXPECT_EQ(w->Text(), kTable) << "the text box keeps the text the grid shows";

    EXPECT_FALSE(w->Selected());
    // The block B..C x Min..Max, selected as the user drags over it.
    QTableView* view = f->egrid->ctl();
    view->setCurrentIndex(view->model()->index(2, 1));
    view->selectionModel()->select(
        QItemSelection(view->model()->index(2, 1), view->model()->index(3, 2)),
        QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(w->Selected());
    EXPECT_EQ(w->SelectedRow(), 2);
    EXPECT_EQ(w->SelectedCol(), 1);
    w->CopyCells();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "3\t4\r\n5\t6");
    w->setCaption("Ranges");
    screenshot(f->subWindow(), "text-window-grid.png");
    w->SelectAll();
    w->CopyCells();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString() + "\r\n", kTable);

    // Transposed, the rows are columns.
    w->ShowGrid(kTable, Variant(true));
    EXPECT_EQ(w->TextMatrix(0, 1), "A");
    EXPECT_EQ(w->TextMatrix(2, 3), "6");
    // Plain text hides the grid.
    w->ShowText("plain");
    EXPECT_TRUE(f->Text1->isVisibleTo(f));
    EXPECT_FALSE(f->egrid->isVisibleTo(f));
    EXPECT_EQ(w->Text(), "plain");
}

TEST_F(TextWindows, TheWindowFitsASmallGridAndTakesItsCaptionOnlyOnceShown) {
    useGridWindows();
    texts().Add();
    auto w = texts().Active;
    w->setCaption("Early");
    w->Show();
    plots::ui::frmTextWin* f = form(*w);
    EXPECT_EQ(f->subWindow()->windowTitle(), "Untitled");
    EXPECT_EQ(w->Caption(), "Early");
    w->setCaption("Late");
    EXPECT_EQ(f->subWindow()->windowTitle(), "Late");

    w->ShowGrid("a\tb\r\n1\t2\r\n");
    const double width = f->egrid->GridWidth + 150, height = f->egrid->GridHeight + 500;
    EXPECT_NEAR(w->Width(), width, 15);
    EXPECT_NEAR(w->Height(), height, 15);
    // A grid wider than the window keeps the window's width and, with room
    // for the scroll bar, at most its height.
    std::string wide;
    for (int c = 0; c < 40; ++c)
        wide += "column number " + std::to_string(c) + "\t";
    wide += "\r\n1\r\n";
    const int32_t before = w->Width();
    const int32_t beforeHeight = w->Height();
    w->ShowGrid(wide);
    EXPECT_EQ(w->Width(), before);
    EXPECT_NEAR(w->Height(), std::min<double>(beforeHeight, f->egrid->GridHeight + 750), 15);
}

TEST_F(TextWindows, TheUsersCloseWaitsForTheTickAndActivationMakesTheWindowActive) {
    useGridWindows();
    auto first = shownGrid(kTable, 1, 0);
    auto second = shownGrid(kTable, 1, 0);
    // A plot window taking the selection says so too.
    select({1});
    plots::SinglePlotSelected();
    EXPECT_EQ(session->state.activeMDIChildType, "Plot");
    // Activating the first window's sub-window makes it Active again.
    mdi->setActiveSubWindow(form(*first)->subWindow());
    EXPECT_EQ(texts().Active, first);
    EXPECT_EQ(session->state.activeMDIChildType, "TextWin");

    QMdiSubWindow* sub = form(*first)->subWindow();
    sub->close();
    EXPECT_EQ(texts().Count(), 2) << "the close is only queued";
    ASSERT_FALSE(session->state.pendingCloses.empty());
    EXPECT_EQ(session->state.pendingCloses.take(), first->key);
    texts().Remove(Variant(first->key)); // what the main window's tick does
    EXPECT_TRUE(first->Closed);
    EXPECT_EQ(first->window(), nullptr);
    EXPECT_EQ(texts().Count(), 1);
}

TEST_F(TextWindows, APreferredTableShowsTheKeywordItNames) {
    useGridWindows();
    auto c = channel(1);
    c->setKeyword("LE_Results", kTable);
    c->setKeyword("PreferredPlot", "TABLE LE_Results");
    plots::PreferredPlot(c);
    ASSERT_EQ(texts().Count(), 1);
    auto w = texts().Active;
    EXPECT_EQ(w->Caption(), "LE_Results");
    EXPECT_EQ(w->ScrollBars, 3);
    EXPECT_EQ(w->TextMatrix(3, 0), "C");
    EXPECT_EQ(plots().Count(), 0);

    // A keyword that is not there opens nothing.
    c->setKeyword("PreferredPlot", "TABLE Missing");
    plots::PreferredPlot(c);
    EXPECT_EQ(texts().Count(), 1);
    EXPECT_TRUE(messages().empty());
}

TEST_F(TextWindows, TheMetadataTableReachesAGridWindow) {
    useGridWindows();
    select({1, 2});
    analysis::RunMetaDataTable(true, false, "Channel Metadata");
    ASSERT_EQ(texts().Count(), 1);
    auto w = texts().Active;
    EXPECT_EQ(w->Caption(), "Channel Metadata");
    // By rows: one heading column, a row per property, a column per channel.
    EXPECT_EQ(w->FixedCols, 1);
    EXPECT_EQ(w->FixedRows, 0);
    const controls::TextGrid grid = controls::ParseGridText(w->Text());
    ASSERT_GE(grid.cols(), 3);
    bool named = false;
    for (int32_t r = 0; r < grid.rows(); ++r)
        named = named || (grid.at(r, 1) == channel(1)->text("ChanName") &&
                          grid.at(r, 2) == channel(2)->text("ChanName"));
    EXPECT_TRUE(named) << w->Text().substr(0, 300);
    EXPECT_EQ(w->TextMatrix(grid.rows() - 1, 2), grid.at(grid.rows() - 1, 2));
    EXPECT_TRUE(messages().empty());
}

TEST_F(TextWindows, AViewedScriptIsPlainTextInANewWindow) {
    // A shortcut's "Edit Script" of a .BAS file shows it through here.
    const std::string script = "Sub Main()\r\n    Debug.Print 1\r\nEnd Sub\r\n";
    EXPECT_FALSE(app().scriptingShell().showText("view.bas", script)) << "no window, no text";
    EXPECT_EQ(texts().Count(), 0);
    useGridWindows();
    ASSERT_TRUE(app().scriptingShell().showText("view.bas", script));
    ASSERT_EQ(texts().Count(), 1);
    auto w = texts().Active;
    EXPECT_EQ(w->Caption(), "view.bas");
    EXPECT_EQ(w->Text(), script);
    EXPECT_TRUE(form(*w)->Text1->isVisibleTo(form(*w)));
    screenshot(mdi.get(), "text-window-script.png");
}

TEST(FindNext, StepsFromMatchToMatchInEitherDirection) {
    struct Step {
        const char* find;
        int16_t direction, matchCase;
        bool typed;       // the text was changed before this Find
        int32_t caret;    // -1: where the last Find left it
        int32_t selected; // -1: not found, the selection unchanged
    };
    const Step steps[] = {
        {"ab", 1, 0, true, 0, 0},    // down from 0: the first ab
        {"ab", 1, 0, false, -1, 3},  // again: the next one
        {"ab", 1, 0, false, -1, -1}, // again: no more
        {"ab", 0, 0, true, 0, -1},   // up from the very start: nothing
        {"ab", 0, 0, true, 5, 3},    // up from the end: the last ab
        {"ab", 0, 0, false, -1, 0},  // again: the one before
        {"AB", 1, 0, true, 0, 0},    // without Match Case, AB finds ab
        {"AB", 1, 1, true, 0, -1},   // with it, not
    };
    plots::FindSettings settings;
    plots::FindTarget target{0, 0, "ab ab"};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.find) + " dir " + std::to_string(s.direction) + " caret " +
                     std::to_string(s.caret));
        settings.FindText = s.find;
        settings.FindDirection = s.direction;
        settings.MatchCase = s.matchCase;
        settings.FindTextChanged = s.typed;
        if (s.caret >= 0)
            target.selStart = s.caret, target.selLength = 0;
        const int32_t before = target.selStart;
        EXPECT_EQ(plots::FindNext(settings, target), s.selected >= 0);
        EXPECT_EQ(target.selStart, s.selected >= 0 ? s.selected : before);
        if (s.selected >= 0) {
            EXPECT_EQ(target.selLength, 2);
        }
        EXPECT_EQ(settings.LastFindPos, target.selStart);
        EXPECT_FALSE(settings.FindTextChanged);
    }
    settings.FindText = "AB";
    EXPECT_EQ(plots::CannotFindMessage(settings), "Cannot find \"AB\"");
}

// A text window has no save, so it takes no typing that closing it would
// lose (the Script Player's Edit shows a script in one); its text is still
// selected and copied from the keyboard.
TEST_F(TextWindows, TheTextTakesNoTypingButIsSelectedAndCopied) {
    useGridWindows();
    texts().Add();
    auto w = texts().Active;
    w->Show();
    w->ShowText("Sub Main()\r\nEnd Sub\r\n");
    plots::ui::frmTextWin* f = form(*w);
    f->Text1->setFocus();
    QTest::keyClicks(f->Text1, "typed");
    QTest::keyClick(f->Text1, Qt::Key_Return);
    QTest::keyClick(f->Text1, Qt::Key_Delete);
    QTest::keyClick(f->Text1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w->Text(), "Sub Main()\r\nEnd Sub\r\n");
    EXPECT_EQ(f->Text1->toPlainText(), "Sub Main()\nEnd Sub\n");
    QTest::keyClick(f->Text1, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(f->Text1, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(f->Text1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Sub Main()");
}

TEST_F(TextWindows, CtrlFOpensFindWhichSelectsInTheTextAndSaysWhatItCannotFind) {
    useGridWindows();
    texts().Add();
    auto w = texts().Active;
    w->Show();
    w->ShowText("alpha beta\r\nBeta gamma\r\n");
    plots::ui::frmTextWin* f = form(*w);
    plots::ui::frmFind* find = f->ShowFind();
    EXPECT_EQ(find->windowTitle(), "Find");
    EXPECT_FALSE(find->cmdFind->isEnabled());
    find->Text1->setText("beta");
    EXPECT_TRUE(find->cmdFind->isEnabled());
    find->optDirection[1]->click();
    find->cmdFind->click();
    EXPECT_EQ(f->Text1->textCursor().selectedText(), "beta");
    EXPECT_EQ(f->Text1->textCursor().selectionStart(), 6);
    find->cmdFind->click();
    // The box keeps a line break as one character.
    EXPECT_EQ(f->Text1->textCursor().selectionStart(), 11) << "without Match Case, Beta too";
    find->cmdFind->click();
    EXPECT_EQ(messages(), std::vector<std::string>{"Cannot find \"beta\""});
    EXPECT_EQ(f->Text1->textCursor().selectionStart(), 11);
    screenshot(find, "find-dialog.png");
    find->cmdcancel->click();
    EXPECT_EQ(plots::ui::frmFind::settings().FindDirection, 1);
}

TEST_F(TextWindows, OpenTextShowsAFileAndRefusesOneItCannotShow) {
    useGridWindows();
    const std::filesystem::path file = home / "notes.txt";
    shell_test::writeBytes(file, "first line\r\nsecond line\r\n");
    auto w = texts().OpenText(file.string());
    ASSERT_TRUE(w);
    EXPECT_EQ(texts().Active, w);
    EXPECT_EQ(w->filename, file.string());
    EXPECT_EQ(w->Caption(), file.string());
    EXPECT_EQ(w->Text(), "first line\r\nsecond line\r\n");
    EXPECT_TRUE(w->Visible());

    const std::filesystem::path large = home / "large.txt";
    shell_test::writeBytes(large, std::string(65001, 'x'));
    const std::filesystem::path exact = home / "exact.txt";
    shell_test::writeBytes(exact, std::string(65000, 'x'));
    EXPECT_FALSE(texts().OpenText((home / "missing.txt").string()));
    EXPECT_FALSE(texts().OpenText(large.string()));
    EXPECT_TRUE(texts().OpenText(exact.string()));
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"Can't open file: " + (home / "missing.txt").string(),
                                        "The file is too large to open."}));
    EXPECT_EQ(texts().Count(), 2);
}

TEST_F(TextWindows, FilePrintOfTheActiveTextWindowOrTablePrintsItsGrid) {
    useGridWindows();
    controls::ControlHost host;
    host.ui = &ui;
    controls::installHost(&host);
    struct Uninstall {
        ~Uninstall() { controls::installHost(nullptr); }
    } uninstall;
    const std::filesystem::path pdf = home / "grid.pdf";
    objects::modKELOapi::SetPropString(objects::context().workspace, "PrinterDeviceName", "", -1,
                                       pdf.string());
    // Without an active member nothing prints.
    plots::PrintActiveWindow("frmTextWin");
    EXPECT_FALSE(std::filesystem::exists(pdf));
    auto w = shownGrid(kTable, 1, 1);
    mdi->setActiveSubWindow(form(*w)->subWindow());
    ASSERT_EQ(texts().Active, w);
    plots::PrintActiveWindow("frmTextWin");
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(shell_test::readBytes(pdf).substr(0, 5), "%PDF-");
    if (const char* keep = std::getenv("TZ_KEEP_PRINT_PDF"))
        std::filesystem::copy_file(pdf, keep, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(pdf);

    select({1});
    plots::TableSelected();
    auto table = app().Tables->Item(Variant(int32_t(1)));
    mdi->setActiveSubWindow(plots::ui::windowOf(*table)->subWindow());
    ASSERT_EQ(app().Tables->Active, table);
    plots::PrintActiveWindow("frmTable");
    EXPECT_TRUE(std::filesystem::exists(pdf));
}

TEST_F(TextWindows, AScriptMakesAGridWindowThroughApplicationTextWins) {
    useGridWindows();
    bool ranWell = false;
    const std::string out =
        runScript("grid.bas",
                  "Sub Main()\r\n"
                  "    Dim w As TextWin\r\n"
                  "    TextWins.Add\r\n"
                  "    TextWins.Add \"Mine\"\r\n"
                  "    Set w = TextWins.Active\r\n"
                  "    w.ScrollBars = 3\r\n"
                  "    w.FixedRows = 1\r\n"
                  "    w.Show\r\n"
                  "    w.ShowGrid \"x\" & vbTab & \"y\" & vbCrLf & \"1\" & vbTab & "
                  "\"2\" & vbCrLf\r\n"
                  "    w.Caption = \"From a script\"\r\n"
                  "    Debug.Print TextWins.Count; w.TextMatrix(1, 1); w.Caption\r\n"
                  "    Debug.Print TextWins(1).Caption; TextWins.Item(\"mine\").Selected\r\n"
                  "    TextWins.Remove \"TextWin1\"\r\n"
                  "    Debug.Print TextWins.Count; TextWins.Active Is Nothing\r\n"
                  "End Sub\r\n",
                  ranWell);
    EXPECT_TRUE(ranWell);
    EXPECT_EQ(out, " 2 2From a script\nTextWin1False\n 1 True\n");
    ASSERT_EQ(texts().Count(), 1);
    EXPECT_EQ(texts().Item(Variant(int32_t(1)))->Caption(), "From a script");
    for (const auto& m : ui.shown)
        ADD_FAILURE() << "shown: " << m.text;
}

} // namespace
