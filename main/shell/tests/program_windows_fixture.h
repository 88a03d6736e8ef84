// The main window with the program's own channel list and test-control
// panel in its work area, wired as the program wires them, offscreen.
#pragma once

// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <QApplication>
#include <QMdiSubWindow>

#include <memory>

#include "channels/chan_list_window.h"
#include "main_window.h"
#include "main_window_session.h"
#include "panel_window.h"
#include "shell/application.h"
#include "test_control_workflows.h"

namespace shell_test {

// The example recording of the install folder.
inline constexpr const char* kExampleRecording = TZ_STAGE_DIR "/Examples/StrainGaugeRecording.quf";

class ProgramWindowsTest : public MainWindowSession {
  protected:
    ProgramWindowsTest() : MainWindowSession("program-windows-tests") {}
    void SetUp() override {
        MainWindowSession::SetUp();
        if (HasFatalFailure())
            return;
        session.state.opening = false;
        session.state.initialStartup = false;
        window.resize(1200, 800);
        window.show();

        list = new channels::frmChanList(*session.app, ui);
        listWindow = channels::placeInMdi(*window.mdiArea(), *list,
                                          [this] { return session.state.closing; });
        session.onChannelListChanged = [this](int tab) {
            list->FormChanListString(tab);
            list->UpdateChanList(tab);
        };
        window.setChannelList(list, listWindow);
        listWindow->show();

        workflows = std::make_unique<shell::ProgramWorkflows>(session, ui);
        workflows->setMainLed = [this](int i, bool enabled, bool lit, uint32_t colour) {
            window.SetLed(i, enabled, lit, colour);
        };
        auto& nodes = *session.app->FCNodes;
        nodes.Workflows = workflows.get();
        nodes.LoadForm();
        panel = new testcontrol::frmTCN(nodes, *workflows);
        panelWindow = window.mdiArea()->addSubWindow(panel);
        panelWindow->hide();
        panel->ShowPosition();
        window.setTestControlPanel(panelWindow, [this] { panel->RecordPosition(); });
        QApplication::processEvents();
    }
    void TearDown() override {
        window.setTestControlPanel(nullptr, nullptr);
        window.setChannelList(nullptr, nullptr);
        session.onChannelListChanged = nullptr;
        if (panel) {
            panel->ClosingByProgram = true;
            delete panelWindow;
        }
        delete listWindow;
        if (session.app && session.app->FCNodes)
            session.app->FCNodes->Workflows = nullptr;
        window.hide();
        MainWindowSession::TearDown();
    }
    // The rows tab 0 shows: the filter leaves out the others.
    int shownRows() { return list->listView(0).count(); }

    channels::frmChanList* list = nullptr;
    QMdiSubWindow* listWindow = nullptr;
    std::unique_ptr<shell::ProgramWorkflows> workflows;
    testcontrol::frmTCN* panel = nullptr;
    QMdiSubWindow* panelWindow = nullptr;
};

} // namespace shell_test
