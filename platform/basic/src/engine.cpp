#include "basic/engine.h"

#include <fstream>
#include <sstream>

#include "interpreter.h"
#include "loaded_script.h"
#include "parser.h"
#include "resolver.h"
#include "vbrt/code_page.h"

namespace basic {

namespace {

bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + std::size_t(n) >= s.size() + (n == 0 ? 1 : 0))
            return false;
        for (int k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + std::size_t(k)]) >> 6) != 2)
                return false;
        i += std::size_t(n) + 1;
    }
    return true;
}

std::string normalizedDeclaration(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '\t')
            continue;
        out += char(std::tolower(static_cast<unsigned char>(c)));
    }
    // "Public Sub X()" and "Sub X()" declare the same sub.
    for (const char* prefix : {"public", "private"})
        if (out.rfind(prefix, 0) == 0)
            out.erase(0, std::string_view(prefix).size());
    return out;
}

} // namespace

const std::string& ScriptProcedure::name() const {
    return procedure_->name;
}

Engine::Engine()
    : globals_(std::make_unique<std::vector<GlobalObject>>()),
      host_(std::make_shared<HostServices>()) {
    host_->output = [this](const std::string& text) {
        if (output_)
            output_(text);
    };
}

Engine::~Engine() {
    // Objects of class modules may outlive the engine; they no longer run.
    host_->engineAlive = false;
    host_->output = nullptr;
}

void Engine::setOutput(std::function<void(const std::string&)> output) {
    output_ = std::move(output);
}

void Engine::setHostUi(HostUi* ui) {
    host_->ui = ui;
}

void Engine::setDoEvents(std::function<void()> callback) {
    host_->doEvents = std::move(callback);
}

void Engine::requestStop() {
    host_->stopRequested.store(true, std::memory_order_relaxed);
}

void Engine::setDebugger(Debugger* debugger) {
    debugger_ = debugger;
    if (script_ && script_->interpreter)
        script_->interpreter->setDebugger(debugger);
}

void Engine::AddGlobal(const std::string& name, vb::Variant object) {
    for (auto& g : *globals_) {
        if (!name.empty() && automation::sameName(g.name, name)) {
            g.object = std::move(object);
            return;
        }
    }
    globals_->push_back({name, std::move(object)});
}

bool Engine::run(const std::function<void()>& body) {
    lastError_.reset();
    // A host call into the script while it runs (an event) leaves it busy.
    struct Busy {
        bool& busy;
        bool before;
        std::atomic<bool>& stop;
        ~Busy() {
            busy = before;
            // A stop request ends only the run it was made in.
            if (!before)
                stop.store(false, std::memory_order_relaxed);
        }
    } restore{busy_, busy_, host_->stopRequested};
    if (!busy_) // a request made while nothing ran is void
        host_->stopRequested.store(false, std::memory_order_relaxed);
    busy_ = true;
    try {
        body();
        return true;
    } catch (const ScriptEnded&) {
        return true;
    } catch (const CompileError& e) {
        lastError_ = ScriptError{e.number(), e.description(), e.source(), e.line()};
    } catch (const vb::Error& e) {
        int line = script_ && script_->interpreter ? script_->interpreter->errorLine() : 0;
        lastError_ = ScriptError{e.number(), e.description(), e.source(), line};
        if (script_ && script_->interpreter)
            script_->interpreter->clearErrorLine();
    } catch (const std::bad_alloc&) {
        // Module-level code (a Dim of absurd bounds) runs outside any
        // statement's error trap.
        lastError_ = ScriptError{errOutOfMemory, errorText(errOutOfMemory), "Tazmero Basic", 0};
    }
    return false;
}

bool Engine::load(std::string_view source, std::string moduleName) {
    return run([&] {
        auto script = std::make_shared<LoadedScript>();
        script->module = parseModule(source, std::move(moduleName));
        auto output = [this](const std::string& text) {
            if (output_)
                output_(text);
        };
        script->interpreter = std::make_unique<Interpreter>(*script->module, *globals_, output);
        Interpreter& in = *script->interpreter;
        in.setHost(host_.get());
        in.setDebugger(debugger_);
        resolveModule(*script->module, *globals_, [&in](Expr& e) { return in.evaluate(e); });
        script_ = script;
        in.start();
    });
}

bool Engine::loadClassModule(const std::string& name, std::string_view source) {
    return run([&] {
        auto type = std::make_shared<ClassModule>();
        type->module = parseModule(source, name);
        type->module->isClass = true;
        Interpreter constants(*type->module, *globals_, [](const std::string&) {});
        constants.setHost(host_.get());
        resolveModule(*type->module, *globals_,
                      [&constants](Expr& e) { return constants.evaluate(e); });
        host_->classes[automation::foldCase(name)] = type;
    });
}

bool Engine::runSource(std::string_view source, std::string moduleName) {
    if (!load(source, std::move(moduleName)))
        return false;
    Procedure* main = nullptr;
    for (auto& p : script_->module->procedures)
        if (automation::sameName(p->name, "Main") && p->parameters.empty())
            main = p.get();
    if (!main) {
        lastError_ = ScriptError{errSubNotDefined, errorText(errSubNotDefined), "Tazmero Basic", 0};
        return false;
    }
    auto keep = script_;
    return run([&] {
        try {
            keep->interpreter->call(*main, {});
        } catch (const ScriptEnded&) {
        }
    });
}

bool Engine::RunFile(std::string_view path) {
    std::string p(path);
    if (p.size() >= 2 && p.front() == '"' && p.back() == '"')
        p = p.substr(1, p.size() - 2);
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        lastError_ = ScriptError{errFileNotFound, errorText(errFileNotFound), "Tazmero Basic", 0};
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    else if (!validUtf8(text))
        text = vb::fromSystemCodePage(text);
    std::string name =
        p.substr(p.find_last_of("/\\") == std::string::npos ? 0 : p.find_last_of("/\\") + 1);
    return runSource(text, name);
}

std::string Engine::ErrorText() const {
    if (!lastError_)
        return {};
    std::string text;
    if (lastError_->line > 0)
        text = "Line " + std::to_string(lastError_->line) + ": ";
    if (lastError_->number == errCompile)
        return text + lastError_->description;
    return text + "Run-time error " + std::to_string(lastError_->number) + ": " +
           lastError_->description;
}

std::shared_ptr<ScriptProcedure> Engine::FindProc(std::string_view declaration) const {
    if (!script_)
        return nullptr;
    std::string wanted = normalizedDeclaration(declaration);
    for (auto& p : script_->module->procedures)
        if (normalizedDeclaration(p->declaration) == wanted)
            return std::make_shared<ScriptProcedure>(script_, p.get());
    return nullptr;
}

vb::Variant Engine::CallProc(const std::shared_ptr<ScriptProcedure>& procedure,
                             std::span<vb::Variant> arguments) {
    if (!procedure)
        raiseError(errObjectNotSet);
    vb::Variant result;
    bool ok = run([&] {
        try {
            result = procedure->script_->interpreter->call(*procedure->procedure_, arguments);
        } catch (const ScriptEnded&) {
        }
    });
    if (!ok)
        throw vb::Error(lastError_->number, lastError_->source, lastError_->description);
    return result;
}

} // namespace basic
