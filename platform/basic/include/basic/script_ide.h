// The script engine as the program's main window holds it: one Engine, the
// IDE's script windows (a model that works without any widget), the
// debugger commands and the events the host answers. The Qt editor window
// is made the first time the IDE is shown, so quiet and headless runs never
// create a widget.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "basic/engine.h"

namespace basic {

// IDE command codes the host sends with IdeCommand.
enum IdeCommandCode : int {
    ideNewWindow = 0,
    ideRun = 6,
    idePause = 7,
    ideEnd = 8,
    ideStepInto = 9,
    ideStepToCursor = 11,
    ideToggleBreak = 12,
    ideQuickWatch = 13,
    ideBrowse = 15,
    ideShowNextStatement = 17,
    ideCut = 23,
    ideCopy = 24,
    idePaste = 25,
    ideEditUserDialog = 32,
    ideClearAllBreaks = 53,
};

// Menu-command codes of OverrideMenuCommand besides the IDE commands.
enum IdeMenuCode : int {
    ideMenuSaveAs = 1,
    ideMenuContextMenu = 32767,
    ideMenuSuppressed = 32762,
};

// The events the engine and its IDE raise on their host (the engine's own
// are those of EngineEvents). Every handler has a default that does what an
// absent host would: nothing, or let the IDE go on.
class IdeEvents : public EngineEvents {
  public:
    virtual void OverrideMenuCommand(int /*code*/, bool& /*cancel*/) {}
    virtual void Pause() {}
    virtual void CloseWindow(bool& /*minimizeWindow*/) {}
    virtual void ModalIdeDialog(bool /*displayed*/) {}
    // The host's own file box for the editor's Open (`save` false) and Save
    // As, starting in `folder`: the chosen path as the bytes it is, "" when
    // cancelled. Without one (nullopt) the editor shows Qt's.
    virtual std::optional<std::string> ChooseScriptFile(bool /*save*/,
                                                        const std::string& /*folder*/) {
        return std::nullopt;
    }
    virtual void ErrorAlert() {}
    // Before the IDE saves a script window to a file: the code to write may
    // be changed, or the save cancelled.
    virtual void WriteMacro(const std::string& /*fileName*/, std::string& /*code*/,
                            bool& /*cancel*/) {}
    virtual void DoEvents() {}
    // The IDE's own run of a script window (Run, Step Into, Step to Cursor)
    // has ended, however it ended (an error was told by ErrorAlert first);
    // `name` is the window's name.
    virtual void IdeRunEnded(const std::string& /*name*/) {}
    // The user changed the text of a script window.
    virtual void Change() {}
};

class ScriptIde {
  public:
    ScriptIde();
    ~ScriptIde();
    ScriptIde(const ScriptIde&) = delete;
    ScriptIde& operator=(const ScriptIde&) = delete;

    // The host that answers the events; not owned, may be null.
    void setEvents(IdeEvents* events);
    IdeEvents* events() const;
    Engine& engine();

    // Runs a script file (the path may come in double quotes) and returns
    // when it has ended.
    void RunFile(std::string_view path);
    void AddGlobal(const std::string& name, vb::Variant object);

    // Script windows count from 1 in window order; index 0 is the current window.
    // Lines of WindowCode are separated by CR LF. While a script runs,
    // WindowName(0) is the name of its module's window, and raises an error
    // when the module is in no window (a file run by RunFile).
    std::string WindowCode(int index) const;
    void WindowCode(int index, std::string_view text);
    // The code changed by a command of the user's (a dialog written in, the
    // form code generated): when it differs, the window holds unsaved work.
    void EditWindowCode(int index, std::string_view text);
    std::string WindowName(int index) const;
    void WindowName(int index, std::string_view name);
    void WindowFlag(int index, bool flag);
    int WindowCount() const;
    // Characters from 0 in the current window's text, CR LF counting as two.
    int CaretPosition() const;
    void CaretPosition(int offset);

    void IdeCommand(int code);
    // Index 1: the current window's file path; empty when it has none.
    std::string IdeFilePath(int index) const;
    void FileFolder(std::string_view folder);
    const std::string& FileFolder() const;
    void IdeVisible(bool visible);
    bool IdeVisible() const;
    // The native handle of the IDE window; 0 while it has never been shown.
    std::uintptr_t IdeWindowHandle() const;
    void IdeEnabled(bool enabled);
    bool IdeEnabled() const;

    // True when the program may end (no script runs, or the user agreed to stop it).
    bool ConfirmExit();
    // -1: a script is busy, ask again later; 1: the close is refused; 0: close.
    int QueryClose();
    bool IsBusy() const;
    // 21: true when the engine shows script errors itself.
    bool EngineFlag(int flag) const;
    std::string ErrorText() const;
    void ErrorReply(bool reply);

    // ---- Used by the IDE window and by tests; the host needs none of these.
    // The current window, counting from 1.
    int CurrentWindow() const;
    void CurrentWindow(int index);
    bool WindowFlag(int index) const;
    // The file a window was opened from or saved to; empty when none.
    std::string WindowFilePath(int index) const;
    // Source lines (from 1) with a breakpoint, ascending.
    std::vector<int> Breakpoints(int index) const;
    // Opens a file into a new window that becomes current; false when it
    // cannot be read. A file some window holds already (the same file, however
    // its path is spelled) is not read again: that window becomes current.
    // Saving replaces the file safely; false when it fails.
    bool OpenFile(const std::string& path);
    // The window (from 1) that holds this file; 0 when none does.
    int WindowOfFile(const std::string& path) const;
    bool SaveFile(int index, const std::string& path);
    // Takes a script window out (0: the current one); the last one gives way
    // to a new empty window. False while a script runs.
    bool RemoveWindow(int index);
    // Where Debug.Print output goes besides the IDE's output pane.
    void setOutput(std::function<void(const std::string&)> output);
    // The latest output of the scripts, as the output pane shows it.
    const std::string& OutputText() const;
    // While a script is stopped: the window it stopped in (0 when its module
    // is in no window) and the line of its next statement.
    // The line is the one of the window's text as it is now: lines typed in
    // above it while the script waits move it along.
    bool IsPaused() const;
    int StoppedWindow() const;
    int StoppedLine() const;
    // True when the window's text was changed while its script runs: the run
    // goes on with the text it started with, the change counts from the next run.
    bool ChangedInRun(int index) const;
    // The value of an expression in the stopped procedure, as text.
    std::string QuickWatch(const std::string& expression);
    // What the last Quick Watch command showed ("expression = value").
    const std::string& QuickWatchText() const;
    // Without an event loop (no QCoreApplication) a stopped script asks this
    // handler, after the Pause event, what comes next (a command such as Step
    // Into or End); when neither gave one, the script goes on.
    void setPausedHandler(std::function<void()> handler);

    std::shared_ptr<ScriptProcedure> FindProc(std::string_view declaration) const;
    vb::Variant BindEvents(const std::string& prefix, vb::Variant source);
    bool InstanceModule(const std::string& moduleName);
    void FreeModule(const std::string& moduleName);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace basic
