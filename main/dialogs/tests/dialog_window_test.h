// The program's main window over a started session, with the channel list,
// plot and grid windows and every analysis dialog kind, as the program sets
// them up; helpers press what a user presses.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "channels/chan_list_window.h"
#include "controls/control_host.h"
#include "dialogs/analysis_form.h"
#include "fakes.h"
#include "frm_plot.h"
#include "grid_child_window.h"
#include "main_window.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/plots_collection.h"
#include "plots/text_windows.h"

namespace dialogs_test {

class DialogWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home =
            shell_test::freshHome(::testing::UnitTest::GetInstance()->current_test_info()->name());
        shell_test::registerScriptClasses();
        std::string error;
        ASSERT_TRUE(session.Start({}, shell_test::stageDir(), (home / "Documents").string(), error))
            << error;
        window.attach(&session);
        session.SetCallbackWindow(window.callbackBoxHandle());
        plots::ui::installPlotWindows(window.mdiArea());
        plots::ui::installGridWindows(window.mdiArea());
        controlHost.ui = &ui;
        controlHost.mainWindow = &window;
        controls::installHost(&controlHost);
        dialogs::registerAnalysisDialogs(window.mdiArea());
        session.RestoreSession("tester");
        chanList = std::make_unique<channels::frmChanList>(*session.app, ui);
        chanListWindow = channels::placeInMdi(*window.mdiArea(), *chanList, [] { return false; });
        window.setChannelList(chanList.get(), chanListWindow);
        window.resize(1280, 900);
        window.show();
        QApplication::processEvents();
    }
    void TearDown() override {
        if (session.app && session.app->Analyses)
            session.app->Analyses->Clear();
        window.setChannelList(nullptr, nullptr);
        chanList.reset();
        session.Shutdown();
        controls::installHost(nullptr);
        std::filesystem::remove_all(home);
    }

    // File > Open of a copy of the example recording.
    std::string openExample(const std::string& name = "Recording.quf") {
        auto path = home / name;
        std::filesystem::copy_file(shell_test::exampleFile(), path,
                                   std::filesystem::copy_options::overwrite_existing);
        chanList->LoadFile(path.string());
        QApplication::processEvents();
        return path.string();
    }
    // Clicks on rows of the channel list (from 1), Ctrl held after the first.
    void pickChannels(const std::vector<int32_t>& rows) {
        window.mdiArea()->setActiveSubWindow(chanListWindow);
        auto& view = chanList->listView(chanList->CurrentTab);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // A long list is scrolled to the row first, as the user would.
            view.scrollTo(view.list().index(rows[i] - 1, 1));
            QPoint p = view.visualRect(view.list().index(rows[i] - 1, 1)).center();
            QTest::mouseClick(view.viewport(), Qt::LeftButton,
                              i == 0 ? Qt::KeyboardModifiers() : Qt::ControlModifier, p);
        }
        QApplication::processEvents();
        window.tickMenuState();
    }
    // A menu command of Tools; the dialog it opened, made the active window.
    template <class Dialog = dialogs::AnalysisForm> Dialog* openFromMenu(const QStringList& path) {
        QAction* entry = window.menuEntry(path);
        EXPECT_NE(entry, nullptr) << path.join(" > ").toStdString();
        if (!entry)
            return nullptr;
        entry->trigger();
        QApplication::processEvents();
        auto current = analysis::CurrentAnalysis();
        if (!current) {
            ADD_FAILURE() << "no dialog opened";
            return nullptr;
        }
        auto* dialog = dynamic_cast<Dialog*>(current->Dialog());
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    // A dialog that no menu command opens, as a script opens it
    // (Application.Analyses.AddDialog, then Show).
    template <class Dialog = dialogs::AnalysisForm> Dialog* openByScript(const std::string& type) {
        analysis::OpenAnalysisDialog(*session.app->Analyses, type);
        QApplication::processEvents();
        auto current = analysis::CurrentAnalysis();
        return current ? dynamic_cast<Dialog*>(current->Dialog()) : nullptr;
    }
    // The dialog made the active window, and the main window's 100 ms tick.
    void activate(dialogs::AnalysisForm& dialog) {
        window.mdiArea()->setActiveSubWindow(static_cast<QMdiSubWindow*>(dialog.window()));
        QApplication::processEvents();
        window.tickMenuState();
    }
    // Another window (the channel list) made active: the dialog stores its
    // controls as it loses the focus.
    void leaveDialog() {
        window.mdiArea()->setActiveSubWindow(chanListWindow);
        QApplication::processEvents();
    }
    // A check box or option is clicked on its box, other buttons in their middle.
    void click(QAbstractButton* button) {
        const bool box = qobject_cast<QCheckBox*>(button) != nullptr ||
                         qobject_cast<QRadioButton*>(button) != nullptr;
        QTest::mouseClick(button, Qt::LeftButton, {},
                          box ? QPoint(6, button->height() / 2) : QPoint());
        QApplication::processEvents();
    }
    void setWorkspaceFlag(const char* name, bool on) {
        objects::modKELOapi::SetPropBool(objects::context().workspace, name, "", -1,
                                         vb::Variant(on));
    }
    // The MDI children of a form kind that are shown.
    int windowsOf(const char* formName) {
        int n = 0;
        for (QMdiSubWindow* sub : window.mdiArea()->subWindowList()) {
            QWidget* w = sub->widget() ? sub->widget() : sub;
            if (sub->isVisible() && w->property("formName").toString() == formName)
                ++n;
        }
        return n;
    }
    // The plot windows on screen.
    int plotWindows() {
        int n = 0;
        for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
            if (sub->isVisible() && qobject_cast<plots::ui::frmPlot*>(sub->widget()))
                ++n;
        return n;
    }
    std::string lastMessage() const { return ui.shown.empty() ? "" : ui.shown.back().text; }

    std::filesystem::path home;
    shell::ScriptedUi ui;
    shell_test::RecordingDisplay display;
    shell::ui::MainWindow window;
    shell::Session session{ui, display, window};
    controls::ControlHost controlHost;
    std::unique_ptr<channels::frmChanList> chanList;
    QMdiSubWindow* chanListWindow = nullptr;
};

} // namespace dialogs_test
