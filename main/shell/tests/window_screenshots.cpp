// A manual tool: starts the program (under Xvfb, so its windows and help are
// real) and saves PNGs into the folder TZ_SCREENSHOT_DIR names: the channel
// list after each kind of load, the one "[Active]" window among the list and
// two plots, File > Save As's dialog, Edit > Copy As's data grid, and the help
// page the Export Tool's Help button opens.
#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "about_help.h"
#include "channels/chan_list_window.h"
#include "copy_as_dialog.h"
#include "main_window.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/plot_commands.h"
#include "plots/plots_collection.h"
#include "plots/text_windows.h"
#include "program.h"
#include "shell/application.h"
#include "shell/session.h"

namespace {

void pump(int ms = 150) {
    QTimer done;
    done.setSingleShot(true);
    done.start(ms);
    while (done.isActive())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char** argv) {
    const char* dir = std::getenv("TZ_SCREENSHOT_DIR");
    if (!dir) {
        std::fprintf(stderr, "window_screenshots: set TZ_SCREENSHOT_DIR to a folder\n");
        return 2;
    }
    int saved = 0;
    auto save = [&](QWidget& w, const char* name) {
        pump();
        saved += w.grab().save(QString(dir) + "/" + name) ? 1 : 0;
    };
    int rc = shell::ui::runProgram(argc, argv, [&](shell::ui::MainWindow& window) {
        QTimer::singleShot(300, &window, [&] {
            window.resize(1280, 860);
            shell::Session& session = *window.session();
            shell::Application& app = *session.app;
            auto* list = window.findChild<channels::frmChanList*>();
            auto* listWindow = list ? qobject_cast<QMdiSubWindow*>(list->parentWidget()) : nullptr;
            const std::string example = session.state.examplesDir + "/StrainGaugeRecording.quf";

            // Loads from outside the window: a script's AddFile, the recent
            // files, a clear, the output list.
            app.ChannelsList->AddFile(example);
            save(window, "load-1-script-addfile.png");
            app.ChannelsList->Clear();
            save(window, "load-2-cleared.png");
            objects::modKELOapi::SetPropString(objects::context().workspace, "RecentFiles", "", 0,
                                               example);
            window.GetRecentFiles();
            window.menuEntry({"&File", "Recent Data Files"})->menu()->actions()[0]->trigger();
            save(window, "load-3-recent-file.png");
            if (list) {
                list->DispatchCommand("Update");
                save(window, "load-4-update.png");
                app.OutputChannelsList->AddFile(example);
                list->EnterTab(1);
                save(window, "load-5-output-list.png");
                list->EnterTab(0);
            }

            // Two plots, then the list again: one "[Active]" window.
            for (int32_t i = 1; i <= 2; ++i) {
                app.SelectedChannels->Clear();
                app.SelectedChannels->Add(
                    vb::Variant(vb::ObjectRef(app.ChannelsList->Item(vb::Variant(i)))));
                plots::OverPlotSelected();
                pump(800);
            }
            window.ArrangeWindows("Cascade");
            window.tickMenuState();
            save(window, "active-1-last-plot.png");
            if (listWindow) {
                window.mdiArea()->setActiveSubWindow(listWindow);
                pump();
                window.tickMenuState();
                save(window, "active-2-channel-list.png");
            }

            // File > Save As with a channel picked: its dialog, pictured and cancelled.
            app.SelectedChannels->Clear();
            app.SelectedChannels->Add(
                vb::Variant(vb::ObjectRef(app.ChannelsList->Item(vb::Variant(1)))));
            bool saveShown = false;
            QTimer::singleShot(500, &window, [&] {
                if (QWidget* dialog = QApplication::activeModalWidget()) {
                    saveShown = true;
                    save(*dialog, "save-as-dialog.png");
                    dialog->close();
                }
            });
            window.menuEntry({"&File", "Save &As..."})->trigger();
            std::printf("window_screenshots: File > Save As %s its dialog\n",
                        saveShown ? "opened" : "did not open");

            // Edit > Copy As, As Data into a grid window.
            window.menuEntry({"&Edit", "&Copy &As"})->trigger();
            pump();
            if (auto* copyAs = window.findChild<plots::ui::frmCopyAs*>()) {
                copyAs->AsData->click();
                copyAs->CreateGrid->setChecked(true);
                const int32_t grids = app.TextWins->Count();
                copyAs->CopyButton->click();
                std::printf("window_screenshots: Copy As Data made %d grid window(s)\n",
                            int(app.TextWins->Count() - grids));
                save(window, "copy-as-data.png");
                copyAs->CancelButton->click();
            }

            // The Export Tool's Help button opens its page in the help window.
            if (list) {
                list->DispatchCommand("Split");
                pump(300);
                for (QPushButton* b : window.findChildren<QPushButton*>())
                    if (b->text() == "&Help" && b->isVisible())
                        b->click();
                save(window, "help-0-export-tool.png");
                save(shell::ui::HelpWindow::instance(), "help-1-from-export-tool.png");
                shell::ui::HelpWindow::instance().hide();
            }
            window.close();
        });
    });
    std::printf("window_screenshots: %d pictures in %s\n", saved, dir);
    return saved > 0 ? rc : 1;
}
