// The print dialogs and the execution history window over a started
// session and the main window, offscreen: print settings edited and kept in
// the workspace, a plot printed to PDF through File > Print, and executions
// of real analyses listed with their results.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMdiSubWindow>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "analysis/analysis.h"
#include "frm_plot.h"
#include "history_window.h"
#include "main_window.h"
#include "main_window_session.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/plots_collection.h"
#include "print_dialogs.h"
#include "services/twips.h"

namespace {

namespace fs = std::filesystem;
namespace api = objects::modKELOapi;
using shell::ui::frmHistory;
using shell::ui::frmPrinter;
using shell::ui::frmPrintSetup;

class PrintHistoryTest : public shell_test::MainWindowSession {
  protected:
    PrintHistoryTest() : MainWindowSession("print-history-tests") {}
    void SetUp() override {
        MainWindowSession::SetUp();
        ws = objects::context().workspace;
    }
    void setMargins(std::initializer_list<double> thousandths) {
        int i = 0;
        for (double m : thousandths)
            api::SetPropDouble(ws, "PrintMargins", "", i++, vb::Variant(m));
    }
    double margin(int i) { return vb::CDbl(api::GetPropDouble(ws, "PrintMargins", "", i, -1)); }
    KeloHandle ws = 0;
};

TEST_F(PrintHistoryTest, PrintSetupEditsTheSettingsAndOkKeepsThem) {
    const std::string pdf = (home / "setup.pdf").string();
    api::SetPropString(ws, "PrinterDeviceName", "", -1, pdf);
    setMargins({500, 500, 750, 750});
    bool shown = false;
    ui.dialogAnswers.push_back([&](shell::ModalDialog& d) {
        auto& setup = dynamic_cast<frmPrintSetup&>(d);
        shown = true;
        EXPECT_EQ(setup.windowTitle(), "Print Setup");
        EXPECT_EQ(setup.cboPrinter->currentText().toStdString(), pdf);
        EXPECT_EQ(setup.txtMargin[0]->text(), "0.5");
        EXPECT_EQ(setup.txtMargin[3]->text(), "0.75");
        EXPECT_TRUE(setup.optPortrait->isChecked());
        EXPECT_FALSE(setup.cboPaper->currentText().isEmpty());
        EXPECT_EQ(setup.cboSource->currentText(), "Automatically Select");

        setup.OrientationClicked(2);
        EXPECT_EQ(setup.txtMargin[0]->text(), "0.75");
        EXPECT_EQ(setup.txtMargin[2]->text(), "0.5");
        const auto landscape = setup.previewGeometry();
        EXPECT_EQ(landscape.page.right, 2500);
        setup.OrientationClicked(1);
        EXPECT_EQ(setup.txtMargin[0]->text(), "0.5");

        // A refused margin keeps its value; an accepted one is taken.
        setup.txtMargin[1]->setText("0");
        setup.MarginLeft(1);
        EXPECT_EQ(lastMessage(), "Invalid entry, must be a number greater than 0");
        EXPECT_EQ(setup.txtMargin[1]->text(), "0.5");
        setup.txtMargin[2]->setText("1.25");
        setup.MarginLeft(2);
        EXPECT_EQ(setup.txtMargin[2]->text(), "1.25");

        setup.PaperChosen("A4");
        EXPECT_EQ(setup.model().paperSize, 9); // the Windows paper number of A4
        setup.PressOK();
    });
    window.ShowPrintSetup();
    ASSERT_TRUE(shown);
    EXPECT_EQ(margin(0), 500);
    EXPECT_EQ(margin(1), 500);
    EXPECT_EQ(margin(2), 1250);
    EXPECT_EQ(margin(3), 750);
    EXPECT_EQ(vb::CLng(api::GetPropLong(ws, "PaperSize", "", -1, 0)), 9);
    EXPECT_EQ(vb::CLng(api::GetPropLong(ws, "PrintOrientation", "", -1, 0)), 1);
    EXPECT_EQ(api::GetPropString(ws, "PrinterDeviceName", "", -1, ""), pdf);
}

TEST_F(PrintHistoryTest, CancelOrAStoredPrinterThatIsGoneChangesNothingStored) {
    api::SetPropString(ws, "PrinterDeviceName", "", -1, "No Such Printer");
    setMargins({500, 500, 750, 750});
    ui.dialogAnswers.push_back([&](shell::ModalDialog& d) {
        auto& setup = dynamic_cast<frmPrintSetup&>(d);
        // The first printer of the list is chosen; on a machine without
        // printers that is the PDF printer in OutputFiles.
        EXPECT_EQ(setup.cboPrinter->currentIndex() >= 0, true);
        setup.OrientationClicked(2);
        setup.cancelModal();
    });
    window.ShowPrintSetup();
    EXPECT_EQ(api::GetPropString(ws, "PrinterDeviceName", "", -1, ""), "No Such Printer");
    EXPECT_EQ(margin(0), 500);
    EXPECT_EQ(vb::CLng(api::GetPropLong(ws, "PrintOrientation", "", -1, 0)), 1);
}

TEST_F(PrintHistoryTest, FilePrintPrintsTheActivePlotToPdfWithItsMargins) {
    const fs::path pdf = home / "plot.pdf";
    api::SetPropString(ws, "PrinterDeviceName", "", -1, pdf.string());
    setMargins({1000, 1000, 2000, 2000});
    // Without an active window nothing opens.
    window.ShowPrintDialog();
    EXPECT_TRUE(ui.dialogsShown.empty());

    auto& list = *session.app->ChannelsList;
    list.AddFile(TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf");
    session.app->SelectedChannels->Add(vb::Variant(vb::ObjectRef(list.Item(vb::Variant(1)))));
    window.resize(1000, 800);
    window.show();
    plots::ui::installPlotWindows(window.mdiArea()); // as the program does at start-up
    window.DispatchToolCommand("SinglePlot");
    ASSERT_EQ(session.app->Plots->Count(), 1) << lastMessage();
    QApplication::processEvents();
    // The new plot's window is the active one, as the user's click makes it.
    for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
        if (sub->widget() && sub->widget()->inherits("plots::ui::frmPlot"))
            window.mdiArea()->setActiveSubWindow(sub);
    std::string type;
    ui.dialogAnswers.push_back([&](shell::ModalDialog& d) {
        auto& printer = dynamic_cast<frmPrinter&>(d);
        type = printer.WindowType;
        EXPECT_EQ(printer.lblPrinter->text().toStdString(), pdf.string());
        printer.PressOK();
    });
    window.ShowPrintDialog();
    EXPECT_EQ(type, "frmPlot");
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(bytes.size(), 1000u) << "no PDF was written";
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    window.hide();
    if (const char* keep = std::getenv("TZ_KEEP_PRINT_PDF"))
        fs::copy_file(pdf, keep, fs::copy_options::overwrite_existing);
}

TEST_F(PrintHistoryTest, TheHistoryListsEachRecordedRunWithItsResult) {
    // Nothing recorded: an empty list, and clicks and edits do nothing.
    {
        frmHistory empty(session.state.historyObject->Handle(), ui);
        EXPECT_EQ(empty.listView().count(), 0);
        empty.ChooseEntry(1);
        bool edited = false;
        empty.editAnalysis = [&](KeloHandle) { edited = true; };
        empty.EditEntry();
        EXPECT_FALSE(edited);
    }
    const KeloHandle history = session.state.historyObject->Handle();
    api::SetPropBool(history, "HistorySwitch", "", -1, vb::Variant(true));
    const std::string recording = TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf";
    for (const char* type : {"Statistics", "Rainflow"}) {
        analysis::Analysis a;
        ASSERT_TRUE(a.Create(type));
        a.Channels()->AddFile(recording);
        a.setOutput((home / (std::string(type) + ".quf")).string());
        EXPECT_TRUE(a.Run()) << type << ": " << lastMessage();
        a.Delete();
    }
    api::SetPropBool(history, "HistorySwitch", "", -1, vb::Variant(false));
    {
        analysis::Analysis unrecorded;
        ASSERT_TRUE(unrecorded.Create("Statistics"));
        unrecorded.Channels()->AddFile(recording);
        unrecorded.Run();
        unrecorded.Delete();
    }

    frmHistory w(history, ui);
    w.resize(900, 400);
    ASSERT_EQ(w.history().count(), 2);
    ASSERT_EQ(w.listView().count(), 2);
    const shell::HistoryEntry& first = w.history().entry(1);
    EXPECT_EQ(first.type, "Statistics");
    EXPECT_EQ(first.date.size(), 10u) << first.date;
    EXPECT_EQ(first.startTime.size(), 8u) << first.startTime;
    EXPECT_NE(first.elapsed.find(" s"), std::string::npos) << first.elapsed;
    EXPECT_EQ(w.listView().list().text(1, 1).toStdString(), "Statistics");
    EXPECT_EQ(w.listView().list().text(2, 2).toStdString(), w.history().entry(2).date);
    // Entry 1 shows the statistics table; the rainflow run has no result.
    EXPECT_EQ(w.currentEntry(), 1);
    EXPECT_GT(w.grid().gridArray().rows(), 1);
    w.ChooseEntry(2);
    EXPECT_EQ(w.grid().gridArray().rows(), 1);
    EXPECT_EQ(w.grid().gridArray().at(0, 0), "No Results for Rainflow");

    // The context menu: copy the list, open an execution again.
    ui.popupAnswers.push_back("Copy");
    w.ShowContextMenu();
    ASSERT_EQ(ui.popups.back().size(), 3u);
    EXPECT_EQ(ui.popups.back()[0].caption, "&Copy (List to Clipboard)");
    EXPECT_EQ(ui.popups.back()[1].caption, "-");
    EXPECT_EQ(ui.popups.back()[2].caption, "Edit history item");
    EXPECT_NE(QApplication::clipboard()->text().indexOf("Rainflow"), -1);
    KeloHandle opened = 0;
    w.editAnalysis = [&](KeloHandle h) { opened = h; };
    ui.popupAnswers.push_back("Edit");
    w.ShowContextMenu();
    EXPECT_EQ(opened, w.history().entry(2).handle);

    // "Save History" writes the history file, ".HST" added; it reads back
    // with both executions.
    ui.saveAnswers.push_back({(home / "runs").string()});
    ui.popupAnswers.push_back("HistorySave");
    window.BackgroundPopup({10, 10});
    ASSERT_FALSE(ui.saveRequests.empty());
    EXPECT_EQ(ui.saveRequests.back().DialogTitle, "Save History File");
    EXPECT_EQ(ui.saveRequests.back().InitDir, session.state.usersDir);
    EXPECT_TRUE(ui.saveRequests.back().OverwritePrompt);
    const fs::path saved = home / "runs.HST";
    ASSERT_TRUE(fs::exists(saved)) << lastMessage();
    const KeloHandle reread = keloObjectRestore(session.state.rootHandle, saved.c_str());
    ASSERT_NE(reread, 0);
    EXPECT_EQ(api::GetPropSize(reread, "History", "", -1), 2);
    keloObjectDelete(reread);
    // An existing file the dialog did not name is replaced only when the
    // user says so.
    ui.saveAnswers.push_back({(home / "runs").string()});
    ui.answers.push_back(shell::Answer::No);
    std::ofstream(saved) << "kept";
    window.SaveHistory();
    std::ifstream in(saved);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
}

// "Show History" of the background menu: the window opens at its start size
// with the list and the grid showing, and a maximise and restore bring that
// size back, not a bare title bar.
TEST_F(PrintHistoryTest, ShowHistoryOpensAtItsStartSizeAndARestoreKeepsIt) {
    window.resize(1100, 700);
    window.show();
    ui.popupAnswers.push_back("HistoryShow");
    window.BackgroundPopup({10, 10});
    QApplication::processEvents();
    QMdiSubWindow* sub = nullptr;
    for (QMdiSubWindow* w : window.mdiArea()->subWindowList())
        if (qobject_cast<frmHistory*>(w->widget()))
            sub = w;
    ASSERT_TRUE(sub) << "Show History opened no window";
    auto* h = qobject_cast<frmHistory*>(sub->widget());
    auto expectWhole = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(sub->isVisible());
        EXPECT_NEAR(shell::ui::pixelsToTwips(h, h->width()), 9000, 20);
        EXPECT_NEAR(shell::ui::pixelsToTwips(h, h->height()), 4000, 20);
        EXPECT_GE(shell::ui::pixelsToTwips(h, h->listView().width()), 1500 - 20);
        EXPECT_GT(h->grid().width(), 0);
        EXPECT_GT(h->grid().height(), 0);
        EXPECT_TRUE(h->grid().isVisible());
    };
    expectWhole("opened");
    sub->showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(sub->size(), window.mdiArea()->viewport()->size());
    sub->showNormal();
    QApplication::processEvents();
    expectWhole("restored");
    // The user drags its frame narrower: it keeps its least width.
    sub->resize(60, sub->height());
    QApplication::processEvents();
    EXPECT_NEAR(shell::ui::pixelsToTwips(h, h->width()), 3000, 20);
    window.hide();
}

TEST_F(PrintHistoryTest, TheSplitterStaysInsideAndTheWindowKeepsItsLeastWidth) {
    frmHistory w(session.state.historyObject->Handle(), ui);
    w.show();
    w.resize(shell::ui::twips(&w, 9000), 300);
    w.SizeControls(4000);
    EXPECT_NEAR(w.splitterLeft(), 4000, 20);
    w.SplitterDown();
    EXPECT_TRUE(w.splitterBar().isVisibleTo(&w));
    // Dragged to 100 twips from the left edge: the bar stops at 500 ...
    w.SplitterMove(100 - w.splitterLeft());
    EXPECT_NEAR(shell::ui::pixelsToTwips(&w, w.splitterBar().x()), 500, 20);
    // ... and the list keeps 1500 after the mouse-up.
    w.SplitterUp();
    EXPECT_FALSE(w.splitterBar().isVisibleTo(&w));
    EXPECT_NEAR(shell::ui::pixelsToTwips(&w, w.listView().width()), 1500, 20);
    EXPECT_NEAR(w.splitterLeft(), 1500, 20);
    w.resize(shell::ui::twips(&w, 1000), 300);
    QApplication::processEvents();
    EXPECT_NEAR(shell::ui::pixelsToTwips(&w, w.width()), 3000, 20);
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
