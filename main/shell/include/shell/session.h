// One run of the program without its windows: the steps of start-up and
// shutdown in their order, over the UI services, the progress display and
// the main window that the caller supplies. The program calls them around
// its window code; tests call them with scripted stand-ins.
#pragma once

#include <memory>

#include <QObject>
#include <string>
#include <vector>

#include "objects/shell_services.h"
#include "services/callback_messages.h"
#include "services/progress.h"
#include "services/shell_state.h"
#include "services/ui_services.h"
#include "shell/application.h"
#include "shell/workspace.h"

namespace shell {

// Runs a Basic script file; supplied by the script engine.
class ScriptRunner {
  public:
    virtual ~ScriptRunner() = default;
    virtual bool RunFile(const std::string& path) = 0;
};

class Session : public objects::ShellServices {
  public:
    Session(UiServices& ui, ProgressDisplay& display, ApplicationHost& host);
    ~Session() override;

    // Command line, data folders, kernel and root object, progress object,
    // Application. false with `error` when the kernel does not start.
    bool Start(const std::vector<std::string>& tokens, const std::string& installDir,
               const std::string& documents, std::string& error);
    // Gives the kernel the callback window that takes its messages.
    void SetCallbackWindow(int32_t window);
    // Restores the user's workspace and reads the last-used folders.
    void RestoreSession(const std::string& userName);
    // Opens the start file into the channels list; false when there is none
    // or it could not be read (the user was told why).
    bool OpenStartFile();
    // The close request's part: saves the workspace to the user's file,
    // or beside it where workspaceTakenBy says another copy now keeps it.
    // False when it was not saved (the user is told why), unless the start
    // could not read the file and it is kept as it is.
    bool SaveSession();
    // Ends Application, the workspace, the progress and root objects and the
    // kernel, in that order. Runs once.
    void Shutdown();

    ShellState state;
    Progress progress;
    CallbackHandler callbacks;
    std::shared_ptr<Application> app;
    std::unique_ptr<Workspace> workspace;
    // Answers the UI services get: the program can swap in a quiet set.
    UiServices* ui;

    // objects::ShellServices
    bool FileExists(const std::string& path) override;
    void BeginProgress() override { progress.BeginProgress(); }
    bool UpdateProgress(const std::string& text, double done, double total, bool noAsk,
                        bool onMainWindow) override {
        return progress.UpdateProgress(text, done, total, noAsk, onMainWindow);
    }
    void EndProgress() override { progress.EndProgress(); }
    void UpdateChannelList(int tab) override;
    // Coalesced: one rebuild of a tab after the changes of one event.
    void ChannelListChanged(int tab) override;
    // While holds are taken, changes wait, and each tab changed is rebuilt
    // once the last hold is let go: a load of many files that lets events
    // run between them rebuilds the list once, not after each file.
    void HoldChannelListUpdates() { ++listUpdatesHeld_; }
    void ReleaseChannelListUpdates();
    void ChannelRemoved(const objects::Channel& channel) override;
    void ChannelListEdited(int tab, const std::string& file) override;
    void FocusChannelList() override;
    bool ShowHistogramCompression(objects::Channel&) override;
    void MessageBox(const std::string& text) override;
    void WarningBox(const std::string& text) override;
    void SetClipboardText(const std::string& text) override { ui->SetClipboardText(text); }
    void FileReplaced(const std::string& path) override;

    // Called when a channel list changes (the channel-list window listens).
    std::function<void(int)> onChannelListChanged;
    // Brings the channel-list window forward with the keys (ChannelsList.SetFocus).
    std::function<void()> onFocusChannelList;
    // The histogram dimension dialog; without it the split it would propose.
    std::function<bool(objects::Channel&)> onHistogramCompression;
    // Why this copy may no longer save the user's workspace in its place,
    // in words ("another copy ... holds this copy's lock now"): saving there
    // would write over that copy's, so it is saved beside. "" while it may,
    // and where it is not set.
    std::function<std::string()> workspaceTakenBy;

  private:
    ApplicationHost& host_;
    bool started_ = false;
    // Pending coalesced rebuilds of the two tabs; their timers die with the session.
    bool listUpdatePending_[2] = {false, false};
    std::unique_ptr<QObject> timerContext_;
    int listUpdatesHeld_ = 0;
    bool listUpdateWaiting_[2] = {false, false};
};

} // namespace shell
