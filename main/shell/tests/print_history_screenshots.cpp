// Saves PNGs of the print setup dialog, the print dialog and the execution
// history window (after two recorded analysis runs: as it opens, after a
// maximise and restore, and larger), and a plot printed to PDF, into the
// folder named on the command line, for looking at; not a test.
#include <QApplication>
#include <QMdiSubWindow>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "analysis/analysis.h"
#include "frm_plot.h"
#include "history_window.h"
#include "main_window.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/plots_collection.h"
#include "print_dialogs.h"

namespace fs = std::filesystem;
namespace api = objects::modKELOapi;

// The stages share one session and one window, so their order matters: settings are stored before
// the dialogs open, and the runs are recorded before the history is shown. Returns 2 without a
// folder argument, 1 when the session does not start, else 0.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = argv[1];
    // The process id keeps two runs at the same time out of each other's folder.
    const fs::path home = fs::temp_directory_path() / ("print-shots-" + std::to_string(::getpid()));
    fs::create_directories(home);
    shell::ScriptedUi ui;
    shell::ui::MainWindow window;
    shell::Session session{ui, window, window};
    std::string error;
    if (!session.Start({}, TZ_STAGE_DIR, (home / "Documents").string(), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    window.attach(&session);
    session.SetCallbackWindow(window.callbackBoxHandle());
    session.RestoreSession("tester");
    const KeloHandle ws = objects::context().workspace;
    const std::string pdf = (fs::path(argv[1]) / "printed_plot.pdf").string();
    // A printer name that is a PDF path makes the later print go to that file.
    api::SetPropString(ws, "PrinterDeviceName", "", -1, pdf);
    // Margins are stored in thousandths of an inch: indexes 0 and 1 (left and right) get 750,
    // which is 0.75 inch, and the other two get 1000, which is 1 inch.
    for (int i = 0; i < 4; ++i)
        api::SetPropDouble(ws, "PrintMargins", "", i, vb::Variant(i < 2 ? 750.0 : 1000.0));
    {
        shell::ui::frmPrintSetup setup(*session.app->workspace, ui, session.state.outputFilesDir);
        setup.show();
        QApplication::processEvents();
        ::usleep(150000);
        // A second pass handles events that arrived during the 150 ms wait, so the picture
        // includes their effect.
        QApplication::processEvents();
        setup.grab().save(folder + "/print_setup.png");
        setup.OrientationClicked(2);
        QApplication::processEvents();
        setup.grab().save(folder + "/print_setup_landscape.png");
        setup.OrientationClicked(1);
    }

    // Two recorded runs and one plot, printed through File > Print.
    const KeloHandle history = session.state.historyObject->Handle();
    // Runs are listed only while this switch is on, so it comes before the loop.
    api::SetPropBool(history, "HistorySwitch", "", -1, vb::Variant(true));
    const std::string recording = TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf";
    for (const char* type : {"Statistics", "Rainflow"}) {
        analysis::Analysis a;
        a.Create(type);
        a.Channels()->AddFile(recording);
        a.setOutput((home / (std::string(type) + ".quf")).string());
        a.Run();
        a.Delete();
    }
    window.resize(1100, 700);
    window.show();
    plots::ui::installPlotWindows(window.mdiArea());
    auto& list = *session.app->ChannelsList;
    list.AddFile(recording);
    // Item counts from 1, so this selects the recording's first channel for the plot.
    session.app->SelectedChannels->Add(vb::Variant(vb::ObjectRef(list.Item(vb::Variant(1)))));
    window.DispatchToolCommand("SinglePlot");
    QApplication::processEvents();
    for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
        if (sub->widget() && sub->widget()->inherits("plots::ui::frmPlot"))
            window.mdiArea()->setActiveSubWindow(sub);
    // Queued before ShowPrintDialog, which hands its dialog to this answer. The picture is taken
    // before PressOK, which accepts the dialog.
    ui.dialogAnswers.push_back([&](shell::ModalDialog& d) {
        auto& printer = dynamic_cast<shell::ui::frmPrinter&>(d);
        printer.show();
        QApplication::processEvents();
        printer.grab().save(folder + "/print_dialog.png");
        printer.PressOK();
    });
    window.ShowPrintDialog();

    window.ShowHistory();
    QApplication::processEvents();
    // As it opens, then maximised and restored, before it is made larger.
    window.grab().save(folder + "/history_opened.png");
    for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
        if (qobject_cast<shell::ui::frmHistory*>(sub->widget())) {
            sub->showMaximized();
            // Events are processed after each change of state, so the maximised layout really
            // happens before the restore.
            QApplication::processEvents();
            sub->showNormal();
            QApplication::processEvents();
        }
    window.grab().save(folder + "/history_restored.png");
    for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
        if (auto* h = qobject_cast<shell::ui::frmHistory*>(sub->widget())) {
            sub->resize(1000, 420);
            window.mdiArea()->setActiveSubWindow(sub);
            QApplication::processEvents();
            sub->grab().save(folder + "/history.png");
            // The user's click on the second row.
            h->list().DeSelectList();
            // Row 2 is the Rainflow run, the second one recorded, which has no result table to
            // show.
            h->list().SelectRow(2, true);
            h->listView().setSelectedItem(2);
            h->SetSelectedItems();
            QApplication::processEvents();
            sub->grab().save(folder + "/history_no_result.png");
        }
    window.grab().save(folder + "/main_with_history.png");
    window.hide();
    session.Shutdown();
    // The session's documents and the runs' output lie in this folder, so it goes only after
    // Shutdown.
    fs::remove_all(home);
    std::printf("saved to %s\n", argv[1]);
    return 0;
}
