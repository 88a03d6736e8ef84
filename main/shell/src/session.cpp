#include "shell/session.h"

#include <utility>

#include <QCoreApplication>
#include <QTimer>

#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/histogram_dimensions.h"
#include "services/data_folders.h"
#include "services/window_keys.h"
#include "shell/changed_data_files.h"
#include "shell/kernel_session.h"

namespace shell {

Session::Session(UiServices& uiServices, ProgressDisplay& display, ApplicationHost& host)
    : progress(state.flags, display, uiServices, 0),
      callbacks(state.flags, display, uiServices,
                [this] {
                    objects::modKELOapi::SetPropLong(state.rootHandle, "WinCancelFlag", "", -1,
                                                     vb::Variant(int32_t(1)));
                }),
      ui(&uiServices), host_(host) {}

Session::~Session() {
    Shutdown();
}

bool Session::Start(const std::vector<std::string>& tokens, const std::string& installDir,
                    const std::string& documents, std::string& error) {
    state.opening = true;
    state.closing = false;
    // A new program run: no window of an earlier one takes part in the order.
    windowKeys().clear();
    state.viewerInterface = false;
    state.mainFrmEnabled = true;
    state.flags = DisplayFlags{};
    ParseCommandLine(tokens, state.command, FileSystemProbes());
    if (!state.command.error.empty())
        ui->MessageBox(state.command.error, Buttons::Ok, titleError);
    state.initialStartup = true;
    state.installDir = installDir;
    LayOutDataFolders(state, documents);
    if (!state.examplesNotCopied.empty())
        ui->MessageBox(state.examplesNotCopied, Buttons::Ok, titleWarning);

    objects::context().shell = this;
    if (!StartKernel(state, error)) {
        objects::context().shell = nullptr;
        return false;
    }
    started_ = true;
    progress.setProgressHandle(state.progressHandle);
    app = std::make_shared<Application>(state, progress, host_);
    app->ui = ui;
    workspace = std::make_unique<Workspace>(*app, *ui);
    app->scriptingShell().onLoadWorkspace = [this](const std::string& file) {
        workspace->LoadWorkspace(file);
    };
    app->scriptingShell().onSaveWorkspace = [this](const std::string& file) {
        return workspace->SaveWorkspace(file);
    };
    // Data files on a share that answers slowly hold the start: the window
    // is drawn and says which file it waits for, and its Cancel skips the
    // files left.
    workspace->onLookForFile = [this](const std::string& file, int32_t done, int32_t total) {
        // Only at the start: a later load runs inside a script or a command.
        if (state.initialStartup && QCoreApplication::instance())
            QCoreApplication::processEvents();
        return progress.UpdateProgress("Looking for the data file " + file, done, total, true,
                                       true);
    };
    return true;
}

void Session::SetCallbackWindow(int32_t window) {
    objects::modKELOapi::SetPropLong(state.rootHandle, "WinCallbackHandle", "", -1,
                                     vb::Variant(window));
}

void Session::RestoreSession(const std::string& userName) {
    state.userName = userName;
    state.pendingCloses.clear();
    progress.BeginProgress();
    progress.UpdateProgress("Restoring previous session...", 100, 100, false, true);
    state.workspaceFile = state.usersDir + "/" + state.userName + ".cfg";
    workspace->LoadWorkspace(state.workspaceFile);
    workspace->ReadFolders();
}

bool Session::OpenStartFile() {
    // A file named on the command line that is not there: the kernel tells
    // the user as for any file it cannot read, and the restored list stays.
    if (!state.command.missingStartFile.empty())
        return app->ChannelsList->AddFile(state.command.missingStartFile);
    if (state.command.startFile.empty())
        return false;
    // The start file takes the list's place, also that of channels held back
    // for a file missing at the load (the Clear lets them go).
    app->ChannelsList->Clear();
    bool added = app->ChannelsList->AddFile(state.command.startFile);
    UpdateChannelList(0);
    return added;
}

bool Session::SaveSession() {
    state.closing = true;
    const std::string taken = workspaceTakenBy ? workspaceTakenBy() : std::string();
    // A workspace the start could not read is kept by choice, as it said
    // then: no failure.
    return workspace->SaveWorkspace(state.workspaceFile, taken) ||
           workspace->KeptUnread(state.workspaceFile);
}

void Session::Shutdown() {
    if (!started_)
        return;
    started_ = false;
    // Rebuilds still pending would reach windows that are going.
    timerContext_.reset();
    listUpdatePending_[0] = listUpdatePending_[1] = false;
    if (app)
        app->Terminate();
    if (workspace)
        workspace->Close();
    state.historyObject.reset();
    StopKernel(state);
    objects::context().shell = nullptr;
    objects::context().currentChannel.reset();
}

bool Session::FileExists(const std::string& path) {
    return shell::FileExists(path);
}

void Session::UpdateChannelList(int tab) {
    if (onChannelListChanged)
        onChannelListChanged(tab);
}

void Session::FocusChannelList() {
    if (onFocusChannelList)
        onFocusChannelList();
}

void Session::ChannelListChanged(int tab) {
    if (tab < 0 || tab > 1 || !onChannelListChanged || state.closing)
        return;
    if (listUpdatesHeld_ > 0) {
        listUpdateWaiting_[tab] = true;
        return;
    }
    if (QCoreApplication::instance() == nullptr) {
        UpdateChannelList(tab);
        return;
    }
    if (listUpdatePending_[tab])
        return;
    listUpdatePending_[tab] = true;
    if (!timerContext_)
        timerContext_ = std::make_unique<QObject>();
    QTimer::singleShot(0, timerContext_.get(), [this, tab] {
        listUpdatePending_[tab] = false;
        if (!state.closing)
            UpdateChannelList(tab);
    });
}

void Session::ReleaseChannelListUpdates() {
    if (listUpdatesHeld_ == 0 || --listUpdatesHeld_ > 0)
        return;
    for (int tab : {0, 1})
        if (std::exchange(listUpdateWaiting_[tab], false))
            ChannelListChanged(tab);
}

void Session::ChannelRemoved(const objects::Channel& channel) {
    if (!app || !app->SelectedChannels)
        return;
    auto& selected = *app->SelectedChannels;
    for (int32_t i = selected.Count(); i >= 1; --i)
        if (selected.Item(vb::Variant(i)).get() == &channel)
            selected.Remove(vb::Variant(i));
}

void Session::ChannelListEdited(int tab, const std::string& file) {
    // Channels held back for a file missing at the load are saved again
    // until the user empties their list or removes their file.
    if (workspace && (tab == 0 || tab == 1))
        workspace->ChannelListEdited(tab == 0 ? "ChannelsList" : "OutputChannelsList", file);
}

bool Session::ShowHistogramCompression(objects::Channel& channel) {
    if (onHistogramCompression)
        return onHistogramCompression(channel);
    return plots::HistogramDimensions::AcceptProposal(channel);
}

void Session::MessageBox(const std::string& text) {
    ui->MessageBox(text, Buttons::Ok, titleDefault);
}

void Session::WarningBox(const std::string& text) {
    ui->MessageBox(text, Buttons::Ok, titleWarning);
}

void Session::FileReplaced(const std::string& path) {
    if (!app || state.closing)
        return;
    // What the lists meet in the new file is their own word, told even while
    // the write that replaced it holds its messages back.
    struct Unheld {
        bool& capture;
        bool was = capture;
        ~Unheld() { capture = was; }
    } unheld{state.flags.captureMessages};
    state.flags.captureMessages = false;
    ReadFileAnew(*app, path);
}

} // namespace shell
