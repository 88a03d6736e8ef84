// The main window's script host: the program's one script engine and IDE,
// the scripts' global objects, running script files, the answers to the
// engine's events, crash backups of the IDE's scripts and the engine's part
// in closing the main window. It holds no widget: the main window sits
// behind ScriptHostWindow, and every box, dialog and popup goes through the
// session's UI services, so tests answer them from a script.
#pragma once

#include <QTimer>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "basic/script_ide.h"
#include "basic/user_dialog.h"
#include "services/busy_events.h"
#include "shell/export_list.h"
#include "shell/session.h"

namespace shell {

// What the host asks of the main window.
class ScriptHostWindow {
  public:
    virtual ~ScriptHostWindow() = default;
    // The menus "&File" ... "P&rocedures" and every button of the main toolbars.
    virtual void setMenusAndToolbarsEnabled(bool enabled) = 0;
    // Restores the main window when it is minimised and brings it to the front.
    virtual void showMainWindow() = 0;
    virtual void bringToForeground(std::uintptr_t nativeWindow) = 0;
    virtual std::uintptr_t mainWindowHandle() = 0;
    // Asks the main window to close; its close runs QueryUnload and Unload.
    virtual void closeMainWindow() = 0;
    // Opens the contents of the scripting object help; nothing without windows.
    virtual void showObjectHelp() {}
    // Whether the status box shows `text` whole: not when the text is wider
    // than the box, nor while the main window is hidden (a quiet run) or the
    // session ends.
    virtual bool statusShowsWhole(const std::string& /*text*/) { return true; }
};

// A script's dialog of the dialog language as one of the program's modal
// dialogs: its window shows it, or a quiet run's services answer it.
class ScriptDialog : public ModalDialog {
  public:
    ScriptDialog(basic::UserDialog& dialog, std::uintptr_t owner)
        : dialog_(dialog), owner_(owner) {}
    std::string dialogName() const override { return "UserDialog"; }
    void runModal() override;
    void cancelModal() override { dialog_.end(basic::UserDialog::resultCancel); }
    basic::UserDialog& dialog() { return dialog_; }

  private:
    basic::UserDialog& dialog_;
    std::uintptr_t owner_;
};

inline const std::string backupFolderName = "SaxBackup";
inline const std::string backupLogName = "logfile.txt";
inline const std::string recoverTitle = "Recover Tazmero Scripts";

class ScriptHost : public basic::IdeEvents, public basic::HostUi, public ScriptRunner {
  public:
    // Makes the engine and gives it ExportList and Application as global
    // objects. Application and ExportList must be registered in the type library.
    ScriptHost(Session& session, ScriptHostWindow& window);
    ~ScriptHost() override;
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // The engine and its IDE; they no longer exist after EndEngine.
    basic::ScriptIde& ide() { return *ide_; }
    const std::shared_ptr<ExportList>& exportList() const { return exportList_; }

    // The end of start-up: the engine is ready, gets its file folder, and
    // scripts left from a run that did not end normally are offered back.
    void Startup();
    bool engineReady() const { return engineReady_; }
    // Ends the engine and the IDE before the kernel ends; Unload does it, and
    // so must every other end of the program. Afterwards no script runs. The
    // channel files of scripts whose forms were still open are finished
    // first (filesFinishedAtEnd tells whether they all could be).
    void EndEngine();
    bool filesFinishedAtEnd() const { return filesFinishedAtEnd_; }
    // A script runs now (also a form's event procedure).
    bool scriptRunning() const { return ide_ && ide_->IsBusy(); }
    // The program ends under the running script, which cannot come back to
    // its end (the display is gone): its files For Output and the channel
    // files it writes are dropped as a stop drops them, their old contents
    // kept. Answers the words that say so, naming the script and each file.
    std::string DropRunningScriptFiles();

    // Runs a script file and returns when it has ended. False for a file
    // that does not exist, and for a script run by another that failed (the
    // script that ran it hears so); an outermost script that fails was
    // reported and still gives true (lastRunFailed tells the start-script
    // handling).
    bool RunScript(const std::string& path);
    // The same, with every module the script (and each script it runs)
    // brings in held to `moduleRule`; the rule before is in force again
    // after. False also when the rule refused a file.
    bool RunScript(const std::string& path,
                   std::function<std::string(const std::string&)> moduleRule);
    bool RunFile(const std::string& path) override { return RunScript(path); }
    const std::string& currentMacroFile() const { return currentMacroFile_; }
    bool lastRunFailed() const { return lastRunFailed_; }

    // The "Execute Macro" dialog in the scripts folder; "" on cancel.
    std::string ChooseMacroFile();
    void ExecuteMacroFile();
    void ShowBasic();
    void SetMainFrmState(bool state);

    std::string backupFolder() const;
    void SaveScriptBackups();
    void RestoreScriptBackups();
    void DeleteScriptBackups();
    void SaveIdeFolder();
    void ShowIdePopup();

    // Who asks the main window to close.
    enum class CloseBy {
        // The program itself: Application.CloseTazmero, the retry of a close.
        Program,
        // The user: the close box, Alt+F4, File > Exit.
        User,
        // The session's end (a signal), which cannot be refused.
        SessionEnd,
    };
    // The main window's close: QueryUnload first, then, when it was not
    // cancelled, Unload. A refused close leaves Closing cleared. While a
    // script runs the close is refused and tried once more after 100 ms,
    // closing then when the script has ended, else dropped; the user's close
    // hears on the status line why the window stays and what ends the
    // script. The session's end stops the script instead, and closes once
    // it has ended.
    void QueryUnload(bool& cancel, CloseBy by = CloseBy::Program);
    void Unload(bool& cancel);
    bool timer2Armed() const { return timer2_.isActive(); }
    bool timer5Armed() const { return timer5_.isActive(); }

    // basic::IdeEvents
    void OverrideMenuCommand(int code, bool& cancel) override;
    void Pause() override;
    void CloseWindow(bool& minimizeWindow) override;
    void ShowForm() override;
    void ModalDialog(bool displayed) override;
    void ModalIdeDialog(bool displayed) override;
    std::optional<std::string> ChooseScriptFile(bool save, const std::string& folder) override;
    void OverrideModalWindowOwner(std::uintptr_t& ownerWindow) override;
    void ErrorAlert() override;
    void HandleError() override;
    void WriteMacro(const std::string& fileName, std::string& code, bool& cancel) override;
    void DoEvents() override;
    void IdeRunEnded(const std::string& name) override;
    void ParseProperties(const std::string& fileName, std::string& properties,
                         bool& cancel) override;
    std::int64_t RunBegins(bool nested) override;
    void RunEnded(const basic::RunEnd& end, std::vector<std::string>& unwrittenFiles) override;
    std::int64_t RunEntered(std::int64_t run) override;
    void RunLeft(std::int64_t entered) override;
    void RunReleased(std::int64_t run) override;

    // basic::HostUi: the scripts' MsgBox and InputBox, through the UI services.
    int MsgBox(const std::string& prompt, int buttons, const std::string& title) override;
    std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) override;
    // The dialogs of the scripts' dialog language, as a ScriptDialog.
    void Dialog(basic::UserDialog& dialog, std::uintptr_t ownerWindow) override;

  private:
    void Timer2Tick();
    void Timer5Tick();
    // A script's error in a box; an open editor comes to the front after it.
    void showScriptError(const std::string& text);
    // The open editor back in front of the main window, after a box the main
    // window owned.
    void editorToFront();
    UiServices& ui() { return *session_.ui; }
    // The main window's status box; the user sees a script run and stop there.
    void showStatus(const std::string& text);
    // The end of a script the user stopped: in the status box, or in a box
    // as well when the status box cannot show the files it did not write.
    void tellStopped(const std::string& scriptName);
    // The end of an outermost run that no error ended: a stop or an End
    // that left files unwritten is told, else the status box is cleared.
    void tellEnd(const std::string& scriptName);
    // A box naming the files an End left unwritten.
    void tellEndedByEnd(const std::string& scriptName);
    // The user's close refused while a script runs: why the window stays
    // and what ends the script, on the status line.
    void tellCloseRefused();
    // Lets events run while a script runs: every event (DoEvents) or, now
    // and then, only repaints and the stop controls.
    void pumpEvents(bool all);

    Session& session_;
    ScriptHostWindow& window_;
    std::unique_ptr<basic::ScriptIde> ide_;
    std::shared_ptr<ExportList> exportList_;
    QTimer timer2_, timer5_;
    // Ctrl+Break stops the running script, however it was started.
    std::unique_ptr<BreakScope> breakScope_;
    bool engineReady_ = false;
    bool lastRunFailed_ = false;
    // A channel file the last run wrote could not be finished whole.
    bool outputsFailed_ = false;
    // The files of the script RunScript runs inside another could not be put in place whole.
    bool nestedFilesFailed_ = false;
    // The last script's Main that ended was ended by End: the channel files
    // it left unwritten.
    bool endedByEnd_ = false;
    std::vector<std::string> unwrittenAtEnd_;
    // For each script's Main in progress, innermost last: the kernel's run
    // that was current before it.
    std::vector<int32_t> runsBefore_;
    // Runs of scripts whose Main ended while their forms may still call them:
    // their channel files stay writable until the last form goes.
    std::set<int32_t> lingering_;
    bool filesFinishedAtEnd_ = true;
    // Finishes a lingering run's channel files; false when one could not be
    // put in place whole (the kernel told the user why).
    bool finishLingering(int32_t run);
    bool errorShown_ = false;
    // The session ended while a script ran: the program closes when the
    // script has stopped.
    bool closeWhenStopped_ = false;
    std::string currentMacroFile_;
    std::string runningPath_; // the file RunScript runs now
    // The engine's run depth while events run for a script; -1 otherwise.
    int pumpedAtDepth_ = -1;
};

} // namespace shell
