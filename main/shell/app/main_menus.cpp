// The main window's menu bar, the command dispatcher, the enabling tick and
// the deferred close, and the window side of the script host.
#include <QAction>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QWindow>

#include "analysis/run_flows.h"
#include "analysis/type_registry.h"
#include "channels/chan_list_window.h"
#include "export_dialog.h"
#include "main_window.h"
#include "objects/object_context.h"
#include "plots/plot.h"
#include "plots/plot_edits.h"
#include "scripting/user_forms.h"
#include "services/busy_events.h"
#include "services/window_keys.h"
#include "shell/file_save_as.h"
#include "shell/toolbar_layout.h"

namespace shell::ui {

namespace {

// Each row is a caption followed by the key that DispatchToolCommand receives when the entry is
// chosen. The entries appear in the order of the rows.
const char* analysisMenuKeys[][2] = {
    {"Time &History...", "TimeHistory"}, {"&Burst History...", "BurstHistory"},
    {"Peak Valley...", "PeakValley"},    {"PV &Matrix...", "PVMatrix"},
    {"&Rainflow...", "Rainflow"},        {"Time-At-Le&vel...", "TimeAtLevel"}};
const char* fatigueMenuKeys[][2] = {
    {"Load Life Fatigue", "LoadLife"},       {"Stress Life Fatigue", "StressLife"},
    {"Strain Life Fatigue", "StrainLife"},   {"Weld Life Fatigue", "WeldLife"},
    {"Crack Growth Fatigue", "CrackGrowth"}, {"Material Properties", "Material"}};
const char* frequencyMenuKeys[][2] = {{"AutoPower...", "AutoPower"},
                                      {"FRF...", "FRF"},
                                      {"FFT...", "FFT"},
                                      {"Inverse FFT...", "IFFT"}};
const char* filterMenuKeys[][2] = {{"Digital Filter Design...", "Filter"},
                                   {"Resampling...", "Resample"},
                                   {"Upsampling...", "Upsample"}};

// N is deduced from the table, so a new row needs no count changed. The method arrives as a
// pointer taken inside a MainWindow member, so this free function needs no access of its own to
// addKey.
template <std::size_t N>
void addKeys(MainWindow* w, QMenu* menu, const char* (&keys)[N][2],
             QAction* (MainWindow::*add)(QMenu*, const QString&, const char*,
                                         const QKeySequence&)) {
    for (auto& entry : keys)
        (w->*add)(menu, entry[0], entry[1], {});
}

} // namespace

// The caption doubles as the object name. With an empty action nothing is connected: the entry is
// then either a hidden placeholder or, like Script Player, wired by the caller. The lambda drops
// the checked flag that triggered carries, so a caller who needs it must connect for itself.
QAction* MainWindow::addEntry(QMenu* menu, const QString& caption, std::function<void()> action,
                              const QKeySequence& shortcut) {
    QAction* entry = menu->addAction(caption);
    entry->setObjectName(caption);
    if (!shortcut.isEmpty())
        entry->setShortcut(shortcut);
    if (action)
        connect(entry, &QAction::triggered, this, [action] { action(); });
    return entry;
}

QAction* MainWindow::addKey(QMenu* menu, const QString& caption, const char* key,
                            const QKeySequence& shortcut) {
    // The copy lets the lambda own its key, so it does not depend on how long the caller's
    // character array lives.
    std::string k = key;
    return addEntry(
        menu, caption, [this, k] { DispatchToolCommand(k); }, shortcut);
}

QMenu* MainWindow::topMenu(const QString& caption) const {
    for (QMenu* menu : mainMenus_)
        if (menu->title() == caption)
            return menu;
    return nullptr;
}

// Walks down one caption at a time, so {"&Tools", "Data&Modes", "Peak Valley..."} goes through a
// submenu to its entry. A path of one caption gives the action of the menu title itself. Texts
// must match in full, ampersands included; the last of several equal captions wins, and a step
// that is missing or has no submenu gives null.
QAction* MainWindow::menuEntry(const QStringList& path) const {
    if (path.isEmpty())
        return nullptr;
    QMenu* menu = topMenu(path.front());
    if (!menu)
        return nullptr;
    if (path.size() == 1)
        return menu->menuAction();
    for (int i = 1; i < path.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->text() == path[i])
                found = action;
        if (!found)
            return nullptr;
        if (i == path.size() - 1)
            return found;
        menu = found->menu();
        if (!menu)
            return nullptr;
    }
    return nullptr;
}

// The captions set here are also lookup keys: applyEnabling and tickMenuState find entries by
// their exact text. If one is changed here alone, menuEntry returns null there, and the entry
// keeps its old state without any message.
void MainWindow::createMenus() {
    QMenuBar* bar = menuBar();
    auto top = [&](const char* title) {
        QMenu* menu = bar->addMenu(title);
        menu->setObjectName(title);
        mainMenus_.push_back(menu);
        return menu;
    };
    // Such an entry has no action but keeps its place in the menu and can still be found by
    // caption, as applyEnabling does with Pre&fplot.
    auto hidden = [&](QMenu* menu, const char* caption) {
        addEntry(menu, caption, nullptr)->setVisible(false);
    };

    QMenu* file = top("&File");
    addEntry(
        file, "&Open...", [this] { OpenDataFiles(); }, QKeySequence("Ctrl+O"));
    hidden(file, "Open &Field Computer File");
    hidden(file, "Open XML File");
    file->addSeparator();
    addEntry(file, "Save &As...", [this] {
        if (session_)
            runGuarded([this] { modMain::SaveDataFileAs(*session_); });
    });
    addEntry(file, "Export Plot...", [this] {
        if (auto plot = activePlot())
            plots::ui::runExportDialog(*plot, this);
        else
            refuse("There is no active plot to export!");
    });
    addKey(file, "Export Tool...", "MultiSplitter");
    // A separator has no caption to be found by, so it gets an object name; findBelow in
    // feature_menus.cpp matches separators on that name.
    file->addSeparator()->setObjectName("mnuFilespace3");
    addEntry(
        file, "&Print...", [this] { ShowPrintDialog(); }, QKeySequence("Ctrl+P"));
    addEntry(file, "Print Setup...", [this] { ShowPrintSetup(); });
    file->addSeparator();
    addEntry(file, "E&xit", [this] { exitChosen(); });
    file->addSeparator();
    recentMenu_ = file->addMenu("Recent Data Files");
    // The five slots are created once, hidden, with the captions "1 " to "5 ", while
    // openRecentFile receives the index from 0. The submenu starts disabled because no slot is
    // showing yet.
    for (int i = 0; i < 5; ++i) {
        recentFile_[i] =
            addEntry(recentMenu_, QString::number(i + 1) + " ", [this, i] { openRecentFile(i); });
        recentFile_[i]->setVisible(false);
    }
    recentMenu_->setEnabled(false);

    QMenu* edit = top("&Edit");
    hidden(edit, "&Undo");
    edit->addSeparator()->setObjectName("mnuEditspace1");
    hidden(edit, "Cu&t");
    addEntry(
        edit, "&Copy", [this] { CopyActiveWindow(); }, QKeySequence("Ctrl+C"));
    hidden(edit, "&Paste");
    hidden(edit, "Cop&y Data");
    addEntry(
        edit, "&Select All", [this] { SelectAllActiveWindow(); }, QKeySequence("Ctrl+A"));
    edit->addSeparator()->setObjectName("mnuEditspace2");
    addEntry(edit, "&Copy &As", [this] {
        if (showCopyAs)
            showCopyAs();
    });
    edit->addSeparator()->setObjectName("mnuEditspace3");
    // The data edits of the active plot, and Append of the selected channels.
    const std::pair<const char*, void (*)()> edits[] = {
        {"&Delete Data", plots::EditDelete},
        {"I&nterpolate", plots::EditInterpolate},
        {"Po&ke", plots::EditPoke},
        {"&Scale And Offset", plots::EditScaleOffset},
        {"&Append Data", plots::AppendChannels}};
    for (const auto& entry : edits) {
        // The pointer is copied out because the edits table is local to createMenus and is gone by
        // the time the entry is chosen.
        void (*command)() = entry.second;
        addEntry(edit, entry.first, [this, command] { runGuarded(command); });
    }
    hidden(edit, "&Insert Data");

    QMenu* view = top("&View");
    // The choice rests on whether the window is really visible, not on the check mark, which Qt
    // has already flipped when triggered arrives.
    QAction* channelsList = addEntry(view, "Channels List", [this] {
        if (chanListWindow_ && chanListWindow_->isVisible()) {
            chanListWindow_->hide();
            SetViewChecks();
        } else {
            DispatchToolCommand("ChannelsList");
        }
    });
    channelsList->setCheckable(true);
    // No action is passed because the handler needs the checked flag, which addEntry does not hand
    // on.
    QAction* player = addEntry(view, "Script Player", nullptr);
    player->setCheckable(true);
    connect(player, &QAction::triggered, this, [this](bool checked) {
        // The check has already flipped: it shows what the user asked for.
        DispatchToolCommand(checked ? "Playback" : "PlaybackOff");
    });
    view->addSeparator();
    QMenu* toolbarsMenu = view->addMenu("Toolbars");
    int index = 0;
    // The position in this list is the toolbar's index, so Options toggles toolbar 1. index is
    // captured by value; a reference would point at a local that has ended when the entry is used.
    for (const char* caption : {"Standard", "Options", "Test Control"}) {
        viewToolbar_[index] =
            addEntry(toolbarsMenu, caption, [this, index] { toggleToolbar(index); });
        viewToolbar_[index]->setCheckable(true);
        ++index;
    }

    QMenu* display = top("&Display");
    addKey(display, "&Single Plot", "SinglePlot");
    addKey(display, "Cross Plot", "CrossPlot");
    addKey(display, "XYXY Over Plot", "XYXYOverPlot");
    addKey(display, "XYXY Multi Plot", "XYXYMultiPlot");
    addKey(display, "&Over Plot", "OverPlot");
    addKey(display, "&Multi Plot", "MultiPlot");
    addKey(display, "Tabular", "Tabular");
    addEntry(display, "Metadata", [this] {
        if (session_ && session_->app)
            runGuarded([] { analysis::RunMetaDataTable(true, false, "Channel Metadata"); });
    });
    hidden(display, "Pre&fplot");

    QMenu* procedures = top("P&rocedures");
    addEntry(procedures, "&Load Macro Editor...", [this] {
        if (scriptHost)
            scriptHost->ShowBasic();
    });
    addEntry(procedures, "Execute &Macro File...", [this] {
        if (scriptHost)
            scriptHost->ExecuteMacroFile();
    });

    QMenu* tools = top("&Tools");
    addKey(tools, "Test Control Dialog...", "TestControl");
    QMenu* testControl = tools->addMenu("Test Control");
    int led = 0;
    // The position is the index that LedCommand gets and also the offset from F5: Record is 2 and
    // so has F7.
    for (const char* caption : {"Status", "Preview", "Record", "Monitor", "Next "}) {
        // Off, and F5 to F9 with them, until the panel shows the LED button
        // the entry stands for and has a network loaded.
        ledEntries_[std::size_t(led)] = addEntry(
            testControl, caption,
            [this, led] {
                // Readiness is asked again at the moment of choice, since it may have changed
                // after the entry was last enabled.
                if (ledReady(led))
                    LedCommand(led);
            },
            QKeySequence(Qt::Key_F5 + led));
        ledEntries_[std::size_t(led)]->setEnabled(false);
        ++led;
    }
    tools->addSeparator()->setObjectName("mnuToolsspace0");
    addKey(tools, "Script Player...", "Playback");
    addKey(tools, "&Statistics...", "Statistics");
    addKey(tools, "&Signal Calculator...", "Calculator");
    QMenu* modes = tools->addMenu("Data&Modes");
    addKeys(this, modes, analysisMenuKeys, &MainWindow::addKey);
    hidden(modes, "&Level Crossing...");
    hidden(modes, "Level Crossing From &Histogram Data...");
    addKeys(this, tools->addMenu("Fati&gue Damage..."), fatigueMenuKeys, &MainWindow::addKey);
    addKeys(this, tools->addMenu("Fre&quency Analysis"), frequencyMenuKeys, &MainWindow::addKey);
    addKeys(this, tools->addMenu("Filtering"), filterMenuKeys, &MainWindow::addKey);
    addKey(tools, "Rosette Analysis...", "Rosette");
    addKey(tools, "Relative Damage Comparator...", "RelativeDamage");
    shortcutsSpace_ = tools->addSeparator();
    shortcutsSpace_->setObjectName("mnuShortcutsSpace1");
    shortcutsMenu_ = tools->addMenu("Shortcuts");
    // Positions 0 to 8 are Shift+F1 to Shift+F9, 9 is the separator, and 10 to 18 are Ctrl+F1 to
    // Ctrl+F9. For p = 12, n is 3: the caption is "Cntl 3", the key Ctrl+F3 and the code given to
    // RunShortcut 13. Code 10 belongs to the separator and is not sent from here.
    for (int p = 0; p < 19; ++p) {
        if (p == 9) {
            shortcut_[p] = shortcutsMenu_->addSeparator();
            continue;
        }
        const bool shift = p < 9;
        const int n = shift ? p + 1 : p - 9;
        QString caption = QString(shift ? "Shift %1" : "Cntl %1").arg(n);
        shortcut_[p] = addEntry(
            shortcutsMenu_, caption, [this, p] { RunShortcut(p + 1); },
            QKeySequence((shift ? Qt::SHIFT : Qt::CTRL) | (Qt::Key_F1 + n - 1)));
    }
    // This has to follow the loop, as RebuildShortcutsMenu uses all 19 shortcut_ pointers as well
    // as the submenu and the separator before it, without testing them for null.
    RebuildShortcutsMenu();
    tools->addSeparator()->setObjectName("mnuToolsSpace2");
    addEntry(tools, "&Options...", [this] {
        if (showOptions)
            showOptions();
        else
            refuse("The options dialog is not part of this build yet.");
    });

    QMenu* window = top("&Window");
    addEntry(window, "&Cascade", [this] { ArrangeWindows("Cascade"); });
    addEntry(window, "&Tile Horizontally", [this] { ArrangeWindows("Horizontal"); });
    addEntry(window, "Tile &Vertically", [this] { ArrangeWindows("Vertical"); });
    hidden(window, "Arrange Icons");
    hidden(window, "Sequence Windows");
    window->addSeparator();
    addEntry(window, "Close &All", [this] { CloseAllWindows(); });
    addKey(window, "Show Channels List", "ChannelsList", QKeySequence(Qt::Key_F2));
    addKey(window, "Show Script Player", "Playback", QKeySequence(Qt::Key_F3));
    addKey(window, "Show Shortcuts", "ShowIcons", QKeySequence(Qt::Key_F4));
    // The open windows are listed anew each time the menu opens, as they
    // come, go and change their captions in between.
    connect(window, &QMenu::aboutToShow, this, [this, window] { ListOpenWindows(*window); });

    QMenu* help = top("&Help");
    addEntry(
        help, "&Contents", [this] { ShowHelpTopic("TazmeroMainHelp"); }, QKeySequence(Qt::Key_F1));
    help->addSeparator();
    addEntry(help, "&About Tazmero", [this] { showAbout(); });
}

// Takes off the previous list before adding the new one. The separator that leads the list is
// stored with the entries, so it goes and comes with them, and with no visible window neither
// appears.
void MainWindow::ListOpenWindows(QMenu& menu) {
    for (QAction* entry : windowListEntries_) {
        menu.removeAction(entry);
        // removeAction takes the entry out at once, while the deletion waits for the event loop,
        // so an action whose signal is still being handled is not destroyed under it.
        entry->deleteLater();
    }
    windowListEntries_.clear();
    // Hidden windows (the closed channel list, the panel, monitors closed
    // with their close box) are not open to the user: they are not listed.
    std::vector<QMdiSubWindow*> shown;
    // Creation order keeps a window's number the same when another one is activated; numbers shift
    // only as windows are opened, closed, hidden or shown.
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (w->isVisible())
            shown.push_back(w);
    if (shown.empty())
        return;
    windowListEntries_.push_back(menu.addSeparator());
    QMdiSubWindow* active = mdi_->activeSubWindow();
    int number = 0;
    for (QMdiSubWindow* w : shown) {
        ++number;
        QString caption = w->windowTitle();
        // Qt reads a single ampersand in a menu text as a mnemonic mark. Doubled, a title such as
        // "Load & Strain" shows as written and claims no letter.
        caption.replace('&', "&&");
        // The first nine are chosen by their digit.
        const QString label =
            number <= 9 ? QString("&%1 ").arg(number) : QString("%1 ").arg(number);
        QAction* entry = menu.addAction(label + caption);
        entry->setCheckable(true);
        entry->setChecked(w == active);
        // The window can be destroyed while its entry still exists. QPointer turns null then, and
        // the handler does nothing instead of following a dangling pointer.
        QPointer<QMdiSubWindow> target(w);
        connect(entry, &QAction::triggered, this, [this, target] {
            if (!target)
                return;
            if (target->isMinimized())
                target->showNormal();
            mdi_->setActiveSubWindow(target);
        });
        windowListEntries_.push_back(entry);
    }
}

// The message box belongs to the session, so without a session the refusal is silent.
void MainWindow::refuse(const std::string& text) {
    if (session_)
        session_->ui->MessageBox(text, Buttons::Ok, titleDefault);
}

// Menu entries made by addKey arrive here with their key. KindOfCommand sends plot and analysis
// commands off first, and each of those cases returns; the remaining kind leaves the switch and is
// compared with the keys below. A key that matches none of them does nothing.
void MainWindow::DispatchToolCommand(const std::string& key) {
    switch (KindOfCommand(key)) {
    case CommandKind::Plot:
        runPlotCommand(key);
        return;
    case CommandKind::Analysis: {
        const std::string type = AnalysisTypeOfCommand(key);
        if (!session_ || !session_->app || !session_->app->Analyses)
            return;
        // The form is looked up before anything is opened, so a type without a dialog ends in a
        // message and OpenAnalysisDialog is not called for it.
        if (!analysis::DialogForm(type)) {
            refuse("The " + type + " dialog is not part of this build yet.");
            return;
        }
        analysis::OpenAnalysisDialog(*session_->app->Analyses, type);
        return;
    }
    case CommandKind::Other:
        break;
    }
    if (key == "ChannelsList") {
        if (!chanListWindow_) {
            refuse("The channel list window is not part of this build yet.");
            return;
        }
        chanListWindow_->show();
        chanListWindow_->raise();
        mdi_->setActiveSubWindow(chanListWindow_);
        if (chanList_)
            chanList_->SetFocus();
        SetViewChecks();
    } else if (key == "Playback") {
        if (!session_ || !session_->app || !session_->app->Analyses)
            return;
        // An open player comes to the front, over the panels that hid it.
        for (const auto& a : session_->app->Analyses->members())
            if (a->AnalysisType() == "Playback") {
                // The return below applies even when the player found has no dialog, so a second
                // player is not opened beside it.
                if (a->Dialog())
                    a->Dialog()->bringToFront();
                return;
            }
        if (!analysis::DialogForm("Playback")) {
            refuse("The Playback dialog is not part of this build yet.");
        } else {
            analysis::OpenAnalysisDialog(*session_->app->Analyses, "Playback");
        }
        SetViewChecks();
    } else if (key == "PlaybackOff") {
        if (!session_ || !session_->app || !session_->app->Analyses)
            return;
        auto& analyses = *session_->app->Analyses;
        // Positions count from 1 and close up after a removal, so the loop runs from the end. With
        // players at 2 and 3, a forward loop would remove 2, see the other move into its place and
        // pass over it.
        for (int32_t i = analyses.Count(); i >= 1; --i)
            if (analyses.Item(vb::Variant(i))->AnalysisType() == "Playback")
                analyses.Remove(vb::Variant(i));
        SetViewChecks();
    } else if (key == "TestControl") {
        if (showTestControl)
            showTestControl();
        else
            refuse("The test-control panel is not part of this build yet.");
    } else if (key == "ShowIcons") {
        // ZOrder takes 0 for the front and 1 for the back, as in Visual Basic. The flag, not the
        // icons' real stacking, decides which is next, so repeated commands alternate between the
        // two.
        if (session_ && session_->app && session_->app->UserIcons)
            for (const auto& icon : session_->app->UserIcons->members())
                icon->ZOrder(shortcutsInFront_ ? 1 : 0);
        shortcutsInFront_ = !shortcutsInFront_;
    }
}

void MainWindow::LedCommand(int index) {
    if (onLedCommand)
        runGuarded([this, index] { onLedCommand(index); });
}

void MainWindow::SetChannelEditOps(const std::string& state) {
    // The shell:: prefix is needed: inside this method the bare name would find the member itself.
    // The result lasts until the next tick that finds an active window, which computes enabling_
    // anew.
    shell::SetChannelEditOps(enabling_, state);
    applyEnabling();
}

void MainWindow::SetSelectedChannelOps() {
    // With no session or no selection collection the count stays 0, and the enabling is still
    // worked out and applied for that case.
    int n = 0;
    if (session_ && session_->app && session_->app->SelectedChannels)
        n = session_->app->SelectedChannels->Count();
    shell::SetSelectedChannelOps(enabling_, n);
    applyEnabling();
}

// Copies enabling_ onto the menu entries by caption, passing over an entry that is not found. It
// does no computing of its own, so whoever changes enabling_ must call it for the change to show.
void MainWindow::applyEnabling() {
    auto set = [this](QStringList path, bool on) {
        if (QAction* a = menuEntry(path))
            a->setEnabled(on);
    };
    const MenuEnabling& m = enabling_;
    set({"&File", "&Print..."}, m.print);
    set({"&File", "Export Plot..."}, m.exportPlot);
    set({"&File", "Save &As..."}, m.saveAs);
    set({"&Edit", "&Copy"}, m.copy);
    set({"&Edit", "&Select All"}, m.selectAll);
    set({"&Edit", "&Copy &As"}, m.copyAs);
    set({"&Edit", "&Delete Data"}, m.deleteData);
    set({"&Edit", "I&nterpolate"}, m.interpolate);
    set({"&Edit", "Po&ke"}, m.poke);
    set({"&Edit", "&Scale And Offset"}, m.scaleOffset);
    set({"&Edit", "&Append Data"}, m.appendData);
    set({"&Display", "&Single Plot"}, m.singlePlot);
    set({"&Display", "&Over Plot"}, m.overPlot);
    set({"&Display", "&Multi Plot"}, m.multiPlot);
    set({"&Display", "Metadata"}, m.metadata);
    set({"&Display", "Tabular"}, m.tabular);
    set({"&Display", "Pre&fplot"}, m.singlePlot);
    set({"&Display", "Cross Plot"}, m.crossPlot);
    set({"&Display", "XYXY Over Plot"}, m.xyxyOver);
    set({"&Display", "XYXY Multi Plot"}, m.xyxyMulti);
    // This comes last because the calls above may just have switched on entries that the viewer
    // interface keeps off.
    disableFeatureEntries();
}

ActiveWindowInfo MainWindow::describeWindow(QWidget* child) {
    ActiveWindowInfo info;
    // The branch is empty because the describing call has already filled info, and || stops at the
    // first one that recognises the window. The formName property is the last resort, read only
    // when no describeChild callback is set.
    if (describePlot(child, info) || describeGridWindow(child, info)) {
    } else if (qobject_cast<channels::frmChanList*>(child)) {
        info.formName = "frmChanList";
    } else if (describeChild) {
        info = describeChild(child);
    } else {
        info.formName = child->property("formName").toString().toStdString();
    }
    return info;
}

// Works out the menu state for the active window. Without an active window it returns early, so
// apart from Show Shortcuts the entries keep the state they had.
void MainWindow::tickMenuState() {
    if (!session_ || session_->state.closing)
        return;
    // Shortcuts come and go from scripts, the workspace and their own menus.
    if (QAction* showShortcuts = menuEntry({"&Window", "Show Shortcuts"}))
        showShortcuts->setEnabled(session_->app && session_->app->UserIcons &&
                                  session_->app->UserIcons->Count() > 0);
    QMdiSubWindow* active = mdi_->activeSubWindow();
    if (!active)
        return;
    QWidget* child = active->widget() ? active->widget() : active;
    ActiveWindowInfo info = describeWindow(child);
    QVariant keyProperty = child->property("key");
    std::string key = info.key;
    // The description's own key comes first, then the widget's key property, such as "History" on
    // frmHistory, and "Unknown" if that property was not set.
    if (key.empty())
        key = keyProperty.isValid() ? keyProperty.toString().toStdString() : "Unknown";
    // rfind from position 0 is a prefix test: "Analysis3" passes, "Plot1" does not. The comparison
    // with the previous key makes the update run when an analysis window becomes active, not again
    // on every tick while it stays so.
    if (key != activeWindowKey_ && key.rfind("Analysis", 0) == 0 && session_->app &&
        session_->app->Analyses) {
        try {
            if (auto analysis = session_->app->Analyses->Item(vb::Variant(key)))
                analysis->UpdateSelectedChannels();
        } catch (...) {
            // A key that is not in the list: the step is skipped.
        }
    }
    activeWindowKey_ = key;
    int n = 0;
    std::string append = "ScaleOffset";
    if (session_->app && session_->app->SelectedChannels) {
        auto& selected = *session_->app->SelectedChannels;
        n = selected.Count();
        const auto members = selected.members();
        // AppendState is computed again only when the selection differs in length, order or
        // identity from the last one. The loop does not start when the sizes differ, which keeps
        // the index in range. The stored pointers are weak: they keep no channel alive, and one
        // that has expired locks to null and so counts as a change.
        bool same = members.size() == appendChannels_.size();
        for (std::size_t i = 0; same && i < members.size(); ++i)
            same = appendChannels_[i].lock() == members[i];
        if (!same) {
            appendState_ = AppendState(selected);
            appendChannels_.assign(members.begin(), members.end());
        }
        append = appendState_;
    }
    enabling_ = ComputeMenuEnabling(info, n, append);
    applyEnabling();
}

// Closes at most one window a tick. The first four characters of the key give its kind, so
// "Plot12" goes to the plots and a key beginning with "Analysis" is handled as "Anal". A kind
// whose collection does not exist falls through to the later steps.
void MainWindow::tickPendingClose() {
    // A long operation lets events run in mid-step: the window it may use
    // closes at a tick after it.
    if (!session_ || InputHeldBack())
        return;
    PendingCloses& closes = session_->state.pendingCloses;
    if (closes.empty())
        return;
    // take removes the key from the queue before the close is tried, which is why an analysis that
    // cannot close yet has to be queued again below.
    const std::string key = closes.take();
    const std::string kind = key.substr(0, 4);
    if (kind == "Plot") {
        closeQueuedPlot(key);
        return;
    }
    if (kind == "Icon" && session_->app && session_->app->UserIcons) {
        try {
            session_->app->UserIcons->Remove(vb::Variant(key));
        } catch (const vb::Error&) {
            // A key removed meanwhile (a workspace load) has nothing left to close.
        }
        return;
    }
    if (kind == "User" && session_->app && session_->app->UserForms) {
        try {
            session_->app->UserForms->Remove(vb::Variant(key));
        } catch (const vb::Error&) {
            // A form removed meanwhile (by its script, a workspace load) is gone.
        }
        return;
    }
    if (closeQueuedGridWindow(key))
        return;
    if (kind == "Anal" && session_->app && session_->app->Analyses) {
        try {
            // A running analysis is closed on a later tick.
            if (!session_->app->Analyses->CloseByKey(key))
                closes.QueueWindowClose(key, 0);
        } catch (...) {
        }
        return;
    }
    // Windows of other kinds close themselves.
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        QWidget* child = sub->widget() ? sub->widget() : sub;
        if (child->property("key").toString().toStdString() == key) {
            // The property is set first because close() delivers the close event before it
            // returns, so the window's own handling can already read it.
            child->setProperty("closeAccepted", true);
            sub->close();
        }
    }
}

QMenu* MainWindow::menu(const QString& title) const {
    for (QMenu* m : mainMenus_)
        if (m->title() == title)
            return m;
    return nullptr;
}

// For menus it is the titles that are switched, so the entries inside keep the state applyEnabling
// gave them. For toolbars it is the single buttons.
void MainWindow::setMenusAndToolbarsEnabled(bool enabled) {
    for (QMenu* menu : mainMenus_)
        menu->menuAction()->setEnabled(enabled);
    // Only the main window's own toolbars: the plots, the channel list and
    // the panel in the work area keep their buttons as their state has them.
    for (QToolBar* toolbar : allToolbar_)
        if (toolbar)
            for (QAction* button : toolbar->actions())
                button->setEnabled(enabled);
}

void MainWindow::showMainWindow() {
    // Raising alone does not bring back a minimised window, so its state is reset first.
    if (isMinimized())
        QMainWindow::setWindowState(Qt::WindowNoState);
    raise();
    activateWindow();
}

void MainWindow::bringToForeground(std::uintptr_t nativeWindow) {
    // QWidget::find knows just the widgets of this process, so any other handle gives null and
    // nothing happens. The handle may be that of a child widget, hence the step to its top-level
    // window.
    if (QWidget* widget = QWidget::find(WId(nativeWindow))) {
        widget->window()->raise();
        widget->window()->activateWindow();
    }
}

} // namespace shell::ui
