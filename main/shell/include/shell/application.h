// Application: the root of the automation model. One instance holds the
// program's global collections and offers scripts the program's services.
// Collections of subsystems that are not built yet (live monitors, post-run
// tasks, user forms) are added by those subsystems.
#pragma once

#include <memory>
#include <string>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_services.h"
#include "automation/type_library.h"
#include "objects/channels_collection.h"
#include "objects/kelo_object.h"
#include "plots/plots_collection.h"
#include "plots/tables.h"
#include "plots/text_windows.h"
#include "scripting/user_icons.h"
#include "shell/local_ip.h"
#include "shell/plots_shell.h"
#include "shell/scripting_shell.h"
#include "shell/progress.h"
#include "shell/shell_state.h"
#include "shell/ui_services.h"

namespace testcontrol {
class FCNodesCollection;
class MainFrmNetwork;
class TestControlHost;
} // namespace testcontrol

namespace shell {

// What Application asks of the main window and the script engine.
class ApplicationHost {
  public:
    virtual ~ApplicationHost() = default;
    virtual void setWindowState(int state) = 0; // 0 normal, 1 minimised
    virtual void setMainVisible(bool visible) = 0;
    virtual void setMainFrmState(bool enabled) = 0;
    virtual int32_t mainWnd() = 0;
    virtual int32_t callbackWnd() = 0;
    virtual void showStatus(const std::string& text) = 0;
    virtual void closeProgram() = 0; // the normal close and shutdown
    virtual bool runScript(const std::string& file) = 0;
    virtual std::string currentMacroFile() = 0;
    // The main window's caption, menus, toolbar buttons and Shortcuts menu
    // from the viewer-interface flag and the user shortcuts.
    virtual void applyFeatureVisibility() {}
    virtual void loadAllToolbars() {}
    // The web window (an MDI child) given an address.
    virtual void showWeb(const std::string& url) {}
    // The channel-list window shown or hidden.
    virtual bool chanListVisible() { return false; }
    virtual void setChanListVisible(bool visible) {}
};

class Application : public vb::Object {
  public:
    // Clears the cancel request and creates the collections; the root object
    // must exist.
    Application(ShellState& state, Progress& progress, ApplicationHost& host);
    ~Application() override;
    std::string className() const override { return "Application"; }

    // Empties the collections and deletes the program's own Kelo lists; runs
    // once, before the interpreter ends, even while scripts hold the object.
    void Terminate();

    void Sleep(int32_t milliseconds);
    std::shared_ptr<objects::ChannelsCollection> SelectedChannelsCopy();
    std::string NextAvailableOutputName(const std::string& name);
    std::string NextAvailableOutputStem(const std::string& name);
    void OpenProgress(const vb::Variant& suppress = vb::Variant::missing());
    void CloseProgress();
    bool ShowProgress(const std::string& task, double count, double total);
    void ShowFeedback(const std::string& s);
    int16_t WinState() const { return winState_; }
    void setWinState(int16_t value);
    bool MainFrmEnabled() const { return state_.mainFrmEnabled; }
    void setMainFrmEnabled(bool value);
    bool ViewerInterface() const { return state_.viewerInterface; }
    // The viewer interface: analysis, editing, scripting and test-control
    // commands off; turning it off restores the toolbars.
    void setViewerInterface(bool value);
    bool Tazmerovisible() const { return !state_.command.quietMode; }
    void ShowWeb(const std::string& url) { host_.showWeb(url); }
    bool ChanListVisible() { return host_.chanListVisible(); }
    void setChanListVisible(bool visible) { host_.setChanListVisible(visible); }
    // The folder browser from `path`; the chosen folder, "" when cancelled.
    std::string GetDirPath(const std::string& path);
    void setTazmerovisible(bool value);
    std::string keloTmpFile();
    bool keloDeleteFile(const std::string& filename);
    int16_t NumParams() const { return int16_t(state_.command.paramCount); }
    std::string GetParam(int16_t index) const;
    void ClearParams() { state_.command.paramCount = 0; }
    void AddParam(const std::string& s);
    bool OKtoWrite(const std::string& filename);
    void SetXLimits(objects::ChannelsCollection& target, objects::ChannelsCollection& old);
    bool DownloadFile(const std::string& filename, const std::string& url);
    bool UploadFileToRuxa(const std::string& filename, const std::string& url);
    std::string OpenURLperl(const std::string& url);
    // HTTP GET on the main window's socket 1: the body when the status was 200.
    std::string OpenURL(const std::string& url);
    void FindLocalIPs() { localIPs.EnumerateLocalIPs(); }
    int16_t NumIPs() const { return localIPs.LocalIPCount(); }
    std::string LocalIP(int16_t index) const { return localIPs.LocalIPByIndex(index); }

    // The dialogs of the program (set by the session; none in bare tests).
    UiServices* ui = nullptr;
    ShellState& state() { return state_; }
    ApplicationHost& host() { return host_; }
    std::shared_ptr<objects::keloObject> workspace; // given its object by the workspace load
    std::shared_ptr<objects::ChannelsCollection> ChannelsList, OutputChannelsList, SelectedChannels,
        PostRunChannels;
    // The host's local addresses; the workspace load rebuilds the list.
    LocalIPs localIPs;
    // The test network, with what it asks of the program.
    std::shared_ptr<testcontrol::FCNodesCollection> FCNodes;
    // The main window's network members (discovery, its three request
    // records, the count-down).
    testcontrol::MainFrmNetwork& network() { return *network_; }
    std::shared_ptr<analysis::AnalysisCollection> Analyses;
    std::shared_ptr<plots::PlotsCollection> Plots;
    // Application.TextWins, and the tables, which no member of Application exposes.
    std::shared_ptr<plots::TextWinsCollection> TextWins;
    std::shared_ptr<plots::TablesCollection> Tables;
    PlotsShell& plotsShell() { return *plotsShell_; }
    // The user shortcuts (no member of the automation model).
    std::shared_ptr<scripting::UserIconsCollection> UserIcons;
    ScriptingShell& scriptingShell() { return *scriptingShell_; }

  private:
    ShellState& state_;
    Progress& progress_;
    ApplicationHost& host_;
    int16_t winState_ = 0;
    bool terminated_ = false;
    std::unique_ptr<testcontrol::TestControlHost> testControlHost_;
    std::unique_ptr<testcontrol::MainFrmNetwork> network_;
    std::unique_ptr<analysis::AnalysisServices> analysisShell_;
    std::unique_ptr<PlotsShell> plotsShell_;
    std::unique_ptr<ScriptingShell> scriptingShell_;
};

// Registers Application (not creatable by scripts) in the type library.
void registerApplication(automation::TypeLibrary& library);

} // namespace shell
