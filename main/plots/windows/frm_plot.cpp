/*
 * Shows one plot in an MDI child window and connects Qt to the plot's PlotView, which decides what
 * input means. Mouse, key, toolbar, scroller and resize events go to the view, which answers
 * through the ViewHost methods of frmPlot. Drawing goes to a gdi surface owned by frmPlot; Canvas
 * holds a copy of its handle and paints it, so both handles must change together. The plot reaches
 * its window through WindowProxy, which raises an error once the window is gone.
 * installPlotWindows must run before a plot can get a window, and unload detaches the view before
 * the widget is deleted.
 */
#include "frm_plot.h"

#include "controls/control_host.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QPrinter>

#include <utility>

#include "controls/print_page.h"
#include "export_dialog.h"
#include "gdi/gdi.h"
#include "grid_child_window.h"
#include "options_dialog.h"
#include "plots/plot_services.h"
#include "plots/plots_collection.h"
#include "scale_offset_dialog.h"
#include "services/busy_events.h"
#include "vbrt/error.h"

namespace plots::ui {

namespace {

// key names the button towards PlotView, is the QAction's object name and indexes buttons_; text
// and tip are only displayed. A key changed here must also change where updateToolbar and the
// constructor spell it out.
struct ButtonSpec {
    const char* key;
    const char* text;
    const char* tip;
};
// The toolbar in its order.
constexpr ButtonSpec kButtons[] = {
    {"Setup", "Setup", "Edit Plot Parameters"},
    {"Help", "Help", "Help"},
    {"Export", "Export", "Export plot to file or clipboard"},
    {"Delete", "Delete", "Delete highlighted section"},
    {"Interpolate", "Interpolate", "Interpolate highlighted section"},
    {"Poke", "Poke", "Replace highlighted section with constant value"},
    {"ScaleOffset", "Scale/Offset", "Scale and offset highlighted section"},
    {"Home", "Home", "Unzoom to Top"},
    {"Up", "Up", "Unzoom"},
    {"Crosshair_None", "No cursor", "Remove Crosshairs"},
    {"Crosshair1", "Cursor 1", "Crosshair 1"},
    {"Crosshair2", "Cursor 2", "Crosshair 2"},
    {"Down", "Zoom", "Zoom in highlighted section"},
    {"Left", "<", ""},
    {"Right", ">", ""},
    {"DataLimits", "Data limits", "Scale To Limits of Data"},
    {"TestLimits", "Test limits", "Scale To Test System Limits"},
};

// At 96 dpi this is 280 * 96 / 1440 = 18.67, which layoutChildren rounds to 19 pixels.
constexpr int kScrollerTwips = 280;

// The horizontal resolution serves both axes of the twip conversions. There are 1440 twips to the
// inch, so at 96 dpi one pixel is 15 twips.
double dpi(const QWidget* w) {
    return w ? w->logicalDpiX() : 96;
}

int shiftMaskOf(Qt::KeyboardModifiers m) {
    int mask = 0;
    if (m & Qt::ShiftModifier)
        mask |= shiftMask;
    if (m & Qt::ControlModifier)
        mask |= ctrlMask;
    if (m & Qt::AltModifier)
        mask |= altMask;
    return mask;
}

// Returns a reference so that installPlotWindows can assign the area. It is null until then, and
// the window factory gives no window while it is null.
QMdiArea*& mdiArea() {
    static QMdiArea* area = nullptr;
    return area;
}

} // namespace

// view_ is built first and receives this host while toolbar_, canvas_ and scroller_ do not exist
// yet; its Load therefore waits until the buttons, timer, scroller and frame are in place. The key
// is copied because the plot is held only weakly and the key is still needed to leave the
// window-key list.
frmPlot::frmPlot(const std::shared_ptr<Plot>& plot, QMdiArea* mdi)
    : plot_(plot), view_(std::make_unique<PlotView>(plot, *this)), toolbar_(new QToolBar(this)),
      canvas_(new Canvas(*this)), scroller_(new QScrollBar(Qt::Vertical, this)) {
    key = plot->Key;
    setAttribute(Qt::WA_DeleteOnClose, false);
    toolbar_->setIconSize(QSize(16, 16));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const auto& b : kButtons) {
        QAction* action = toolbar_->addAction(QString::fromUtf8(b.text));
        // An empty tip falls back to the button's text, so Left shows "<" as its tip.
        action->setToolTip(QString::fromUtf8(*b.tip ? b.tip : b.text));
        action->setObjectName(QString::fromUtf8(b.key));
        const std::string k = b.key;
        // Qt toggles a checkable action by itself on a click; updateToolbar sets the check mark
        // again from the view's crosshair flags, which are what counts.
        if (k == "Crosshair1" || k == "Crosshair2")
            action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, k] { view_->ButtonClick(k); });
        buttons_[k] = action;
    }
    // The timer is not single-shot: it ticks every 300 ms until the view stops it or the window
    // unloads. Starting it again restarts the interval.
    connect(&settle_, &QTimer::timeout, this,
            [this] { view_->SettleTick(innerWidthTwips(), innerHeightTwips()); });
    // valueChanged also fires when updateToolbar moves the scroller. The value then equals the
    // view's own and is not sent back, which prevents a loop. Focus returns to the canvas so that
    // the keys keep reaching the plot.
    connect(scroller_, &QScrollBar::valueChanged, this, [this](int value) {
        if (value != view_->scrollerValue)
            view_->ScrollerChanged(value);
        canvas_->setFocus();
    });
    if (mdi) {
        sub_ = addChildWindow(*mdi, *this);
        sub_->resize(640, 420);
    }
    setWindowTitle("Untitled");
    view_->Load();
    if (auto* s = services())
        s->addWindowKey(key);
}

// After unload, surface_ is 0 and is not deleted twice, but the key removal and detach run a
// second time here, so both must bear repetition.
frmPlot::~frmPlot() {
    if (auto* s = services())
        s->removeWindowKey(key);
    view_->detach();
    if (surface_)
        gdi::deleteSurface(surface_);
}

// Looks up without inserting: an unknown key must not leave a null action in buttons_, since
// updateToolbar dereferences every entry.
QAction* frmPlot::button(const std::string& k) const {
    auto it = buttons_.find(k);
    return it == buttons_.end() ? nullptr : it->second;
}

// Reports the canvas size, at least 1 by 1, and keeps the surface while that size is unchanged.
// Another size deletes the old surface, so a handle from an earlier call must not be kept across a
// resize.
int32_t frmPlot::surface(int& w, int& h) {
    w = std::max(1, canvas_->width());
    h = std::max(1, canvas_->height());
    if (!surface_ || gdi::surfaceWidth(surface_) != w || gdi::surfaceHeight(surface_) != h) {
        if (surface_)
            gdi::deleteSurface(surface_);
        surface_ = gdi::createImageSurface(w, h);
        canvas_->surface = surface_;
    }
    return surface_;
}

void frmPlot::showSurface() {
    canvas_->update();
}

void frmPlot::setTitle(const std::string& title) {
    const QString t = QString::fromStdString(title);
    setWindowTitle(t);
    if (sub_)
        sub_->setWindowTitle(t);
}

// Position, size, visibility and stacking belong to the MDI frame when there is one, otherwise to
// the form itself.
QWidget* outer(const frmPlot* w, QMdiSubWindow* sub) {
    return sub ? static_cast<QWidget*>(sub) : const_cast<frmPlot*>(w);
}

double frmPlot::windowLeft() const {
    return outer(this, sub_)->x() * 1440.0 / dpi(this);
}
double frmPlot::windowTop() const {
    return outer(this, sub_)->y() * 1440.0 / dpi(this);
}
double frmPlot::windowWidth() const {
    return outer(this, sub_)->width() * 1440.0 / dpi(this);
}
double frmPlot::windowHeight() const {
    return outer(this, sub_)->height() * 1440.0 / dpi(this);
}

// Adding 0.5 before the cut rounds a non-negative value to the nearest pixel: 100 twips at 96 dpi
// are 6.67 and become 7.
void frmPlot::setWindowGeometry(double l, double t, double w, double h) {
    const double k = dpi(this) / 1440.0;
    outer(this, sub_)
        ->setGeometry(int(l * k + 0.5), int(t * k + 0.5), int(w * k + 0.5), int(h * k + 0.5));
}

bool frmPlot::windowVisible() const {
    return outer(this, sub_)->isVisible();
}

void frmPlot::setWindowVisible(bool v) {
    outer(this, sub_)->setVisible(v);
}

// The sub-window is activated before the canvas takes the focus, so that the activation does not
// move the focus away again.
void frmPlot::focusWindow() {
    if (sub_ && sub_->mdiArea())
        sub_->mdiArea()->setActiveSubWindow(sub_);
    canvas_->setFocus();
}

// Position 0 brings the window to the front; any other value sends it to the back.
void frmPlot::zOrder(int position) {
    if (position == 0)
        outer(this, sub_)->raise();
    else
        outer(this, sub_)->lower();
}

void frmPlot::showWindow() {
    QWidget::show();
    if (sub_) {
        sub_->show();
        controls::KeepInsideArea(*sub_);
        if (sub_->mdiArea())
            sub_->mdiArea()->setActiveSubWindow(sub_);
    }
    canvas_->setFocus();
}

// False means only that the printer set-up did not go through. Every later outcome returns true,
// failures included, because the user has been told by then. draw receives the printable size in
// inches and returns the path of a picture file, empty when it failed.
bool frmPlot::printPage(const std::function<std::string(double, double)>& draw) {
    QPrinter printer(QPrinter::HighResolution);
    controls::PrintPage page;
    if (!controls::SetUpPrinter(printer, page))
        return false;
    if (const std::string refusal = controls::NoRoomMessage(page); !refusal.empty()) {
        if (auto* s = services())
            s->warningBox(refusal);
        return true;
    }
    // The painter's origin is the corner of the printable area.
    const PrintLayout l = printLayout(page.paperWidth, page.paperHeight, page.margins,
                                      page.unprintable[0], page.unprintable[2]);
    // Nothing is drawn for a file that cannot be written.
    controls::PrintOutput output(printer, page);
    auto tell = [this, &output] {
        if (auto* s = services())
            s->warningBox(output.why());
    };
    if (!output.ready()) {
        tell();
        return true;
    }
    const std::string file = draw(l.width, l.height);
    QImage picture(QString::fromStdString(file));
    // A picture that could not be drawn was told by its drawing.
    if (file.empty() || picture.isNull())
        return true;
    QPainter painter;
    const bool painted = painter.begin(&printer);
    if (painted) {
        // The layout is in inches and the resolution in dots per inch: at 600 dpi a left edge of
        // 0.5 lands on dot 300.
        const double r = printer.resolution();
        painter.drawImage(QRectF(l.x * r, l.y * r, l.width * r, l.height * r), picture);
        painter.end();
    }
    // Runs after painter.end(), when Qt has completed the page, and also when painting never
    // began, so that this failure is told too.
    if (!output.finish(painted))
        tell();
    return true;
}

// May be called again: the key is removed only the first time and the surface handle is zeroed.
// The flag is set before the window is hidden, so later resize and show events no longer reach the
// detached view, and the stopped timer cannot tick into it.
void frmPlot::unload() {
    // An unloaded window leaves the activation order at once.
    if (!unloading_)
        if (auto* s = services())
            s->removeWindowKey(key);
    unloading_ = true;
    view_->detach();
    settle_.stop();
    // The picture goes at once, not with the window: a script that closes
    // plots faster than events run holds every closed one until a pump.
    if (surface_) {
        // The canvas loses its handle before the surface is deleted; a paint still to come then
        // fills white instead of looking up a dead surface.
        canvas_->surface = 0;
        gdi::deleteSurface(std::exchange(surface_, 0));
    }
    QWidget* w = outer(this, sub_);
    w->hide();
    shell::DeleteWhenClosed(w);
}

void frmPlot::updateToolbar() {
    for (auto& [k, action] : buttons_) {
        action->setVisible(view_->ButtonShown(k));
        action->setEnabled(view_->ButtonEnabled(k));
    }
    buttons_["Crosshair1"]->setChecked(view_->crosshair1);
    buttons_["Crosshair2"]->setChecked(view_->crosshair2);
    scroller_->setVisible(view_->scrollerShown);
    // The range goes before the value because Qt clamps to it: with an old maximum of 5, setting 8
    // would stop at 5, and the valueChanged handler would pass that 5 to the view as a user's
    // scroll.
    scroller_->setRange(0, view_->scrollerMax);
    scroller_->setPageStep(view_->scrollerLargeChange);
    scroller_->setSingleStep(1);
    if (scroller_->value() != view_->scrollerValue)
        scroller_->setValue(view_->scrollerValue);
    layoutChildren();
}

void frmPlot::showHelpTopic(const std::string& topic) {
    controls::ShowHelpTopic(topic);
}

// The locked pointer keeps the plot alive while the dialog runs. A plot already gone counts as no
// change.
bool frmPlot::showOptions() {
    auto p = plot_.lock();
    return p && runOptionsDialog(*p, *view_, this);
}

void frmPlot::showExport() {
    if (auto p = plot_.lock())
        runExportDialog(*p, this);
}

// Measures the whole form, toolbar and scroller included, not just the canvas: 640 pixels at 96
// dpi are 9600 twips.
double frmPlot::innerWidthTwips() const {
    return width() * 1440.0 / dpi(this);
}

double frmPlot::innerHeightTwips() const {
    return height() * 1440.0 / dpi(this);
}

// The canvas gets what the toolbar and scroller leave. At 96 dpi a form 640 pixels wide with its
// scroller shown has a canvas of 621 and the scroller at x = 621; a hidden scroller takes no
// width.
void frmPlot::layoutChildren() {
    const int t = toolbar_->sizeHint().height();
    const int scroller = view_->scrollerShown ? int(kScrollerTwips * dpi(this) / 1440.0 + 0.5) : 0;
    toolbar_->setGeometry(0, 0, width(), t);
    // At least 10 twips high, however small the window.
    const int minimum = std::max(1, int(10 * dpi(this) / 1440.0 + 0.5));
    canvas_->setGeometry(0, t, std::max(minimum, width() - scroller),
                         std::max(minimum, height() - t));
    scroller_->setGeometry(canvas_->width(), t, scroller, canvas_->height());
}

// Sizes that arrive before the window is visible only move the children; showEvent then decides
// whether the view must draw.
void frmPlot::resizeEvent(QResizeEvent*) {
    layoutChildren();
    if (isVisible() && !unloading_)
        view_->Resize(innerWidthTwips(), innerHeightTwips());
}

void frmPlot::showEvent(QShowEvent*) {
    layoutChildren();
    if (unloading_)
        return;
    // A window maximised or restored is hidden and shown again and gets its
    // new size before it counts as visible: a picture of another size is
    // drawn again once the size settles.
    const bool otherSize = surface_ && (gdi::surfaceWidth(surface_) != canvas_->width() ||
                                        gdi::surfaceHeight(surface_) != canvas_->height());
    if (view_->firstDraw || otherSize)
        view_->Resize(innerWidthTwips(), innerHeightTwips());
}

// Returning true keeps the close from the sub-window's own handler. A true answer from QueryUnload
// vetoes it, and the ignored event leaves the window open. Once unloading_ is set, close events
// pass through normally.
bool frmPlot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sub_ && event->type() == QEvent::Close && !unloading_) {
        // The user closes: the main window's close tick removes the plot.
        if (view_->QueryUnload(0))
            event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Strong focus lets the canvas take keys after a click or Tab. With the opaque attribute Qt does
// not erase the background, so paintEvent must cover the whole rectangle itself.
Canvas::Canvas(frmPlot& owner) : QWidget(&owner), owner_(owner) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Canvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // While a new size settles the picture is still the old one: what it
    // does not cover is white, not whatever the screen held.
    painter.fillRect(rect(), Qt::white);
    if (const QImage* image = surface ? gdi::surfaceImage(surface) : nullptr)
        painter.drawImage(0, 0, *image);
}

// Every button but the right one is reported as 1, the middle one included.
void Canvas::mousePressEvent(QMouseEvent* e) {
    setFocus();
    const int button = e->button() == Qt::RightButton ? 2 : 1;
    owner_.view().MouseDown(button, shiftMaskOf(e->modifiers()), int(e->position().x()),
                            int(e->position().y()));
}

// Reports 1 only while the left button alone is down; left and right held together give 0.
void Canvas::mouseMoveEvent(QMouseEvent* e) {
    const int button = e->buttons() == Qt::LeftButton ? 1 : 0;
    owner_.view().MouseMove(button, shiftMaskOf(e->modifiers()), int(e->position().x()),
                            int(e->position().y()));
}

void Canvas::mouseReleaseEvent(QMouseEvent* e) {
    const int button = e->button() == Qt::RightButton ? 2 : 1;
    owner_.view().MouseUp(button, shiftMaskOf(e->modifiers()), int(e->position().x()),
                          int(e->position().y()));
}

// Keys outside this list go to QWidget, which leaves them unaccepted so that a parent can still
// handle them.
void Canvas::keyPressEvent(QKeyEvent* e) {
    int code = 0;
    switch (e->key()) {
    case Qt::Key_Left:
        code = keyLeft;
        break;
    case Qt::Key_Right:
        code = keyRight;
        break;
    case Qt::Key_Up:
        code = keyUp;
        break;
    case Qt::Key_Down:
        code = keyDown;
        break;
    case Qt::Key_PageUp:
        code = keyPageUp;
        break;
    case Qt::Key_PageDown:
        code = keyPageDown;
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    owner_.view().KeyDown(code, shiftMaskOf(e->modifiers()));
}

namespace {

// The plot's hold on its window: Qt owns the widget (the MDI area deletes it
// at the end), so the plot keeps a guarded pointer and a window already
// gone reads as closed.
class WindowProxy : public PlotWindow {
  public:
    explicit WindowProxy(frmPlot* w) : w_(w) {}
    // A plot that drops its window without closing it still unloads it; after unload() the pointer
    // is null and nothing happens twice.
    ~WindowProxy() override {
        if (w_)
            w_->unload();
    }
    int32_t surface(int& w, int& h) override { return live().surface(w, h); }
    void surfaceChanged() override { live().showSurface(); }
    bool hilite() const override { return live().view().hilite; }
    bool crosshair() const override { return live().view().crosshair; }
    bool drawcrosshair2() const override { return live().view().drawcrosshair2; }
    void SetHighlightedRegion() override { live().view().SetHighlightedRegion(); }
    void MakeMeSelected() override { live().view().MakeMeSelected(); }
    std::string EditAllowed() override { return live().view().EditAllowed(); }
    void setTitle(const std::string& t) override { live().setTitle(t); }
    double left() const override { return live().windowLeft(); }
    double top() const override { return live().windowTop(); }
    double width() const override { return live().windowWidth(); }
    double height() const override { return live().windowHeight(); }
    void setGeometry(double l, double t, double w, double h) override {
        live().setWindowGeometry(l, t, w, h);
    }
    bool visible() const override { return live().windowVisible(); }
    void setVisible(bool v) override { live().setWindowVisible(v); }
    void setFocus() override { live().focusWindow(); }
    void zOrder(int p) override { live().zOrder(p); }
    void show() override { live().showWindow(); }
    bool printPage(const std::function<std::string(double, double)>& draw) override {
        return live().printPage(draw);
    }
    // The pointer is cleared at once although the widget may live until events run, so the plot
    // sees the window as closed from here on.
    void unload() override {
        if (w_)
            w_->unload();
        w_ = nullptr;
    }

    frmPlot* widget() const { return w_; }

  private:
    // Every forwarded call passes through here, so using a closed window raises error 91 instead
    // of dereferencing null.
    frmPlot& live() const {
        if (!w_)
            vb::raise(91);
        return *w_;
    }
    QPointer<frmPlot> w_;
};

} // namespace

void installPlotWindows(QMdiArea* mdi) {
    mdiArea() = mdi;
    installScaleOffsetDialog();
    // An activated plot window becomes the most recent of the window-key
    // list, which moves the "[Active]" mark to it.
    QObject::connect(mdi, &QMdiArea::subWindowActivated, mdi, [](QMdiSubWindow* active) {
        auto* services = plots::services();
        if (!services || !active)
            return;
        // The area also holds table and text windows, which fail this cast and are left alone.
        if (auto* w = qobject_cast<frmPlot*>(active->widget())) {
            services->setActiveWindowKind("Plot");
            // A window waiting to be closed must not become the most recent one again.
            if (!w->view().closePending)
                services->moveWindowKeyToEnd(w->key);
        }
    });
    setWindowFactory([](const std::shared_ptr<Plot>& plot) -> std::unique_ptr<PlotWindow> {
        if (!mdiArea())
            return nullptr;
        // The proxy does not own the new form; the form belongs to its MDI frame and is deleted
        // with it.
        return std::make_unique<WindowProxy>(new frmPlot(plot, mdiArea()));
    });
}

// Gives null when the plot has no window, when its window is not a WindowProxy, or when the widget
// is already gone.
frmPlot* windowOf(Plot& plot) {
    auto* proxy = dynamic_cast<WindowProxy*>(plot.Window());
    return proxy ? proxy->widget() : nullptr;
}

} // namespace plots::ui
