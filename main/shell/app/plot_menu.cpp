// The main window's plot commands, the close tick of plot windows, and the
// plots that open with a start file.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include <QTimer>
#include <cmath>

#include "frm_plot.h"
#include "main_window.h"
#include "plots/plot_commands.h"
#include "plots/plots_collection.h"

namespace shell::ui {

namespace {

// The selection, or every channel of the main list when nothing is selected.
void selectListWhenEmpty(Application& app) {
    if (app.SelectedChannels->Count() > 0 || !app.ChannelsList)
        return;
    for (const auto& c : app.ChannelsList->members())
        app.SelectedChannels->Add(vb::Variant(vb::ObjectRef(c)));
}

} // namespace

void MainWindow::createPlotMenu(QMenu* display) {
    struct Entry {
        const char* text;
        void (*command)();
    };
    const Entry entries[] = {
        {"&Single Plot", plots::SinglePlotSelected},
        {"&Over Plot", plots::OverPlotSelected},
        {"&Multi Plot", plots::MultiPlotSelected},
        {"Cross Plot", plots::XYPlotSelected},
        {"XYXY Over Plot", plots::XYXYOverPlotSelected},
        {"XYXY Multi Plot", plots::XYXYMultiPlotSelected},
        {"&Preferred Plot", plots::PreferredPlotSelected},
    };
    for (const Entry& e : entries)
        connect(display->addAction(e.text), &QAction::triggered, this, [this, command = e.command] {
            if (!session_ || !session_->app)
                return;
            selectListWhenEmpty(*session_->app);
            runGuarded([command] { command(); });
        });
    // The deferred close of plot windows: one queued key per tick.
    auto* closeTimer = new QTimer(this);
    connect(closeTimer, &QTimer::timeout, this, [this] {
        if (!session_ || !session_->app || session_->state.pendingCloses.empty())
            return;
        const std::string key = session_->state.pendingCloses.take();
        if (key.rfind("Plot", 0) == 0 && session_->app->Plots)
            runGuarded([&] { plots::closeQueuedPlot(*session_->app->Plots, key); });
    });
    closeTimer->start(100);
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
}

// The start plots share the work area beside or below the other windows
// (the channel list), in a grid, so each is seen whole.
void MainWindow::arrangeStartPlots() {
    QMdiArea* area = mdiArea();
    std::vector<QMdiSubWindow*> plotWindows;
    QRect others;
    for (QMdiSubWindow* w : area->subWindowList()) {
        if (qobject_cast<plots::ui::frmPlot*>(w->widget()))
            plotWindows.push_back(w);
        else if (w->isVisible())
            others = others.united(w->geometry());
    }
    QRect room = area->viewport()->rect();
    if (plotWindows.empty())
        return;
    if (!others.isEmpty() && others.right() < room.width() / 2)
        room.setLeft(others.right() + 1);
    else if (!others.isEmpty() && others.bottom() < room.height() / 2)
        room.setTop(others.bottom() + 1);
    else if (!others.isEmpty()) {
        area->tileSubWindows();
        return;
    }
    const int n = int(plotWindows.size());
    const int columns = int(std::ceil(std::sqrt(double(n))));
    const int rows = (n + columns - 1) / columns;
    const int width = room.width() / columns, height = room.height() / rows;
    for (int i = 0; i < n; ++i)
        plotWindows[std::size_t(i)]->setGeometry(room.left() + (i % columns) * width,
                                                 room.top() + (i / columns) * height, width,
                                                 height);
}

} // namespace shell::ui
