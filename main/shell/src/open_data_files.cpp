// File > Open: the files chosen in the box, added to the main channel list.
#include <algorithm>
#include <filesystem>
#include <utility>

#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "services/busy_events.h"
#include "services/callback_messages.h"
#include "services/open_box_model.h"
#include "shell/file_save_as.h"
#include "shell/session.h"
#include "vbrt/conversions.h"

namespace shell::modMain {

namespace fs = std::filesystem;
using namespace objects::modKELOapi;

namespace {

// What the files of one load said, told in one box: the first ones whole,
// the others counted.
constexpr std::size_t kToldWhole = 10;

// Why no file after this one can be opened either: the program (or a
// translator) holds as many files open as it may. "" for any other refusal.
std::string refusalOfTheRest(const std::string& said) {
    const std::size_t at = said.find("too many files are open");
    if (at == std::string::npos)
        return {};
    const std::size_t end = said.find_first_of("\r\n", at);
    return said.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

} // namespace

std::vector<std::string> OpenDataFiles(Session& session) {
    if (!session.app || !session.app->ChannelsList)
        return {};
    FileDialogRequest request = OpenDataFilesRequest(session);
    std::vector<std::string> paths = SplitOpenSelection(session.ui->ShowOpenDialog(request));
    // The answer names the last picked first: the list takes them as picked.
    std::reverse(paths.begin(), paths.end());
    if (paths.empty())
        return {};
    session.state.inputChannelsDir = request.InitDir;
    session.state.openFilterIndex = request.FilterIndex;
    const KeloHandle ws = objects::context().workspace;
    if (ws) {
        SetPropString(ws, "InputChannelsDir", "", -1, request.InitDir);
        if (vb::CBool(GetPropBool(ws, "ReplaceCurrentFiles", "", -1, false)))
            session.app->ChannelsList->Clear();
    }
    return OpenChosenDataFiles(session, paths);
}

std::vector<std::string> OpenChosenDataFiles(Session& session,
                                             const std::vector<std::string>& paths) {
    std::vector<std::string> opened;
    if (!session.app || !session.app->ChannelsList)
        return opened;
    // One file: the kernel tells what it has to say as it says it.
    if (paths.size() == 1) {
        if (session.app->ChannelsList->AddFile(paths.front()))
            opened.push_back(paths.front());
        return opened;
    }
    bool stopped = false;
    const BreakScope stop([&stopped] { stopped = true; });
    // The list shows the files once they are in, rebuilt once.
    struct HeldList {
        Session& session;
        explicit HeldList(Session& s) : session(s) { session.HoldChannelListUpdates(); }
        ~HeldList() { session.ReleaseChannelListUpdates(); }
    } heldList{session};
    std::vector<std::string> told;
    bool failed = false;
    // The file from which on none was opened, and why.
    std::size_t restFrom = paths.size();
    std::string restRefused;
    session.progress.BeginProgress();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string task = "Opening " + ShownName(fs::path(paths[i]).filename().string()) +
                                 " (" + std::to_string(i + 1) + " of " +
                                 std::to_string(paths.size()) + ")";
        // The noAsk answer: the status strip's Cancel stops at once.
        if (!session.progress.UpdateProgress(task, double(i), double(paths.size()), true, true))
            stopped = true;
        // The window answers between the files, and a stop comes in here.
        PumpBusyEvents();
        if (stopped || session.state.flags.cancelRequested)
            break;
        DisplayFlags& flags = session.state.flags;
        const HeldMessages held = RunWithMessagesHeld(flags, [&] {
            // The file's own progress, and the kernel's, would close the
            // load's, Cancel with it.
            struct OwnProgressOnly {
                DisplayFlags& flags;
                const bool kernelProgress = std::exchange(flags.ignoreCallbackProgress, true);
                ~OwnProgressOnly() {
                    flags.suppressProgress = false;
                    flags.ignoreCallbackProgress = kernelProgress;
                }
            } ownProgressOnly{flags};
            flags.suppressProgress = true;
            return session.app->ChannelsList->AddFile(paths[i]);
        });
        const std::string& said = flags.debugMessages ? held.messages : held.errors;
        if (held.succeeded) {
            opened.push_back(paths[i]);
        } else {
            failed = true;
            restRefused = refusalOfTheRest(said);
            if (!restRefused.empty()) {
                restFrom = i;
                break;
            }
        }
        if (!said.empty())
            told.push_back(said);
    }
    session.progress.EndProgress();
    std::string text;
    for (std::size_t k = 0; k < told.size() && k < kToldWhole; ++k)
        text += (text.empty() ? "" : "\r\n") + told[k];
    if (told.size() > kToldWhole)
        text += "\r\n(and what " + std::to_string(told.size() - kToldWhole) +
                " more of the files said)";
    if (!restRefused.empty())
        text += (text.empty() ? "" : "\r\n\r\n") + std::to_string(paths.size() - restFrom) +
                " of the " + std::to_string(paths.size()) + " files chosen were not opened, from " +
                ShownName(paths[restFrom]) + " on: " + restRefused;
    if (!text.empty())
        session.ui->MessageBox(text, Buttons::Ok, failed ? titleError : titleWarning);
    return opened;
}

} // namespace shell::modMain
