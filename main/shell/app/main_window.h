// MainFrm: the MDI main window. It coordinates: the status strip and the
// quiet-mode progress window draw what the shell's progress and callback
// code decide, the hidden callback box takes the kernel's messages, and the
// close request saves the workspace.
#pragma once

#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "progress_window.h"
#include "shell/feature_visibility.h"
#include "shell/main_commands.h"
#include "shell/popup_menu.h"
#include "shell/script_host.h"
#include "shell/session.h"
#include "shell/toolbar_layout.h"
#include "status_strip.h"
#include "tzwin32.h"

namespace plots {
class Plot;
}
namespace channels {
class frmChanList;
}

namespace displays {
class LedSwitch;
}

namespace shell::ui {

class MainWindow : public QMainWindow,
                   public ProgressDisplay,
                   public ApplicationHost,
                   public ScriptHostWindow {
    Q_OBJECT
  public:
    MainWindow();
    ~MainWindow() override;
    // Registers the hidden callback box; the session's handler answers it.
    void attach(Session* session);
    Session* session() const { return session_; }
    int32_t callbackBoxHandle() const { return callbackHandle_; }
    // The hidden box the kernel writes its messages into.
    QLineEdit* callbackBox() const { return callbackBox_; }

    // ProgressDisplay
    void OpenProgress() override;
    void ShowProgress(const std::string& task, int percent) override;
    void CloseProgress() override;
    void ShowStatusBox(const std::string& text) override;
    void HideProgressControls() override;
    // Flashes the data lamp; the network client calls it as data arrives.
    void TweakLED() { strip_->dataLamp()->TweakLED(); }

    // ApplicationHost
    void setWindowState(int state) override;
    void setMainVisible(bool visible) override;
    void setMainFrmState(bool enabled) override;
    int32_t mainWnd() override { return int32_t(winId()); }
    int32_t callbackWnd() override { return callbackHandle_; }
    void showStatus(const std::string& text) override { ShowStatusBox(text); }
    void closeProgram() override;
    bool runScript(const std::string& file) override;
    bool runScriptHeldTo(const std::string& file,
                         std::function<std::string(const std::string&)> moduleRule) override;
    std::string currentMacroFile() override;
    bool scriptStopRequested() override;
    void applyFeatureVisibility() override { ApplyFeatureVisibility(); }
    void loadAllToolbars() override { LoadAllToolbars(); }
    void showWeb(const std::string& url) override { ShowWeb(url); }
    bool chanListVisible() override;
    void setChanListVisible(bool visible) override;

    // ScriptHostWindow
    void setMenusAndToolbarsEnabled(bool enabled) override;
    void showMainWindow() override;
    void bringToForeground(std::uintptr_t nativeWindow) override;
    std::uintptr_t mainWindowHandle() override { return std::uintptr_t(winId()); }
    void closeMainWindow() override { close(); }
    void showObjectHelp() override;
    // Nobody reads the status once the session ends: its words go where a
    // closing program's go.
    bool statusShowsWhole(const std::string& text) override {
        return isVisible() && !sessionEnding_ && strip_->showsWhole(text);
    }

    // Set by runProgram; none in window-only tests. Not owned: it lives as
    // long as the session, which ends before the window.
    ScriptHost* scriptHost = nullptr;
    StatusStrip* statusStrip() const { return strip_; }
    QMdiArea* mdiArea() const { return mdi_; }
    ProgressWindow* progressWindow() const { return progressWindow_; }
    // The menu of the menu bar with this title ("&View"), or null.
    QMenu* menu(const QString& title) const;

    // Runs one command key of a menu entry or toolbar button; a key outside
    // the table does nothing.
    void DispatchToolCommand(const std::string& key);
    // The test-control command of LED button i (hidden until the panel shows).
    void LedCommand(int index);
    // The last step of start-up: recent files and toolbars.
    void Startup();
    // The menu entry under a top-level caption, by the captions of its path
    // ("&Tools", "Data&Modes", "&Rainflow..."); none when missing.
    QAction* menuEntry(const QStringList& path) const;
    QMenu* topMenu(const QString& caption) const;
    // The 100 ms tick: the active window's key and the menu enabling.
    void tickMenuState();
    // The deferred close of child windows, one key a tick.
    void tickPendingClose();
    const std::string& activeWindowKey() const { return activeWindowKey_; }
    // One window of the window-key list marked "[Active]" or not: "ChanList"
    // the channel list, any other key the plot of that key.
    void markWindow(const std::string& key, bool active);
    // A message box with the window-key list, one key a line.
    void ShowWindowKeys();
    MenuEnabling enabling() const { return enabling_; }
    void SetChannelEditOps(const std::string& state);
    void SetSelectedChannelOps();

    // Toolbars and recent files, stored in the workspace.
    void LoadAllToolbars();
    void SaveToolbarLayout();
    void SetToolbarAllowed(int index, bool allowed);
    void SetViewChecks();
    void GetRecentFiles();
    void toggleToolbar(int index);
    ToolbarLayout& toolbarLayout() { return toolbars_; }
    QToolBar* toolbar(int index) const { return allToolbar_[index]; }
    QWidget* toolPicture() const { return toolPicture_; }

    // The background popup at a point of the MDI area (pixels).
    void BackgroundPopup(QPoint at);
    PopupMenu& popup() { return popup_; }
    bool debugMessages() const;
    void setDebugMessages(bool on);

    // The caption, the command entries and buttons by the viewer-interface
    // flag, the toolbar widths and allowed toolbars, and the Shortcuts menu.
    void ApplyFeatureVisibility();
    void RebuildShortcutsMenu();
    void RunShortcut(int code);
    // The user shortcuts (none until they are built: the menu stays hidden).
    HotKeyShortcuts* userShortcuts = nullptr;
    QAction* shortcutEntry(int index) const { return shortcut_[index]; }
    QMenu* shortcutsMenu() const { return shortcutsMenu_; }

    void ShowHelpTopic(const std::string& topic);
    // File > Print (the active window) and Print Setup; the history window.
    void ShowPrintDialog();
    void ShowPrintSetup();
    void ShowHistory();
    void SaveHistory();
    void showAbout();
    // Application.ShowWeb: the web window, an MDI child with no content.
    QWidget* ShowWeb(const std::string& url);

    // A child window's form name and key are the dynamic properties
    // "formName" and "key" of the widget it shows; windows of other parts
    // of the program answer the tick's questions through this hook.
    std::function<ActiveWindowInfo(QWidget*)> describeChild;
    // The size the window has as shown: a maximised window's is its screen's
    // free area, which the window manager may not have given it yet.
    QSize shownSize() const;
    // The channel list window, which lives from start-up to shutdown.
    void setChannelList(channels::frmChanList* list, QMdiSubWindow* window);
    // The test-control panel's frame, which the window arrangements leave
    // where it is, and how it records its place; none to forget it.
    void setTestControlPanel(QMdiSubWindow* window, std::function<void()> recordPosition);
    // The places of the channel list and the panel into the workspace; every
    // workspace save runs it first, whoever asks for the save.
    void RecordWindowPositions();
    // File > Open: data files into the main channel list.
    void OpenDataFiles();
    // Tools > Options: the options dialog, modal; set by the program.
    std::function<void()> showOptions;
    // Edit > Copy As: the Copy As window, modeless; set by the program.
    std::function<void()> showCopyAs;
    // The test-control panel: shown by the "TestControl" key; F5 to F9 and
    // the LED buttons pass their index (0..4) to it. Set by the program.
    std::function<void()> showTestControl;
    std::function<void(int)> onLedCommand;
    // An LED button (0..4) as the panel colours it; the first shows them.
    void SetLed(int index, bool enabled, bool lit, uint32_t colour);
    displays::LedSwitch* ledButton(int index) const { return ledButtons_[index]; }
    // Edit > Copy and Select All on the active window; Window > Close All.
    void CopyActiveWindow();
    void SelectAllActiveWindow();
    void CloseAllWindows();
    // Fills the end of the Window menu with the open child windows, the
    // active one checked; choosing one activates it.
    void ListOpenWindows(QMenu& menu);

    // The session ends (a signal): dialogs open then are cancelled, work
    // that runs is stopped as Ctrl+Break stops it, and the close request
    // then runs as the user's close does, its refusals included.
    void EndOfSession();
    bool sessionEnding() const { return sessionEnding_; }
    // Runs as a session's end begins, also one the user's close of the main
    // window begins while a script runs: its messages go where a closing
    // program's go.
    std::function<void()> onSessionEnding;
    // The close request of a session's end was refused: the program goes on.
    std::function<void()> onSessionEndRefused;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void continueEndOfSession();
    void endOfSessionRefused();
    // File > Exit: the user's close, as the close box.
    void exitChosen();
    bool sessionEnding_ = false;
    bool exitChosen_ = false;
    std::array<displays::LedSwitch*, 5> ledButtons_{};
    std::array<QAction*, 5> ledActions_{};
    // Tools > Test Control's entries, and the LED states the panel last set.
    std::array<QAction*, 5> ledEntries_{};
    std::array<bool, 5> ledEnabled_{};
    // LED button i is shown and enabled: its menu entry and key may run it.
    bool ledReady(int index) const;
    // View > Channels List ticked exactly while the list window is shown.
    void updateChannelsListCheck();
    static int32_t onCallbackText(void* context, TzHwnd window, const char* text);
    void createMenus();
    // Runs a command; an automation error it raises is shown, not lost.
    void runGuarded(const std::function<void()>& command);
    // The plot keys of the dispatcher; false for another key.
    bool runPlotCommand(const std::string& key);
    void closeQueuedPlot(const std::string& key);
    // A "Text..." or "Tabl..." key: its object out of its collection; false
    // for another kind.
    bool closeQueuedGridWindow(const std::string& key);
    bool describePlot(QWidget* child, ActiveWindowInfo& info);
    bool describeGridWindow(QWidget* child, ActiveWindowInfo& info);
    // f on the table or text window object of the active child window.
    template <class F> void onActiveGridWindow(F f);
    ActiveWindowInfo describeWindow(QWidget* child);
    std::shared_ptr<plots::Plot> activePlot() const;
    void createToolbars();
    void placeToolbars();
    void refuse(const std::string& text);
    QAction* addEntry(QMenu* menu, const QString& caption, std::function<void()> action,
                      const QKeySequence& shortcut = {});
    QAction* addKey(QMenu* menu, const QString& caption, const char* key,
                    const QKeySequence& shortcut = {});
    void openRecentFile(int index);
    void applyEnabling();
    std::vector<std::string> workspaceList(const char* property, int n) const;
    void setWorkspaceList(const char* property, const std::vector<std::string>& values);

  public:
    // Plots the channels of the main list by their preferred plots (a single
    // plot where none is set) and tiles the windows.
    void plotStartChannels();
    void arrangeStartPlots();
    // Window > Cascade, Tile Horizontally ("Horizontal") and Tile Vertically
    // ("Vertical"): the channel list and the test-control panel set aside,
    // analysis dialogs shown again after, the plots on top in collection order.
    void ArrangeWindows(const std::string& mode);

  private:
    bool quiet() const { return session_ && session_->state.command.quietMode; }

    Session* session_ = nullptr;
    QMdiArea* mdi_;
    StatusStrip* strip_;
    QLineEdit* callbackBox_; // hidden; holds the last message written to it
    ProgressWindow* progressWindow_;
    TzHwnd callbackHandle_ = 0;
    std::vector<QMenu*> mainMenus_; // the menus SetMainFrmState switches
    QTimer timer1_, timer3_;
    std::string activeWindowKey_;
    MenuEnabling enabling_;
    // The selection the Append state was found for: the menu tick looks at
    // every selected channel in the kernel only when the selection changed,
    // so a large selection costs nothing while the user does nothing.
    // Weak, so the menu never keeps a channel (and the file it writes) alive.
    std::vector<std::weak_ptr<objects::Channel>> appendChannels_;
    std::string appendState_ = "ScaleOffset";
    bool shortcutsInFront_ = false;
    ToolbarLayout toolbars_;
    QWidget* toolPicture_ = nullptr;
    QToolBar* allToolbar_[3] = {};
    QAction* viewToolbar_[3] = {};
    QAction* recentFile_[5] = {};
    QMenu* recentMenu_ = nullptr;
    QMenu* shortcutsMenu_ = nullptr;
    QAction* shortcutsSpace_ = nullptr;
    QAction* shortcut_[19] = {};
    std::vector<QAction*> windowListEntries_;
    bool viewer() const { return session_ && session_->state.viewerInterface; }
    void disableFeatureEntries();
    PopupMenu popup_;
    std::unique_ptr<UserIconHotKeys> iconHotKeys_;
    bool dragging_ = false;
    bool toolbarsPending_ = false;
    // Start plots laid out before the toolbars took their room at start-up.
    bool startPlotsBeforeToolbars_ = false;
    channels::frmChanList* chanList_ = nullptr;
    QMdiSubWindow* chanListWindow_ = nullptr;
    QMdiSubWindow* panelWindow_ = nullptr;
    std::function<void()> recordPanelPosition_;
};

} // namespace shell::ui
