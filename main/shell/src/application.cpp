#include "shell/application.h"
#include "plots/plot_commands.h"
#include "shell/analysis_shell.h"

#include "monitors/live/rt_plot.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "scripting/user_forms.h"
#include "services/busy_events.h"
#include "services/utilities.h"
#include "shell/http_requests.h"
#include "shell/live_monitor_host.h"
#include "shell/unit_transfers.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/ovix_driver.h"
#include "testcontrol/ruxa_driver.h"
#include "testcontrol/ruxa_network.h"
#include "testcontrol/test_commands.h"
#include "testcontrol/test_programs.h"
#include "tzwin32.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

namespace shell {

using objects::ChannelsCollection;

namespace {

std::shared_ptr<ChannelsCollection> namedCollection(const std::string& name) {
    auto c = std::make_shared<ChannelsCollection>();
    c->setName(name);
    return c;
}

// The program's own list under the root object (not the workspace's).
std::shared_ptr<ChannelsCollection> ownListCollection(KeloHandle root, const std::string& name) {
    auto c = std::make_shared<ChannelsCollection>();
    c->setHandle(objects::modKELOapi::NewObject(root, "KELO::ChannelsList"));
    c->setName(name);
    return c;
}

// The test network's messages, progress, options and folders.
class ProgramTestControlHost : public testcontrol::TestControlHost {
  public:
    explicit ProgramTestControlHost(Application& app) : app_(app) {}
    void BeginProgress() override { app_.OpenProgress(); }
    void UpdateProgress(const std::string& text, double done, double total) override {
        app_.ShowProgress(text, done, total);
    }
    bool UpdateProgressAsk(const std::string& text, double done, double total) override {
        return app_.ShowProgress(text, done, total);
    }
    void EndProgress() override { app_.CloseProgress(); }
    // The panel's status ("Test Status : ..."), a unit gone silent with it,
    // on the main window's status line.
    void ShowStatusBox(const std::string& text) override { app_.host().showStatus(text); }
    // While a transfer waits on a unit, the display's Cancel and Ctrl+Break
    // (anywhere, also where a script started the transfer) stop it.
    void BeginTransfer() override {
        if (transfers_++ == 0) {
            breakKey_.emplace();
            onBreak_.emplace([this] { app_.state().flags.cancelRequested = true; });
        }
    }
    void EndTransfer() override {
        if (transfers_ > 0 && --transfers_ == 0) {
            onBreak_.reset();
            breakKey_.reset();
        }
    }
    // The request is taken here, so the display asks no question about it.
    bool TransferGoesOn(const std::string& text, double done, double total) override {
        const bool stop = std::exchange(app_.state().flags.cancelRequested, false);
        app_.ShowProgress(text, done, total);
        return !stop;
    }
    void MessageBox(const std::string& text) override {
        if (auto* shell = objects::context().shell)
            shell->MessageBox(text);
    }
    void WarningBox(const std::string& text) override {
        if (auto* shell = objects::context().shell)
            shell->WarningBox(text);
    }
    bool MultipleSetups() override {
        KeloHandle w = app_.workspace ? app_.workspace->Handle() : 0;
        return w && vb::CBool(objects::modKELOapi::GetPropBool(w, "MultipleSetups", "", -1, false));
    }
    std::string AppDataDir() override { return app_.state().appDataDir; }
    std::string RecentSetupFile() override {
        KeloHandle w = app_.workspace ? app_.workspace->Handle() : 0;
        return w ? objects::modKELOapi::GetPropString(w, "RecentTCNFiles", "", 0, "") : "";
    }
    bool InitialiseWithYOL(int16_t nodeIndex, const std::string& setupFile) override {
        return programs().InitializeWithYOL(nodeIndex, setupFile);
    }
    void OpenSetupInYOL(int16_t nodeIndex) override { programs().OpenSetupInYOL(nodeIndex); }
    void RunOstrel() override { programs().RunOstrel(); }

    // The Ovix field computers' server, shared by every Ovix node.
    void installOvix(testcontrol::FCNodesCollection& network) {
        // Ostrel's server socket; a test or a second Ostrel names its own,
        // which is held to the same checks (it must run as the user).
        if (const char* name = std::getenv("TZ_OVIX_SERVER"); name && *name)
            ovix_.serverName = name;
        auto& h = ovix_.hooks;
        h.wait = [](int32_t ms) { WaitWithEvents(ms); };
        h.message = [this](const std::string& text) { MessageBox(text); };
        h.mainWindowHandle = [this] { return int64_t(app_.host().mainWnd()); };
        h.callbackBoxHandle = [this] { return int64_t(app_.host().callbackWnd()); };
        // The server's messages go into the main window's callback box like
        // the kernel's; its reply (1 go on, 0 cancel) goes back to the server.
        h.callbackBox = [this](const std::string& text) {
            int32_t reply = 1;
            if (!TzSendWindowText(app_.host().callbackWnd(), text.c_str(), &reply))
                return true; // no box (quiet tests): nothing to cancel
            return reply != 0;
        };
        // A Cancel pressed while the server is busy ends the wait once; the
        // request is used up so that it cannot stop a later command.
        h.cancelled = [this] {
            bool& flag = app_.state().flags.cancelRequested;
            return std::exchange(flag, false);
        };
        testcontrol::InstallOvixDriver(network, ovix_);
    }
    // The main window's members the Ovix server may call (none once it goes).
    void setOvixMainWindow(testcontrol::OvixMainWindow* window) { ovix_.mainWindow = window; }

  private:
    // A browse for a test-control program, opened in the setups' folder.
    // Programs on Linux carry no ".exe": the dialog offers any file first.
    static constexpr const char* kAnyProgram = "Programs (*)|*";
    std::string browse(const char* title, const std::string& filter) {
        if (!app_.ui)
            return "";
        std::string path =
            app_.ui->ChooseOpenFile(title, filter, app_.FCNodes->CurrentTCNDirectory);
        std::error_code ignored;
        std::filesystem::current_path(app_.state().installDir, ignored);
        return path;
    }

    // The workspace's "TestControl" object, where the program paths live.
    KeloHandle testControl() {
        KeloHandle w = app_.workspace ? app_.workspace->Handle() : 0;
        return w ? objects::modKELOapi::GetPropObject(w, "TestControl", "", -1, 0) : 0;
    }

    testcontrol::TestPrograms& programs() {
        if (!programs_) {
            programs_ = std::make_unique<testcontrol::TestPrograms>(*app_.FCNodes);
            auto& h = programs_->hooks;
            h.executable = [this](int16_t i) {
                KeloHandle tc = testControl();
                return tc ? objects::modKELOapi::GetPropString(tc, "FCExecutables", "", i, "")
                          : std::string();
            };
            h.setExecutable = [this](int16_t i, const std::string& path) {
                if (KeloHandle tc = testControl())
                    objects::modKELOapi::SetPropString(tc, "FCExecutables", "", i, path);
            };
            h.wait = [](int32_t ms) { WaitWithEvents(ms); };
            h.beginProgress = [this] { BeginProgress(); };
            h.endProgress = [this] { EndProgress(); };
            h.updateProgress = [this](const std::string& text, double done, double total) {
                UpdateProgress(text, done, total);
                return !app_.state().flags.cancelRequested;
            };
            h.messageBox = [this](const std::string& title, const std::string& text) {
                if (app_.ui)
                    app_.ui->MessageBox(text, Buttons::Ok, title);
                else
                    MessageBox(text);
            };
            h.browseYOL = [this](int16_t kind) {
                return browse(kind == 3 ? "Find YOL for Ruxa Classic" : "Find YOL for Ruxa",
                              std::string(kAnyProgram) + "|Ruxa YOL File (*.EXE)|*.exe");
            };
            h.browseOstrel = [this] {
                return browse("Find Ostrel for Ovix",
                              std::string(kAnyProgram) + "|Ostrel for Ovix File (*.EXE)|*.exe");
            };
            h.saveAllSetups = [this] { testcontrol::modTCN::SaveAllSetups(*app_.FCNodes); };
            h.setQuietMode = [this](bool quiet) { app_.state().command.quietMode = quiet; };
        }
        programs_->WorkFolder = AppDataDir();
        return *programs_;
    }

    Application& app_;
    int transfers_ = 0;
    std::optional<BreakKeyWatch> breakKey_;
    std::optional<BreakScope> onBreak_;
    testcontrol::OvixServerConnection ovix_;
    std::unique_ptr<testcontrol::TestPrograms> programs_;
};

} // namespace

Application::Application(ShellState& state, Progress& progress, ApplicationHost& host)
    : ApplicationModel(state, host), progress_(progress) {
    state_.flags.cancelRequested = false;
    workspace = std::make_shared<objects::keloObject>();
    ChannelsList = namedCollection("ChannelsList");
    OutputChannelsList = namedCollection("OutputChannelsList");
    SelectedChannels = ownListCollection(state_.rootHandle, "SelectedChannels");
    PostRunChannels = ownListCollection(state_.rootHandle, "PostRunChannels");
    testControlHost_ = std::make_unique<ProgramTestControlHost>(*this);
    FCNodes = std::make_shared<testcontrol::FCNodesCollection>();
    FCNodes->Host = testControlHost_.get();
    FCNodes->InstallDir = state_.installDir;
    static_cast<ProgramTestControlHost*>(testControlHost_.get())->installOvix(*FCNodes);
    testcontrol::InstallRuxaDriver(FCNodes->Drivers);
    liveMonitorHost_ = makeLiveMonitorHost(*this);
    RTPlots = std::make_shared<monitors::RTPlotsCollection>();
    RTPlots->setHost(liveMonitorHost_.get());
    RTPlots->setNetwork(FCNodes.get());
    FCNodes->Monitors = RTPlots.get();
    testcontrol::RuxaConfig().ParseKeyValue = shell::ParseKeyValue;
    testcontrol::ConfigureRuxaFromEnvironment();
    // The workspace's "TestControl" settings object, read at each use.
    auto testControlSetting = [this]() -> KeloHandle {
        KeloHandle w = workspace ? workspace->Handle() : 0;
        return w ? objects::modKELOapi::GetPropObject(w, "TestControl", "", -1, 0) : 0;
    };
    testcontrol::RuxaConfig().ReadTimeoutMs = [testControlSetting] {
        KeloHandle tc = testControlSetting();
        return tc ? vb::CLng(objects::modKELOapi::GetPropLong(tc, "Timeout", "", -1, 5000)) : 5000;
    };
    testcontrol::RuxaConfig().ReadMaxMinStream = [this] {
        KeloHandle w = workspace ? workspace->Handle() : 0;
        return w && vb::CBool(objects::modKELOapi::GetPropBool(w, "MaxMinStream", "", -1, false));
    };
    testcontrol::MainFrmNetwork::Hooks net;
    net.localIPSetting = [testControlSetting] {
        KeloHandle tc = testControlSetting();
        return tc ? objects::modKELOapi::GetPropString(tc, "LocalIP", "", -1, "") : std::string();
    };
    net.setQuiet = [this](bool quiet) { state_.command.quietMode = quiet; };
    net.message = [this](const std::string& text) { testControlHost_->MessageBox(text); };
    net.openProgress = [this] { OpenProgress(); };
    net.closeProgress = [this] { CloseProgress(); };
    net.showProgress = [this](const std::string& text, double done, double total) {
        ShowProgress(text, done, total);
    };
    network_ = std::make_unique<testcontrol::MainFrmNetwork>(FCNodes->Module, std::move(net));
    network_->ConfigureFromEnvironment();
    static_cast<ProgramTestControlHost*>(testControlHost_.get())->setOvixMainWindow(network_.get());
    FCNodes->Drivers.findRuxas = [this](const std::string& ip) { network_->GetAllRUXAs(ip); };
    testcontrol::modWinsock::SetHost(testControlHost_.get());
    InstallUnitTransferChecks(*this);
    Analyses = std::make_shared<analysis::AnalysisCollection>();
    analysisShell_ = makeAnalysisShell(*this);
    analysis::setServices(analysisShell_.get());
    Plots = std::make_shared<plots::PlotsCollection>();
    TextWins = std::make_shared<plots::TextWinsCollection>();
    Tables = std::make_shared<plots::TablesCollection>();
    plotsShell_ = std::make_unique<PlotsShell>(*this);
    plots::setServices(plotsShell_.get());
    UserIcons = std::make_shared<scripting::UserIconsCollection>();
    UserForms = std::make_shared<scripting::UserFormsCollection>();
    scriptingShell_ = std::make_unique<ScriptingShell>(*this);
    scripting::setServices(scriptingShell_.get());
}

Application::~Application() {
    Terminate();
}

void Application::Terminate() {
    if (terminated_)
        return;
    terminated_ = true;
    // The shortcuts go first: their tiles close and their objects are
    // deleted, without rebuilding the menus of a program that is ending.
    if (scripting::services() == scriptingShell_.get())
        scripting::setServices(nullptr);
    if (UserIcons)
        UserIcons->Clear();
    UserIcons.reset();
    if (UserForms)
        UserForms->Clear();
    UserForms.reset();
    // The monitors' windows close before the network they show goes; a
    // script may still hold either.
    if (RTPlots) {
        RTPlots->Clear();
        RTPlots->setNetwork(nullptr);
        RTPlots->setHost(nullptr);
        RTPlots->setWindowFactory(nullptr);
        RTPlots->setOptions(nullptr);
    }
    if (FCNodes) {
        FCNodes->useDefaultMonitors();
        FCNodes->Clear();
        FCNodes->useDefaultHost(); // a script may still hold the network
        FCNodes->Ovix = nullptr;   // the server connection ends with the host
        FCNodes->Drivers.ovix = nullptr;
        FCNodes->Drivers.findRuxas = nullptr; // the main window's network goes below
        static_cast<ProgramTestControlHost*>(testControlHost_.get())->setOvixMainWindow(nullptr);
        FCNodes.reset();
    }
    UninstallUnitTransferChecks();
    // The analyses go first: their dialogs delete objects that hold channels.
    if (Analyses)
        Analyses->Clear();
    Analyses.reset();
    if (analysis::services() == analysisShell_.get())
        analysis::setServices(nullptr);
    // Plots and tables hold copies of channels: they go before the lists.
    if (Plots)
        Plots->Clear();
    Plots.reset();
    if (TextWins)
        TextWins->Clear();
    TextWins.reset();
    if (Tables)
        Tables->Clear();
    Tables.reset();
    if (plots::services() == plotsShell_.get())
        plots::setServices(nullptr);
    // The program made these two lists; the other two belong to the workspace.
    for (auto* c : {&SelectedChannels, &PostRunChannels}) {
        if (*c && (*c)->Handle() != 0)
            (*c)->Delete();
    }
    for (auto* c : {&SelectedChannels, &ChannelsList, &OutputChannelsList, &PostRunChannels})
        c->reset();
}

void Application::Sleep(int32_t milliseconds) {
    // A script told to stop while it sleeps (Ctrl+Break, the session's end)
    // stops now, not at the sleep's end.
    BreakKeyWatch breakKey;
    WaitWithEvents(milliseconds, [this] { return host().scriptStopRequested(); });
}

std::shared_ptr<ChannelsCollection> Application::SelectedChannelsCopy() {
    if (SelectedChannels->Count() == 0)
        return nullptr;
    auto copy = std::make_shared<ChannelsCollection>();
    copy->Init();
    copy->setXLower(SelectedChannels->XLower());
    copy->setXUpper(SelectedChannels->XUpper());
    int32_t i = 0;
    for (auto& channel : SelectedChannels->members()) {
        copy->Add(vb::Variant(vb::ObjectRef(channel)));
        ++i;
        auto member = copy->Item(vb::Variant(i));
        member->setProperty("XUpper", SelectedChannels->XUpper());
        member->setProperty("XLower", SelectedChannels->XLower());
        member->CallSub("ZoomReset");
    }
    return copy;
}

std::string Application::NextAvailableOutputName(const std::string& name) {
    return NextFreeOutputName(state_.outputFilesDir, name);
}

std::string Application::NextAvailableOutputStem(const std::string& name) {
    return NextFreeOutputStem(state_.outputFilesDir, name);
}

void Application::OpenProgress(const vb::Variant& suppress) {
    if (!suppress.isMissing() && suppress.type() == vb::VarType::Boolean)
        state_.flags.ignoreCallbackProgress = suppress.get<bool>();
    progress_.BeginProgress();
}

void Application::CloseProgress() {
    state_.flags.ignoreCallbackProgress = false;
    progress_.EndProgress();
}

bool Application::ShowProgress(const std::string& task, double count, double total) {
    return progress_.UpdateProgress(task, count, total, false, true);
}

void Application::ShowFeedback(const std::string& s) {
    DebugStatus(s);
}

void Application::setWinState(int16_t value) {
    if (value != 0 && value != 1)
        return;
    winState_ = value;
    host_.setWindowState(value);
}

void Application::setMainFrmEnabled(bool value) {
    // The host stores the state: it compares it with the one applied last.
    host_.setMainFrmState(value);
}

std::string Application::GetDirPath(const std::string& path) {
    return ui ? ui->BrowseForFolder("Browse for Output Folder", path, true) : std::string();
}

void Application::setViewerInterface(bool value) {
    state_.viewerInterface = value;
    host_.applyFeatureVisibility();
    if (!value)
        host_.loadAllToolbars();
}

void Application::setTazmerovisible(bool value) {
    state_.command.quietMode = !value;
    host_.setMainVisible(value);
}

std::string Application::keloTmpFile() {
    return objects::modKELOapi::NewTmpFileName();
}

bool Application::keloDeleteFile(const std::string& filename) {
    return keloObjectDeleteFile(state_.rootHandle, filename.c_str()) > 0;
}

std::string Application::GetParam(int16_t index) const {
    if (index < 0 || index > maxParams)
        vb::raise(vb::errSubscriptOutOfRange);
    return state_.command.params[std::size_t(index)];
}

void Application::AddParam(const std::string& s) {
    if (state_.command.paramCount >= maxParams)
        vb::raise(vb::errSubscriptOutOfRange);
    state_.command.params[std::size_t(++state_.command.paramCount)] = s;
}

bool Application::OKtoWrite(const std::string& filename) {
    return CheckFileWritable(filename).empty();
}

void Application::SetXLimits(ChannelsCollection& target, ChannelsCollection& old) {
    plots::CopyXLimits(target, old);
}

bool Application::DownloadFile(const std::string& filename, const std::string& url) {
    return HttpDownloadFile(filename, url);
}

bool Application::UploadFileToRuxa(const std::string& filename, const std::string& url) {
    return HttpUploadFile(filename, url);
}

std::string Application::OpenURL(const std::string& url) {
    return network_->OpenURL(1, url);
}

std::string Application::OpenURLperl(const std::string& url) {
    std::string text = HttpGetText(url);
    // The kernel's transfer opened the progress display through its messages.
    CloseProgress();
    return text;
}

} // namespace shell
