// The program's side of the test-control workflows: its dialogs through the
// UI services, the workspace's options, the main and post-run channel
// lists, plots, playback of post-run scripts and the panel's launch timer.
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

#include "services/ui_services.h"
#include "shell/session.h"
#include "workflow_windows.h"

namespace shell {

class ProgramWorkflows : public testcontrol::WorkflowWindows {
  public:
    ProgramWorkflows(Session& session, UiServices& ui);

    std::string ShowOpenDialog(testcontrol::FileDialogChoice& request) override;
    std::string ShowSaveDialog(testcontrol::FileDialogChoice& request) override;
    int16_t MessageBox(const std::string& text, int16_t style, const std::string& title) override;
    void ShowTextWindow(const std::string& text) override;
    bool ReplaceCurrentFiles() override;
    void AddRecentTCNFile(const std::string& path) override;
    std::string RecentTCNFile() override;
    std::string ScriptsDir() override { return session_.state.scriptsDir; }
    std::string InstallDir() override { return session_.state.installDir; }
    std::string NextFreeOutputStem(const std::string& stem) override;
    objects::ChannelsCollection& ChannelsList() override { return *session_.app->ChannelsList; }
    objects::ChannelsCollection& PostRunChannels() override {
        return *session_.app->PostRunChannels;
    }
    void RefreshChannelList() override;
    void OverPlotChannels(objects::ChannelsCollection& channels) override;
    void MultiPlotChannels(objects::ChannelsCollection& channels) override;
    void XYPlotChannels(objects::ChannelsCollection& channels) override;
    void TableChannels(objects::ChannelsCollection& channels) override;
    bool PlayPostRunDocument(const std::string& file,
                             objects::ChannelsCollection& channels) override;
    void KeepPostRunWindowsInView() override;
    void StartLaunchTimer(int32_t ms, std::function<void()> fire) override;
    void WaitWithEvents(int32_t ms) override;

    // The test-control panel's settings, popup menu and the main window's
    // parts it drives (the window's members are set by the program).
    bool WorkspaceOption(const std::string& name) override;
    std::vector<std::string> RecentTCNFiles() override;
    std::optional<float> TestControlValue(const std::string& property, int32_t index) override;
    void SetTestControlValue(const std::string& property, int32_t index, float value) override;
    bool MainFrmEnabled() override;
    void SetMainLed(int index, bool enabled, bool lit, uint32_t colour) override;
    std::string ShowPopupMenu(const std::vector<testcontrol::PopupItem>& items) override;
    void ShowOptions(int tab) override;
    void ShowHelpTopic(const std::string& topic) override;
    std::function<void(int, bool, bool, uint32_t)> setMainLed;
    std::function<void(int)> showOptions;
    std::function<void(const std::string&)> showHelpTopic;
    // The work area the post-run tasks open their windows in.
    QMdiArea* workArea = nullptr;

  private:
    // Runs a post-run task's step and keeps the windows it opened clear of
    // the live monitors.
    void openingWindows(const std::function<void()>& step);

    Session& session_;
    UiServices& ui_;
    QTimer launchTimer_;
    std::function<void()> launch_;
    std::vector<QPointer<QMdiSubWindow>> postRunWindows_;
};

} // namespace shell
