// What the engine's host gives a running script: the message and input
// boxes, the callback behind DoEvents and the request to stop. The engine
// owns it; every interpreter of the engine points at it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "basic/engine.h"

namespace basic {

class HostUi;
class EngineEvents;
class UserDialog;
struct Module;

// A class module the engine loaded: the instances of New share its tree.
struct ClassModule {
    std::unique_ptr<Module> module;
    ~ClassModule();
};

struct HostServices : std::enable_shared_from_this<HostServices> {
    HostUi* ui = nullptr;           // not owned; none: MsgBox answers vbOK, InputBox its default
    EngineEvents* events = nullptr; // not owned; may be null
    // The dialogs Dialog() shows now, innermost last: what DlgValue and the
    // other Dlg functions act on.
    std::vector<UserDialog*> openDialogs;
    std::vector<std::string> libraryFolders; // Declare's search, after the program's folder
    std::function<void()> doEvents;
    // Called every few hundred statements while a script runs, so that the
    // host can let its windows repaint and a stop request reach the script;
    // the host decides by the clock whether it lets events run at all.
    std::function<void()> busyPump;
    static constexpr std::uint32_t statementsPerPump = 256;
    std::uint32_t statementsToPump = statementsPerPump;
    void statementDone() {
        if (--statementsToPump != 0) [[likely]]
            return;
        statementsToPump = statementsPerPump;
        if (busyPump)
            busyPump();
    }
    // Set by requestStop, possibly from another thread or a signal handler;
    // checked before every statement, so it must stay a plain flag.
    std::atomic<bool> stopRequested{false};
    // The files that the scripts of the outermost run in progress (or the
    // last one) left open for writing and did not put in place.
    std::vector<std::string> unwrittenFiles;
    // What instances of class modules need after the script that made them:
    // they hold these services, not the engine.
    std::function<void(const std::string&)> output;
    std::map<std::string, std::shared_ptr<ClassModule>> classes; // by lower-case name
    bool engineAlive = true;
    std::vector<int> children; // processes Shell started that were not reaped yet
};

// A script's modal box: the program comes to the front, and the host hears
// that the box is up and, on every way out, that it is gone.
class ModalBox {
  public:
    explicit ModalBox(EngineEvents* events) : events_(events) {
        if (events_) {
            events_->ShowForm();
            events_->ModalDialog(true);
        }
    }
    ~ModalBox() {
        if (events_)
            events_->ModalDialog(false);
    }
    ModalBox(const ModalBox&) = delete;
    ModalBox& operator=(const ModalBox&) = delete;

  private:
    EngineEvents* events_;
};

} // namespace basic
