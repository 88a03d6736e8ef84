// The main window's print commands (File > Print and Print Setup) and its
// execution history window (the background popup's "Show History").
#include <QMdiArea>
#include <QMdiSubWindow>

#include <unistd.h>

#include <filesystem>

#include "analysis/analysis_collection.h"
#include "history_window.h"
#include "main_window.h"
#include "plots/plot.h"
#include "plots/plot_commands.h"
#include "print_dialogs.h"
#include "objects/kelo_api.h"

namespace shell::ui {

void MainWindow::ShowPrintSetup() {
    // Without a session, its app or an open workspace there is nothing to set up, so the command
    // ends silently.
    if (!session_ || !session_->app || !session_->app->workspace)
        return;
    frmPrintSetup setup(*session_->app->workspace, *session_->ui, session_->state.outputFilesDir,
                        this);
    // The help callback has to be in place before ShowModal, since the form is a local that goes
    // when this method returns.
    setup.showHelpPage = [this](const std::string& topic) { ShowHelpTopic(topic); };
    session_->ui->ShowModal(setup);
}

void MainWindow::ShowPrintDialog() {
    QMdiSubWindow* active = mdi_->activeSubWindow();
    if (!active || !session_ || !session_->app || !session_->app->workspace)
        return;
    frmPrinter printer(*session_->app->workspace, *session_->ui, session_->state.outputFilesDir,
                       this);
    // The form name taken here decides the printing route below; a subwindow that holds no widget
    // is described by itself.
    printer.WindowType = describeWindow(active->widget() ? active->widget() : active).formName;
    printer.showHelpPage = [this](const std::string& topic) { ShowHelpTopic(topic); };
    printer.printActiveWindow = [this](const std::string& type) {
        // Plots print here; tables and text windows print their grids.
        if (type == "frmPlot") {
            // With no active plot, nothing is printed.
            if (auto plot = activePlot())
                runGuarded([plot] { plot->PrintPlot(); });
        } else {
            runGuarded([&type] { plots::PrintActiveWindow(type); });
        }
    };
    // When ShowCurrentPrinter returns false, the dialog is not opened at all.
    if (printer.ShowCurrentPrinter())
        session_->ui->ShowModal(printer);
}

void MainWindow::ShowHistory() {
    if (!session_ || !session_->state.historyObject)
        return;
    // Each call makes a new window. The MDI area takes it over in addSubWindow, and
    // WA_DeleteOnClose frees it together with its frame.
    auto* window = new frmHistory(session_->state.historyObject->Handle(), *session_->ui);
    window->editAnalysis = [this](KeloHandle entry) {
        // Looked up at each edit, not when the window opens, because the window stays open after
        // this method returns.
        auto analyses = session_->app ? session_->app->Analyses : nullptr;
        if (!analyses)
            return;
        runGuarded([analyses, entry] {
            // The order matters: the entry is added first, then whichever analysis is current gets
            // its dialog shown, if there is one.
            analyses->AddDialogFromHandle(entry);
            if (auto current = analysis::CurrentAnalysis())
                current->ShowDialog();
        });
    };
    QMdiSubWindow* sub = mdi_->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(window->windowTitle());
    sub->show();
}

void MainWindow::SaveHistory() {
    if (!session_ || !session_->state.historyObject || !session_->state.historyObject->Handle())
        return;
    FileDialogRequest request;
    request.DialogTitle = "Save History File";
    request.Filters = {"Tazmero History File (*.HST)|*.HST"};
    request.InitDir = session_->state.usersDir;
    request.OverwritePrompt = true;
    // The dialog asks before it replaces the file named.
    std::string path = session_->ui->ShowSaveDialog(request);
    if (path.empty())
        return;
    std::error_code ec;
    // "run1" becomes "run1.HST", while "run1.hst" stays as typed. The dialog asked only about
    // "run1", so the extended name needs its own question; any answer but Yes drops the save.
    if (!QString::fromStdString(path).endsWith(".HST", Qt::CaseInsensitive)) {
        path += ".HST";
        // The error_code form does not throw: a check that fails counts as no existing file.
        if (std::filesystem::exists(path, ec) &&
            session_->ui->MessageBox(path + " already exists.\r\nDo you want to replace it?",
                                     Buttons::YesNo, titleDefault) != Answer::Yes)
            return;
    }
    std::string reason;
    const KeloHandle history = session_->state.historyObject->Handle();
    // With a reason the message ends ": reason.", without one just "."
    if (!objects::modKELOapi::SaveObjectReplacing(history, path, &reason))
        session_->ui->MessageBox("The history could not be saved to " + path +
                                     (reason.empty() ? "." : ": " + reason + "."),
                                 Buttons::Ok, titleError);
}

} // namespace shell::ui
