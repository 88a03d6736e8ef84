// The main window's plot and table commands, the deferred close of plot,
// text and table windows, Copy and Select All on the active window, and the
// plots that open with a start file.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include <filesystem>
#include <vector>

#include "analysis/analysis_collection.h"
#include "channels/chan_list_window.h"
#include "frm_plot.h"
#include "grid_child_window.h"
#include "main_window.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/plot.h"
#include "plots/plot_commands.h"
#include "plots/plots_collection.h"
#include "plots/tables.h"
#include "plots/text_windows.h"
#include "services/window_keys.h"
#include "shell/application.h"
#include "shell/file_save_as.h"
#include "vbrt/conversions.h"

namespace shell::ui {

bool MainWindow::runPlotCommand(const std::string& key) {
    const plots::SelectedCommand command = plots::SelectedPlotCommand(key);
    if (!command)
        return false;
    if (session_ && session_->app)
        runGuarded(command);
    return true;
}

void MainWindow::closeQueuedPlot(const std::string& key) {
    if (session_ && session_->app && session_->app->Plots)
        runGuarded([&] { plots::closeQueuedPlot(*session_->app->Plots, key); });
}

bool MainWindow::closeQueuedGridWindow(const std::string& key) {
    if (!session_ || !session_->app)
        return false;
    Application& app = *session_->app;
    const std::string kind = key.substr(0, 4);
    // A key that is no longer there was closed meanwhile.
    if (kind == "Text" && app.TextWins) {
        if (app.TextWins->find(key))
            runGuarded([&] { app.TextWins->Remove(vb::Variant(key)); });
        return true;
    }
    if (kind == "Tabl" && app.Tables) {
        if (app.Tables->find(key))
            runGuarded([&] { app.Tables->Remove(vb::Variant(key)); });
        return true;
    }
    return false;
}

bool MainWindow::describeGridWindow(QWidget* child, ActiveWindowInfo& info) {
    auto* grid = qobject_cast<plots::ui::GridChildWindow*>(child);
    if (!grid)
        return false;
    info.formName = grid->objectName().toStdString();
    info.key = grid->key;
    info.cellsSelected = grid->egrid->Selected();
    return true;
}

bool MainWindow::describePlot(QWidget* child, ActiveWindowInfo& info) {
    auto* plot = qobject_cast<plots::ui::frmPlot*>(child);
    if (!plot)
        return false;
    info.formName = "frmPlot";
    info.key = plot->key;
    try {
        info.editState = plot->view().EditAllowed();
    } catch (const vb::Error&) {
        info.editState = "None";
    }
    return true;
}

std::shared_ptr<plots::Plot> MainWindow::activePlot() const {
    if (!session_ || !session_->app || !session_->app->Plots)
        return nullptr;
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    auto* plot = sub ? qobject_cast<plots::ui::frmPlot*>(sub->widget()) : nullptr;
    if (!plot)
        return nullptr;
    try {
        return session_->app->Plots->Item(vb::Variant(plot->key));
    } catch (const vb::Error&) {
        return nullptr;
    }
}

void MainWindow::runGuarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const vb::Error& e) {
        if (session_)
            session_->ui->MessageBox(e.what(), Buttons::Ok, "Tazmero");
    }
}

void MainWindow::plotStartChannels() {
    if (!session_ || !session_->app || !session_->app->ChannelsList)
        return;
    Application& app = *session_->app;
    runGuarded([&] {
        for (const auto& c : app.ChannelsList->members()) {
            if (!plots::PreferredCommand(*c).empty())
                plots::PreferredPlot(c);
            else
                plots::SinglePlot(c);
        }
    });
    arrangeStartPlots();
    startPlotsBeforeToolbars_ = true;
}

namespace {

// Lays the windows out in a grid over the room, row by row. A window never
// gets less than its least size: where the room is too small for that it
// overlaps a neighbour and is moved back into the room. The work area's own
// tiling would leave such windows past its edges.
void tileInRoom(const std::vector<QMdiSubWindow*>& windows, const QRect& room) {
    const int n = int(windows.size());
    if (n == 0)
        return;
    const int columns = int(std::ceil(std::sqrt(double(n))));
    const int rows = (n + columns - 1) / columns;
    const int width = room.width() / columns, height = room.height() / rows;
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[std::size_t(i)];
        if (w->isMaximized() || w->isMinimized())
            w->showNormal();
        const QSize size = QSize(width, height).expandedTo(w->minimumSizeHint());
        const int left = std::max(room.left(), std::min(room.left() + (i % columns) * width,
                                                        room.right() + 1 - size.width()));
        const int top = std::max(room.top(), std::min(room.top() + (i / columns) * height,
                                                      room.bottom() + 1 - size.height()));
        w->setGeometry(QRect(QPoint(left, top), size));
    }
}

} // namespace

// The start plots share the work area beside or below the other windows
// (the channel list), in a grid, so each is seen whole; where the others
// take more than half both ways, all share the area in one grid.
void MainWindow::arrangeStartPlots() {
    QMdiArea* area = mdiArea();
    std::vector<QMdiSubWindow*> plotWindows, shown;
    QRect others;
    for (QMdiSubWindow* w : area->subWindowList()) {
        const bool plot = qobject_cast<plots::ui::frmPlot*>(w->widget()) != nullptr;
        if (plot)
            plotWindows.push_back(w);
        else if (w->isVisible())
            others = others.united(w->geometry());
        if (plot || (w->isVisible() && !w->isMinimized()))
            shown.push_back(w);
    }
    QRect room = area->viewport()->rect();
    if (plotWindows.empty())
        return;
    if (!others.isEmpty() && others.right() < room.width() / 2)
        room.setLeft(others.right() + 1);
    else if (!others.isEmpty() && others.bottom() < room.height() / 2)
        room.setTop(others.bottom() + 1);
    else if (!others.isEmpty()) {
        tileInRoom(shown, room);
        return;
    }
    tileInRoom(plotWindows, room);
}

void MainWindow::ArrangeWindows(const std::string& mode) {
    // The channel list and the test-control panel sit out of the arrangement;
    // analysis dialogs are hidden for it and all shown again after.
    const bool listShown = chanListWindow_ && chanListWindow_->isVisible();
    if (chanListWindow_)
        chanListWindow_->hide();
    const bool panelShown = panelWindow_ && panelWindow_->isVisible();
    if (panelWindow_)
        panelWindow_->hide();
    Application* app = session_ ? session_->app.get() : nullptr;
    if (app && app->Analyses)
        for (const auto& a : app->Analyses->members())
            runGuarded([&] { a->setVisible(false); });
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (w->isVisible() && !w->isMinimized())
            windows.push_back(w);
    const QRect room = mdi_->viewport()->rect();
    const int n = int(windows.size());
    if (mode == "Cascade" && n > 0) {
        // Each window three quarters of the room, one title bar below and
        // right of the one before (the area's own cascade sizes windows by
        // their size hints: a plot has none and shrank to its title bar).
        const int step = std::max(8, windows.front()->style()->pixelMetric(
                                         QStyle::PM_TitleBarHeight, nullptr, windows.front()));
        const int width = std::max(room.width() * 3 / 4, 1);
        const int height = std::max(room.height() * 3 / 4, 1);
        const int fit =
            std::max(1, std::min(room.width() - width, room.height() - height) / step + 1);
        for (int i = 0; i < n; ++i) {
            QMdiSubWindow* w = windows[std::size_t(i)];
            w->showNormal();
            const int offset = (i % fit) * step;
            w->setGeometry(room.left() + offset, room.top() + offset, width, height);
        }
    } else if ((mode == "Horizontal" || mode == "Vertical") && n > 0) {
        // Horizontal: full-width bands one above the other; Vertical: side by side.
        const bool bands = mode == "Horizontal";
        for (int i = 0; i < n; ++i) {
            QMdiSubWindow* w = windows[std::size_t(i)];
            w->showNormal();
            if (bands) {
                const int top = room.top() + room.height() * i / n;
                w->setGeometry(room.left(), top, room.width(),
                               room.top() + room.height() * (i + 1) / n - top);
            } else {
                const int left = room.left() + room.width() * i / n;
                w->setGeometry(left, room.top(), room.left() + room.width() * (i + 1) / n - left,
                               room.height());
            }
        }
    }
    if (app && app->Analyses)
        for (const auto& a : app->Analyses->members())
            runGuarded([&] { a->setVisible(true); });
    if (chanListWindow_ && listShown)
        chanListWindow_->show();
    if (panelWindow_ && panelShown)
        panelWindow_->show();
    if (app && app->Plots)
        for (const auto& p : app->Plots->members())
            runGuarded([&] { p->ZOrder(0); });
}

} // namespace shell::ui

namespace shell::ui {

void MainWindow::setChannelList(channels::frmChanList* list, QMdiSubWindow* window) {
    if (chanListWindow_)
        chanListWindow_->removeEventFilter(this);
    chanList_ = list;
    chanListWindow_ = window;
    if (chanListWindow_)
        chanListWindow_->installEventFilter(this);
    // A script's ChannelsList.SetFocus does what F2 does. The window outlives
    // the session, so the session may hold it.
    if (session_)
        session_->onFocusChannelList =
            list ? std::function<void()>([this] { DispatchToolCommand("ChannelsList"); }) : nullptr;
    updateChannelsListCheck();
}

void MainWindow::setTestControlPanel(QMdiSubWindow* window, std::function<void()> recordPosition) {
    panelWindow_ = window;
    recordPanelPosition_ = std::move(recordPosition);
}

void MainWindow::RecordWindowPositions() {
    // A quiet run never showed the list: its place is not the user's.
    if (chanList_ && chanListWindow_ && !quiet())
        chanList_->RecordPosition(*chanListWindow_);
    if (recordPanelPosition_)
        recordPanelPosition_();
}

void MainWindow::markWindow(const std::string& key, bool active) {
    if (key == "ChanList") {
        if (chanList_)
            chanList_->SetSelectedState(active);
        return;
    }
    if (!session_ || !session_->app || !session_->app->Plots)
        return;
    // A plot without a window (a quiet run) or one going away keeps its caption.
    for (const auto& p : session_->app->Plots->members())
        if (p->Key == key) {
            try {
                p->MarkActive(active);
            } catch (const vb::Error&) {
            }
        }
}

void MainWindow::ShowWindowKeys() {
    if (session_)
        session_->ui->MessageBox(windowKeys().KeysText(), Buttons::Ok, titleDefault);
}

void MainWindow::OpenDataFiles() {
    if (!session_)
        return;
    const std::vector<std::string> opened = modMain::OpenDataFiles(*session_);
    if (opened.empty())
        return;
    // The last file opened becomes the first recent file; of a thousand
    // opened at once only the last five stay in the list.
    constexpr std::size_t kRecent = 5;
    for (std::size_t i = opened.size() > kRecent ? opened.size() - kRecent : 0; i < opened.size();
         ++i)
        setWorkspaceList("RecentFiles",
                         AddRecentEntry(workspaceList("RecentFiles", kRecent), opened[i]));
    GetRecentFiles();
    // The new files show whole: the filter box goes back to all channels.
    if (chanList_)
        chanList_->ResetFilterMode();
    session_->UpdateChannelList(0);
    if (chanListWindow_ && !chanListWindow_->isVisible())
        chanListWindow_->show();
}

void MainWindow::CopyActiveWindow() {
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    if (!sub)
        return;
    if (auto plot = activePlot()) {
        runGuarded([&] { plot->MetaFileToClipboard(0, 0, "Pixels"); });
    } else if (chanList_ && sub->widget() == chanList_) {
        chanList_->ChanListToClipboard();
    } else {
        runGuarded([&] { onActiveGridWindow([](auto& object) { object.CopyCells(); }); });
    }
}

void MainWindow::SelectAllActiveWindow() {
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    if (sub && chanList_ && sub->widget() == chanList_)
        chanList_->SelectAllChannels();
    else if (sub)
        runGuarded([&] { onActiveGridWindow([](auto& object) { object.SelectAll(); }); });
}

template <class F> void MainWindow::onActiveGridWindow(F f) {
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    auto* grid = sub ? qobject_cast<plots::ui::GridChildWindow*>(sub->widget()) : nullptr;
    if (!grid || !session_ || !session_->app)
        return;
    // Found by the key the window-state tick recorded last.
    Application& app = *session_->app;
    if (grid->objectName() == "frmTable" && app.Tables) {
        if (auto table = app.Tables->find(activeWindowKey_))
            f(*table);
    } else if (grid->objectName() == "frmTextWin" && app.TextWins) {
        if (auto win = app.TextWins->find(activeWindowKey_))
            f(*win);
    }
}

void MainWindow::CloseAllWindows() {
    if (!session_ || !session_->app)
        return;
    Application& app = *session_->app;
    runGuarded([&] {
        if (app.Plots)
            app.Plots->Clear();
        if (app.TextWins)
            app.TextWins->Clear();
        if (app.Tables)
            app.Tables->Clear();
    });
}

} // namespace shell::ui
