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
#include "services/application_model.h"
#include "services/progress.h"
#include "services/shell_state.h"
#include "services/ui_services.h"
#include "shell/plots_shell.h"
#include "shell/scripting_shell.h"

namespace monitors {
class LiveMonitorHost;
class RTPlotsCollection;
} // namespace monitors

namespace testcontrol {
class FCNodesCollection;
class MainFrmNetwork;
class TestControlHost;
} // namespace testcontrol

namespace shell {

class Application : public ApplicationModel {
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

    // The main window's network members (discovery, its three request
    // records, the count-down).
    testcontrol::MainFrmNetwork& network() { return *network_; }
    PlotsShell& plotsShell() { return *plotsShell_; }
    // The live monitors of the loaded test (Application.RTPlots), the
    // network's monitor list.
    std::shared_ptr<monitors::RTPlotsCollection> RTPlots;
    ScriptingShell& scriptingShell() { return *scriptingShell_; }

  private:
    Progress& progress_;
    int16_t winState_ = 0;
    bool terminated_ = false;
    std::unique_ptr<testcontrol::TestControlHost> testControlHost_;
    std::unique_ptr<testcontrol::MainFrmNetwork> network_;
    std::unique_ptr<monitors::LiveMonitorHost> liveMonitorHost_;
    std::unique_ptr<analysis::AnalysisServices> analysisShell_;
    std::unique_ptr<PlotsShell> plotsShell_;
    std::unique_ptr<ScriptingShell> scriptingShell_;
};

// Registers Application (not creatable by scripts) in the type library.
void registerApplication(automation::TypeLibrary& library);

} // namespace shell
