// Saves a PNG of every analysis dialog and of the bin-table editor, over the
// example recording with two channels picked, into the folder named by
// TZ_SCREENSHOT_DIR (default: the current folder); for looking at, not a test.
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QToolTip>

#include <cstdlib>

#include "dialog_window_test.h"
#include "dialogs/bin_editor.h"
#include "dialogs/filter_dialog.h"
#include "dialogs/pv_matrix_dialog.h"

namespace {

using AnalysisScreenshots = dialogs_test::DialogWindowTest;

// The dialogs are taken one at a time: open, activate, grab, cancel. A dialog is closed before the
// next one opens.
TEST_F(AnalysisScreenshots, EveryDialog) {
    const char* dir = std::getenv("TZ_SCREENSHOT_DIR");
    const QString folder = dir ? dir : QDir::currentPath();
    openExample();
    pickChannels({1, 2});
    // The first text is the type name handed to openByScript, the second the middle of the file
    // name: TimeAtLevel is saved as dialog_timeatlevel.png.
    const std::pair<const char*, const char*> types[] = {{"Rainflow", "rainflow"},
                                                         {"PVMatrix", "pvmatrix"},
                                                         {"PeakValley", "peakvalley"},
                                                         {"TimeHistory", "timehistory"},
                                                         {"BurstHistory", "bursthistory"},
                                                         {"TimeAtLevel", "timeatlevel"},
                                                         {"Calculator", "calculator"},
                                                         {"Statistics", "statistics"},
                                                         {"WriteFile", "writefile"},
                                                         {"AutoPower", "autopower"},
                                                         {"FRF", "frf"},
                                                         {"FFT", "fft"},
                                                         {"IFFT", "ifft"},
                                                         {"Filter", "filter"},
                                                         {"Resample", "resample"},
                                                         {"Upsample", "upsample"},
                                                         {"Rosette", "rosette"}};
    for (auto [type, file] : types) {
        auto* dialog = openByScript(type);
        ASSERT_NE(dialog, nullptr) << type;
        activate(*dialog);
        // Pending layout and paint events have to run first, or the grab could show a half-built
        // window.
        QApplication::processEvents();
        // save returns false when the file cannot be written, for instance into a folder that does
        // not exist. The loop still goes on to the other dialogs.
        EXPECT_TRUE(dialog->window()->grab().save(folder + "/dialog_" + file + ".png")) << type;
        if (std::string(type) == "Filter") {
            auto* filter = dynamic_cast<dialogs::anFilter*>(dialog);
            // The filter gets a second picture, taken after its Plot button has been clicked and
            // the resulting events handled.
            QTest::mouseClick(filter->Plot, Qt::LeftButton);
            QApplication::processEvents();
            dialog->window()->grab().save(folder + "/dialog_filter_preview.png");
        }
        if (std::string(type) == "Rainflow") {
            // The answer is queued before the click on Edit Bins below, because the editor opens
            // modally inside that click and the answer plays the user's part.
            ui.dialogAnswers.push_back([&](shell::ModalDialog& d) {
                auto& editor = dynamic_cast<dialogs::frmBinEdit&>(d);
                // Index 1 is the user-defined type, whose limit boxes are enabled, so the picture
                // shows them open for typing.
                editor.BinType->setCurrentIndex(1);
                editor.show();
                QApplication::processEvents();
                editor.grab().save(folder + "/dialog_binedit.png");
                // Cancelling ends the modal editor without changing the dimension.
                editor.PressCancel();
            });
            // The rainflow dialog is an anPVMatrix too, hence this cast.
            click(dynamic_cast<dialogs::anPVMatrix*>(dialog)->EditBins);
        }
        click(dialog->CancelButton);
        window.tickPendingClose();
    }
    // Taken after the loop has cancelled all the dialogs.
    window.grab().save(folder + "/dialog_mainwindow.png");
}

// A block size the autopower does not take, typed and entered: the message
// the program shows, over the dialog whose field shows the value in force
// again (the whole screen, so the message box is in the picture).
TEST_F(AnalysisScreenshots, ARefusedValue) {
    const char* dir = std::getenv("TZ_SCREENSHOT_DIR");
    const QString folder = dir ? dir : QDir::currentPath();
    openExample();
    pickChannels({1, 2});
    auto* dialog = openByScript("AutoPower");
    ASSERT_NE(dialog, nullptr);
    activate(*dialog);
    auto* blocksize = dialog->form()->findChild<QComboBox*>("Blocksize");
    ASSERT_NE(blocksize, nullptr);
    // Setting the text does not confirm it; the Return key sent next does.
    blocksize->lineEdit()->setText("-5");
    QTest::keyClick(blocksize->lineEdit(), Qt::Key_Return);
    // The box below is filled from the last recorded message, so there must be one.
    ASSERT_FALSE(ui.shown.empty());
    QMessageBox box(QMessageBox::Information, "Tazmero", QString::fromStdString(lastMessage()),
                    QMessageBox::Ok, &window);
    // show returns at once, whereas exec would wait for a user to press OK.
    box.show();
    QApplication::processEvents();
    // The tool tip is placed by hand at the field's lower left corner, in screen coordinates.
    QToolTip::showText(blocksize->mapToGlobal(QPoint(0, blocksize->height())), blocksize->toolTip(),
                       blocksize);
    // The event loop keeps running during the wait, giving the box and the tool tip time to reach
    // the screen.
    QTest::qWait(300);
    // Window 0 stands for the whole screen. Grabbing the dialog alone would miss the box and the
    // tool tip, which are windows of their own.
    EXPECT_TRUE(
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/dialog_refused.png"));
}

} // namespace
