#include "basic/engine.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include "files.h"
#include "interpreter.h"
#include "loaded_script.h"
#include "parser.h"
#include "resolver.h"
#include "text_exchange.h"
#include "vbrt/code_page.h"

namespace basic {

namespace {

std::string fileNameOf(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return path.substr(slash == std::string::npos ? 0 : slash + 1);
}
std::string folderOf(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
bool isAbsolutePath(const std::string& path) {
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}
bool isClassFile(const std::string& path) {
    std::string name = fileNameOf(path);
    return name.size() > 4 && automation::sameName(name.substr(name.size() - 4), ".cls");
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}
std::string trimmed(const std::string& line) {
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}
bool startsWithWord(const std::string& line, std::string_view word) {
    return line.size() >= word.size() &&
           automation::sameName(std::string_view(line).substr(0, word.size()), word) &&
           (line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t');
}

// The files named by '#Uses "a.cls" "b.cls" in the comment lines at the top.
std::vector<std::string> usedFiles(const std::string& text) {
    std::vector<std::string> files;
    for (const std::string& raw : linesOf(text)) {
        std::string line = trimmed(raw);
        if (line.empty())
            continue;
        if (line[0] != '\'')
            break;
        line = trimmed(line.substr(1));
        if (!startsWithWord(line, "#uses"))
            continue;
        for (std::size_t q = line.find('"'); q != std::string::npos; q = line.find('"', q)) {
            std::size_t close = line.find('"', q + 1);
            if (close == std::string::npos)
                break;
            files.push_back(line.substr(q + 1, close - q - 1));
            q = close + 1;
        }
    }
    return files;
}

// Takes the header of a class file off its text (the lines stay, empty, so
// errors keep their line numbers) and returns it.
std::string takeClassHeader(std::string& text) {
    std::vector<std::string> lines = linesOf(text);
    std::string header;
    std::size_t i = 0;
    if (i < lines.size() && startsWithWord(trimmed(lines[i]), "version")) {
        for (; i < lines.size(); ++i) {
            header += lines[i] + "\r\n";
            bool end = automation::sameName(trimmed(lines[i]), "end");
            lines[i].clear();
            if (end) {
                ++i;
                break;
            }
        }
    }
    for (; i < lines.size(); ++i) {
        std::string line = trimmed(lines[i]);
        if (!startsWithWord(line, "attribute") || line.find('.') < line.find('='))
            break; // a member's attribute is the code's, which the parser reads
        header += lines[i] + "\r\n";
        lines[i].clear();
    }
    if (header.empty())
        return header;
    text.clear();
    for (std::size_t k = 0; k < lines.size(); ++k)
        text += lines[k] + (k + 1 < lines.size() ? "\n" : "");
    return header;
}

// The VB_Name of a class file's header.
std::string attributeName(const std::string& header) {
    for (const std::string& raw : linesOf(header)) {
        std::string line = trimmed(raw);
        if (!startsWithWord(line, "attribute"))
            continue;
        std::string rest = trimmed(line.substr(9));
        if (!automation::sameName(rest.substr(0, 7), "vb_name"))
            continue;
        std::size_t q = rest.find('"');
        std::size_t close = q == std::string::npos ? q : rest.find('"', q + 1);
        if (close != std::string::npos)
            return rest.substr(q + 1, close - q - 1);
    }
    return {};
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

void Engine::setBusyPump(std::function<void()> callback) {
    host_->busyPump = std::move(callback);
}

void Engine::setEvents(EngineEvents* events) {
    host_->events = events;
}

void Engine::setLibraryFolders(std::vector<std::string> folders) {
    host_->libraryFolders = std::move(folders);
}

void Engine::setSourceRule(std::function<std::string(const std::string&)> rule) {
    sourceRule_ = std::move(rule);
}

void Engine::requestStop() {
    host_->stopRequested.store(true, std::memory_order_relaxed);
}

bool Engine::stopRequested() const {
    return host_->stopRequested.load(std::memory_order_relaxed);
}

const std::vector<std::string>& Engine::unwrittenFiles() const {
    return host_->unwrittenFiles;
}

std::vector<std::string> Engine::abandonRunningFiles() {
    const std::size_t before = host_->unwrittenFiles.size();
    for (LoadedScript* script : running_)
        if (script->interpreter)
            script->interpreter->abandonFiles();
    return {host_->unwrittenFiles.begin() + std::ptrdiff_t(before), host_->unwrittenFiles.end()};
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

bool Engine::run(const std::function<void()>& body, LoadedScript* running) {
    lastError_.reset();
    // A host call into the script while it runs (an event) leaves it busy.
    struct Busy {
        bool& busy;
        bool before;
        std::atomic<bool>& stop;
        int& depth;
        ~Busy() {
            --depth;
            busy = before;
            // A stop request ends only the run it was made in.
            if (!before)
                stop.store(false, std::memory_order_relaxed);
        }
    } restore{busy_, busy_, host_->stopRequested, runDepth_};
    ++runDepth_;
    if (!busy_) { // a request made while nothing ran is void
        host_->stopRequested.store(false, std::memory_order_relaxed);
        stoppedByRequest_ = false;
        host_->unwrittenFiles.clear();
    }
    busy_ = true;
    // The flag outlives a ScriptEnded that the body caught itself.
    auto stopped = [this] {
        if (host_->stopRequested.load(std::memory_order_relaxed))
            stoppedByRequest_ = true;
        return true;
    };
    // A script may run another one, which becomes the loaded script: the
    // line of an error comes from the script this run runs, and the error of
    // a run inside it, reported by that run, is not this run's.
    try {
        body();
        lastError_.reset();
        return stopped();
    } catch (const ScriptEnded&) {
        lastError_.reset();
        return stopped();
    } catch (const CompileError& e) {
        lastError_ = ScriptError{e.number(), e.description(), e.source(), e.line(), true};
    } catch (const vb::Error& e) {
        if (!running)
            running = script_.get(); // the one the body loaded
        Interpreter* in = running ? running->interpreter.get() : nullptr;
        lastError_ = ScriptError{e.number(), exchange::toText(e.description()), e.source(),
                                 in ? in->errorLine() : 0};
        if (in)
            in->clearErrorLine();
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
    // The host names the run before the module's own code runs, and hears of
    // its end on every way out.
    const bool nested = busy_;
    RunEnd end;
    end.nested = nested;
    end.run = host_->events ? host_->events->RunBegins(nested) : 0;
    std::shared_ptr<LoadedScript> keep;
    struct Ended {
        Engine& engine;
        RunEnd& end;
        std::shared_ptr<LoadedScript>& script;
        ~Ended() {
            end.callable = script && script->callable();
            if (engine.host_->events)
                engine.host_->events->RunEnded(end, engine.host_->unwrittenFiles);
        }
    } ended{*this, end, keep};
    if (!load(source, std::move(moduleName)))
        return false;
    keep = script_;
    keep->run = end.run;
    Procedure* main = nullptr;
    for (auto& p : keep->module->procedures)
        if (automation::sameName(p->name, "Main") && p->parameters.empty())
            main = p.get();
    if (!main) {
        lastError_ = ScriptError{errSubNotDefined, errorText(errSubNotDefined), "Tazmero Basic", 0};
        return false;
    }
    running_.push_back(keep.get());
    struct Returned {
        std::vector<LoadedScript*>& running;
        ~Returned() { running.pop_back(); }
    } returned{running_};
    const bool ran = run(
        [&] {
            try {
                keep->interpreter->call(*main, {});
            } catch (const ScriptEnded&) {
            } catch (const vb::Error&) {
                // An error the script did not handle ends it before its end.
                keep->interpreter->abandonFiles();
                throw;
            }
            endFiles(*keep);
        },
        keep.get());
    // End ends the run before its end: what it was still writing is left
    // unwritten, as after an error or a stop.
    end.ended = ran && !stoppedByRequest_ && keep->interpreter->ended();
    end.whole = ran && !stoppedByRequest_ && !end.ended;
    return ran;
}

// The files a run leaves open when Main returns. A stop that came during
// its last statement (a sleep, a box) ended it before its end all the same:
// they are dropped, the old contents kept. A run that reached its end
// writes them now, as the dialect closes them at the end, so that a failure
// is this run's error; only a script whose forms may still call it keeps
// them open for its handlers.
void Engine::endFiles(LoadedScript& script) {
    if (host_->stopRequested.load(std::memory_order_relaxed))
        script.interpreter->abandonFiles();
    else if (!script.callable())
        script.interpreter->files().CloseAll();
}

bool Engine::RunFile(std::string_view path) {
    std::string p(path);
    if (p.size() >= 2 && p.front() == '"' && p.back() == '"')
        p = p.substr(1, p.size() - 2);
    // A script that a held script runs is brought in as its modules are.
    if (sourceRule_)
        if (const std::string why = sourceRule_(p); !why.empty()) {
            lastError_ = ScriptError{errPermissionDenied,
                                     errorText(errPermissionDenied) + ": the script " + p +
                                         " was not run: " + why,
                                     "Tazmero Basic", 0};
            return false;
        }
    std::optional<std::string> text = readScript(p);
    if (!text)
        return false;
    std::string name = fileNameOf(p);
    if (isClassFile(p))
        return loadClassFile(p, *text);
    // '#Uses "file.cls" lines before the code bring the script's class modules.
    for (const std::string& used : usedFiles(*text)) {
        std::string usedPath = used;
        if (!isAbsolutePath(usedPath))
            usedPath = folderOf(p) + used;
        if (sourceRule_)
            if (const std::string why = sourceRule_(localPath(usedPath)); !why.empty()) {
                lastError_ = ScriptError{errPermissionDenied,
                                         errorText(errPermissionDenied) + ": the module " +
                                             localPath(usedPath) + " was not loaded: " + why,
                                         "Tazmero Basic", 0};
                return false;
            }
        std::optional<std::string> usedText = readScript(localPath(usedPath));
        if (!usedText)
            return false;
        if (isClassFile(usedPath) && !loadClassFile(localPath(usedPath), *usedText))
            return false;
    }
    return runSource(*text, name);
}

std::optional<std::string> Engine::readScript(const std::string& path) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Out of descriptors is not a missing file: the user must hear which.
        const bool tooMany = errno == EMFILE || errno == ENFILE;
        const int code = tooMany ? errTooManyFiles : errFileNotFound;
        lastError_ = ScriptError{code, errorText(code) + (tooMany ? " open to read " : ": ") + path,
                                 "Tazmero Basic", 0};
        return std::nullopt;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    // A script saved by an older editor is Windows-1252: its texts are the
    // characters it shows.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    if (!exchange::isUtf8(text))
        text = vb::fromSystemCodePage(text);
    return text;
}

// A class file: its header (VERSION ... BEGIN ... END and the Attribute
// lines before the code) goes to the host as its properties; the class is
// named by its VB_Name, else by the file's name.
bool Engine::loadClassFile(const std::string& path, std::string text) {
    std::string properties = takeClassHeader(text);
    std::string name = fileNameOf(path);
    name = name.substr(0, name.find('.'));
    if (!properties.empty() && host_->events) {
        bool cancel = false;
        host_->events->ParseProperties(path, properties, cancel);
        if (cancel)
            return true; // the host keeps the class from being read
    }
    std::string named = attributeName(properties);
    return loadClassModule(named.empty() ? name : named, text);
}

std::string Engine::ErrorText() const {
    if (!lastError_)
        return {};
    std::string text;
    if (lastError_->line > 0)
        text = "Line " + std::to_string(lastError_->line) + ": ";
    if (lastError_->compile || lastError_->number == errCompile)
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
            return std::make_shared<ScriptProcedure>(script_, p.get(), script_->holdRun(host_));
    return nullptr;
}

vb::Variant Engine::CallProc(const std::shared_ptr<ScriptProcedure>& procedure,
                             std::span<vb::Variant> arguments) {
    if (!procedure)
        raiseError(errObjectNotSet);
    vb::Variant result;
    // The procedure goes on with its script's run, whatever runs meanwhile.
    struct Entered {
        EngineEvents* events;
        std::int64_t entered;
        ~Entered() {
            if (events)
                events->RunLeft(entered);
        }
    } entered{host_->events,
              host_->events ? host_->events->RunEntered(procedure->script_->run) : 0};
    // The program's texts come in as a file's text does and go back as its bytes.
    for (vb::Variant& argument : arguments)
        argument = exchange::valueFromProgram(std::move(argument));
    bool ok = run(
        [&] {
            try {
                result = procedure->script_->interpreter->call(*procedure->procedure_, arguments);
            } catch (const ScriptEnded&) {
            }
        },
        procedure->script_.get());
    if (!ok) {
        if (host_->events)
            host_->events->HandleError();
        throw vb::Error(lastError_->number, lastError_->source, lastError_->description);
    }
    for (vb::Variant& argument : arguments)
        argument = exchange::valueToProgram(std::move(argument));
    return exchange::valueToProgram(std::move(result));
}

} // namespace basic
