// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

#include "channels/chan_list_window.h"
#include "services/busy_events.h"
#include "services/window_keys.h"
#include "session_end.h"
#include "window_command_keys.h"
#include "work_area.h"

namespace shell::ui {

namespace {

// Closes the main window once the long operation that was asked to stop has
// returned (no event pump of one runs any more).
void closeWhenStopped(QPointer<MainWindow> window) {
    QTimer::singleShot(100, window, [window] {
        if (!window)
            return;
        if (PumpingEvents())
            closeWhenStopped(window);
        else
            window->close();
    });
}

} // namespace

MainWindow::MainWindow() {
    setWindowTitle("Tazmero");
    // The close box reaches the window while an operation runs: a script
    // refuses it and says so, another operation is stopped first.
    setProperty(closesWhileBusyProperty, true);
    auto* centre = new QWidget(this);
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mdi_ = new WorkArea(centre);
    strip_ = new StatusStrip(centre);
    callbackBox_ = new QLineEdit("Text1", strip_);
    callbackBox_->hide();
    createMenus();
    createToolbars();
    layout->addWidget(toolPicture_);
    layout->addWidget(mdi_, 1);
    layout->addWidget(strip_);
    setCentralWidget(centre);
    progressWindow_ = new ProgressWindow(this);

    auto cancel = [this] {
        if (session_)
            session_->progress.RequestCancel();
    };
    connect(strip_->cancelButton(), &QPushButton::clicked, this, cancel);
    connect(strip_->progressBox(), &ProgressBox::clicked, this, cancel);
    connect(progressWindow_->cancelButton(), &QPushButton::clicked, this, cancel);
    mdi_->viewport()->installEventFilter(this);
    QCoreApplication::instance()->installEventFilter(new WindowCommandKeys(this));
    connect(&timer1_, &QTimer::timeout, this, &MainWindow::tickMenuState);
    connect(&timer3_, &QTimer::timeout, this, &MainWindow::tickPendingClose);
    timer1_.start(100);
    timer3_.start(100);
}

MainWindow::~MainWindow() {
    windowKeys().markWindow = nullptr;
    if (callbackHandle_ != 0)
        TzDestroyTextWindow(callbackHandle_);
}

void MainWindow::attach(Session* session) {
    session_ = session;
    iconHotKeys_ = std::make_unique<UserIconHotKeys>([this]() -> scripting::UserIconsCollection* {
        return session_ && session_->app ? session_->app->UserIcons.get() : nullptr;
    });
    userShortcuts = iconHotKeys_.get();
    // The window-key list marks the channel list and the plots through us.
    if (session_)
        windowKeys().markWindow = [this](const std::string& key, bool active) {
            markWindow(key, active);
        };
    if (callbackHandle_ == 0)
        callbackHandle_ = TzCreateTextWindow(&MainWindow::onCallbackText, this);
    if (session_ && session_->workspace)
        session_->workspace->onSave = [this] { RecordWindowPositions(); };
}

int32_t MainWindow::onCallbackText(void* context, TzHwnd, const char* text) {
    auto* self = static_cast<MainWindow*>(context);
    std::string message = text ? text : "";
    self->callbackBox_->setText(QString::fromStdString(message));
    if (!self->session_)
        return 1;
    return self->session_->callbacks.OnCallbackText(message);
}

void MainWindow::OpenProgress() {
    // The workspace saved as the display goes: nothing is drawn any more, and
    // no event may run (Qt would end the program again in the middle).
    if (displayLost())
        return;
    strip_->showProgressControls(true);
    if (quiet())
        progressWindow_->showCentred();
}

void MainWindow::ShowProgress(const std::string& task, int percent) {
    if (displayLost())
        return;
    strip_->showProgressControls(true);
    if (quiet()) {
        if (!progressWindow_->isVisible())
            progressWindow_->showCentred();
        progressWindow_->FloodUpdateText(percent, task);
    } else {
        progressWindow_->hide();
        strip_->progressBox()->draw(percent, task);
        // The bar shows, and a click on Cancel is seen, while the operation runs.
        PumpBusyEvents();
    }
}

void MainWindow::CloseProgress() {
    strip_->showProgressControls(false);
    progressWindow_->hide();
    strip_->progressBox()->clearDrawing();
    progressWindow_->progressBox()->clearDrawing();
}

void MainWindow::ShowStatusBox(const std::string& text) {
    strip_->showStatus(text);
}

void MainWindow::HideProgressControls() {
    strip_->showProgressControls(false);
}

void MainWindow::setWindowState(int state) {
    QMainWindow::setWindowState(state == 1 ? Qt::WindowMinimized : Qt::WindowNoState);
}

void MainWindow::setMainVisible(bool visible) {
    setVisible(visible);
}

void MainWindow::setMainFrmState(bool enabled) {
    if (scriptHost) {
        scriptHost->SetMainFrmState(enabled);
        return;
    }
    if (session_)
        session_->state.mainFrmEnabled = enabled;
    setMenusAndToolbarsEnabled(enabled);
}

QSize MainWindow::shownSize() const {
    if (isMaximized() && screen())
        return screen()->availableGeometry().size();
    return size();
}

void MainWindow::closeProgram() {
    close();
}

bool MainWindow::runScript(const std::string& file) {
    if (!scriptHost) {
        session_->ui->MessageBox("Scripts cannot be run: this build has no script engine.",
                                 Buttons::Ok, titleError);
        return false;
    }
    return scriptHost->RunScript(file);
}

bool MainWindow::runScriptHeldTo(const std::string& file,
                                 std::function<std::string(const std::string&)> moduleRule) {
    if (!scriptHost)
        return runScript(file);
    return scriptHost->RunScript(file, std::move(moduleRule));
}

std::string MainWindow::currentMacroFile() {
    return scriptHost ? scriptHost->currentMacroFile() : std::string();
}

bool MainWindow::scriptStopRequested() {
    return scriptHost && scriptHost->ide().engine().stopRequested();
}

void MainWindow::Startup() {
    GetRecentFiles();
    LoadAllToolbars();
    if (std::exchange(startPlotsBeforeToolbars_, false)) {
        // The toolbars now take their rows above the work area: the start
        // plots share what is left, so none reaches below its bottom.
        if (centralWidget() && centralWidget()->layout())
            centralWidget()->layout()->activate();
        arrangeStartPlots();
    }
    CloseProgress();
}

void MainWindow::EndOfSession() {
    sessionEnding_ = true;
    if (onSessionEnding)
        onSessionEnding();
    QTimer::singleShot(0, this, [this] { continueEndOfSession(); });
}

void MainWindow::exitChosen() {
    exitChosen_ = true;
    close();
    exitChosen_ = false;
}

void MainWindow::continueEndOfSession() {
    // The program already closes (the workspace is being saved, or start-up
    // ends it after its script).
    if (!sessionEnding_ || !session_ || session_->state.closing)
        return;
    auto again = [this] { QTimer::singleShot(100, this, [this] { continueEndOfSession(); }); };
    // What runs is stopped first, also a script that waits in a box or a
    // sleep: the box's Cancel below is then no answer it goes on with.
    RequestBreak();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // As its Cancel or Esc: whoever opened it goes on and returns.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return again();
    }
    // Start-up closes nothing; it ends the program itself after a start
    // script, or comes back here once it is over. A stopped script is
    // waited for until it has come back: the program must not end under it
    // (one that waits at a breakpoint is ended by the close itself).
    const bool scriptRuns =
        scriptHost && scriptHost->scriptRunning() && !scriptHost->ide().IsPaused();
    if (PumpingEvents() || session_->state.opening || scriptRuns)
        return again();
    close();
}

void MainWindow::endOfSessionRefused() {
    if (!std::exchange(sessionEnding_, false))
        return;
    if (onSessionEndRefused)
        onSessionEndRefused();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    using CloseBy = ScriptHost::CloseBy;
    const CloseBy by = sessionEnding_                        ? CloseBy::SessionEnd
                       : event->spontaneous() || exitChosen_ ? CloseBy::User
                                                             : CloseBy::Program;
    if (!session_) {
        event->ignore();
        return;
    }
    // Live streams of the test network stop first, whatever becomes of the
    // close (refused while start-up or a script runs); the units get a
    // second to take it in (waited only when something streamed).
    if (session_->app && session_->app->FCNodes && session_->app->FCNodes->Streaming()) {
        session_->app->FCNodes->setStreaming(false);
        WaitWithEvents(1000);
    }
    // The user's close while a script runs (from the Script Player, the
    // editor, a start script) is refused before anything else is stopped or
    // stored: the script goes on, and the status line says why the window
    // stays and what ends the script.
    if (by == CloseBy::User && scriptHost && scriptHost->scriptRunning()) {
        event->ignore();
        bool cancel = true;
        scriptHost->QueryUnload(cancel, by);
        return;
    }
    if (session_->state.opening) {
        event->ignore();
        return;
    }
    // The close box while a long operation other than a script lets events
    // run (an analysis, a transfer): the program must not end under it. It
    // is stopped, as Ctrl+Break stops it, and the program closes once it
    // has returned.
    if (by != CloseBy::Program && PumpingEvents()) {
        event->ignore();
        RequestBreak();
        closeWhenStopped(this);
        return;
    }
    if (!session_->state.viewerInterface)
        SaveToolbarLayout();
    if (scriptHost) {
        bool cancel = false;
        scriptHost->QueryUnload(cancel, by);
        const bool waitsForScript = cancel;
        if (!cancel)
            scriptHost->Unload(cancel);
        if (cancel) {
            // A script the close stopped is waited for; any other refusal
            // (changed scripts the user keeps) leaves the program running.
            if (!waitsForScript)
                endOfSessionRefused();
            event->ignore();
            return;
        }
    } else if (!session_->state.closing) {
        session_->SaveSession();
    }
    event->accept();
    // Closing the main window ends the program, hidden (quiet) or not.
    QCoreApplication::quit();
}

} // namespace shell::ui
