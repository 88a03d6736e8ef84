// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <QMdiSubWindow>

#include "panel_window.h"
#include "program_hand_held.h"

#include "program.h"

#include "channels/chan_list_window.h"
#include "dialogs/analysis_form.h"
#include "dialogs/options_dialog.h"
#include "export/export_tool_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "an_playback.h"
#include "analysis/script_classes.h"
#include "controls/control_host.h"
#include "controls/registration.h"
#include "copy_as_dialog.h"
#include "display_probe.h"
#include "displays/plain_text.h"
#include "frm_edit_shortcut.h"
#include "frm_icon.h"
#include "frm_plot.h"
#include "frm_user_form.h"
#include "grid_child_window.h"
#include "hist_compress_dialog.h"
#include "main_window.h"
#include "monitors/live/rt_plot.h"
#include "monitorwindows/frm_rt_plot.h"
#include "objects/kelo_api.h"
#include "objects/registration.h"
#include "ovix_window.h"
#include "plots/histogram_dimensions.h"
#include "plots/registration.h"
#include "ruxa_window.h"
#include "scripting/user_forms.h"
#include "services/command_line.h"
#include "services/data_folders.h"
#include "services/utilities.h"
#include "session_end.h"
#include "shell/changed_data_files.h"
#include "shell/file_save_as.h"
#include "shell/instance_lock.h"
#include "shell/script_host.h"
#include "splash.h"
#include "test_control_workflows.h"
#include "testcontrol/post_run_workflows.h"
#include "testcontrol/registration.h"
#include "tzwin32/write_hold.h"
#include "vbrt/conversions.h"
#include "widget_ui.h"
#include "xml_browser_window.h"

namespace shell::ui {

namespace {

const char* const noDisplayText =
    "no display is available, so the program's windows cannot be shown. Without a display, "
    "run a script quietly: tazmero /Q /S<script> /X";
// Names where the copy runs when its lock says so: on a network home it may
// be another machine.
std::string whereHeld(const InstanceLock& lock) {
    std::string where;
    if (!lock.heldOnMachine.empty()) {
        where = lock.heldOnMachine == MachineName() ? " on this machine, '" : " on the machine '";
        where += lock.heldOnMachine + "'";
        if (lock.heldByProcess > 0)
            where += " (process " + std::to_string(lock.heldByProcess) + ")";
    }
    return where;
}
std::string alreadyRunningText(const InstanceLock& lock) {
    return "Tazmero is already running for this user" + whereHeld(lock) +
           ", so this start ends here: nothing was opened or run.";
}
// How long ago, in words: seconds up to two minutes, then minutes.
std::string agoText(std::chrono::seconds span) {
    const long long seconds = std::max<long long>(0, span.count());
    if (seconds < 120)
        return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
    return std::to_string(seconds / 60) + " minutes";
}
// Another running copy whose name is now in this copy's lock: a start
// elsewhere found the lock unchanged for long (this copy stopped, or its
// machine asleep), or found it emptied or removed. Says what was measured.
std::string lockTakenOverText(const InstanceLock& lock) {
    return "Another copy of Tazmero started for this user" + whereHeld(lock) +
           " and its name is now in this copy's lock '" + lock.heldBy +
           "', which this copy last wrote " + agoText(lock.sinceWritten()) +
           " ago, so that copy keeps the workspace: this copy saves its workspace beside that "
           "copy's at its end.";
}
std::string workspaceTakenText(const InstanceLock& lock) {
    return "another copy of Tazmero" + whereHeld(lock) + " holds this copy's lock now";
}
const std::string noLockText = "Tazmero cannot tell whether it is already running for this "
                               "user, so this start ends here: ";

// Notes of the windowless platform that a window operation does nothing there,
// and of a shell without a runtime folder: true of every quiet run, and of no
// use to its user, who would see them on every run.
QtMessageHandler qtMessages = nullptr;
void dropWindowlessNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && (text.startsWith(QLatin1String("This plugin does not support")) ||
                                 text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))))
        return;
    qtMessages(type, context, text);
}

} // namespace

int runProgram(int argc, char** argv, const std::function<void(MainWindow&)>& afterStartup,
               bool driverAnswersDialogs) {
    KeepWritesFromEndingTheProgram();
    // Before Qt or anything else reads HOME: a start without it (a service,
    // some cron setups) finds the user's folders in the account's home.
    SetHomeWhenMissing();
    // Without a display that answers, Qt cannot start its windowing at all
    // (it aborts); a quiet script run needs none, so it gets the windowless
    // platform.
    chooseWindowlessWithoutDisplay();
    startNoSessionBus();
    // A second run in one process (a test's) finds its own handler in place:
    // what it passes on to stays the one before it.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen")) {
        if (QtMessageHandler before = qInstallMessageHandler(dropWindowlessNotes);
            before != dropWindowlessNotes)
            qtMessages = before;
    }
    // Every argument is the program's or its script's: Qt would take those
    // it knows (-style, -reverse, -session, -display ...) out of the list.
    std::vector<std::string> tokens(argv + 1, argv + argc);
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication application(qtArgc, argv);
    CommandLine command;
    ParseCommandLine(tokens, command, FileSystemProbes());
    // Nobody sees a window here: only a start script can do anything, and the
    // run ends with it.
    const bool headless = noDisplay() && !afterStartup;
    if (headless && command.startScript.empty()) {
        std::fprintf(stderr, "tazmero: %s\n", noDisplayText);
        return 2;
    }

    std::string documents = GetDocumentsFolder();
    // One running copy per user and data folder, wherever it starts.
    InstanceLock lock = LockInstance(documents);
    if (lock.state != InstanceLock::State::Taken) {
        // A second copy ends before it touches anything, and says so; so does
        // a start that finds no place of the user's own for the lock.
        const bool running = lock.state == InstanceLock::State::AlreadyRunning;
        std::string text = running ? alreadyRunningText(lock) : noLockText + lock.error + ".";
        std::fprintf(stderr, "tazmero: %s\n", text.c_str());
        if (!noDisplay() && !command.quietMode)
            displays::PlainMessageBox(nullptr, QMessageBox::Warning, QStringLiteral("Tazmero"),
                                      QString::fromStdString(text));
        return running ? 3 : 1;
    }

    if (!lock.notice.empty()) {
        std::fprintf(stderr, "tazmero: %s.\n", lock.notice.c_str());
        // Two machines may then run on one home: a windowed start says so
        // where its user looks.
        if (!noDisplay() && !command.quietMode)
            displays::PlainMessageBox(
                nullptr, QMessageBox::Warning, QStringLiteral("Tazmero"),
                QString::fromStdString("Tazmero runs, but " + lock.notice + "."));
    }
    // What writes of an earlier copy left when it was killed in the midst
    // of taking a file's hold.
    tzwin32::clearLeftWrites();
    modMain::RemoveCopiesOfEndedRuns();

    ProgramUi modeUi;
    MainWindow window;
    Session session(modeUi, window, window);
    // Copies starting on other machines that share the home see this one
    // run. A copy whose lock another running copy took over says so once,
    // and saves its workspace beside that copy's.
    bool lockLossTold = false;
    auto lockHeld = [&lock, &lockLossTold, &command, &window] {
        if (lock.stillHeld())
            return true;
        if (!std::exchange(lockLossTold, true)) {
            const std::string text = lockTakenOverText(lock);
            std::fprintf(stderr, "tazmero: %s\n", text.c_str());
            if (!noDisplay() && !command.quietMode)
                // Out of the timer's call: the box waits for the user.
                QTimer::singleShot(0, &window, [text, &window] {
                    window.ShowStatusBox(text);
                    displays::PlainMessageBox(&window, QMessageBox::Warning,
                                              QStringLiteral("Tazmero"),
                                              QString::fromStdString(text));
                });
        }
        return false;
    };
    QTimer keepLockFresh;
    QObject::connect(&keepLockFresh, &QTimer::timeout, [&lock, lockHeld] {
        if (!lock.refresh())
            lockHeld();
    });
    keepLockFresh.start(std::chrono::milliseconds(InstanceLock::kRefreshEvery));
    // A copy stopped and continued looks at once.
    ResumeSignal resumed([lockHeld] { lockHeld(); });
    session.workspaceTakenBy = [&lock, lockHeld] {
        return lockHeld() ? std::string() : workspaceTakenText(lock);
    };
    modeUi.quiet = &session.state.command.quietMode;
    modeUi.userWithoutDisplay = driverAnswersDialogs && afterStartup;
    modeUi.widgetUi.parent = &window;
    modeUi.showHelp = [&window](const std::string& topic) { window.ShowHelpTopic(topic); };
    std::string installDir = QCoreApplication::applicationDirPath().toStdString();
    std::string error;
    if (!session.Start(tokens, installDir, documents, error)) {
        std::fprintf(stderr, "tazmero: %s\n", error.c_str());
        return 1;
    }
    ShellState& s = session.state;
    // From here on the session's end closes the main window, and a lost
    // display saves the workspace on the way out.
    SessionEndSignals endSignals([&window, &modeUi](int) {
        if (window.sessionEnding())
            return;
        modeUi.sessionEnded = true;
        window.EndOfSession();
    });
    window.onSessionEnding = [&modeUi] { modeUi.sessionEnded = true; };
    window.onSessionEndRefused = [&modeUi, &endSignals] {
        modeUi.sessionEnded = false;
        endSignals.rearm();
    };
    struct ForgetRefusal {
        MainWindow& window;
        ~ForgetRefusal() {
            window.onSessionEndRefused = nullptr;
            window.onSessionEnding = nullptr;
        }
    } forgetRefusal{window};
    // Until the workspace is restored whole, saving it would write over the
    // user's file with less than it holds.
    bool workspaceRestored = false;
    ScriptHost* scripts = nullptr;
    SaveAtDisplayLoss saveAtDisplayLoss([&session, &modeUi, &workspaceRestored, &scripts] {
        if (session.state.closing || !workspaceRestored)
            return;
        modeUi.sessionEnded = true;
        std::string said = "the display is gone (the connection to its X server broke), so the "
                           "program ends; the workspace was ";
        said += session.SaveSession() ? "saved." : "not saved.";
        // A script that runs now cannot come back to its end: what it writes
        // is dropped, as a stop drops it, and named. The files scripts keep
        // open between their forms' events (a timer that writes) are closed
        // and put in place, as at any other end: the engine ends, then the
        // forms that hold their module.
        if (scripts && scripts->scriptRunning()) {
            said += " " + scripts->DropRunningScriptFiles();
        } else if (scripts) {
            scripts->EndEngine();
            if (session.app && session.app->UserForms)
                session.app->UserForms->Clear();
        }
        std::fprintf(stderr, "tazmero: %s\n", said.c_str());
    });
    if (headless) {
        s.command.quietMode = true;
        s.command.exitAfterScript = true;
    }
    objects::registerObjectClasses(automation::typeLibrary());
    registerApplication(automation::typeLibrary());
    analysis::registerAnalysisClasses(automation::typeLibrary());
    registerExportList(automation::typeLibrary());
    testcontrol::registerTestControlClasses(automation::typeLibrary());
    monitors::registerLiveMonitorClasses(automation::typeLibrary());
    handheld::registerHHDPlot(automation::typeLibrary());
    // Scripts' XMLDoc.Show and GetNodeFromTree; quiet runs get no window to wait on.
    testcontrol::WindowXmlBrowser xmlBrowser(&window);
    if (!s.command.quietMode)
        testcontrol::setXmlBrowser(&xmlBrowser);
    struct UninstallXmlBrowser {
        ~UninstallXmlBrowser() { testcontrol::setXmlBrowser(nullptr); }
    } uninstallXmlBrowser;
    // FCNode.Show of an Ovix node: its driver's control panel.
    testcontrol::OvixWindows ovixWindows(&window);
    testcontrol::setOvixDriverWindows(&ovixWindows);
    struct UninstallOvixWindows {
        ~UninstallOvixWindows() { testcontrol::setOvixDriverWindows(nullptr); }
    } uninstallOvixWindows;
    // FCNode.Show of a Ruxa node: its driver's trigger and test panels.
    testcontrol::RuxaWindows ruxaWindows(&window);
    testcontrol::setRuxaDriverWindows(&ruxaWindows);
    struct UninstallRuxaWindows {
        ~UninstallRuxaWindows() { testcontrol::setRuxaDriverWindows(nullptr); }
    } uninstallRuxaWindows;
    controls::registerControlClasses(automation::typeLibrary());
    plots::registerPlotClasses(automation::typeLibrary());
    plots::ui::installPlotWindows(window.mdiArea());
    plots::ui::installGridWindows(window.mdiArea());
    scripting::registerScriptingClasses(automation::typeLibrary());
    scripting::ui::installIconWindows(window.mdiArea());
    scripting::ui::installUserFormWindows(window.mdiArea());
    struct UninstallUserForms {
        ~UninstallUserForms() { scripting::ui::installUserFormWindows(nullptr); }
    } uninstallUserForms;
    session.app->scriptingShell().onEditShortcut = [&window, &modeUi](scripting::UserIcon& icon) {
        scripting::ui::FrmEditShortcut form(icon, &window);
        modeUi.ShowModal(form);
        return form.OK;
    };
    session.onHistogramCompression = [&window, &modeUi](objects::Channel& channel) {
        // With nobody to ask, the split the dialog would propose.
        return modeUi.noUser() ? plots::HistogramDimensions::AcceptProposal(channel)
                               : plots::ui::runHistogramDimensionDialog(channel, &window);
    };
    session.app->plotsShell().innerSize = [&window] {
        const double k = 1440.0 / window.logicalDpiX();
        return std::pair{window.mdiArea()->width() * k, window.mdiArea()->height() * k};
    };
    controls::ControlHost controlHost;
    controlHost.ui = &modeUi;
    controlHost.mainWindow = &window;
    controlHost.outputFilesDir = s.outputFilesDir;
    controlHost.addResultFile = [&session](const std::string& file) {
        bool toOutput =
            session.app->workspace && vb::CBool(session.app->workspace->value("UseOutputList"));
        (toOutput ? session.app->OutputChannelsList : session.app->ChannelsList)->AddFile(file);
        session.UpdateChannelList(toOutput ? 1 : 0);
    };
    controls::installHost(&controlHost);
    struct Uninstall {
        ~Uninstall() { controls::installHost(nullptr); }
    } uninstall;
    // The test-control workflows: their dialogs, the channel lists, plots and
    // playback, and the post-run runner.
    ProgramWorkflows workflows(session, modeUi);
    workflows.workArea = window.mdiArea();
    session.app->FCNodes->Workflows = &workflows;
    testcontrol::modTCN::InstallPostRunRunner(*session.app->FCNodes, workflows);
    struct UninstallWorkflows {
        Session& session;
        ~UninstallWorkflows() {
            if (session.app && session.app->FCNodes) {
                session.app->FCNodes->Workflows = nullptr;
                session.app->FCNodes->PRTasks->Runner = nullptr;
            }
        }
    } uninstallWorkflows{session};

    window.attach(&session);
    // Before the workspace is restored, which may reopen the tool.
    exporttool::registerExportTool(*session.app, window.mdiArea());
    dialogs::registerAnalysisDialogs(window.mdiArea());
    scripting::ui::registerScriptPlayer(*session.app, window.mdiArea());
    // The one script engine of the program, for start scripts, the menu,
    // Application.RunScript and the IDE.
    ScriptHost scriptHost(session, window);
    window.scriptHost = &scriptHost;
    scripts = &scriptHost;
    struct Detach {
        MainWindow& window;
        ScriptHost*& scripts;
        ~Detach() {
            window.scriptHost = nullptr;
            scripts = nullptr;
        }
    } detach{window, scripts};
    session.SetCallbackWindow(window.callbackBoxHandle());
    // The size the window takes when the user restores it from maximised:
    // it fits the screen the window opens on, frame included.
    window.resize(QSize(1024, 700).boundedTo(window.screen()->availableGeometry().size() * 0.9));
    window.hide();

    std::string user = objects::modKELOapi::WindowsUserName();
    if (!s.command.quietMode) {
        std::unique_ptr<QSplashScreen> splash(makeSplash());
        splash->show();
        splash->repaint();
        WaitWithEvents(3000);
        splash->close();
        window.showMaximized();
    }
    session.RestoreSession(user.empty() ? "user" : user);
    workspaceRestored = true;
    window.ApplyFeatureVisibility();
    // The channel list window lives from here to shutdown; closing it hides it.
    channels::frmChanList chanList(*session.app, modeUi);
    QMdiSubWindow* chanListWindow =
        channels::placeInMdi(*window.mdiArea(), chanList, [&s] { return s.closing; });
    chanList.RestorePosition(*chanListWindow, window.shownSize());
    session.onChannelListChanged = [&chanList](int tab) {
        chanList.FormChanListString(tab);
        chanList.UpdateChanList(tab);
    };
    window.setChannelList(&chanList, chanListWindow);
    struct ForgetChanList {
        Session& session;
        MainWindow& window;
        ~ForgetChanList() {
            session.onChannelListChanged = nullptr;
            window.setChannelList(nullptr, nullptr);
        }
    } forgetChanList{session, window};
    chanList.commands["Export"] = [&session] { modMain::SaveDataFileAs(session); };
    // The list's Open is File > Open: recent files, folder memory, replace option.
    chanList.commands["Open"] = [&window] { window.OpenDataFiles(); };
    // The Copy As window hands its data copies to the shell's Copy As Data.
    modMain::CopyAsDataConnection copyAsData(session);
    window.showCopyAs = [&window] {
        plots::ui::showCopyAs(&window,
                              [&window](const std::string& topic) { window.ShowHelpTopic(topic); });
    };
    // Tools > Options opens on its first tab, the panel's Setup on its Test
    // Control tab.
    auto openOptions = [&session, &modeUi, &window](int tab) {
        dialogs::frmOptions options(*session.app->workspace, *session.workspace->TestControlObject,
                                    session.app->localIPs, modeUi, &window);
        options.EnterTab(tab);
        options.network = session.app->FCNodes.get();
        options.applyFeatureVisibility = [&window] { window.ApplyFeatureVisibility(); };
        modeUi.ShowModal(options);
    };
    window.showOptions = [openOptions] { openOptions(1); };
    if (!s.command.quietMode)
        chanListWindow->show();
    if (session.OpenStartFile() && !s.command.quietMode && s.command.startScript.empty())
        window.plotStartChannels();

    // The live monitors open their windows in the MDI area and their options
    // in the two option dialogs (a start script's monitors too); quiet runs
    // keep the headless windows. The windows go before the monitors do.
    std::unique_ptr<monitors::MonitorWindowsInstallation> monitorWindows;
    if (!s.command.quietMode && session.app->RTPlots)
        monitorWindows = std::make_unique<monitors::MonitorWindowsInstallation>(
            *session.app->RTPlots, window.mdiArea(), &window);
    // The test-control panel starts hidden with its status texts off; it
    // lives in the MDI area until the program ends, and closing it hides it.
    // It is there before a start script runs, so that a setup the script
    // loads is the panel's.
    session.app->FCNodes->LoadForm();
    testcontrol::FCNodesCollection& nodes = *session.app->FCNodes;
    // The panel colours the main window's LEDs from its first state on.
    workflows.setMainLed = [&window](int i, bool enabled, bool lit, uint32_t colour) {
        window.SetLed(i, enabled, lit, colour);
    };
    workflows.showHelpTopic = [&window](const std::string& topic) { window.ShowHelpTopic(topic); };
    workflows.showOptions = openOptions;
    // The panel outlives the session's shutdown, which lets the network go:
    // it keeps the network it watches until it is gone itself.
    const std::shared_ptr<testcontrol::FCNodesCollection> panelNetwork = session.app->FCNodes;
    auto panel = std::make_unique<testcontrol::frmTCN>(nodes, workflows);
    QMdiSubWindow* panelWindow = window.mdiArea()->addSubWindow(panel.get());
    panelWindow->hide();
    panel->ShowPosition();
    window.showTestControl = [&nodes] { nodes.Show(); };
    window.onLedCommand = [&panel](int i) { panel->model().LedButtonCommand(i); };
    window.setTestControlPanel(panelWindow, [&panel] { panel->RecordPosition(); });
    struct ForgetPanel {
        MainWindow& window;
        std::unique_ptr<testcontrol::frmTCN>& panel;
        std::unique_ptr<monitors::MonitorWindowsInstallation>& monitorWindows;
        ~ForgetPanel() { drop(); }
        // Before the network and its monitors end with the session.
        void drop() {
            monitorWindows.reset();
            if (!panel)
                return;
            window.showTestControl = nullptr;
            window.onLedCommand = nullptr;
            window.setTestControlPanel(nullptr, nullptr);
            panel->ClosingByProgram = true;
            panel.reset();
        }
    } forgetPanel{window, panel, monitorWindows};
    // The hand-held display, opened by the panel's HHD button in its place.
    std::optional<handheld::ProgramHandHeld> handHeld;
    handHeld.emplace(
        nodes, workflows, *window.mdiArea(), [&panel] { return panel ? panel->frame() : nullptr; },
        [&scriptHost](bool enabled) { scriptHost.SetMainFrmState(enabled); });
    int exitCode = 0;
    if (!s.command.startScript.empty()) {
        // A session that ended meanwhile runs no script; one that ends while
        // the script runs stops it, and the program ends after it, failed.
        bool ran = !window.sessionEnding() && scriptHost.RunScript(s.command.startScript) &&
                   !scriptHost.lastRunFailed() && !window.sessionEnding();
        if (s.command.exitAfterScript || window.sessionEnding()) {
            handHeld.reset();
            forgetPanel.drop();
            // A workspace not saved is told (why) and fails the run.
            const bool saved = session.SaveSession();
            scriptHost.EndEngine();
            session.Shutdown();
            scriptHost.DeleteScriptBackups();
            return ran && saved && scriptHost.filesFinishedAtEnd() ? 0 : 1;
        }
        session.app->setTazmerovisible(true);
    }
    // The end of start-up closes the display that "Restoring previous
    // session..." opened.
    session.progress.EndProgress();
    s.initialStartup = false;
    s.activeMDIChildType = "ChanList 0";
    window.Startup();
    scriptHost.Startup();
    s.opening = false;

    // A data file changed on disk is noticed before its channels are read
    // again: the user is asked when the program is in front and at rest.
    ChangedDataFiles changedFiles(session);
    auto atRest = [&s] {
        return !s.closing && s.mainFrmEnabled && !QApplication::activeModalWidget() &&
               !QApplication::activePopupWidget();
    };
    auto mayAsk = [atRest] {
        return atRest() && QGuiApplication::applicationState() == Qt::ApplicationActive;
    };
    changedFiles.Watch(1500, mayAsk, atRest);
    QObject::connect(&application, &QGuiApplication::applicationStateChanged, &changedFiles,
                     [&changedFiles, mayAsk](Qt::ApplicationState) {
                         if (mayAsk())
                             changedFiles.Check();
                     });

    if (afterStartup)
        afterStartup(window);
    if (window.isVisible() || !s.closing)
        exitCode = application.exec();
    if (!s.closing)
        session.SaveSession();
    handHeld.reset();
    forgetPanel.drop();
    scriptHost.EndEngine();
    session.Shutdown();
    scriptHost.DeleteScriptBackups();
    return exitCode;
}

} // namespace shell::ui
