// The three toolbars in their strip, the recent-file menu, both stored in
// the workspace, and the background popup of the MDI area.
#include <QIcon>
#include <QMdiSubWindow>
#include <QMouseEvent>

#include "main_window.h"

#include "displays/led_switch.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "services/twips.h"

namespace shell::ui {

namespace {

// The key serves three ends: it names the picture, becomes the action's object name and is the
// command passed to DispatchToolCommand, where an unknown key does nothing. For a separator it is
// only the object name.
struct Button {
    const char* key;
    const char* tip; // nullptr: a separator
};

const Button standardButtons[] = {
    {"Space1", nullptr},
    {"ChannelsList", "Show Channels List"},
    {"Playback", "Script Playback Dialog"},
    {"Space2", nullptr},
    {"Statistics", "Run statistics on selected channels"},
    {"Calculator", "Use Signal Calculator "},
    {"Space3", nullptr},
    {"TimeHistory", "Time History DataMode"},
    {"BurstHistory", "Burst History DataMode"},
    {"PeakValley", "Sequential Peak Valley DataMode"},
    {"PVMatrix", "Peak-Valley Matrix DataMode"},
    {"Rainflow", "Rainflow Matrix DataMode"},
    {"TimeAtLevel", "Time At Level Matrix DataMode"},
    {"Space4", nullptr},
    {"Filter", "Digital Filter Design"},
    {"AutoPower", "AutoPower Spectrum Analysis"},
};
const Button optionButtons[] = {
    {"Space1", nullptr},           {"TestControl", "Control Field Computers"},
    {"FFT", "FFT Analysis"},       {"IFFT", "Inverse FFT Analysis"},
    {"Resample", "Resampling"},    {"FRF", "Frequency Response Analysis"},
    {"Space2", nullptr},           {"Rosette", "Rosette Analysis"},
    {"Space3", nullptr},           {"StrainLife", "Strain Life"},
    {"StressLife", "Stress Life"}, {"LoadLife", "Load Life"},
    {"WeldLife", "Weld (BS5400)"}, {"CrackGrowth", "Crack Growth"},
};

// Each button's picture, drawn for the program and built into it.
QIcon buttonIcon(const QString& key) {
    // The key goes into the resource path as it stands, so "FFT" needs a picture at
    // ":/toolbar/FFT.svg".
    return QIcon(":/toolbar/" + key + ".svg");
}

// Whether a toolbar has a button to show: separators and the status box,
// which nothing draws into, do not count.
bool hasVisibleButtons(const QToolBar* bar) {
    // The status box is known by the object name of its action, set in createToolbars; changing
    // the name in one place only would make the Test Control toolbar count as filled while its
    // LEDs are hidden.
    for (const QAction* action : bar->actions())
        if (action->isVisible() && !action->isSeparator() && action->objectName() != "StatusBOX1")
            return true;
    return false;
}

} // namespace

// Runs once from the constructor, after mdi_ exists: filling a toolbar already sends events to
// eventFilter, which dereferences mdi_. The toolbars are plain children of toolPicture_, not
// docked by QMainWindow, so Qt gives them no place and placeToolbars must do it.
void MainWindow::createToolbars() {
    toolPicture_ = new QWidget(this);
    toolPicture_->setObjectName("ToolPicture");
    toolPicture_->hide();
    const char* names[] = {"Standard", "Options", "Test Control"};
    for (int i = 0; i < 3; ++i) {
        auto* bar = new QToolBar(names[i], toolPicture_);
        bar->setObjectName(QString("AllToolbar%1").arg(i));
        // Qt's own moving is off because eventFilter does the dragging through toolbars_.
        bar->setMovable(false);
        bar->setIconSize(QSize(16, 16));
        // The filter serves both the dragging of the bar and the new layout after its actions
        // change.
        bar->installEventFilter(this);
        allToolbar_[i] = bar;
    }
    // The table is taken by reference to its array, so the loop knows its length: 16 entries for
    // the standard buttons, 14 for the options.
    auto fill = [this](QToolBar* bar, const auto& buttons) {
        for (const Button& b : buttons) {
            QAction* action;
            if (!b.tip) {
                action = bar->addSeparator();
            } else {
                action = bar->addAction(buttonIcon(b.key), QString(b.tip).trimmed());
                action->setToolTip(b.tip);
                // The lambda keeps its own copy of the key and so does not depend on the loop
                // variable.
                std::string key = b.key;
                connect(action, &QAction::triggered, this,
                        [this, key] { DispatchToolCommand(key); });
            }
            action->setObjectName(b.key);
        }
    };
    fill(allToolbar_[0], standardButtons);
    fill(allToolbar_[1], optionButtons);
    // The Test Control toolbar: the data lamp's place and the five LED
    // buttons, hidden until the test-control panel shows them.
    allToolbar_[2]->addWidget(new QWidget)->setObjectName("StatusBOX1");
    static const char* const captions[5] = {"F5   Status", "F6 Preview", "F7 Record", "F8 Monitor",
                                            "F9    Next"};
    for (int i = 0; i < 5; ++i) {
        auto* led = new displays::LedSwitch(captions[i]);
        // Twips are 1/1440 inch: at 96 dpi 15 of them make a pixel, which gives 81 pixels by 17 +
        // 6 = 23.
        led->setFixedSize(twips(led, 1215), twips(led, 255) + 6);
        if (i == 0 || i == 4)
            led->setIndicatorSize(1, 1);
        // Inside a QToolBar a widget is shown and hidden through the action addWidget returns, not
        // through the widget itself. That is why the actions are kept beside the LEDs.
        QAction* action = allToolbar_[2]->addWidget(led);
        action->setObjectName(QString("ledButton%1").arg(i));
        action->setVisible(false);
        ledButtons_[std::size_t(i)] = led;
        ledActions_[std::size_t(i)] = action;
        connect(led, &displays::LedSwitch::pressed, this, [this, i] { LedCommand(i); });
    }
}

// Takes the panel's state for one LED; an index outside 0 to 4 is ignored. The button is updated
// first, then the stored state, then the menu entries, since ledReady reads both the button's
// visibility and the stored state.
void MainWindow::SetLed(int index, bool enabled, bool lit, uint32_t colour) {
    if (index < 0 || index > 4)
        return;
    displays::LedSwitch* led = ledButtons_[std::size_t(index)];
    led->setBodyColour(colour);
    led->setEnabled(enabled);
    led->setLit(lit);
    QAction* action = ledActions_[std::size_t(index)];
    // Only the first call for an LED changes the layout. Nothing here hides it again; a disabled
    // LED stays in its row.
    if (!action->isVisible()) {
        action->setVisible(true);
        placeToolbars();
    }
    ledEnabled_[std::size_t(index)] = enabled;
    // The Status LED is usable exactly while a network is loaded, so it
    // governs every entry.
    for (int i = 0; i < 5; ++i)
        if (QAction* entry = ledEntries_[std::size_t(i)])
            entry->setEnabled(ledReady(i));
}

bool MainWindow::ledReady(int index) const {
    // F5 to F9 run while their LED shows and a network is loaded, also while
    // that LED itself is off (F7 from a preview records): the panel's command
    // then acts by the network status. With no network they do nothing.
    const QAction* button = ledActions_[std::size_t(index)];
    // The test uses entry 0, not the index: with F5 enabled and F7 disabled but shown, ledReady(2)
    // is true. The pointer is null until createToolbars has run, and createMenus runs before it.
    return button && button->isVisible() && ledEnabled_[0];
}

// Carries the state of toolbars_ over to the widgets. The empty flags must be set before Arrange,
// and the positions are read only after it. Whoever changes toolbars_ calls this to make the
// change visible.
void MainWindow::placeToolbars() {
    // A toolbar whose buttons are all hidden (the Test Control one until its
    // panel shows the LEDs) would leave an empty band: it takes no row.
    for (int i = 0; i < 3; ++i)
        toolbars_[i].empty = !hasVisibleButtons(allToolbar_[i]);
    toolbars_.Arrange();
    for (int i = 0; i < 3; ++i) {
        QToolBar* bar = allToolbar_[i];
        const ToolbarLayout::Toolbar& t = toolbars_[i];
        bar->setProperty("Tag", t.tag);
        bar->setVisible(toolbars_.Shown(i));
        // No Qt layout sizes these bars, so each is fitted to its contents here, after buttons may
        // have come or gone.
        bar->adjustSize();
        bar->move(twips(bar, int(t.left)), twips(bar, int(t.top)));
    }
    // The strip's height is fixed from the rows; the window's layout leaves the rest to the MDI
    // area, which therefore shrinks or grows with them.
    toolPicture_->setFixedHeight(twips(toolPicture_, int(toolbars_.stripHeight())));
    toolPicture_->setVisible(toolbars_.stripShown);
    // The View checks follow the visible flag, while the bars themselves follow Shown.
    for (int i = 0; i < 3; ++i)
        viewToolbar_[i]->setChecked(toolbars_[i].visible);
}

// Returns exactly n entries, padded with empty strings, so callers may index the result without
// asking its size. A stored list of 3 read with n = 5 gives two empty entries at the end; no
// workspace gives five.
std::vector<std::string> MainWindow::workspaceList(const char* property, int n) const {
    std::vector<std::string> values;
    const KeloHandle ws = objects::context().workspace;
    // A new workspace may hold a shorter list: read only what is there.
    const int32_t size = ws ? objects::modKELOapi::GetPropSize(ws, property, "", -1) : 0;
    for (int i = 0; i < n; ++i)
        values.push_back(i < size ? objects::modKELOapi::GetPropString(ws, property, "", i, "")
                                  : std::string());
    return values;
}

void MainWindow::setWorkspaceList(const char* property, const std::vector<std::string>& values) {
    const KeloHandle ws = objects::context().workspace;
    if (!ws)
        return;
    // Writes just the indexes it is given: three values over a stored list of five leave entries 3
    // and 4 as they were. To clear an entry, pass an empty string in its place.
    for (std::size_t i = 0; i < values.size(); ++i)
        objects::modKELOapi::SetPropString(ws, property, "", int32_t(i), values[i]);
}

void MainWindow::LoadAllToolbars() {
    // The strip is as wide as the window; toolbars are measured in twips.
    toolbars_.stripWidth = pixelsToTwips(this, std::max(width(), 640));
    // The widths must be known before placeToolbars arranges the rows.
    for (int i = 0; i < 3; ++i)
        toolbars_[i].width = pixelsToTwips(this, allToolbar_[i]->sizeHint().width());
    toolbars_.Load(workspaceList("ToolbarTags", 3));
    placeToolbars();
}

// Puts the tags into the workspace. closeEvent calls it ahead of SaveSession, and skips it in the
// viewer interface.
void MainWindow::SaveToolbarLayout() {
    toolbars_.SetViewChecks();
    setWorkspaceList("ToolbarTags", toolbars_.SaveTags());
}

// Changes the permission and the View entry but does not lay the rows out; the bars follow at the
// next placeToolbars.
void MainWindow::SetToolbarAllowed(int index, bool allowed) {
    toolbars_.SetAllowed(index, allowed);
    if (index >= 0 && index < 3)
        viewToolbar_[index]->setVisible(allowed);
}

void MainWindow::SetViewChecks() {
    updateChannelsListCheck();
    // One analysis of type "Playback" is enough to tick Script Player; without a session or
    // analyses the tick is removed.
    bool playback = false;
    if (session_ && session_->app && session_->app->Analyses)
        for (const auto& a : session_->app->Analyses->members())
            playback = playback || a->AnalysisType() == "Playback";
    if (QAction* player = menuEntry({"&View", "Script Player"}))
        player->setChecked(playback);
    toolbars_.SetViewChecks();
    placeToolbars();
}

void MainWindow::toggleToolbar(int index) {
    toolbars_.Toggle(index);
    placeToolbars();
}

void MainWindow::updateChannelsListCheck() {
    if (QAction* list = menuEntry({"&View", "Channels List"}))
        list->setChecked(chanListWindow_ && !chanListWindow_->isHidden());
}

// Watches the channel list window, the MDI viewport and the three toolbars. It only looks on: no
// branch returns true to swallow an event.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The user's close of the list only hides it: the check follows it.
    if (watched == chanListWindow_ && chanListWindow_ &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        updateChannelsListCheck();
    if (watched == mdi_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton)
            BackgroundPopup(mouse->position().toPoint());
        // The press still goes on to the MDI area after the popup has closed.
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (watched != allToolbar_[i])
            continue;
        // Buttons shown or hidden (the LEDs by the test-control panel): lay
        // the rows out again once the toolbar has taken the change.
        if ((event->type() == QEvent::ActionChanged || event->type() == QEvent::ActionAdded ||
             event->type() == QEvent::ActionRemoved) &&
            toolbars_.stripShown && !toolbarsPending_) {
            // Several changes in a row share one layout: while a call is queued, further action
            // events add none.
            toolbarsPending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the layout, so an action change raised by placeToolbars
                    // itself can queue another pass.
                    toolbarsPending_ = false;
                    placeToolbars();
                },
                Qt::QueuedConnection);
        }
        // Only mouse events are QMouseEvents: the others are not cast.
        const bool isMouse = event->type() == QEvent::MouseButtonPress ||
                             event->type() == QEvent::MouseMove ||
                             event->type() == QEvent::MouseButtonRelease;
        if (!isMouse)
            continue;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool enabled = !session_ || session_->state.mainFrmEnabled;
        // A drag starts with the left button alone, while the moves below only need it among those
        // held. The enabled state is asked only here, so a drag already begun goes on if the
        // window is disabled.
        if (event->type() == QEvent::MouseButtonPress && mouse->buttons() == Qt::LeftButton &&
            enabled) {
            dragging_ = true;
            toolbars_.BeginDrag(i, pixelsToTwips(this, mouse->position().x()),
                                pixelsToTwips(this, mouse->position().y()));
        } else if (event->type() == QEvent::MouseMove && dragging_ &&
                   (mouse->buttons() & Qt::LeftButton)) {
            // The position is relative to the bar, which placeToolbars then moves; the next event
            // is measured from its new place.
            toolbars_.DragTo(i, pixelsToTwips(this, mouse->position().x()),
                             pixelsToTwips(this, mouse->position().y()));
            placeToolbars();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            dragging_ = false;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Writes the compacted list back before filling the menu, because openRecentFile looks its path up
// by index in the workspace: menu row and stored entry must match. The code below needs five
// entries in the result.
void MainWindow::GetRecentFiles() {
    const std::vector<std::string> kept = CompactRecentFiles(workspaceList("RecentFiles", 5));
    setWorkspaceList("RecentFiles", kept);
    recentMenu_->setEnabled(!kept.front().empty());
    if (kept.front().empty())
        return;
    for (int i = 0; i < 5; ++i) {
        recentFile_[i]->setText(QString::number(i + 1) + " " + QString::fromStdString(kept[i]));
        recentFile_[i]->setVisible(!kept[i].empty());
    }
}

// The index must be 0 to 4. The path comes from the workspace, as the menu text has a number in
// front.
void MainWindow::openRecentFile(int index) {
    if (!session_ || !session_->app || !session_->app->ChannelsList)
        return;
    const std::string path = workspaceList("RecentFiles", 5)[index];
    if (path.empty())
        return;
    const KeloHandle ws = objects::context().workspace;
    // With ReplaceCurrentFiles set the list is emptied first; otherwise, or without a workspace,
    // the file joins the channels already there.
    if (ws && vb::CBool(objects::modKELOapi::GetPropBool(ws, "ReplaceCurrentFiles", "", -1, false)))
        session_->app->ChannelsList->Clear();
    if (!session_->app->ChannelsList->AddFile(path))
        return;
    // Reached only when the file was added, so a failed one does not change the order. The list is
    // read afresh, then the menu is rebuilt from what was stored.
    setWorkspaceList("RecentFiles", AddRecentEntry(workspaceList("RecentFiles", 5), path));
    GetRecentFiles();
}

bool MainWindow::debugMessages() const {
    return session_ && session_->state.flags.debugMessages;
}

void MainWindow::setDebugMessages(bool on) {
    if (session_)
        session_->state.flags.debugMessages = on;
}

void MainWindow::BackgroundPopup(QPoint at) {
    if (!session_)
        return;
    auto history = session_->state.historyObject;
    bool recording = false;
    if (history && history->Handle()) {
        vb::Variant v =
            objects::modKELOapi::GetPropBool(history->Handle(), "HistorySwitch", "", -1, false);
        // Anything but a Boolean counts as not recording.
        recording = v.type() == vb::VarType::Boolean && vb::CBool(v);
    }
    popup_.NewPopupMenu();
    popup_.AddPopupItem("ClosePlotWindows", "Close Plot Windows");
    popup_.AddPopupItem("Space", "-");
    popup_.AddPopupItem("Selected", "Show Selected Channels");
    popup_.AddPopupItem("DebugFlag", "Debug Messages", debugMessages());
    popup_.AddPopupItem("Space", "-");
    popup_.AddPopupItem("HistorySwitch", "Record History", recording);
    popup_.AddPopupItem("HistorySave", "Save History");
    popup_.AddPopupItem("HistoryShow", "Show History");
    popup_.AddPopupItem("Space", "-");
    popup_.AddPopupItem("UserIcon", "New Shortcut...");
    popup_.ShowPopupMenu(*session_->ui);
    // Read once the menu has returned. A key that matches no branch below does nothing.
    const std::string& key = popup_.PopupKey();
    if (key == "DebugFlag") {
        setDebugMessages(!debugMessages());
    } else if (key == "HistorySwitch") {
        // The handle is tested again since the menu has run in between. The value written is the
        // opposite of the one shown ticked in the menu.
        if (history && history->Handle())
            objects::modKELOapi::SetPropBool(history->Handle(), "HistorySwitch", "", -1,
                                             vb::Variant(!recording));
    } else if (key == "Selected") {
        auto& selected = session_->app->SelectedChannels;
        if (!selected || selected->Count() == 0)
            return;
        // Builds the selection source, one numbered line for each channel from 1, such as "Chan1="
        // with file name, dash and channel name, then the two X limits.
        std::string text = selected->SelectionSource + "\r\n";
        int i = 1;
        for (const auto& channel : selected->members())
            text += "Chan" + std::to_string(i++) + "=" + channel->text("FileName") + "-" +
                    channel->text("ChanName") + "\r\n";
        text += "XLower=" + vb::CStr(vb::Variant(selected->XLower())) + "\r\n";
        text += "XUpper=" + vb::CStr(vb::Variant(selected->XUpper())) + "\r\n";
        session_->ui->MessageBox(text, Buttons::Ok, titleDefault);
    } else if (key == "ClosePlotWindows") {
        CloseAllWindows();
    } else if (key == "HistoryShow") {
        ShowHistory();
    } else if (key == "HistorySave") {
        SaveHistory();
    } else if (key == "UserIcon") {
        // The point is in viewport pixels, as eventFilter passes it, and the shortcut's place is
        // in twips: at 96 dpi, 100 pixels become 1500.
        NewShortcutAt(*session_->app, pixelsToTwips(this, at.x()), pixelsToTwips(this, at.y()));
    }
}

} // namespace shell::ui
