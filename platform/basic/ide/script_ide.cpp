#include "basic/script_ide.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "automation/type_library.h"
#include "basic/dialog_window.h"
#include "debugger.h"
#include "ide_window.h"
#include "text_lines.h"
#include "tzwin32/replacing_file.h"
#include "vbrt/error.h"

namespace basic {

namespace {

struct ScriptWindow {
    std::string name;
    std::string code; // CR LF line ends
    std::string filePath;
    std::set<int> breakpoints;
    int caret = 0; // in code, CR LF counting as two
    bool flag = false;
    // While the window's module runs: for each line of the text (from 1, at
    // [line - 1]) the line of the run's source it stands for (0: typed since
    // the run began). Empty when no run of it goes on.
    std::vector<int> runLines;
    bool changedInRun = false;

    // A line of the text as the run numbers it, and back.
    int runLine(int line) const {
        if (runLines.empty())
            return line;
        return line >= 1 && std::size_t(line) <= runLines.size() ? runLines[std::size_t(line) - 1]
                                                                 : 0;
    }
    int textLine(int runningLine) const {
        if (runLines.empty())
            return runningLine;
        // A line removed since gives its place to the next one still there.
        for (std::size_t i = 0; i < runLines.size(); ++i)
            if (runLines[i] >= runningLine)
                return int(i) + 1;
        return int(runLines.size());
    }
};

std::string unquoted(std::string_view path) {
    std::string p(path);
    if (p.size() >= 2 && p.front() == '"' && p.back() == '"')
        p = p.substr(1, p.size() - 2);
    return p;
}

// The module name the engine gives a script file (either separator counts).
std::string fileName(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

struct ScriptIde::State {
    // Before the engine, so it outlives every module the engine holds.
    Debugger debugger;
    Engine engine;
    IdeEvents* events = nullptr;
    std::vector<ScriptWindow> windows;
    std::size_t current = 0;
    int nextNumber = 1;
    std::string folder;
    bool visible = false;
    bool enabled = true;
    std::unique_ptr<ide::IdeWindow> window;

    // The run: the window whose module runs (-1: none or a file in no window).
    int runningWindow = -1;
    std::string runningModule;
    // The stop: set while the script waits in the debugger.
    bool paused = false;
    bool resumed = false;
    // End was asked for the run that goes on.
    bool ending = false;
    int stoppedWindow = 0;
    int stoppedLine = 0;
    QEventLoop* pauseLoop = nullptr;
    std::function<void()> pausedHandler;
    std::string quickWatchText;
    // What the scripts printed with Debug.Print, for the IDE's output pane;
    // the host's own output gets all of it.
    std::function<void(const std::string&)> output;
    std::string outputText;

    ScriptWindow& at(int index) {
        if (index == 0)
            return windows[current];
        if (index < 1 || std::size_t(index) > windows.size())
            vb::raise(vb::errSubscriptOutOfRange, "Tazmero Basic");
        return windows[std::size_t(index) - 1];
    }
    const ScriptWindow& at(int index) const { return const_cast<State*>(this)->at(index); }

    void addWindow() {
        ScriptWindow w;
        // "?A" marks a window without a name of its own; the host keeps the
        // name the IDE gives such a window when it restores a backup.
        w.name = "?A" + std::to_string(nextNumber++);
        windows.push_back(std::move(w));
        current = windows.size() - 1;
    }

    // The window whose module has this name: its own name or its file's name.
    int windowOf(const std::string& module) const {
        for (std::size_t i = 0; i < windows.size(); ++i)
            if (automation::sameName(windows[i].name, module) ||
                (!windows[i].filePath.empty() &&
                 automation::sameName(fileName(windows[i].filePath), module)))
                return int(i) + 1;
        return 0;
    }

    void syncBreakpoints() {
        debugger.clearBreakpoints();
        if (runningWindow < 1)
            return;
        // The run counts lines of the text it started with.
        const ScriptWindow& w = windows[std::size_t(runningWindow) - 1];
        std::set<int> lines;
        for (int line : w.breakpoints)
            if (int running = w.runLine(line))
                lines.insert(running);
        debugger.setBreakpoints(runningModule, lines);
    }

    // The window's text becomes `code`: breakpoints and the run's lines
    // follow the lines they belong to.
    void setCode(ScriptWindow& w, std::string code) {
        const std::vector<int> now = ide::followLines(w.code, code);
        w.code = std::move(code);
        std::set<int> moved;
        for (int line : w.breakpoints)
            if (line >= 1 && std::size_t(line) <= now.size() && now[std::size_t(line) - 1])
                moved.insert(now[std::size_t(line) - 1]);
        w.breakpoints = std::move(moved);
        if (!w.runLines.empty()) {
            std::vector<int> lines(std::size_t(ide::lineCount(w.code)), 0);
            for (std::size_t i = 0; i < w.runLines.size() && i < now.size(); ++i)
                if (now[i])
                    lines[std::size_t(now[i]) - 1] = w.runLines[i];
            w.runLines = std::move(lines);
            w.changedInRun = true;
        }
        syncBreakpoints();
    }

    void markersChanged() {
        if (window)
            window->markersChanged();
    }

    void resume() {
        resumed = true;
        if (pauseLoop)
            pauseLoop->quit();
    }

    // The run in `windowIndex` (0: a file in no window) failed.
    void raiseError(int windowIndex) {
        int line = engine.lastError() ? engine.lastError()->line : 0;
        if (window)
            window->showError(windowIndex, line);
        if (events)
            events->ErrorAlert();
    }

    void print(const std::string& text) {
        if (output)
            output(text);
        // The pane keeps the latest output (trimmed now and then, not at
        // every line); the host's output has all of it.
        constexpr std::size_t kept = 1 << 20;
        outputText += text;
        if (outputText.size() > 2 * kept) {
            std::size_t cut = outputText.find('\n', outputText.size() - kept);
            outputText.erase(0, cut == std::string::npos ? outputText.size() - kept : cut + 1);
        }
        if (window)
            window->appendOutput(text);
    }

    // Runs a module while the IDE follows it: breakpoints of its window, stops, errors.
    // A script may run another one (RunScript) inside itself; the outer run
    // is followed again when the inner one returns.
    template <typename Body> void runModule(int windowIndex, std::string module, Body body) {
        bool outermost = !engine.IsBusy();
        if (outermost)
            ending = false;
        int outerWindow = runningWindow;
        std::string outerModule = std::exchange(runningModule, std::move(module));
        runningWindow = windowIndex;
        // The window's lines are the run's lines until the author edits it.
        bool tracks = windowIndex > 0 && windows[std::size_t(windowIndex) - 1].runLines.empty();
        if (tracks) {
            ScriptWindow& w = windows[std::size_t(windowIndex) - 1];
            w.runLines.resize(std::size_t(ide::lineCount(w.code)));
            for (std::size_t i = 0; i < w.runLines.size(); ++i)
                w.runLines[i] = int(i) + 1;
            w.changedInRun = false;
        }
        syncBreakpoints();
        if (outermost && window)
            window->runStarted();
        bool ok = body();
        if (tracks) {
            ScriptWindow& w = windows[std::size_t(windowIndex) - 1];
            w.runLines.clear();
            w.changedInRun = false;
        }
        runningWindow = outerWindow;
        runningModule = std::move(outerModule);
        syncBreakpoints();
        if (outermost)
            debugger.reset();
        // The window shows the run's end (its commands, its status) before
        // an error is shown over it.
        markersChanged();
        if (!ok)
            raiseError(std::max(windowIndex, 0));
    }

    void onStop(const std::string& module, int line) {
        bool wasPaused = paused;
        int outerWindow = stoppedWindow, outerLine = stoppedLine;
        paused = true;
        resumed = false;
        stoppedWindow = runningWindow > 0 && automation::sameName(module, runningModule)
                            ? runningWindow
                            : windowOf(module);
        stoppedLine = line;
        markersChanged();
        if (events)
            events->Pause();
        if (!resumed && pausedHandler)
            pausedHandler();
        // Only a visible IDE can resume the script: a hidden one (a script run
        // that ends the program) lets it go on rather than wait for nobody.
        if (!resumed && QCoreApplication::instance() && window && visible) {
            // The IDE and the program stay usable while the script waits here.
            // A dialog of the script (stopped in its dialog function) would
            // keep them from input and run its function again at each click:
            // it steps aside until the script goes on.
            std::vector<QPointer<DialogWindow>> aside;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<DialogWindow*>(top);
                    dialog && dialog->isVisible()) {
                    dialog->suspend(true);
                    aside.emplace_back(dialog);
                }
            // The host disables the IDE while a dialog of the script shows.
            window->setEnabled(true);
            QEventLoop loop;
            QEventLoop* outerLoop = pauseLoop;
            pauseLoop = &loop;
            loop.exec();
            pauseLoop = outerLoop;
            if (window)
                window->setEnabled(enabled);
            // An ended script closes its dialogs without showing them again.
            for (const QPointer<DialogWindow>& dialog : aside)
                if (dialog && !ending)
                    dialog->suspend(false);
        }
        paused = wasPaused;
        stoppedWindow = outerWindow;
        stoppedLine = outerLine;
        markersChanged();
    }

    void run(int code) {
        bool cancel = false;
        if (events)
            events->OverrideMenuCommand(code, cancel);
        if (cancel)
            return;
        debugger.reset();
        if (code == ideStepInto)
            debugger.requestStepInto();
        std::size_t index = current;
        if (code == ideStepToCursor)
            debugger.requestRunToLine(windows[index].name,
                                      ide::lineAt(windows[index].code, windows[index].caret));
        // Copies: windows may be added (and the list moved) while it runs.
        std::string source = windows[index].code;
        std::string name = windows[index].name;
        runModule(int(index) + 1, name, [&] { return engine.runSource(source, name); });
        if (events)
            events->IdeRunEnded(name);
    }
};

ScriptIde::ScriptIde() : state_(std::make_unique<State>()) {
    state_->addWindow();
    state_->engine.setDebugger(&state_->debugger);
    state_->debugger.onStop = [this](const std::string& module, int line) {
        state_->onStop(module, line);
    };
    state_->engine.setOutput([this](const std::string& text) { state_->print(text); });
    state_->engine.setDoEvents([this] {
        if (state_->events)
            state_->events->DoEvents();
    });
}

ScriptIde::~ScriptIde() {
    state_->engine.setDebugger(nullptr);
}

void ScriptIde::setEvents(IdeEvents* events) {
    state_->events = events;
    state_->engine.setEvents(events);
}

IdeEvents* ScriptIde::events() const {
    return state_->events;
}

Engine& ScriptIde::engine() {
    return state_->engine;
}

void ScriptIde::RunFile(std::string_view path) {
    std::string p = unquoted(path);
    State& s = *state_;
    int window = WindowOfFile(p);
    s.runModule(window, fileName(p), [&] { return s.engine.RunFile(p); });
}

void ScriptIde::AddGlobal(const std::string& name, vb::Variant object) {
    state_->engine.AddGlobal(name, std::move(object));
}

std::string ScriptIde::WindowCode(int index) const {
    return state_->at(index).code;
}

void ScriptIde::WindowCode(int index, std::string_view text) {
    ScriptWindow& w = state_->at(index);
    std::string code = ide::toCrLf(text);
    if (code != w.code)
        state_->setCode(w, std::move(code));
    w.caret = std::min(w.caret, int(w.code.size()));
    if (state_->window)
        state_->window->codeChanged(index == 0 ? int(state_->current) + 1 : index);
}

void ScriptIde::EditWindowCode(int index, std::string_view text) {
    const std::string before = WindowCode(index);
    WindowCode(index, text);
    if (WindowCode(index) != before && !WindowFlag(index))
        WindowFlag(index, true);
}

std::string ScriptIde::WindowName(int index) const {
    const State& s = *state_;
    // While a script runs, the current window is the one of its module: the
    // host names the module's instance by it. A script in no window has none,
    // and the host falls back to the script's path.
    if (index == 0 && s.engine.IsBusy()) {
        if (s.runningWindow < 1)
            vb::raise(vb::errSubscriptOutOfRange, "Tazmero Basic");
        return s.windows[std::size_t(s.runningWindow) - 1].name;
    }
    return s.at(index).name;
}

void ScriptIde::WindowName(int index, std::string_view name) {
    state_->at(index).name = std::string(name);
    if (state_->window)
        state_->window->windowsChanged();
}

void ScriptIde::WindowFlag(int index, bool flag) {
    state_->at(index).flag = flag;
    if (state_->window)
        state_->window->windowsChanged();
}

bool ScriptIde::WindowFlag(int index) const {
    return state_->at(index).flag;
}

std::string ScriptIde::WindowFilePath(int index) const {
    return state_->at(index).filePath;
}

int ScriptIde::WindowCount() const {
    return int(state_->windows.size());
}

int ScriptIde::CurrentWindow() const {
    return int(state_->current) + 1;
}

void ScriptIde::CurrentWindow(int index) {
    state_->at(index);
    if (index == 0 || std::size_t(index) - 1 == state_->current)
        return;
    state_->current = std::size_t(index) - 1;
    if (state_->window)
        state_->window->currentChanged();
}

int ScriptIde::CaretPosition() const {
    return state_->at(0).caret;
}

void ScriptIde::CaretPosition(int offset) {
    ScriptWindow& w = state_->at(0);
    w.caret = std::clamp(offset, 0, int(w.code.size()));
    if (state_->window)
        state_->window->caretChanged();
}

std::vector<int> ScriptIde::Breakpoints(int index) const {
    const auto& b = state_->at(index).breakpoints;
    return {b.begin(), b.end()};
}

void ScriptIde::IdeCommand(int code) {
    State& s = *state_;
    ScriptWindow& w = s.at(0);
    switch (code) {
    case ideNewWindow:
        s.addWindow();
        if (s.window)
            s.window->windowsChanged();
        return;
    case ideRun:
    case ideStepInto:
    case ideStepToCursor:
        if (s.paused) {
            if (code == ideStepInto)
                s.debugger.requestStepInto();
            else if (code == ideStepToCursor)
                s.debugger.requestRunToLine(w.name, w.runLine(ide::lineAt(w.code, w.caret)));
            else
                s.debugger.requestContinue();
            s.resume();
        } else if (IsBusy()) {
            // A running script (answering an event) stops at its next statement.
            if (code == ideStepInto)
                s.debugger.requestStepInto();
        } else {
            s.run(code);
        }
        return;
    case idePause:
        if (IsBusy() && !s.paused)
            s.debugger.requestPause();
        return;
    case ideEnd:
        if (!IsBusy())
            return;
        s.debugger.requestEnd();
        s.ending = true;
        // Also ends a script that waits in DoEvents or a long loop.
        s.engine.requestStop();
        if (s.paused)
            s.resume();
        return;
    case ideToggleBreak: {
        int line = ide::lineAt(w.code, w.caret);
        if (!w.breakpoints.erase(line))
            w.breakpoints.insert(line);
        s.syncBreakpoints();
        s.markersChanged();
        return;
    }
    case ideClearAllBreaks:
        for (auto& each : s.windows)
            each.breakpoints.clear();
        s.syncBreakpoints();
        s.markersChanged();
        return;
    case ideQuickWatch: {
        std::string expression = s.window ? s.window->selectedText() : std::string();
        if (expression.empty())
            expression = ide::wordAt(w.code, w.caret);
        if (expression.empty())
            return;
        s.quickWatchText = expression + " = " + QuickWatch(expression);
        if (s.window)
            s.window->showQuickWatch(s.quickWatchText);
        return;
    }
    case ideShowNextStatement:
        if (!s.paused || s.stoppedWindow == 0)
            return;
        CurrentWindow(s.stoppedWindow);
        CaretPosition(ide::lineStart(s.at(0).code, StoppedLine()));
        return;
    case ideCut:
    case ideCopy:
    case idePaste:
        // The clipboard and the selection live in the editor window.
        if (s.window)
            s.window->clipboardCommand(code);
        return;
    case ideBrowse:
    case ideEditUserDialog:
        if (s.window)
            s.window->toolCommand(code);
        return;
    default:
        return;
    }
}

std::string ScriptIde::IdeFilePath(int index) const {
    return index == 1 ? WindowFilePath(0) : std::string();
}

void ScriptIde::FileFolder(std::string_view folder) {
    state_->folder = std::string(folder);
}

const std::string& ScriptIde::FileFolder() const {
    return state_->folder;
}

void ScriptIde::IdeVisible(bool visible) {
    State& s = *state_;
    s.visible = visible;
    // Widgets need a QApplication; without one the IDE stays a model.
    if (visible && !s.window && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        s.window = std::make_unique<ide::IdeWindow>(*this);
        s.window->setEnabled(s.enabled);
    }
    if (!s.window)
        return;
    s.window->setVisible(visible);
    // Asked for, it comes to the front, also from behind the main window.
    if (visible) {
        if (s.window->isMinimized())
            s.window->showNormal();
        s.window->raise();
        s.window->activateWindow();
        s.window->focusCode();
    }
}

bool ScriptIde::IdeVisible() const {
    return state_->visible;
}

std::uintptr_t ScriptIde::IdeWindowHandle() const {
    return state_->window ? std::uintptr_t(state_->window->winId()) : 0;
}

void ScriptIde::IdeEnabled(bool enabled) {
    state_->enabled = enabled;
    if (state_->window)
        state_->window->setEnabled(enabled);
}

bool ScriptIde::IdeEnabled() const {
    return state_->enabled;
}

bool ScriptIde::ConfirmExit() {
    if (IsBusy()) {
        // The program must not end under a running script: end the script and
        // refuse this time; the next close finds it ended.
        IdeCommand(ideEnd);
        return false;
    }
    // Changes to scripts are the user's work: each one is saved or given up
    // by the user, or the program does not end.
    return !state_->window || state_->window->confirmDiscard();
}

int ScriptIde::QueryClose() {
    return IsBusy() ? -1 : 0;
}

bool ScriptIde::IsBusy() const {
    return state_->engine.IsBusy();
}

bool ScriptIde::EngineFlag(int) const {
    // Flag 21 is false: the host shows script errors itself.
    return false;
}

std::string ScriptIde::ErrorText() const {
    return state_->engine.ErrorText();
}

void ScriptIde::ErrorReply(bool) {
    // The host's answer to an error alert; the script has already ended by
    // then, so there is nothing left to decide.
}

int ScriptIde::WindowOfFile(const std::string& path) const {
    const State& s = *state_;
    for (std::size_t i = 0; i < s.windows.size(); ++i) {
        const std::string& held = s.windows[i].filePath;
        std::error_code ec;
        // The same file under another spelling (a link, "..", a second
        // slash) is the same file.
        if (!held.empty() && (held == path || std::filesystem::equivalent(held, path, ec)))
            return int(i) + 1;
    }
    return 0;
}

bool ScriptIde::OpenFile(const std::string& path) {
    if (int open = WindowOfFile(path)) {
        CurrentWindow(open);
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    State& s = *state_;
    s.addWindow();
    ScriptWindow& w = s.windows.back();
    w.code = ide::toCrLf(buffer.str());
    w.filePath = path;
    w.name = fileName(path);
    if (s.window)
        s.window->windowsChanged();
    return true;
}

bool ScriptIde::SaveFile(int index, const std::string& path) {
    std::string code = state_->at(index).code;
    bool cancel = false;
    if (state_->events)
        state_->events->WriteMacro(path, code, cancel);
    if (cancel)
        return false;
    // Looked up after the host's answer, which may have let windows change.
    ScriptWindow& w = state_->at(index);
    if (!tzwin32::replaceFileSafely(path, code))
        return false;
    w.filePath = path;
    w.name = fileName(path);
    w.flag = false;
    if (state_->window)
        state_->window->windowsChanged();
    return true;
}

bool ScriptIde::RemoveWindow(int index) {
    State& s = *state_;
    if (index == 0)
        index = int(s.current) + 1;
    s.at(index);
    // While a script runs, windows keep their places: the run and its stops
    // refer to them by position.
    if (IsBusy())
        return false;
    s.windows.erase(s.windows.begin() + (index - 1));
    if (s.windows.empty())
        s.addWindow();
    s.current = std::min(s.current, s.windows.size() - 1);
    if (s.window)
        s.window->windowRemoved(index);
    return true;
}

void ScriptIde::setOutput(std::function<void(const std::string&)> output) {
    state_->output = std::move(output);
}

const std::string& ScriptIde::OutputText() const {
    return state_->outputText;
}

bool ScriptIde::IsPaused() const {
    return state_->paused;
}

int ScriptIde::StoppedWindow() const {
    return state_->paused ? state_->stoppedWindow : 0;
}

int ScriptIde::StoppedLine() const {
    const State& s = *state_;
    if (!s.paused)
        return 0;
    return s.stoppedWindow > 0 ? s.at(s.stoppedWindow).textLine(s.stoppedLine) : s.stoppedLine;
}

bool ScriptIde::ChangedInRun(int index) const {
    return state_->at(index).changedInRun;
}

std::string ScriptIde::QuickWatch(const std::string& expression) {
    return state_->debugger.evaluate(expression);
}

const std::string& ScriptIde::QuickWatchText() const {
    return state_->quickWatchText;
}

void ScriptIde::setPausedHandler(std::function<void()> handler) {
    state_->pausedHandler = std::move(handler);
}

std::shared_ptr<ScriptProcedure> ScriptIde::FindProc(std::string_view declaration) const {
    return state_->engine.FindProc(declaration);
}

vb::Variant ScriptIde::BindEvents(const std::string& prefix, vb::Variant source) {
    return state_->engine.BindEvents(prefix, std::move(source));
}

bool ScriptIde::InstanceModule(const std::string& moduleName) {
    return state_->engine.InstanceModule(moduleName);
}

void ScriptIde::FreeModule(const std::string& moduleName) {
    state_->engine.FreeModule(moduleName);
}

} // namespace basic
