#include "shell/script_host.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "basic/show_dialog_window.h"
#include "basic/write_guard.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "objects/output_run.h"
#include "objects/write_targets.h"
#include "scripting/user_form_code.h"
#include "scripting/user_forms.h"
#include "services/busy_events.h"
#include "services/message_style.h"
#include "tzwin32/file_kind.h"
#include "vbrt/error.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

// The files a script left open for writing when it did not reach its end:
// they were not written, their old contents stay. "" when there are none.
std::string notWritten(const std::vector<std::string>& files) {
    if (files.empty())
        return "";
    std::string text = "not written: ";
    for (std::size_t i = 0; i < files.size(); ++i)
        text += (i ? ", " : "") + files[i];
    return text;
}

// A script's error as the user reads it, with the files it did not write.
std::string withUnwritten(std::string text, const std::vector<std::string>& unwritten) {
    if (std::string files = notWritten(unwritten); !files.empty())
        text += "\n\nLeft as before the script, " + files;
    return text;
}

std::string report(const std::string& path, const basic::ScriptError& e,
                   const std::vector<std::string>& unwritten) {
    std::string text =
        "Error " + std::to_string(e.number) + " in " + fs::path(path).filename().string();
    if (e.line > 0)
        text += " at line " + std::to_string(e.line);
    return withUnwritten(text + ": " + e.description, unwritten);
}

void writeWorkspaceFolder(Session& session, const char* property, const std::string& folder) {
    if (session.app && session.app->workspace)
        objects::modKELOapi::SetPropString(session.app->workspace->Handle(), property, "", -1,
                                           folder);
}

struct PopupEntry {
    const char* key;
    const char* caption;
    int command;
};

// The host's own entries, which are no IDE commands.
constexpr int modifyUserFormCode = -1, objectHelp = -2;

// The host's own context menu of the IDE, in its order; an empty key is a
// separator.
const PopupEntry idePopup[] = {
    {"Cut", "Cut", basic::ideCut},
    {"Copy", "&Copy", basic::ideCopy},
    {"Paste", "&Paste", basic::idePaste},
    {"", "-", 0},
    {"Run", "&Run", basic::ideRun},
    {"Pause", "&Pause", basic::idePause},
    {"End", "&End", basic::ideEnd},
    {"", "-", 0},
    {"Into", "Step &Into", basic::ideStepInto},
    {"Cursor", "Step &to Cursor", basic::ideStepToCursor},
    {"Toggle", "Toggle Break", basic::ideToggleBreak},
    {"Clear", "Clear All Breaks", basic::ideClearAllBreaks},
    {"", "-", 0},
    {"Quick", "&Quick Watch", basic::ideQuickWatch},
    {"Browse", "Br&owse", basic::ideBrowse},
    {"Next", "Show Next Statement", basic::ideShowNextStatement},
    {"", "-", 0},
    {"UserDialog", "Edit UserDialog", basic::ideEditUserDialog},
    {"UserForm", "Modify UserForm Code", modifyUserFormCode},
    {"", "-", 0},
    {"Help", "Tazmero Object Help", objectHelp},
};

} // namespace

ScriptHost::ScriptHost(Session& session, ScriptHostWindow& window)
    : session_(session), window_(window), ide_(std::make_unique<basic::ScriptIde>()) {
    ide_->setEvents(this);
    ide_->engine().setHostUi(this);
    // A script's Open For Output, FileCopy and Kill of a data file a run is
    // still writing are refused as every other writer's.
    basic::setWriteGuard([](const std::string& path) { return objects::InUseReason(path); });
    ide_->setOutput([](const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    });
    exportList_ = std::make_shared<ExportList>(session.app);
    ide_->AddGlobal("", vb::Variant(vb::ObjectRef(exportList_)));
    if (session.app) {
        vb::Variant app(vb::ObjectRef(session.app));
        ide_->AddGlobal("", app);
        ide_->AddGlobal("Application", app);
    }
    // Both timers are one-shot: their actions run after the engine's event
    // that armed them has returned.
    for (QTimer* timer : {&timer2_, &timer5_}) {
        timer->setSingleShot(true);
        timer->setInterval(100);
    }
    QObject::connect(&timer2_, &QTimer::timeout, &timer2_, [this] { Timer2Tick(); });
    QObject::connect(&timer5_, &QTimer::timeout, &timer5_, [this] { Timer5Tick(); });
    // A running script lets the windows repaint and its Stop, Ctrl+Break
    // and the editor's End reach it.
    ide_->engine().setBusyPump([this] { pumpEvents(false); });
    breakScope_ = std::make_unique<BreakScope>([this] {
        if (ide_)
            ide_->engine().requestStop();
    });
    // User forms call their subs in this engine.
    scripting::setFormScriptIde(ide_.get(), [this] { return currentMacroFile_; });
}

ScriptHost::~ScriptHost() {
    EndEngine();
}

void ScriptHost::EndEngine() {
    timer2_.stop();
    timer5_.stop();
    // While the kernel can still tell the user (a box, or the console of a
    // quiet run) which file could not be written.
    for (const int32_t run : std::exchange(lingering_, {}))
        if (!finishLingering(run))
            filesFinishedAtEnd_ = false;
    if (ide_)
        ide_->setEvents(nullptr);
    basic::setWriteGuard(nullptr);
    scripting::setFormScriptIde(nullptr, nullptr);
    breakScope_.reset();
    // Objects the scripts still hold (module variables, the ExportList
    // variables) are released here, while the kernel they belong to runs.
    ide_.reset();
    exportList_.reset();
}

void ScriptHost::Startup() {
    if (!ide_)
        return;
    engineReady_ = true;
    ide_->FileFolder(session_.state.vbideDir);
    RestoreScriptBackups();
}

bool ScriptHost::RunScript(const std::string& given) {
    // The script's path is kept (its forms' code, the editor): whole.
    const std::string path = tzwin32::wholePath(given);
    // A script may run another one inside itself, but a command the user
    // gave while a script lets events run waits for its end; the running
    // script keeps its file and its outcome.
    if (ide_ && ide_->IsBusy() && ide_->engine().runDepth() == pumpedAtDepth_) {
        ui().MessageBox("A script is running. Stop it (Ctrl+Break) before running '" + path + "'.",
                        Buttons::Ok, titleError);
        return false;
    }
    currentMacroFile_ = path;
    lastRunFailed_ = false;
    // A failure of a run outside RunScript (the editor's) is not this run's.
    if (ide_ && !ide_->IsBusy())
        outputsFailed_ = false;
    if (!ide_)
        return false;
    if (const std::string why = tzwin32::whyNotAFile(path); !why.empty()) {
        // The engine would only say "file not found"; the user needs the path.
        ui().MessageBox("Cannot run the script '" + path + "': " + why + ".", Buttons::Ok,
                        titleError);
        lastRunFailed_ = true;
        return false;
    }
    // A script may run another one inside itself; each reports its own file.
    std::string outerPath = std::exchange(runningPath_, path);
    const std::string name = fs::path(path).filename().string();
    const bool outermost = !ide_->IsBusy();
    errorShown_ = false;
    nestedFilesFailed_ = false;
    if (outermost)
        showStatus("Running " + name + " (Ctrl+Break stops it)");
    endedByEnd_ = false;
    ide_->RunFile("\"" + path + "\"");
    const auto& error = ide_->engine().lastError();
    if (error) {
        lastRunFailed_ = true;
        if (!errorShown_)
            showScriptError(report(path, *error, ide_->engine().unwrittenFiles()));
    } else if (std::exchange(endedByEnd_, false) && !unwrittenAtEnd_.empty()) {
        tellEndedByEnd(name);
        nestedFilesFailed_ = !outermost;
        lastRunFailed_ = true;
    }
    // A script run by another that failed, or whose files could not be put
    // in place whole, answers False to the script that ran it.
    const bool nestedFailed = !outermost && (error || std::exchange(nestedFilesFailed_, false));
    if (nestedFailed)
        lastRunFailed_ = true;
    if (outermost && std::exchange(outputsFailed_, false))
        lastRunFailed_ = true;
    if (outermost)
        tellEnd(name);
    runningPath_ = outerPath;
    errorShown_ = false;
    return !nestedFailed;
}

bool ScriptHost::RunScript(const std::string& path,
                           std::function<std::string(const std::string&)> moduleRule) {
    if (!ide_)
        return RunScript(path);
    basic::Engine& engine = ide_->engine();
    auto before = engine.sourceRule();
    // A refused file fails the held script also where it is the outermost,
    // whose failures otherwise still answer true: nothing of it was meant
    // to run.
    bool refused = false;
    engine.setSourceRule([&refused, rule = std::move(moduleRule)](const std::string& file) {
        std::string why = rule ? rule(file) : std::string();
        refused |= !why.empty();
        return why;
    });
    struct Restore {
        basic::Engine& engine;
        std::function<std::string(const std::string&)> rule;
        ~Restore() { engine.setSourceRule(std::move(rule)); }
    } restore{engine, std::move(before)};
    const bool ran = RunScript(path);
    return ran && !refused;
}

// A script's channel files are its own run's: an analysis, a save or
// another script that runs meanwhile neither finishes nor drops them. A
// script started while other work lets events run is no part of that work.
std::int64_t ScriptHost::RunBegins(bool nested) {
    runsBefore_.push_back(objects::runs::current());
    if (!nested) {
        objects::runs::enter(0);
        session_.state.resultsNotWritten.clear();
    }
    const int32_t run = objects::runs::begin();
    // A script's file lives with its channels: it is finished when the last
    // channel that writes it goes, not only when the script ends.
    objects::runs::keepWithChannels(run);
    return run;
}

// The channel files a run wrote are finished when it ends whole, so that a
// file the disk could not take fails the run that wrote it (the kernel tells
// why), not some later read or the program's end. A run that did not end
// whole leaves them unwritten, as its files For Output. A script run by
// another finishes what it wrote whole itself: a batch of such runs holds no
// file open, and a later failure of the outer one drops none of them. A
// script whose forms may still call it keeps its files writable until its
// last form goes.
void ScriptHost::RunEnded(const basic::RunEnd& end, std::vector<std::string>& unwrittenFiles) {
    namespace runs = objects::runs;
    const auto run = int32_t(end.run);
    endedByEnd_ = end.ended;
    unwrittenAtEnd_.clear();
    // The results of the analyses it ran that were not written are named
    // with its own files when it did not end whole (a stop cancelled them).
    std::vector<std::string>& results = session_.state.resultsNotWritten;
    if (!end.whole)
        unwrittenFiles.insert(unwrittenFiles.end(), results.begin(), results.end());
    if (!end.whole || !end.nested)
        results.clear();
    if (run != 0 && runs::enter(run)) {
        if (!end.whole) {
            runs::finish(false, &unwrittenAtEnd_);
            unwrittenFiles.insert(unwrittenFiles.end(), unwrittenAtEnd_.begin(),
                                  unwrittenAtEnd_.end());
        }
        if (end.callable) {
            if (!runs::leave() && !end.nested)
                outputsFailed_ = true;
            lingering_.insert(run);
        } else {
            if (end.whole && !runs::finish(true)) {
                if (end.nested)
                    nestedFilesFailed_ = true;
                else
                    outputsFailed_ = true;
            }
            runs::end();
        }
    }
    if (!runsBefore_.empty()) {
        runs::enter(runsBefore_.back());
        runsBefore_.pop_back();
    }
}

std::int64_t ScriptHost::RunEntered(std::int64_t run) {
    const int32_t before = objects::runs::current();
    return run != 0 && objects::runs::enter(int32_t(run)) ? before : -1;
}

void ScriptHost::RunLeft(std::int64_t entered) {
    if (entered >= 0)
        objects::runs::enter(int32_t(entered));
}

void ScriptHost::RunReleased(std::int64_t run) {
    if (lingering_.erase(int32_t(run)))
        finishLingering(int32_t(run));
}

bool ScriptHost::finishLingering(int32_t run) {
    namespace runs = objects::runs;
    const int32_t before = runs::current();
    if (!runs::enter(run))
        return true;
    const bool whole = runs::finish(true);
    runs::end();
    // The run that was current goes on, unless it was the one just ended.
    if (before != run)
        runs::enter(before);
    return whole;
}

std::string ScriptHost::DropRunningScriptFiles() {
    if (!scriptRunning())
        return "";
    std::vector<std::string> dropped = ide_->engine().abandonRunningFiles();
    // The runs in progress, innermost first (an analysis the script runs,
    // then the script's own).
    namespace runs = objects::runs;
    for (int guard = 0; runs::current() != 0 && guard < 64; ++guard) {
        runs::finish(false, &dropped);
        runs::end();
    }
    // A result being written under a name of the program's own is the
    // user's file to the user.
    const DisplayFlags& flags = session_.state.flags;
    for (std::string& file : dropped)
        if (!flags.writtenAs.empty() && file == flags.writtenAs)
            file = flags.shownAs;
        else if (!flags.writtenIn.empty() && file.starts_with(flags.writtenIn))
            file = flags.shownIn + file.substr(flags.writtenIn.size());
    const std::string name = fs::path(runningPath_).filename().string();
    return withUnwritten("Stopped " + (name.empty() ? std::string("the script") : name) +
                             " before its end.",
                         dropped);
}

// End ended the script before its end: what it was still writing stays as
// it was, and the user hears which files.
void ScriptHost::tellEndedByEnd(const std::string& name) {
    ui().MessageBox(withUnwritten("End ended " + name + " before its end.", unwrittenAtEnd_),
                    Buttons::Ok, titleWarning);
}

void ScriptHost::tellEnd(const std::string& name) {
    if (ide_->engine().stoppedByRequest())
        tellStopped(name);
    else
        showStatus("");
}

// The editor's own run ends as a script file's run does: a stop, or an End
// that left files unwritten, names them (an error named them in its box).
void ScriptHost::IdeRunEnded(const std::string& name) {
    if (!ide_ || ide_->IsBusy())
        return;
    if (std::exchange(endedByEnd_, false) && !unwrittenAtEnd_.empty() &&
        !ide_->engine().lastError())
        tellEndedByEnd(name);
    tellEnd(name);
}

void ScriptHost::tellCloseRefused() {
    std::string name = "the script";
    if (!runningPath_.empty()) {
        name = fs::path(runningPath_).filename().string();
    } else {
        // The editor's run: its window's name; a form's procedure has none.
        try {
            name = ide_->WindowName(0);
        } catch (const vb::Error&) {
        }
    }
    std::string text = "Tazmero stays open while " + name;
    if (ide_->IsPaused())
        text += " waits at a breakpoint: End in the macro editor ends the script.";
    else if (runningPath_.empty())
        text += " runs: End in the macro editor or Ctrl+Break ends the script.";
    else if (session_.state.opening)
        text += " runs: Ctrl+Break ends the script.";
    else
        text += " runs: Ctrl+Break, or Stop in the Script Player, ends the script.";
    showStatus(text);
}

void ScriptHost::tellStopped(const std::string& name) {
    const std::string stopped = "Stopped " + name + " before its end";
    const auto& unwritten = ide_->engine().unwrittenFiles();
    std::string whole = stopped;
    if (std::string files = notWritten(unwritten); !files.empty())
        whole += "; " + files;
    if (window_.statusShowsWhole(whole))
        return showStatus(whole);
    // Every name the user must read, in a box; the status keeps what fits.
    showStatus(stopped);
    ui().MessageBox(withUnwritten(stopped + ".", unwritten), Buttons::Ok, titleWarning);
}

std::string ScriptHost::ChooseMacroFile() {
    ShellState& s = session_.state;
    std::string path = ui().ChooseOpenFile("Execute Macro", "VB Files (*.BAS)|*.bas", s.scriptsDir);
    if (!path.empty())
        s.scriptsDir = fs::path(path).parent_path().string();
    writeWorkspaceFolder(session_, "ScriptsDir", s.scriptsDir);
    return path;
}

void ScriptHost::ExecuteMacroFile() {
    std::string path = ChooseMacroFile();
    if (!path.empty())
        RunScript(path);
}

void ScriptHost::ShowBasic() {
    if (!ide_)
        return;
    ide_->IdeVisible(true);
    ide_->IdeEnabled(true);
}

void ScriptHost::SetMainFrmState(bool state) {
    if (state == session_.state.mainFrmEnabled)
        return;
    session_.state.mainFrmEnabled = state;
    window_.setMenusAndToolbarsEnabled(state);
}

void ScriptHost::SaveIdeFolder() {
    if (!ide_)
        return;
    std::string file = ide_->IdeFilePath(1);
    if (file.empty())
        return;
    std::string folder = fs::path(file).parent_path().string();
    session_.state.vbideDir = folder;
    writeWorkspaceFolder(session_, "VBIDEDir", folder);
    ide_->FileFolder(folder);
}

void ScriptHost::ShowIdePopup() {
    if (!ide_)
        return;
    std::vector<PopupItem> items;
    for (const PopupEntry& e : idePopup)
        items.push_back({e.key, e.caption});
    std::string key = ui().ShowPopupMenu(items);
    if (key.empty())
        return;
    for (const PopupEntry& e : idePopup) {
        if (key != e.key)
            continue;
        if (e.command == modifyUserFormCode) {
            // The dialog block around the caret gets its UserForm code.
            const int caret = ide_->CaretPosition();
            const scripting::DialogBlock block =
                scripting::FindDialogBlock(ide_->WindowCode(0), caret);
            if (block.Found) {
                ide_->EditWindowCode(0, scripting::GenerateUserFormCode(block));
                ide_->CaretPosition(caret);
            }
        } else if (e.command == objectHelp) {
            window_.showObjectHelp();
        } else {
            ide_->IdeCommand(e.command);
        }
        return;
    }
}

void ScriptHost::QueryUnload(bool& cancel, CloseBy by) {
    ShellState& s = session_.state;
    cancel = false;
    if (s.opening) {
        cancel = true;
        // A windowed start script runs while start-up does.
        if (by == CloseBy::User && scriptRunning())
            tellCloseRefused();
        return;
    }
    s.closing = true;
    int answer = ide_ ? ide_->QueryClose() : 0;
    if (answer == -1) {
        if (by == CloseBy::SessionEnd) {
            // The session ends: the script stops as the editor's End stops
            // it (also where it waits at a breakpoint), with what it runs,
            // and the program closes once it has.
            ide_->IdeCommand(basic::ideEnd);
            RequestBreak();
            closeWhenStopped_ = true;
        } else if (by == CloseBy::User) {
            tellCloseRefused();
        }
        timer2_.start();
        cancel = true;
    } else if (answer == 1) {
        cancel = true;
    }
    if (cancel) {
        // The window stays open, so the program is not closing any more.
        s.closing = false;
        return;
    }
    SaveIdeFolder();
    session_.SaveSession();
}

void ScriptHost::Unload(bool& cancel) {
    ShellState& s = session_.state;
    cancel = false;
    s.closing = true;
    if (engineReady_ && ide_)
        cancel = !ide_->ConfirmExit();
    if (cancel) {
        // The program goes on: its objects must stay alive.
        s.closing = false;
        return;
    }
    EndEngine();
    session_.Shutdown();
    DeleteScriptBackups();
}

void ScriptHost::Timer2Tick() {
    if (!ide_)
        return;
    if (ide_->IsBusy()) {
        // A script the session's end stopped is still ending: the close waits
        // for it. Any other close is dropped, and the user closes again.
        if (closeWhenStopped_)
            timer2_.start();
        return;
    }
    closeWhenStopped_ = false;
    window_.closeMainWindow();
}

void ScriptHost::Timer5Tick() {
    if (ide_)
        window_.bringToForeground(ide_->IdeWindowHandle());
}

void ScriptHost::OverrideMenuCommand(int code, bool& cancel) {
    switch (code) {
    case basic::ideMenuSuppressed:
        cancel = true;
        break;
    case basic::ideMenuContextMenu:
        ShowIdePopup();
        cancel = true;
        break;
    case basic::ideMenuSaveAs:
        SaveIdeFolder();
        break;
    case basic::ideRun:
        SaveScriptBackups();
        break;
    default:
        break;
    }
}

void ScriptHost::Pause() {
    if (session_.state.command.exitAfterScript)
        return;
    ide_->IdeVisible(true);
    timer5_.start();
}

void ScriptHost::CloseWindow(bool& minimizeWindow) {
    minimizeWindow = false;
    ide_->IdeVisible(false);
}

void ScriptHost::ShowForm() {
    window_.showMainWindow();
}

void ScriptHost::ModalDialog(bool displayed) {
    ide_->IdeEnabled(!displayed);
}

void ScriptHost::ModalIdeDialog(bool displayed) {
    ide_->IdeEnabled(!displayed);
}

std::optional<std::string> ScriptHost::ChooseScriptFile(bool save, const std::string& folder) {
    // The program's file boxes: they list and keep names that are no UTF-8.
    FileDialogRequest request;
    request.DialogTitle = save ? "Save As" : "Open";
    request.Filters = {"Basic Files (*.bas)|*.bas", "All Files (*)|*"};
    request.InitDir = folder;
    request.OverwritePrompt = true;
    return save ? ui().ShowSaveDialog(request) : ui().ShowOpenDialog(request);
}

void ScriptHost::OverrideModalWindowOwner(std::uintptr_t& ownerWindow) {
    ownerWindow = window_.mainWindowHandle();
}

void ScriptHost::ErrorAlert() {
    if (ide_->EngineFlag(21))
        return;
    // A script file run by the host is named in the report, so the user of
    // a start script knows which file failed.
    const auto& error = ide_->engine().lastError();
    const auto& unwritten = ide_->engine().unwrittenFiles();
    std::string text = !runningPath_.empty() && error ? report(runningPath_, *error, unwritten)
                                                      : withUnwritten(ide_->ErrorText(), unwritten);
    showScriptError(text);
    ide_->ErrorReply(false);
    errorShown_ = true;
}

void ScriptHost::showScriptError(const std::string& text) {
    ui().MessageBox(text, Buttons::Ok, titleError);
    // An open editor, which shows the failing line, comes back in front of
    // the main window that owned the box.
    editorToFront();
}

void ScriptHost::editorToFront() {
    if (ide_ && ide_->IdeVisible())
        ide_->IdeVisible(true);
}

void ScriptHost::HandleError() {
    ui().MessageBox("handle error", Buttons::Ok, "");
}

void ScriptHost::WriteMacro(const std::string& fileName, std::string&, bool&) {
    ui().MessageBox("write macro " + fileName, Buttons::Ok, "");
    // The save was the editor's: the user goes on there, not in the main
    // window that owned the box.
    editorToFront();
}

void ScriptHost::DoEvents() {
    pumpEvents(true);
}

void ScriptHost::pumpEvents(bool all) {
    // A command the user gives meanwhile comes at the script's own depth; a
    // procedure of the script called meanwhile (an event handler) runs deeper.
    const int outer = std::exchange(pumpedAtDepth_, ide_ ? ide_->engine().runDepth() : -1);
    if (all)
        PumpAllEvents();
    else
        PumpBusyEvents();
    pumpedAtDepth_ = outer;
    // A script that opens and closes windows in a loop would otherwise keep
    // every one of them until it ends.
    DeleteClosedWindows();
}

void ScriptHost::showStatus(const std::string& text) {
    if (session_.app)
        session_.app->host().showStatus(text);
}

// A script that waits in its box can still be stopped, as the status line
// says: Ctrl+Break in the box, the Script Player's Stop and its close box
// ask for the stop, which comes when the box has closed.
int ScriptHost::MsgBox(const std::string& prompt, int buttons, const std::string& title) {
    BreakKeyWatch breakKey;
    ScriptBoxWait stopControls;
    // MsgBox's buttons argument is a style: the set, its icon and its default button.
    return AnswerCode(ShowStyledMessage(ui(), prompt, DecodeMessageStyle(buttons), title));
}

void ScriptDialog::runModal() {
    basic::showDialogWindow(dialog_, owner_, StopControlsReachable());
}

void ScriptHost::Dialog(basic::UserDialog& dialog, std::uintptr_t ownerWindow) {
    BreakKeyWatch breakKey;
    ScriptBoxWait stopControls;
    ScriptDialog shown(dialog, ownerWindow);
    ui().ShowModal(shown);
}

std::optional<std::string> ScriptHost::InputBox(const std::string& prompt, const std::string& title,
                                                const std::string& defaultText) {
    BreakKeyWatch breakKey;
    ScriptBoxWait stopControls;
    return ui().InputBox(prompt, title, defaultText);
}

void ScriptHost::ParseProperties(const std::string& fileName, std::string& properties, bool&) {
    ui().MessageBox(fileName, Buttons::Ok, "");
    ui().MessageBox(properties, Buttons::Ok, "");
}

} // namespace shell
