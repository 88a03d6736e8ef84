// The Basic script engine: loads a module of Sub, Function and Property
// procedures, runs its Sub Main, and lets the host find and call its
// procedures. Objects the host adds with AddGlobal are global names of the
// scripts; their members are called late-bound through the type library.
// The engine never prints: Debug.Print goes to the output the host sets.
#pragma once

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
};

// A procedure of the loaded script, as FindProc gives it.
class ScriptProcedure : public vb::Object {
  public:
    ScriptProcedure(std::shared_ptr<LoadedScript> script, Procedure* procedure)
        : script_(std::move(script)), procedure_(procedure) {}
    std::string className() const override { return "ScriptProcedure"; }
    const std::string& name() const;

  private:
    friend class Engine;
    std::shared_ptr<LoadedScript> script_;
    Procedure* procedure_;
};

// The message and input boxes of the program, which scripts reach through
// MsgBox and InputBox. The engine itself never shows a window.
class HostUi {
  public:
    virtual ~HostUi() = default;
    // The button chosen (vbOK, vbCancel, vbYes ...); `buttons` is MsgBox's
    // second argument. An empty title means the program's name.
    virtual int MsgBox(const std::string& prompt, int buttons, const std::string& title) = 0;
    // The text entered; nullopt when the user cancelled.
    virtual std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                                const std::string& defaultText) = 0;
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
    // Ends the running script before its next statement (or in DoEvents) as
    // End does. Safe to call from another thread; ignored when nothing runs.
    void requestStop();
    // The debugger every loaded module reports its statements to; not owned,
    // nullptr for none.
    void setDebugger(Debugger* debugger);

    // With the empty name every public member of the object becomes a global name.
    void AddGlobal(const std::string& name, vb::Variant object);

    // Runs the script file's Sub Main and returns when it has ended. The path
    // may come in double quotes. False when the file is missing or the script
    // failed (ErrorText says why).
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
    bool run(const std::function<void()>& body);

    // Declared before the script, whose interpreter refers to them.
    std::unique_ptr<std::vector<GlobalObject>> globals_;
    std::shared_ptr<HostServices> host_;
    Debugger* debugger_ = nullptr;
    std::shared_ptr<LoadedScript> script_;
    std::function<void(const std::string&)> output_;
    std::optional<ScriptError> lastError_;
    bool busy_ = false;
};

} // namespace basic
