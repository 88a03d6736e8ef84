// Runs a resolved module: frames with slots for locals, by-reference
// parameters as pointers to the caller's variables, structured control flow,
// and the error handling of On Error.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ast.h"
#include "automation/type_library.h"
#include "host_services.h"
#include "runtime_objects.h"
#include "vbrt/array.h"

namespace basic {

// Thrown by the End statement: leaves every procedure without being an error.
struct ScriptEnded {};

class Debugger;

enum class Flow { Normal, ExitFor, ExitDo, ExitProcedure, GoTo, Resume, ResumeNext, End, Return };

struct Frame {
    Procedure* procedure = nullptr;
    std::vector<vb::Variant> own;
    std::vector<vb::Variant*> slots;
    std::vector<vb::Variant> withObjects;
    enum class ErrorMode { None, ResumeNext, GoTo } errorMode = ErrorMode::None;
    std::string errorLabel;
    bool inHandler = false;
    std::string gotoLabel;
    const Block* resumeBlock = nullptr;
    std::size_t resumeIndex = 0;
    bool unwindingToHandler = false;
    int gosubDepth = 0; // GoSubs waiting for their Return
    // Values of user-defined types whose fields are ByRef arguments here.
    std::vector<std::shared_ptr<vb::Object>> heldValues;
};

// Integer, Long and Double operands without the general dispatch; false
// leaves the operation to vb::binary (which also raises its errors).
bool fastArithmetic(vb::BinaryOperator op, const vb::Variant& a, const vb::Variant& b,
                    vb::Variant& out);

// An object the host made global: under a name, or (empty name) every member.
struct GlobalObject {
    std::string name;
    vb::Variant object;
};

class Interpreter {
  public:
    Interpreter(Module& module, std::vector<GlobalObject>& globals,
                std::function<void(const std::string&)> output);

    // Initializes the module's variables and constants (after resolve).
    void start();
    // Calls a procedure with the host's Variants, by reference where the parameter is.
    vb::Variant call(Procedure& procedure, std::span<vb::Variant> arguments);

    bool ended() const { return ended_; }
    // Ends the script as End does: every file closed, ScriptEnded thrown.
    [[noreturn]] void endScript();
    // Ends the script because the user stopped it: its files are let go
    // without being put in place (the host hears which), ScriptEnded thrown.
    [[noreturn]] void stopScript();
    // The files still open are let go as a script that did not reach its
    // end leaves them; the host hears which were not written.
    void abandonFiles();
    // The engine's services; set before the module runs.
    void setHost(HostServices* host) { host_ = host; }
    HostServices& host() { return *host_; }
    // Class modules: a new object of the class (or of the type library),
    // and what an instance's interpreter shares with the one that made it.
    vb::ObjectRef createObject(const std::string& className);
    void shareWith(Interpreter& creator, std::weak_ptr<vb::Object> self) {
        files_ = creator.files_;
        err_ = creator.err_;
        self_ = std::move(self);
    }
    const vb::Variant& moduleVariable(std::size_t slot) const { return moduleVariables_[slot]; }
    void storeModuleVariable(std::size_t slot, vb::Variant value, bool isSet);
    // Honours a stop request of the host (also used by DoEvents); now and
    // then lets the host pump its events, which may make that request.
    void checkStop() {
        host_->statementDone();
        if (host_->stopRequested.load(std::memory_order_relaxed))
            stopScript();
    }
    // Line of the statement that raised the error now leaving the script.
    int errorLine() const { return errorLine_; }
    void clearErrorLine() { errorLine_ = 0; }

    // Used by the built-ins.
    ErrObject& err() { return *err_; }
    bool textCompare() const { return module_.textCompare; }
    int optionBase() const { return module_.optionBase; }
    void print(const std::string& text) { output_(text); }
    vb::Variant evaluate(Expr& e) { return eval(e); }
    // The declaration of a variable written alone (Len of an Integer is 2); nullptr otherwise.
    const VariableInfo* declaredVariable(Expr& e) {
        return e.kind == ExprKind::Name ? variableInfo(e) : nullptr;
    }
    // A procedure of this module by name (a dialog's function); nullptr when none.
    Procedure* findProcedure(std::string_view name) const;
    FileTable& files() { return *files_; }

    // The debugger asked before each statement while it is armed; not owned.
    void setDebugger(Debugger* debugger) { debugger_ = debugger; }
    // What a stopped script's watch expressions are bound against.
    Module& module() { return module_; }
    std::vector<GlobalObject>& globals() { return globals_; }
    Procedure* currentProcedure() const { return frame_ ? frame_->procedure : nullptr; }

  private:
    friend struct BuiltinCall;
    Flow execBlock(const Block& block, std::size_t start = 0);
    Flow execGoSub(const Block& block, std::size_t index);
    Flow execOnGoToGoSub(Stmt& s);
    void execDialog(Stmt& s);
    // A record of the dialog whose template the Begin Dialog block left in `templateValue`.
    vb::Variant newDialogRecord(const vb::Variant& templateValue);
    void assignMid(Expr& target, vb::Variant value);
    void execLSetRSet(Stmt& s);
    Flow exec(Stmt& s);
    Flow execIf(Stmt& s);
    Flow execSelect(Stmt& s);
    Flow execFor(Stmt& s);
    Flow execForEach(Stmt& s);
    Flow execDo(Stmt& s);
    // Between passes the debugger may stop at the loop's Next, Loop or Wend.
    void loopEnd(const Stmt& loop);
    void execDim(Stmt& s, bool redim);
    void execPrint(Stmt& s);
    void execFileStatement(Stmt& s);
    // The text of Print's items; `column` is where the output stands before it
    // and after it. The line end is left to the caller.
    std::string printText(Stmt& s, std::size_t& column, bool& newline, const char* lineEnd = "\n");

    vb::Variant eval(Expr& e);
    vb::Variant evalName(Expr& e);
    vb::Variant scalar(vb::Variant v);
    // Arithmetic on Integer, Long and Double values in doubles, without Variant
    // temporaries; false when an operand is of another type or an operation
    // must raise, and the general evaluation takes over.
    struct Number {
        double value;
        bool whole;
    };
    bool evalNumber(Expr& e, Number& out);
    bool storeNumber(Stmt& s);
    // A variable's or literal's value in place; nullptr for anything else.
    const vb::Variant* peek(Expr& e);
    vb::Variant evalCall(Expr& e, bool wantValue);
    vb::Variant evalMember(Expr& e);
    vb::Variant memberObject(Expr& member);
    // The variable a Name refers to; nullptr when it is not a variable.
    vb::Variant* variable(Expr& e);
    const VariableInfo* variableInfo(Expr& e);
    vb::Variant invokeMember(const vb::Variant& object, const std::string& name,
                             automation::InvokeKind kind, Expr* call,
                             const vb::Variant* value = nullptr);
    // A member of a class of the type library, arguments evaluated.
    vb::Variant invokeHost(vb::Object& object, const std::string& name, automation::InvokeKind kind,
                           std::vector<vb::Variant>& args, std::vector<vb::Variant*>& targets,
                           const vb::Variant* value, int depth);
    vb::Variant applyArguments(vb::Variant returned, std::vector<vb::Variant>& args,
                               std::vector<vb::Variant*>& targets, int depth);
    vb::Variant index(vb::Variant& container, Expr& call, const std::string& memberName = {});
    vb::Variant* fieldOfUserType(const vb::Variant& object, Expr& member, const VariableInfo& param,
                                 Frame& frame);
    vb::Variant callProcedure(Procedure& p, Expr* call, std::span<vb::Variant> hostArguments);
    vb::Variant callBuiltin(const Builtin& b, Expr* call, bool wantValue = true);
    // A Declare'd function of one of the program's libraries, its arguments in the frame.
    vb::Variant callDeclared(Procedure& p, Frame& frame);
    std::vector<int32_t> indices(Expr& call);

    void assign(Expr& target, vb::Variant value, bool isSet);
    void store(vb::Variant& slot, const VariableInfo* info, vb::Variant value, bool isSet);
    vb::Variant initialValue(const VariableInfo& info);
    vb::Variant newArray(const VariableInfo& info,
                         std::vector<std::pair<ExprPtr, ExprPtr>>& bounds);
    vb::Array freshArray(vb::VarType element, std::vector<vb::Bound> bounds,
                         const VariableInfo& info);
    class ValueBudget;
    void handleError(const vb::Error& error, int line);
    bool trap(const vb::Error& error, int line, Flow& flow);

    Module& module_;
    std::vector<GlobalObject>& globals_;
    std::function<void(const std::string&)> output_;
    std::vector<vb::Variant> moduleVariables_;
    Frame* frame_ = nullptr;
    int depth_ = 0;
    bool ended_ = false;
    int errorLine_ = 0;
    std::shared_ptr<ErrObject> err_;
    std::size_t printColumn_ = 0;
    int valueDepth_ = 0;
    std::size_t valueBytesLeft_ = 0;
    int valuesLeft_ = 0;
    // Shared with the instances of class modules the script makes, as file
    // numbers and Err belong to the whole script.
    std::shared_ptr<FileTable> files_ = std::make_shared<FileTable>();
    std::weak_ptr<vb::Object> self_; // Me, in an instance of a class module
    HostServices* host_ = nullptr;
    Debugger* debugger_ = nullptr;
};

} // namespace basic
