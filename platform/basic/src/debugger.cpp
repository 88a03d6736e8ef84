#include "debugger.h"

#include "basic/errors.h"
#include "builtins.h"
#include "interpreter.h"
#include "parser.h"
#include "resolver.h"
#include "text_exchange.h"
#include "vbrt/conversions.h"

namespace basic {

namespace {

using automation::foldCase;

bool compound(StmtKind kind) {
    switch (kind) {
    case StmtKind::If:
    case StmtKind::Select:
    case StmtKind::For:
    case StmtKind::ForEach:
    case StmtKind::Do:
    case StmtKind::With:
        return true;
    default:
        return false;
    }
}

// Binds the names of a watch expression in the stopped procedure's scope. The
// module was resolved long before, so its locals, variables and constants are
// looked up in what the resolver left behind.
void bindNames(Expr& e, Interpreter& in, const Procedure* procedure, bool callee = false) {
    if (e.object)
        bindNames(*e.object, in, procedure, e.kind == ExprKind::Call);
    if (e.right)
        bindNames(*e.right, in, procedure);
    for (auto& a : e.args)
        bindNames(*a, in, procedure);
    if (e.kind != ExprKind::Name)
        return;
    std::string key = foldCase(e.name);
    if (procedure) {
        for (std::size_t i = 0; i < procedure->locals.size(); ++i) {
            if (procedure->locals[i].name == key && !(callee && int(i) == procedure->resultSlot)) {
                e.nameKind = NameKind::Local;
                e.index = int(i);
                return;
            }
        }
    }
    Module& m = in.module();
    for (std::size_t i = 0; i < m.variableInfo.size(); ++i) {
        if (m.variableInfo[i].name == key) {
            e.nameKind = NameKind::Module;
            e.index = int(i);
            return;
        }
    }
    for (auto& c : m.constants) {
        if (foldCase(c.name) == key) {
            e.nameKind = NameKind::Constant;
            e.value = in.evaluate(*c.value);
            return;
        }
    }
    for (auto& p : m.procedures) {
        if (foldCase(p->name) == key) {
            e.nameKind = NameKind::Procedure;
            e.procedure = p.get();
            return;
        }
    }
    if (resolveOuterName(e, key, in.globals()))
        return;
    throw vb::Error(errCompile, "Tazmero Basic", "Variable not defined: " + e.name);
}

std::string shown(const vb::Variant& v) {
    if (v.isEmpty())
        return "Empty";
    if (v.isNull())
        return "Null";
    if (v.isArray())
        return "(array)";
    if (v.isObject())
        return v.object() ? "(" + v.object()->className() + ")" : "Nothing";
    if (v.isString())
        return "\"" + v.get<std::string>() + "\"";
    return vb::CStr(v);
}

// Declarations run no code of the user's, so stepping passes over them.
bool declaration(StmtKind kind) {
    return kind == StmtKind::Dim || kind == StmtKind::Const || kind == StmtKind::Label;
}

} // namespace

void Debugger::rearm() {
    armed = end_ || pause_ || step_ || cursorLine_ > 0 || !breakpoints_.empty();
}

void Debugger::setBreakpoints(const std::string& module, const std::set<int>& lines) {
    if (lines.empty())
        breakpoints_.erase(foldCase(module));
    else
        breakpoints_[foldCase(module)] = lines;
    rearm();
}

void Debugger::clearBreakpoints() {
    breakpoints_.clear();
    rearm();
}

void Debugger::requestPause() {
    pause_ = true;
    rearm();
}

void Debugger::requestStepInto() {
    step_ = true;
    rearm();
}

void Debugger::requestRunToLine(const std::string& module, int line) {
    cursorModule_ = module;
    cursorLine_ = line;
    rearm();
}

void Debugger::requestEnd() {
    end_ = true;
    rearm();
}

void Debugger::requestContinue() {
    pause_ = step_ = false;
    rearm();
}

void Debugger::reset() {
    pause_ = step_ = end_ = false;
    cursorModule_.clear();
    cursorLine_ = 0;
    last_ = nullptr;
    rearm();
}

void Debugger::statement(Interpreter& in, const Block& block, std::size_t index) {
    const Stmt& s = *block.statements[index];
    if (end_) {
        end_ = false;
        rearm();
        in.stopScript();
    }
    // A breakpoint stops at the first statement of its line, and not again
    // at the body of a one-line If or loop that just stopped there.
    bool firstOnLine = index == 0 || block.statements[index - 1]->line != s.line;
    if (last_ && last_ != &s && lastLine_ == s.line && lastCompound_)
        firstOnLine = false;
    last_ = &s;
    lastLine_ = s.line;
    lastCompound_ = compound(s.kind);

    if (declaration(s.kind))
        return;
    const std::string& module = in.module().name;
    if (pause_ || step_ || (firstOnLine && wantsStop(module, s.line)))
        stop(in, module, s.line);
}

// A breakpoint or the cursor's line.
bool Debugger::wantsStop(const std::string& module, int line) const {
    if (cursorLine_ == line && automation::sameName(cursorModule_, module))
        return true;
    if (breakpoints_.empty())
        return false;
    auto it = breakpoints_.find(foldCase(module));
    return it != breakpoints_.end() && it->second.count(line) > 0;
}

void Debugger::loopEnd(Interpreter& in, const Stmt& loop) {
    // A Next that shares its line with the loop's last statement (a loop on
    // one line) was that line's stop already.
    const auto& body = loop.body.statements;
    if (loop.endLine == 0 || loop.endLine == loop.line ||
        (!body.empty() && body.back()->line == loop.endLine))
        return;
    if (end_) {
        end_ = false;
        rearm();
        in.stopScript();
    }
    last_ = &loop;
    lastLine_ = loop.endLine;
    lastCompound_ = false;
    const std::string& module = in.module().name;
    if (pause_ || step_ || wantsStop(module, loop.endLine))
        stop(in, module, loop.endLine);
}

void Debugger::stopStatement(Interpreter& in, const Stmt& s) {
    stop(in, in.module().name, s.line);
}

void Debugger::stop(Interpreter& in, const std::string& module, int line) {
    pause_ = step_ = false;
    cursorModule_.clear();
    cursorLine_ = 0;
    // A handler run while the script waits here may stop again; the outer
    // stop is where the script stands once that returns.
    Interpreter* outerIn = stoppedIn_;
    std::string outerModule = stoppedModule_;
    int outerLine = stoppedLine_;
    stoppedIn_ = &in;
    stoppedModule_ = module;
    stoppedLine_ = line;
    rearm();
    if (onStop)
        onStop(module, line);
    stoppedIn_ = outerIn;
    stoppedModule_ = std::move(outerModule);
    stoppedLine_ = outerLine;
    if (end_) {
        end_ = false;
        rearm();
        in.stopScript();
    }
}

std::string Debugger::evaluate(const std::string& expression) {
    if (!stoppedIn_)
        return "<no script is stopped>";
    Interpreter& in = *stoppedIn_;
    // The expression parses as the value of a one-line function, so nothing
    // but one expression is accepted.
    std::unique_ptr<Module> watch;
    try {
        watch =
            parseModule("Function QuickWatch()\nQuickWatch = (" + expression + ")\nEnd Function\n",
                        "QuickWatch");
    } catch (const vb::Error& e) {
        return "<" + e.description() + ">";
    }
    if (watch->procedures.size() != 1 || watch->procedures[0]->body.statements.size() != 1 ||
        !watch->procedures[0]->body.statements[0]->value)
        return "<not an expression>";
    Expr& e = *watch->procedures[0]->body.statements[0]->value;
    // Procedures the expression calls must not stop at breakpoints.
    bool wasArmed = armed;
    armed = false;
    std::string text;
    try {
        bindNames(e, in, in.currentProcedure());
        text = shown(in.evaluate(e));
    } catch (const vb::Error& error) {
        text = "<" + error.description() + ">";
    } catch (const ScriptEnded&) {
        text = "<the expression ended the script>";
    } catch (const std::exception& error) {
        text = std::string("<") + error.what() + ">";
    }
    armed = wasArmed;
    // The IDE shows UTF-8.
    return exchange::shown(text);
}

} // namespace basic
