// The print dialogs and the execution history window over a started
// session and the main window, offscreen: print settings edited and kept in
// the workspace, margins that leave no room refused, a plot and a wide table
// printed to PDF through File > Print, and executions of real analyses
// listed with their results.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMdiSubWindow>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>
#include <vector>

#include "../../controls/tests/pdf_page.h"
#include "analysis/analysis.h"
#include "controls/control_host.h"
#include "frm_plot.h"
#include "grid_child_window.h"
#include "history_window.h"
#include "main_window.h"
#include "main_window_session.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/plots_collection.h"
#include "plots/tables.h"
#include "plots/text_windows.h"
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
        // The grids print through the program's controls host, as they do
        // in the program.
        controlHost.ui = &ui;
        controlHost.mainWindow = &window;
        controls::installHost(&controlHost);
    }
    void TearDown() override {
        controls::installHost(nullptr);
        MainWindowSession::TearDown();
    }
    void setMargins(std::initializer_list<double> thousandths) {
        int i = 0;
        for (double m : thousandths)
            api::SetPropDouble(ws, "PrintMargins", "", i++, vb::Variant(m));
    }
    double margin(int i) { return vb::CDbl(api::GetPropDouble(ws, "PrintMargins", "", i, -1)); }
    // A plot and a text window to print, each opened as the user opens it:
    // the example's first channel is selected and the windows are installed
    // in the work area, as at start-up.
    struct PrintedWindow {
        const char* name;
        std::function<void()> open;
    };
    std::vector<PrintedWindow> printedWindows() {
        auto& list = *session.app->ChannelsList;
        list.AddFile(TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf");
        session.app->SelectedChannels->Add(vb::Variant(vb::ObjectRef(list.Item(vb::Variant(1)))));
        window.resize(1000, 800);
        window.show();
        plots::ui::installPlotWindows(window.mdiArea());
        plots::ui::installGridWindows(window.mdiArea());
        return {
            {"plot", [this] { window.DispatchToolCommand("SinglePlot"); }},
            {"text window",
             [this] {
                 plots::ShowGridWindow(*session.app->TextWins, "a\tb\r\n1\t2\r\n", "Cells", 1, 0);
             }},
        };
    }
    KeloHandle ws = 0;
    controls::ControlHost controlHost;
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
    EXPECT_FALSE(fs::exists(fs::path(session.state.appDataDir) / "print.bmp"))
        << "the plot's picture stayed in the per-user folder";
    window.hide();
    if (const char* keep = std::getenv("TZ_KEEP_PRINT_PDF"))
        fs::copy_file(pdf, keep, fs::copy_options::overwrite_existing);
}

// Ctrl+P and Enter in the print box, twice, to the PDF printer: the second
// print keeps the first, goes to the next numbered file, and each says
// which file it wrote.
TEST_F(PrintHistoryTest, EachPrintToPdfKeepsTheOnesBeforeAndSaysWhereItWent) {
    const fs::path folder = home / "OutputFiles";
    fs::create_directories(folder);
    const fs::path first = folder / "Tazmero Print.pdf", second = folder / "Tazmero Print (2).pdf";
    api::SetPropString(ws, "PrinterDeviceName", "", -1, first.string());
    setMargins({500, 500, 500, 500});
    window.resize(1000, 800);
    window.show();
    plots::ui::installGridWindows(window.mdiArea());
    plots::ShowGridWindow(*session.app->TextWins, "a\tb\r\n1\t2\r\n", "Cells", 1, 0);
    QApplication::processEvents();
    window.tickMenuState();
    auto bytesOf = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), {}};
    };
    std::string named;
    auto printWithTheKeys = [&] {
        ui.dialogAnswers.push_back([&](shell::ModalDialog& d) {
            auto& printer = dynamic_cast<frmPrinter&>(d);
            named = printer.lblPrinter->text().toStdString();
            printer.show();
            QTest::keyClick(&printer, Qt::Key_Return);
        });
        ui.shown.clear();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
        QApplication::processEvents();
    };
    printWithTheKeys();
    ASSERT_TRUE(fs::exists(first)) << lastMessage();
    EXPECT_EQ(lastMessage(), "Printed to the file " + first.string() + ".");
    const std::string firstBytes = bytesOf(first);
    EXPECT_EQ(firstBytes.substr(0, 5), "%PDF-");
    printWithTheKeys();
    EXPECT_EQ(named, second.string()) << "the print box names another file than it prints";
    ASSERT_TRUE(fs::exists(second)) << lastMessage();
    EXPECT_EQ(lastMessage(), "Printed to the file " + second.string() + ".");
    EXPECT_EQ(bytesOf(first), firstBytes) << "the first print was replaced";
    EXPECT_EQ(bytesOf(second).substr(0, 5), "%PDF-");
    window.hide();
    plots::setTextWinWindowFactory(nullptr);
    plots::setTableWindowFactory(nullptr);
}

// A print that cannot be written says so with its cause and leaves nothing
// behind, from a plot and from a text window: the per-user OutputFiles gone,
// a folder on a read-only disk, and a disk that fills during the print. The
// print box named the file the print was to make; no PDF, no temporary and
// no picture of the plot stay. (The disks are small file systems mounted
// for the test; where mounting is not allowed those rows are left out.)
TEST_F(PrintHistoryTest, APrintThatCannotBeWrittenSaysWhyAndLeavesNothingBehind) {
    const fs::path outputFiles = session.state.outputFilesDir;
    const fs::path picture = fs::path(session.state.appDataDir) / "print.bmp";
    auto mountSmallDisk = [](const fs::path& at, const std::string& options) {
        fs::create_directories(at);
        const std::string command =
            "mount -t tmpfs -o " + options + " tmpfs '" + at.string() + "' 2>/dev/null";
        return std::system(command.c_str()) == 0;
    };
    struct Unmount {
        std::vector<fs::path> mounted;
        ~Unmount() {
            for (const fs::path& at : mounted)
                std::system(("umount -l '" + at.string() + "'").c_str());
        }
    } unmount;
    const struct Row {
        const char* name;
        fs::path folder;
        std::string mountOptions; // empty: no disk of its own
        const char* cause;
    } rows[] = {
        {"OutputFiles gone", outputFiles, "", "does not exist"},
        {"a read-only disk", home / "read-only", "ro,size=64k", "is read-only"},
        {"a disk that fills", home / "small", "size=8k", "the disk is full"},
    };
    const std::vector<PrintedWindow> windows = printedWindows();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.mountOptions.empty()) {
            fs::remove_all(row.folder);
        } else if (mountSmallDisk(row.folder, row.mountOptions)) {
            unmount.mounted.push_back(row.folder);
        } else {
            std::fprintf(stderr, "note: %s left out: a file system cannot be mounted here\n",
                         row.name);
            continue;
        }
        const fs::path pdf = row.folder / "Tazmero Print.pdf";
        api::SetPropString(ws, "PrinterDeviceName", "", -1, pdf.string());
        for (const PrintedWindow& w : windows) {
            SCOPED_TRACE(w.name);
            ui.shown.clear();
            w.open();
            QApplication::processEvents();
            std::string named;
            ui.dialogAnswers.push_back([&](shell::ModalDialog& d) {
                auto& printer = dynamic_cast<frmPrinter&>(d);
                named = printer.lblPrinter->text().toStdString();
                printer.PressOK();
            });
            window.ShowPrintDialog();
            EXPECT_EQ(named, pdf.string());
            const std::string told = lastMessage();
            EXPECT_EQ(told.rfind("Nothing was printed: cannot write " + pdf.string() + ": ", 0), 0u)
                << told;
            EXPECT_NE(told.find(row.cause), std::string::npos) << told;
            EXPECT_EQ(ui.shown.back().title, "Tazmero Warning") << told;
            for (const auto& shown : ui.shown)
                EXPECT_EQ(shown.text.find("Printed to the file"), std::string::npos) << shown.text;
            EXPECT_TRUE(!fs::exists(row.folder) || fs::is_empty(row.folder))
                << "left behind in " << row.folder;
            EXPECT_FALSE(fs::exists(picture)) << "the plot's picture stayed";
        }
    }
    window.hide();
    plots::setTextWinWindowFactory(nullptr);
    plots::setTableWindowFactory(nullptr);
}

TEST_F(PrintHistoryTest, PrintSetupRefusesMarginsThatLeaveNoRoomOnThePaper) {
    const std::string pdf = (home / "setup.pdf").string();
    api::SetPropString(ws, "PrinterDeviceName", "", -1, pdf);
    setMargins({500, 500, 500, 500});
    api::SetPropLong(ws, "PaperSize", "", -1, vb::Variant(int32_t(1))); // Letter
    bool stayed = false;
    ui.dialogAnswers.push_back([&](shell::ModalDialog& d) {
        auto& setup = dynamic_cast<frmPrintSetup&>(d);
        // Typed and left: refused, the box shows the margin kept.
        setup.txtMargin[0]->setText("20");
        setup.MarginLeft(0);
        EXPECT_EQ(lastMessage(), "The margins leave no room to print: the left and right margins "
                                 "(20 and 0.5 inches) leave less than 0.1 inch of the paper's "
                                 "width (8.5 inches).");
        EXPECT_EQ(setup.txtMargin[0]->text(), "0.5");
        setup.txtMargin[1]->setText("5.5");
        setup.MarginLeft(1);
        EXPECT_EQ(setup.txtMargin[1]->text(), "5.5");
        // Margins that fit Letter leave nothing of A5 (5.83 inches): OK
        // says so and the dialog stays.
        setup.PaperChosen("A5");
        setup.PressOK();
        EXPECT_NE(lastMessage().find("the left and right margins (0.5 and 5.5 inches)"),
                  std::string::npos)
            << lastMessage();
        stayed = setup.result() != QDialog::Accepted;
        setup.PaperChosen("Letter");
        setup.PressOK();
    });
    window.ShowPrintSetup();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(margin(0), 500);
    EXPECT_EQ(margin(1), 5500);
    EXPECT_EQ(vb::CLng(api::GetPropLong(ws, "PaperSize", "", -1, 0)), 1);
}

TEST_F(PrintHistoryTest, MarginsThatLeaveNoRoomPrintNothingAndSaySo) {
    const fs::path pdf = home / "nothing.pdf";
    api::SetPropString(ws, "PrinterDeviceName", "", -1, pdf.string());
    // Stored before, by an older workspace or for a larger paper.
    setMargins({20000, 500, 500, 500});
    for (const PrintedWindow& c : printedWindows()) {
        SCOPED_TRACE(c.name);
        ui.shown.clear();
        c.open();
        QApplication::processEvents();
        ui.dialogAnswers.push_back(
            [](shell::ModalDialog& d) { dynamic_cast<frmPrinter&>(d).PressOK(); });
        window.ShowPrintDialog();
        ASSERT_FALSE(ui.shown.empty());
        EXPECT_EQ(lastMessage(), "Nothing was printed: the left and right margins (20 and 0.5 "
                                 "inches) leave less than 0.1 inch of the paper's width (8.5 "
                                 "inches). Make them smaller in File > Print Setup.");
        for (const auto& shown : ui.shown)
            EXPECT_EQ(shown.text.find("CreateCompatibleBitmap"), std::string::npos) << shown.text;
        EXPECT_FALSE(fs::exists(pdf)) << "not even a blank page";
    }
    window.hide();
    plots::setTextWinWindowFactory(nullptr);
    plots::setTableWindowFactory(nullptr);
}

TEST_F(PrintHistoryTest, ATableWiderThanThePagePrintsWholeColumnsOnTheNextPages) {
    const fs::path pdf = home / "table.pdf";
    api::SetPropString(ws, "PrinterDeviceName", "", -1, pdf.string());
    api::SetPropLong(ws, "PaperSize", "", -1, vb::Variant(int32_t(1))); // Letter
    api::SetPropLong(ws, "PrintOrientation", "", -1, vb::Variant(int32_t(1)));
    setMargins({500, 500, 500, 500});
    // A statistics table of eleven columns, a heading row and a channel a row.
    std::string table = "Channel\tMinimum\tMaximum\tMean\tRMS\tStd. Deviation\tSkewness\t"
                        "Kurtosis\tRange\tCrest Factor\tSample Count\r\n";
    for (int row = 1; row <= 6; ++row)
        table += "StrainGauge_" + std::to_string(row) +
                 "\t-1523.416789\t1987.250013\t12.345678901\t456.7890123\t455.1234567\t"
                 "0.012345678\t3.189012345\t3510.666802\t4.350412345\t1048576\r\n";
    window.resize(1000, 800);
    window.show();
    plots::ui::installGridWindows(window.mdiArea());
    auto win = plots::ShowGridWindow(*session.app->TextWins, table, "Statistics Table", 1, 0);
    QApplication::processEvents();
    window.tickMenuState();
    ASSERT_EQ(window.activeWindowKey(), win->key);
    ui.dialogAnswers.push_back(
        [](shell::ModalDialog& d) { dynamic_cast<frmPrinter&>(d).PressOK(); });
    window.ShowPrintDialog();
    const QByteArray bytes = pdf_page::bytes(QString::fromStdString(pdf.string()));
    ASSERT_TRUE(bytes.startsWith("%PDF")) << lastMessage();
    const int printed =
        int(QString::fromLatin1(bytes).count(QRegularExpression(R"(/Type\s*/Page(?!s))")));

    // The room inside the margins: 7.5 by 10 inches.
    auto& grid =
        *dynamic_cast<plots::ui::GridChildWindow*>(window.mdiArea()->activeSubWindow()->widget())
             ->egrid;
    const auto pages = grid.PrintedPages(7.5 * 1440, 10 * 1440);
    ASSERT_GE(pages.size(), 2u) << "eleven columns are wider than a Letter page";
    EXPECT_EQ(printed, int(pages.size()));
    std::vector<int> timesPrinted(std::size_t(grid.cols()), 0);
    // The channel names head every page beside the heading row, so each
    // page's rows can be told apart; the other columns print once each.
    timesPrinted[0] = 1;
    for (const auto& page : pages) {
        EXPECT_EQ(page.headingRows, 1) << "the heading row on every page";
        EXPECT_EQ(page.headingCols, 1) << "the channel names on every page";
        EXPECT_EQ(page.firstRow, 1);
        EXPECT_EQ(page.lastRow, grid.rows() - 1);
        double width = grid.ColWidth(0);
        for (int32_t c = page.firstCol; c <= page.lastCol; ++c) {
            ++timesPrinted[std::size_t(c)];
            width += grid.ColWidth(c);
        }
        EXPECT_LE(width, 7.5 * 1440) << "whole columns inside the margins";
    }
    EXPECT_EQ(timesPrinted, std::vector<int>(std::size_t(grid.cols()), 1));

    // Drawn as the printer gets it, at 50 dots an inch: nothing reaches past
    // the right margin, and each page holds its columns' text.
    constexpr double dpi = 50;
    const QRectF room(0.5 * dpi, 0.5 * dpi, 7.5 * dpi, 10 * dpi);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        QImage page(int(8.5 * dpi), int(11 * dpi), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        grid.PaintPage(painter, dpi, pages[i], room);
        painter.end();
        int inkInRoom = 0, inkPastMargin = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixelColor(x, y) != Qt::white)
                    ++(x >= int(std::ceil(room.right())) + 1 ? inkPastMargin : inkInRoom);
        EXPECT_GT(inkInRoom, 0) << "page " << i + 1;
        EXPECT_EQ(inkPastMargin, 0) << "page " << i + 1;
    }
    window.hide();
    if (const char* keep = std::getenv("TZ_KEEP_PRINT_PDF"))
        fs::copy_file(pdf, keep, fs::copy_options::overwrite_existing);
    plots::setTextWinWindowFactory(nullptr);
    plots::setTableWindowFactory(nullptr);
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
