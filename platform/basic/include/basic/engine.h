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

class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void setOutput(std::function<void(const std::string&)> output);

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

  private:
    bool run(const std::function<void()>& body);

    // Declared before the script, whose interpreter refers to it.
    std::unique_ptr<std::vector<GlobalObject>> globals_;
    std::shared_ptr<LoadedScript> script_;
    std::function<void(const std::string&)> output_;
    std::optional<ScriptError> lastError_;
    bool busy_ = false;
};

} // namespace basic
