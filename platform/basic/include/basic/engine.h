// The Basic script engine: loads a module of Sub, Function and Property
// procedures, runs its Sub Main, and lets the host find and call its
// procedures. Objects the host adds with AddGlobal are global names of the
// scripts; their members are called late-bound through the type library.
// The engine never prints: Debug.Print goes to the output the host sets.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "basic/errors.h"
#include "vbrt/variant.h"

namespace basic {

struct LoadedScript;
struct Procedure;
struct GlobalObject;
struct HostServices;
class Debugger;

// The error that ended a script: run-time number and text, and the line of
// the statement that raised it (compile errors too).
struct ScriptError {
    int32_t number = 0;
    std::string description;
    std::string source;
    int line = 0;
    bool compile = false; // the script did not compile (1002, or 10 for a name declared twice)
};

// A procedure of the loaded script, as FindProc gives it. While any exists
// (a form's handlers hold them), the host can still call the script: `hold`
// keeps its run going after its Main ended (EngineEvents::RunReleased).
class ScriptProcedure : public vb::Object {
  public:
    ScriptProcedure(std::shared_ptr<LoadedScript> script, Procedure* procedure,
                    std::shared_ptr<void> hold = nullptr)
        : script_(std::move(script)), procedure_(procedure), hold_(std::move(hold)) {}
    std::string className() const override { return "ScriptProcedure"; }
    const std::string& name() const;

  private:
    friend class Engine;
    std::shared_ptr<LoadedScript> script_;
    Procedure* procedure_;
    std::shared_ptr<void> hold_;
};

// How a script's Main ended (EngineEvents::RunEnded).
struct RunEnd {
    // The number the host gave the run when it began.
    std::int64_t run = 0;
    // Neither an error it did not handle, a stop request nor End ended it.
    bool whole = false;
    // End (or the editor's End) ended it before the end of its Main.
    bool ended = false;
    // It ran inside another script's run, or a procedure the host called.
    bool nested = false;
    // The host can still call the script's procedures (its forms hold them):
    // what it began may go on being written by them.
    bool callable = false;
};

class UserDialog;

// The events the engine raises on its host while scripts run. Each default
// does what an absent host would: nothing.
class EngineEvents {
  public:
    virtual ~EngineEvents() = default;
    // Before a script's modal box or dialog shows: the program comes to the front.
    virtual void ShowForm() {}
    // True before a script's modal box or dialog shows, false after it closed.
    virtual void ModalDialog(bool /*displayed*/) {}
    // The window a script's dialog belongs to (0: none); the host may name its own.
    virtual void OverrideModalWindowOwner(std::uintptr_t& /*ownerWindow*/) {}
    // A procedure the host called (an event handler) failed; CallProc raises
    // the error to the host afterwards.
    virtual void HandleError() {}
    // Each Debug.Print's text, as it also goes to the output.
    virtual void DebugTrace(const std::string& /*text*/) {}
    // A script's Main is about to run; `nested` when it runs inside another
    // script's run or a procedure the host called. The host answers a number
    // that names the run (0: none); the script's procedures it calls later
    // (event handlers, timers) run under it (RunEntered).
    virtual std::int64_t RunBegins(bool /*nested*/) { return 0; }
    // A script's Main ended. Files the host leaves unwritten because the run
    // was not whole are added to `unwrittenFiles`.
    virtual void RunEnded(const RunEnd& /*end*/, std::vector<std::string>& /*unwrittenFiles*/) {}
    // The host calls a procedure of the script of `run`; what it answers goes
    // back to RunLeft when the procedure returns.
    virtual std::int64_t RunEntered(std::int64_t /*run*/) { return 0; }
    virtual void RunLeft(std::int64_t /*entered*/) {}
    // Nothing holds a procedure of the script of `run` any more (its last
    // form went): after its Main ended, nothing can write for it.
    virtual void RunReleased(std::int64_t /*run*/) {}
    // RunFile read a class module file whose header holds properties
    // (VERSION, BEGIN ... END, Attribute lines); cancel leaves it unread.
    virtual void ParseProperties(const std::string& /*fileName*/, std::string& /*properties*/,
                                 bool& /*cancel*/) {}
};

// The message and input boxes of the program, which scripts reach through
// MsgBox and InputBox, and the window of Dialog(). The engine itself never
// shows a window.
class HostUi {
  public:
    virtual ~HostUi() = default;
    // The button chosen (vbOK, vbCancel, vbYes ...); `buttons` is MsgBox's
    // second argument. An empty title means the program's name.
    virtual int MsgBox(const std::string& prompt, int buttons, const std::string& title) = 0;
    // The text entered; nullopt when the user cancelled.
    virtual std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                                const std::string& defaultText) = 0;
    // Shows a dialog of a Begin Dialog block and returns once it closed
    // (dialog.closed()). The default, for a run with nobody to ask, shows
    // nothing and answers OK with the values the script gave.
    virtual void Dialog(UserDialog& dialog, std::uintptr_t ownerWindow);
};

class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void setOutput(std::function<void(const std::string&)> output);
    // Not owned; nullptr (the default): MsgBox answers vbOK and InputBox its
    // default text, showing nothing.
    void setHostUi(HostUi* ui);
    // Called by the script's DoEvents, so the program can process its events.
    void setDoEvents(std::function<void()> callback);
    // Called every few hundred statements of a running script, so that the
    // program can repaint its windows and take a stop request (the callback
    // decides by the clock whether to let events run).
    void setBusyPump(std::function<void()> callback);
    // The host that answers the engine's events; not owned, may be null.
    void setEvents(EngineEvents* events);
    // Folders where Declare looks for the program's own libraries besides
    // the program's folder.
    void setLibraryFolders(std::vector<std::string> folders);
    // Why a file that a script brings in ('#Uses modules, and each script
    // file RunFile runs meanwhile) may not be loaded, "" when it may; the
    // file is then not read and the run fails with 70 naming it. Code that
    // must be the user's own (a post-run document) holds every file it
    // loads to its own rule. None (empty) by default: every file loads.
    void setSourceRule(std::function<std::string(const std::string& path)> rule);
    const std::function<std::string(const std::string&)>& sourceRule() const { return sourceRule_; }
    // Ends the running script before its next statement (or in DoEvents) as
    // End does, except that its files For Output are not put in place (see
    // unwrittenFiles). Safe to call from another thread; ignored when
    // nothing runs.
    void requestStop();
    // True from requestStop until the run has ended: a wait of the host
    // (a sleep) ends early then.
    bool stopRequested() const;
    // The debugger every loaded module reports its statements to; not owned,
    // nullptr for none.
    void setDebugger(Debugger* debugger);

    // With the empty name every public member of the object becomes a global name.
    void AddGlobal(const std::string& name, vb::Variant object);

    // Runs the script file's Sub Main and returns when it has ended. The path
    // may come in double quotes. False when the file is missing or the script
    // failed (ErrorText says why). A class file (.cls) is loaded as a class
    // module instead; a script's '#Uses "name.cls" comment lines at its top
    // load those first (relative to the script's folder).
    bool RunFile(std::string_view path);
    // The same for source text (moduleName names it in errors).
    bool runSource(std::string_view source, std::string moduleName = "Module1");
    // Compiles and initializes the module without running anything, so the
    // host can find and call its procedures. False on a compile error.
    bool load(std::string_view source, std::string moduleName = "Module1");
    // A class module: scripts make its instances with New (Dim x As New
    // name, Set x = New name). Loading a class of the same name again
    // replaces it for later instances. False on a compile error.
    bool loadClassModule(const std::string& name, std::string_view source);

    bool IsBusy() const { return busy_; }
    // How many runs are in progress: a script, plus each procedure the host
    // called into it meanwhile (an event handler), plus each script it runs.
    int runDepth() const { return runDepth_; }
    // True when the last run ended because requestStop asked it to.
    bool stoppedByRequest() const { return stoppedByRequest_; }
    // The files For Output that the last run's scripts left open when they
    // did not reach their end (stopped, or an error they did not handle):
    // they were not put in place, their old contents stay.
    const std::vector<std::string>& unwrittenFiles() const;
    // For a host that must end while a script runs, before the script can
    // come back to its end (the display is gone): drops the files For Output
    // of every script running now, as a stop does, and answers them.
    std::vector<std::string> abandonRunningFiles();
    std::string ErrorText() const;
    const std::optional<ScriptError>& lastError() const { return lastError_; }

    // The procedure whose declaration line is `declaration` ("Sub ShowPopup()"),
    // compared without regard to case and spacing; nullptr when there is none.
    std::shared_ptr<ScriptProcedure> FindProc(std::string_view declaration) const;
    // Calls the procedure; by-reference parameters write into `arguments`.
    // Errors of the procedure (and an empty reference, 91) raise vb::Error.
    vb::Variant CallProc(const std::shared_ptr<ScriptProcedure>& procedure,
                         std::span<vb::Variant> arguments);

    // A handler object for an event source: its default member, given an
    // event name ("Click"), yields the procedure of the loaded script's sub
    // named prefix + event name, or Nothing when there is none.
    vb::Variant BindEvents(const std::string& prefix, vb::Variant eventSource);
    // True when the module of that name (a module name or the script's file
    // path) is loaded and has an instance in which handlers can run; makes a
    // fresh instance after FreeModule.
    bool InstanceModule(const std::string& moduleName);
    // Frees that instance: its files are closed and its module variables start
    // over at the next InstanceModule. While the module runs only the mark is
    // dropped, so no running procedure loses its variables.
    void FreeModule(const std::string& moduleName);

  private:
    // `running`: the script whose statements `body` runs (the loaded one
    // when null).
    bool run(const std::function<void()>& body, LoadedScript* running = nullptr);
    // What becomes of the files a script's Main left open when it returned.
    void endFiles(LoadedScript& script);
    std::optional<std::string> readScript(const std::string& path);
    bool loadClassFile(const std::string& path, std::string text);

    // Declared before the script, whose interpreter refers to them.
    std::unique_ptr<std::vector<GlobalObject>> globals_;
    std::shared_ptr<HostServices> host_;
    Debugger* debugger_ = nullptr;
    std::shared_ptr<LoadedScript> script_;
    // The scripts whose Main runs now, the outermost first.
    std::vector<LoadedScript*> running_;
    std::function<void(const std::string&)> output_;
    std::function<std::string(const std::string&)> sourceRule_;
    std::optional<ScriptError> lastError_;
    bool busy_ = false;
    bool stoppedByRequest_ = false;
    int runDepth_ = 0;
};

} // namespace basic
