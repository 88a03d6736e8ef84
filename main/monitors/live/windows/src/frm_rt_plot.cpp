/*
 * Shows one monitor's live data in a window, inside an MDI area if there is one. The model decides
 * what to show and calls BuildDisplays, which turns a plan into widgets, and Relayout then places
 * them for the current tab. The lists of displays and tab containers keep a null at place 0, so
 * channel and tab numbers from 1 index them directly. Samples arrive through the drawing methods,
 * addressed by PlotId or channel. MonitorWindow passes the owner's calls to the form, and
 * MonitorWindowsInstallation connects both to the collection of plots.
 */
#include "monitorwindows/frm_rt_plot.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTabBar>

#include <cmath>
#include <stdexcept>

#include "controls/control_host.h"
#include "controls/form_helpers.h"
#include "displays/angular_gauge.h"
#include "displays/live_plot.h"
#include "displays/twips.h"
#include "monitors/live/rt_plot.h"
#include "monitorwindows/annunciator_cells.h"
#include "monitorwindows/monitor_layout.h"
#include "monitorwindows/option_dialogs.h"

namespace monitors {

namespace {

// A round lamp with a black outline, as the tab images are drawn.
QIcon lamp(QColor colour) {
    QPixmap pixmap(16, 15);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(2.5, 2, 11, 11));
    return QIcon(pixmap);
}

void applyAxis(displays::PlotAxis& axis, const AxisSetup& s) {
    axis.Min = s.min;
    axis.Span = s.span;
    axis.Title = s.title;
    axis.TitleVisible = s.titleShown;
    axis.ScaleType = s.logarithmic ? 1 : 0;
}

// Every trace data and setting of the plot from the plan.
void applyPlot(displays::LivePlot& plot, const PlotSetup& s) {
    // The XY plot is kept from one plan to the next, so the traces and data of the last plan have
    // to go first.
    plot.ClearAllData();
    plot.RemoveAllTraces();
    plot.setTitle(s.title);
    applyAxis(plot.XAxis(), s.x);
    applyAxis(plot.YAxis(), s.y);
    for (const TraceSetup& t : s.traces) {
        const int k = plot.AddTrace();
        displays::PlotTrace& trace = plot.Trace(k);
        trace.Name = t.name;
        trace.LinesVisible = t.lines;
        trace.MarkersVisible = t.markers;
        if (t.capacity)
            plot.setTraceCapacity(k, std::size_t(*t.capacity));
    }
}

template <class T> void dropAll(std::vector<T*>& list) {
    // Later: the display may be the one whose event led here.
    for (T* w : list)
        if (w) {
            w->hide();
            w->deleteLater();
        }
    // Back to the lone null at place 0, so the next display added is number 1 again.
    list.assign(1, nullptr);
}

} // namespace

frmRTPlot::frmRTPlot(RTPlot& owner, QMdiArea* area)
    : TabStrip1(new QTabBar(this)), contain(1, nullptr), rt(1, nullptr), ov(1, nullptr),
      an(1, nullptr), ang(1, nullptr), model_(owner, *this, *this) {
    setObjectName("frmRTPlot");
    setWindowTitle("Strip Chart");
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    AlarmArray = {lamp(QColor(0xC0, 0xC0, 0xC0)), lamp(Qt::yellow), lamp(Qt::red)};
    TabStrip1->hide();
    TabStrip1->setFocusPolicy(Qt::NoFocus);
    TabStrip1->setExpanding(false);
    watch(TabStrip1);
    // The tab bar counts from 0 and the model from 1. An emptied bar reports -1, which would reach
    // the model as tab 0.
    connect(TabStrip1, &QTabBar::currentChanged, this,
            [this](int index) { guarded("Tab", [&] { model_.TabClicked(int16_t(index + 1)); }); });
    resize(sizeHint());
    if (area) {
        // addSubWindow puts the form inside a frame of its own, which stays hidden until
        // ShowWindow.
        QMdiSubWindow* sub = area->addSubWindow(this);
        sub->hide();
    }
}

frmRTPlot::~frmRTPlot() {
    // The MDI frame goes with the window; it would stay empty otherwise.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // The form leaves the frame before the frame's deletion, which waits for the event loop.
        sub->hide();
        setParent(nullptr);
        sub->deleteLater();
    }
}

QSize frmRTPlot::sizeHint() const {
    return {displays::TwipsToPixels(kDesignWidth, this),
            displays::TwipsToPixels(kDesignHeight, this)};
}

// Moving, sizing, hiding and asking for the window state go through here, because in an MDI area
// the frame is what the user sees and moves. Without an area the form is its own frame.
QWidget* frmRTPlot::frame() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

const QWidget* frmRTPlot::frame() const {
    return const_cast<frmRTPlot*>(this)->frame();
}

void frmRTPlot::guarded(const char* what, const std::function<void()>& work) {
    RunGuarded(what, work);
}

void frmRTPlot::watch(QWidget* w) {
    // Keys go to the child that has the focus. The filter lets eventFilter offer them to the model
    // first.
    w->installEventFilter(this);
}

int32_t frmRTPlot::toTwips(int pixels) const {
    return RoundTwips(displays::PixelsToTwips(pixels, this));
}

void frmRTPlot::place(QWidget* w, double left, double top, double width, double height) {
    displays::SetGeometryTwips(*w, left, top, width, height);
}

// What the owner calls.

void frmRTPlot::ShowWindow(const std::string& caption) {
    const bool firstShow = !loaded_;
    if (!loaded_) {
        // Set before Load, so that a ShowWindow reached from within it does not load a second
        // time.
        loaded_ = true;
        model_.Load();
    }
    setWindowTitle(QString::fromStdString(caption));
    show();
    // Showing the form alone would leave a hidden MDI frame hidden. Without an area this is the
    // same widget again.
    frame()->show();
    // A new window opens where it is seen in full.
    if (firstShow)
        keepInsideArea();
    model_.RebuildIfWaiting();
}

void frmRTPlot::HideWindow() {
    frame()->hide();
}

bool frmRTPlot::IsVisible() const {
    return frame()->isVisible();
}

WindowState frmRTPlot::State() const {
    const QWidget* f = frame();
    // Tested first because Qt can report a window as minimized and maximized at once.
    if (f->isMinimized())
        return WindowState::Minimized;
    if (f->isMaximized())
        return WindowState::Maximized;
    return WindowState::Normal;
}

TwipsRect frmRTPlot::Geometry() const {
    const QRect g = frame()->geometry();
    return {displays::PixelsToTwips(g.x(), this), displays::PixelsToTwips(g.y(), this),
            displays::PixelsToTwips(g.width(), this), displays::PixelsToTwips(g.height(), this)};
}

void frmRTPlot::SetGeometry(const TwipsRect& rect) {
    QWidget* f = frame();
    f->move(displays::TwipsToPixels(rect.Left, this), displays::TwipsToPixels(rect.Top, this));
    f->resize(displays::TwipsToPixels(rect.Width, this),
              displays::TwipsToPixels(rect.Height, this));
    // A stored place (a setup's, one a script gave) may lie past the area the
    // main window has now, which a start script finds before its final size.
    keepInsideArea();
}

void frmRTPlot::keepInsideArea() {
    // A frame that is not visible is left where it was put, which is why ShowWindow calls this
    // after showing.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame()); sub && sub->isVisible()) {
        controls::KeepInsideArea(*sub);
        Relayout();
    }
}

void frmRTPlot::BringToFront() {
    QWidget* f = frame();
    // raise() only changes the stacking order. An MDI area must also be told which window is
    // active.
    f->raise();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(f); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
}

// The displays.

QWidget* frmRTPlot::containerFor(int32_t tab) {
    // Fills the list up to the tab asked for: tab 3 on a fresh form makes containers 1, 2 and 3.
    // Containers outlive the displays in them, since DropDisplays leaves them alone, and later
    // plans use them again.
    while (int32_t(contain.size()) <= tab) {
        auto* box = new QWidget(this);
        box->setAutoFillBackground(true);
        box->setFocusPolicy(Qt::StrongFocus);
        box->hide();
        watch(box);
        contain.push_back(box);
    }
    return contain[std::size_t(tab)];
}

void frmRTPlot::BuildDisplays(const DisplaySetup& plan) {
    DropDisplays();
    {
        // Removing and adding tabs changes the current index. Unblocked, that would call
        // TabClicked in the middle of the rebuild, with tabs and containers out of step.
        QSignalBlocker quiet(TabStrip1);
        while (TabStrip1->count() > 0)
            TabStrip1->removeTab(0);
        for (const std::string& caption : plan.tabs)
            TabStrip1->addTab(AlarmArray[0], QString::fromStdString(caption));
    }
    // Matches the grey icons just added. A state left from the last plan would make
    // SetTabAlarmImage skip an icon that does need setting.
    tabAlarms_.assign(plan.tabs.size(), 0);
    TabStrip1->setVisible(!plan.tabs.empty());
    for (std::size_t t = 1; t <= plan.tabs.size(); ++t)
        containerFor(int32_t(t));

    auto rightButton = [this](int button) {
        guarded("Live monitor", [&] { model_.MouseDown(button); });
    };
    auto newPlot = [&](const PlotSetup& s) {
        // Plots without a tab sit on the form itself. The Qt parent owns the widget, and dropAll
        // releases it earlier when the plan changes.
        auto* p = new displays::LivePlot(s.tab > 0 ? containerFor(s.tab) : this);
        connect(p, &displays::LivePlot::mouseDown, this, rightButton);
        watch(p);
        applyPlot(*p, s);
        p->show();
        return p;
    };
    // The plan lists strips in channel order, so rt[i] belongs to channel i and AppendPoint can
    // find it by number.
    for (const PlotSetup& s : plan.strips)
        rt.push_back(newPlot(s));
    for (const PlotSetup& s : plan.overlays)
        ov.push_back(newPlot(s));
    if (plan.xy) {
        // Made once and then only hidden or refilled. The connection belongs in this block, as
        // repeating it for each plan would report one mouse press several times.
        if (!xy) {
            xy = new displays::XYPlot(this);
            connect(xy, &displays::LivePlot::mouseDown, this, rightButton);
            watch(xy);
        }
        applyPlot(*xy, *plan.xy);
        xy->show();
    } else if (xy) {
        xy->hide();
    }
    for (const GaugeSetup& g : plan.gauges) {
        auto* gauge = new displays::AngularGauge(this);
        connect(gauge, &displays::AngularGauge::mouseDown, this, rightButton);
        watch(gauge);
        gauge->setScaleMin(g.min);
        gauge->setScaleMax(g.max);
        gauge->setLabel1(g.caption);
        gauge->setLabel2(g.units);
        place(gauge, 0, 0, kGaugeWidth, kGaugeHeight);
        gauge->show();
        ang.push_back(gauge);
    }
    // The first cell speaks for all, since planCells gives each cell of a plan the same strip
    // flag. Rows are placed right here, while tiles wait for layoutAnnunciators.
    if (!plan.cells.empty() && plan.cells.front().strip) {
        buildTableRows(plan);
    } else {
        for (const CellSetup& c : plan.cells) {
            // RightClick is passed on as button 2, the code the model gets for the right button.
            QWidget* cell = cells::MakeCell(this, [rightButton] { rightButton(2); });
            watch(cell);
            cells::SetUpTile(cell, c.channum, c.name, c.units);
            cell->show();
            an.push_back(cell);
        }
    }
}

void frmRTPlot::buildTableRows(const DisplaySetup& plan) {
    // Every row takes the widest name, number and units of the monitor.
    const QFontMetrics metrics(font());
    int32_t nameWidth = 0, numberWidth = 0, unitsWidth = 0;
    auto widen = [&](int32_t& width, const std::string& text) {
        width = std::max(width, toTwips(metrics.horizontalAdvance(QString::fromStdString(text))));
    };
    // A first pass over the cells, because no row can be set up before the widest texts are known.
    for (const CellSetup& c : plan.cells) {
        widen(nameWidth, c.name);
        widen(numberWidth, std::to_string(c.channum));
        widen(unitsWidth, c.units);
    }
    for (const CellSetup& c : plan.cells) {
        QWidget* cell = cells::MakeCell(
            containerFor(c.tab), [this] { guarded("Live monitor", [&] { model_.MouseDown(2); }); });
        watch(cell);
        cells::SetUpRow(cell, c.channum, c.name, c.units, nameWidth, numberWidth, unitsWidth);
        // Read after SetUpRow, which sizes the strip from its column widths.
        const double w = cells::WidthTwips(cell), h = cells::HeightTwips(cell);
        // Columns stand 100 twips apart: with w at 3000, column 2 starts at 6200. This is the
        // spacing TableCell uses for its rectangles.
        place(cell, (w + 100) * c.column, h * c.row, w, h);
        cell->show();
        an.push_back(cell);
    }
}

// Leaves xy and the tab containers in place, as BuildDisplays uses both again.
void frmRTPlot::DropDisplays() {
    dropAll(rt);
    dropAll(ov);
    dropAll(an);
    dropAll(ang);
}

int32_t frmRTPlot::DisplayCount() const {
    // Takes off the null at the head of each of the four lists: three strip charts give 4 + 1 + 1
    // + 1 - 4 = 3. The XY plot is not counted.
    return int32_t(rt.size() + ov.size() + an.size() + ang.size()) - 4;
}

void frmRTPlot::ClearPlots() {
    for (auto* list : {&rt, &ov})
        for (displays::LivePlot* p : *list)
            if (p)
                p->ClearAllData();
    if (xy)
        xy->ClearAllData();
}

void frmRTPlot::ShowTab(int16_t tab, bool select) {
    // The second test hides containers left over from an earlier plan that had more tabs.
    for (std::size_t i = 1; i < contain.size(); ++i)
        contain[i]->setVisible(int32_t(i) == tab && i <= std::size_t(model_.TabCount));
    if (tab >= 1 && std::size_t(tab) < contain.size()) {
        contain[std::size_t(tab)]->raise();
        // The container can still be invisible here when the window itself is not showing, and
        // then the focus stays where it is.
        if (contain[std::size_t(tab)]->isVisible())
            contain[std::size_t(tab)]->setFocus();
    }
    // If this changes the current tab, the bar emits currentChanged and the call comes back
    // through TabClicked.
    if (select)
        TabStrip1->setCurrentIndex(tab - 1);
}

// Layout.

void frmRTPlot::resizeEvent(QResizeEvent*) {
    guarded("Live monitor layout", [this] { Relayout(); });
}

void frmRTPlot::Relayout() {
    // The layouts for tabs and gauges may resize the window, and the resize event leads back here.
    // The flag stops that inner call.
    if (layingOut_ || !controls::IsNotMinimized(*this))
        return;
    layingOut_ = true;
    try {
        const std::string& kind = model_.Setup().mode;
        if (kind == "StripChart" || kind == "QuvStripChart")
            layoutStripCharts();
        else if (kind == "Overlay" || kind == "QuvOverlay" || kind == "QuvFFT")
            layoutOverlays();
        else if (kind == "Table" || kind == "TableAll")
            layoutTabFrame();
        else if ((kind == "XYPlot" || kind == "QuvXYPlot") && xy)
            place(xy, 0, 0, toTwips(width()), toTwips(height()));
        else if (kind == "Annunciator")
            layoutAnnunciators();
        else if (kind == "AngularGauge")
            layoutGauges();
    } catch (...) {
        // Cleared before the exception goes on, or one failed layout would block every later one.
        layingOut_ = false;
        throw;
    }
    layingOut_ = false;
}

bool frmRTPlot::layoutTabFrame() {
    QWidget* f = frame();
    // Comes before the sizes below are read, since it may change them.
    if (toTwips(f->height()) < kMinTabbedHeight)
        f->resize(f->width(), displays::TwipsToPixels(kMinTabbedHeight, this));
    // isHidden, not isVisible: the window itself may not show yet.
    const int tabsHigh = TabStrip1->isHidden() ? 0 : TabStrip1->sizeHint().height();
    TabStrip1->setGeometry(0, 0, width(), tabsHigh);
    // Only the current tab's container is fitted, so the others keep their old size until a
    // Relayout finds them current.
    const int16_t tab = model_.CurrentTab;
    if (tab >= 1 && std::size_t(tab) < contain.size())
        contain[std::size_t(tab)]->setGeometry(0, tabsHigh, width(),
                                               std::max(height() - tabsHigh, 0));
    return true;
}

void frmRTPlot::layoutStripCharts() {
    layoutTabFrame();
    const int32_t n = int32_t(rt.size()) - 1;
    const int16_t tab = model_.CurrentTab;
    if (n < 1 || tab < 1 || std::size_t(tab) >= contain.size())
        return;
    const QWidget* box = contain[std::size_t(tab)];
    // Every chart is placed from the current container's size, including charts on hidden tabs.
    // The loop counts on one place per channel, which StripChartPlaces gives when chansPerTab is
    // at least 1.
    const auto places = StripChartPlaces(n, model_.Setup().chansPerTab, toTwips(box->width()),
                                         toTwips(box->height()));
    for (int32_t i = 1; i <= n; ++i) {
        const DisplayRect& r = places[std::size_t(i - 1)];
        place(rt[std::size_t(i)], r.left, r.top, r.width, r.height);
    }
}

void frmRTPlot::layoutOverlays() {
    layoutTabFrame();
    const int16_t tab = model_.CurrentTab;
    if (tab < 1 || std::size_t(tab) >= contain.size())
        return;
    const QWidget* box = contain[std::size_t(tab)];
    for (std::size_t t = 1; t < ov.size(); ++t)
        place(ov[t], 0, 0, toTwips(box->width()), toTwips(box->height()));
}

void frmRTPlot::layoutAnnunciators() {
    const int32_t n = int32_t(an.size()) - 1;
    if (n < 1)
        return;
    // The owner's ChansPerTab serves as the number of columns here. The first cell's style decides
    // whether the rows get a gap.
    AnnunciatorGrid grid = AnnunciatorPlaces(n, model_.Owner().ChansPerTab, toTwips(width()),
                                             toTwips(height()), cells::Style(an[1]) == "Strip");
    for (int32_t k = 1; k <= n; ++k) {
        const DisplayRect& r = grid.places[std::size_t(k - 1)];
        // Copies, because SizeTile takes them by reference and place() has to use the values it
        // leaves.
        int32_t w = r.width, h = r.height;
        cells::SizeTile(an[std::size_t(k)], w, h);
        place(an[std::size_t(k)], r.left, r.top, w, h);
    }
}

void frmRTPlot::layoutGauges() {
    const int32_t n = int32_t(ang.size()) - 1;
    if (n < 1)
        return;
    QWidget* f = frame();
    // The frame's outer width decides the number of columns. Only a window in its normal state is
    // then fitted to the grid, so a maximized one keeps its size.
    GaugeGrid grid = GaugePlaces(n, toTwips(f->width()), kGaugeWidth, kGaugeHeight,
                                 State() == WindowState::Normal);
    if (grid.resizeWindow)
        f->resize(displays::TwipsToPixels(grid.windowWidth, this),
                  displays::TwipsToPixels(grid.windowHeight, this));
    for (int32_t k = 1; k <= n; ++k) {
        const DisplayRect& r = grid.places[std::size_t(k - 1)];
        place(ang[std::size_t(k)], r.left, r.top, r.width, r.height);
    }
}

// Keys, mouse and closing.

void frmRTPlot::keyPressEvent(QKeyEvent* event) {
    bool used = false;
    guarded("Live monitor", [&] { used = model_.KeyDown(event->key()); });
    // A key the model has no use for gets Qt's default handling, which lets the parent have it.
    if (!used)
        QWidget::keyPressEvent(event);
}

void frmRTPlot::mousePressEvent(QMouseEvent* event) {
    const int button = displays::MouseButtonCodeOf(event->button());
    guarded("Live monitor", [&] { model_.MouseDown(button); });
}

bool frmRTPlot::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        bool used = false;
        guarded("Live monitor",
                [&] { used = model_.KeyDown(static_cast<QKeyEvent*>(event)->key()); });
        // Returning true keeps a used key from the child that had the focus.
        if (used)
            return true;
    } else if (event->type() == QEvent::MouseButtonPress) {
        // The containers are the window's background within a tab; the
        // displays report their own buttons.
        for (std::size_t i = 1; i < contain.size(); ++i)
            if (watched == contain[i]) {
                // The press ends here. Passed on, it would be ignored by the plain container, go
                // up to the form and reach the model twice.
                mousePressEvent(static_cast<QMouseEvent*>(event));
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}

void frmRTPlot::closeEvent(QCloseEvent* event) {
    // A close by the program is let through. The property reads as false when nobody has set it.
    if (closingByProgram_ || property("closeAccepted").toBool()) {
        controls::RestoreIfMinimized(frame());
        event->accept();
        return;
    }
    // The user's close box only hides the window, with its place recorded.
    guarded("Live monitor", [this] { model_.Owner().RecordPosition(); });
    frame()->hide();
    // Refusing the event keeps the form and its displays, so ShowWindow can bring them back
    // without another Load.
    event->ignore();
}

// The data path's drawing.

displays::LivePlot& frmRTPlot::plot(PlotId id) {
    displays::LivePlot* p = nullptr;
    // A negative index becomes huge here, but the tests for at least 1 turn it away first. The XY
    // plot is found without looking at the index.
    const auto at = std::size_t(id.index);
    if (id.kind == LivePlot::Strip && id.index >= 1 && at < rt.size())
        p = rt[at];
    else if (id.kind == LivePlot::Overlay && id.index >= 1 && at < ov.size())
        p = ov[at];
    else if (id.kind == LivePlot::XY)
        p = xy;
    // An unknown plot throws, while SetGaugeValue and SetCell pass over a channel they do not
    // have.
    if (!p)
        throw std::out_of_range("The monitor window has no such plot.");
    return *p;
}

void frmRTPlot::BeginBatch(PlotId id) {
    plot(id).BeginUpdate();
}

void frmRTPlot::EndBatch(PlotId id) {
    plot(id).EndUpdate();
}

void frmRTPlot::AppendPoint(PlotId id, int32_t trace, double x, double y) {
    plot(id).AddXY(trace, x, y);
}

void frmRTPlot::ClearPlot(PlotId id) {
    plot(id).ClearAllData();
}

void frmRTPlot::ClearTrace(PlotId id, int32_t trace) {
    plot(id).ClearData(trace);
}

void frmRTPlot::SetGaugeValue(int32_t channel, double value) {
    if (channel >= 1 && std::size_t(channel) < ang.size())
        ang[std::size_t(channel)]->setPosition(value);
}

void frmRTPlot::SetCell(int32_t channel, const std::string& text, uint32_t colour) {
    if (channel >= 1 && std::size_t(channel) < an.size())
        cells::SetValue(an[std::size_t(channel)], text, colour);
}

void frmRTPlot::SetTabAlarmImage(int16_t state, int16_t tab) {
    // Keeps state within the three lamps and tab within the bar. tabAlarms_ has one entry per tab,
    // so the same test covers its index.
    if (state < 0 || state > 2 || tab < 1 || tab > TabStrip1->count())
        return;
    // The state comes with every sample; an icon set again would redraw the
    // tab bar each time, which a remote display pays for.
    if (tabAlarms_[std::size_t(tab - 1)] == state)
        return;
    tabAlarms_[std::size_t(tab - 1)] = state;
    TabStrip1->setTabIcon(tab - 1, AlarmArray[std::size_t(state)]);
}

int16_t frmRTPlot::TabAlarm(int tab) const {
    // Takes the tab from 0, as the tab bar counts, while SetTabAlarmImage takes it from 1. A tab
    // outside the list reads as state 0.
    return tab >= 0 && std::size_t(tab) < tabAlarms_.size() ? tabAlarms_[std::size_t(tab)] : 0;
}

// The monitor's hold on the form.

MonitorWindow::MonitorWindow(RTPlot& owner, QMdiArea* area) : form_(new frmRTPlot(owner, area)) {}

MonitorWindow::~MonitorWindow() {
    // Qt may already have deleted the form along with its MDI frame. form_ is then null and
    // nothing is left to unload, which is also why the other methods test it.
    if (form_) {
        form_->Unload();
        delete form_.data();
    }
}

void MonitorWindow::SetMode(const std::string& mode) {
    if (form_)
        form_->SetMode(mode);
}
void MonitorWindow::ShowWindow(const std::string& caption) {
    if (form_)
        form_->ShowWindow(caption);
}
void MonitorWindow::HideWindow() {
    if (form_)
        form_->HideWindow();
}
bool MonitorWindow::IsVisible() const {
    // Without a form the window counts as hidden, and State and Geometry below answer Normal and a
    // default rectangle.
    return form_ && form_->IsVisible();
}
WindowState MonitorWindow::State() const {
    return form_ ? form_->State() : WindowState::Normal;
}
TwipsRect MonitorWindow::Geometry() const {
    return form_ ? form_->Geometry() : TwipsRect{};
}
void MonitorWindow::SetGeometry(const TwipsRect& rect) {
    if (form_)
        form_->SetGeometry(rect);
}
void MonitorWindow::BringToFront(int32_t) {
    if (form_)
        form_->BringToFront();
}
void MonitorWindow::Reset() {
    if (form_)
        form_->model().Reset();
}
void MonitorWindow::LoadControls() {
    if (form_)
        form_->model().LoadControls();
}
void MonitorWindow::UnloadControls() {
    if (form_)
        form_->model().UnloadControls();
}
void MonitorWindow::ShowNewData(int16_t nodenum) {
    if (form_)
        form_->model().ShowNewData(nodenum);
}
void MonitorWindow::Unload() {
    if (form_)
        form_->Unload();
}

MonitorWindowFactory MakeMonitorWindowFactory(QMdiArea* area) {
    // The factory may be called after the area is gone. The guarded pointer is then null, and the
    // new form becomes a window of its own instead of using a dead area.
    QPointer<QMdiArea> where(area);
    return [where](RTPlot& owner) -> std::unique_ptr<MonitorWindowHooks> {
        return std::make_unique<MonitorWindow>(owner, where.data());
    };
}

MonitorWindowsInstallation::MonitorWindowsInstallation(RTPlotsCollection& plots, QMdiArea* area,
                                                       QWidget* mainWindow)
    : plots_(plots), options_(std::make_unique<MonitorOptionWindows>(mainWindow)) {
    // The collection gets a bare pointer, while options_ stays owned here. The collection has to
    // outlive this object, whose destructor still uses it.
    plots_.setOptions(options_.get());
    plots_.setWindowFactory(MakeMonitorWindowFactory(area));
}

MonitorWindowsInstallation::~MonitorWindowsInstallation() {
    // Windows close first, while options and factory are still in place. Both are then taken back,
    // because options_ is destroyed right after this body and the collection would be left with a
    // dangling pointer.
    for (const auto& plot : plots_.members())
        plot->CloseWindow();
    plots_.setOptions(nullptr);
    plots_.setWindowFactory(nullptr);
}

} // namespace monitors
