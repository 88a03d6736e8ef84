// MainFrm: the MDI main window. It coordinates: the status strip and the
// quiet-mode progress window draw what the shell's progress and callback
// code decide, the hidden callback box takes the kernel's messages, and the
// close request saves the workspace.
#pragma once

#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>

#include <functional>

#include "progress_window.h"
#include "shell/script_host.h"
#include "shell/session.h"
#include "status_strip.h"
#include "tzwin32.h"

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
    int32_t callbackBoxHandle() const { return callbackHandle_; }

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
    std::string currentMacroFile() override;

    // ScriptHostWindow
    void setMenusAndToolbarsEnabled(bool enabled) override;
    void showMainWindow() override;
    void bringToForeground(std::uintptr_t nativeWindow) override;
    std::uintptr_t mainWindowHandle() override { return std::uintptr_t(winId()); }
    void closeMainWindow() override { close(); }

    // Set by runProgram; none in window-only tests. Not owned: it lives as
    // long as the session, which ends before the window.
    ScriptHost* scriptHost = nullptr;
    StatusStrip* statusStrip() const { return strip_; }
    QMdiArea* mdiArea() const { return mdi_; }
    ProgressWindow* progressWindow() const { return progressWindow_; }
    // The menu of the menu bar with this title ("&View"), or null.
    QMenu* menu(const QString& title) const;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    static int32_t onCallbackText(void* context, TzHwnd window, const char* text);
    void createMenus();
    void createPlotMenu(QMenu* display);
    // Runs a command; an automation error it raises is shown, not lost.
    void runGuarded(const std::function<void()>& command);

  public:
    // Plots the channels of the main list by their preferred plots (a single
    // plot where none is set) and tiles the windows.
    void plotStartChannels();
    void arrangeStartPlots();

  private:
    bool quiet() const { return session_ && session_->state.command.quietMode; }

    Session* session_ = nullptr;
    QMdiArea* mdi_;
    StatusStrip* strip_;
    QLineEdit* callbackBox_; // hidden; holds the last message written to it
    ProgressWindow* progressWindow_;
    TzHwnd callbackHandle_ = 0;
    std::vector<QMenu*> mainMenus_; // the menus SetMainFrmState switches
};

} // namespace shell::ui
