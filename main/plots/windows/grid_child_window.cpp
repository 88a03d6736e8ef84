/*
 * Hosts a form in an MDI sub-window, or as a top-level window when there is no area, and converts
 * between the twips callers use and Qt's pixels. Geometry calls go through outer(), so one set of
 * methods serves both cases. A close by the user is caught in the event filter and queued under
 * the window's key, while unload() closes the window for good. Activation reaches activated()
 * through the area's signal for sub-windows and through the event filter for top-level ones.
 */
#include "grid_child_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyleOptionTitleBar>

#include "controls/control_host.h"
#include "controls/form_helpers.h"
#include "plots/plot_services.h"
#include "services/busy_events.h"

namespace plots::ui {

// A null widget counts as 96 dpi, where 100 twips give 6.67 and so 7 pixels. Adding 0.5 before the
// cut to int rounds to nearest from zero up; -15 twips would come out as 0.
int toPixels(const QWidget* w, double twips) {
    const int dpi = w ? w->logicalDpiX() : 96;
    return int(twips * dpi / 1440.0 + 0.5);
}

// The result is not rounded, so a whole, non-negative pixel count survives the trip there and
// back: 7 pixels at 96 dpi are 105 twips, which toPixels turns into 7 again.
double toTwips(const QWidget* w, double pixels) {
    const int dpi = w ? w->logicalDpiX() : 96;
    return pixels * 1440.0 / dpi;
}

QMdiSubWindow* addChildWindow(QMdiArea& mdi, QWidget& form) {
    QMdiSubWindow* frame = mdi.addSubWindow(&form);
    controls::SetSharedFrameIcon(*frame);
    // addSubWindow makes a frame that deletes itself on close; switching that off leaves its
    // lifetime to unload().
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    // The close button sends its event to the frame, not to the form inside it, so the form has to
    // filter the frame.
    frame->installEventFilter(&form);
    frame->hide();
    return frame;
}

GridChildWindow::GridChildWindow(QMdiArea* mdi, const std::string& k, const char* formName,
                                 int widthTwips, int heightTwips)
    : key(k), egrid(new controls::GridControl(this)) {
    setObjectName(formName);
    setProperty("formName", formName);
    setProperty("key", QString::fromStdString(key));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle("Untitled");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    egrid->events = this;
    if (mdi) {
        sub_ = addChildWindow(*mdi, *this);
    } else {
        // With no frame around it, the widget filters its own events, so eventFilter serves both
        // cases.
        installEventFilter(this);
    }
    // The size goes to whatever outer() returns, so this has to follow the assignment of sub_.
    outer()->resize(toPixels(this, widthTwips), toPixels(this, heightTwips));
}

QWidget* GridChildWindow::outer() const {
    return sub_ ? static_cast<QWidget*>(sub_.data()) : const_cast<GridChildWindow*>(this);
}

double GridChildWindow::windowLeft() const {
    return toTwips(this, outer()->x());
}
double GridChildWindow::windowTop() const {
    return toTwips(this, outer()->y());
}
double GridChildWindow::windowWidth() const {
    return toTwips(this, outer()->width());
}
double GridChildWindow::windowHeight() const {
    return toTwips(this, outer()->height());
}
double GridChildWindow::innerWidth() const {
    return toTwips(this, width());
}
double GridChildWindow::innerHeight() const {
    return toTwips(this, height());
}

void GridChildWindow::setWindowSize(double w, double h) {
    outer()->resize(toPixels(this, w), toPixels(this, h));
}

bool GridChildWindow::windowVisible() const {
    return outer()->isVisible();
}

void GridChildWindow::setWindowVisible(bool visible) {
    outer()->setVisible(visible);
    if (visible)
        QWidget::show();
}

bool GridChildWindow::normalState() const {
    return !(outer()->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
}

double GridChildWindow::captionWidth() const {
    if (!sub_)
        return 0;
    // The style lays out the title bar from this description, so it must match the frame's present
    // state, flags and width.
    QStyleOptionTitleBar option;
    option.initFrom(sub_);
    option.text = sub_->windowTitle();
    option.titleBarFlags = sub_->windowFlags();
    option.titleBarState = int(sub_->windowState());
    option.subControls = QStyle::SC_All;
    option.rect = QRect(0, 0, sub_->width(),
                        sub_->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub_));
    // What the frame keeps for its icon and buttons, beside the caption's
    // text in the title bar's font (bold where a style draws it so).
    const QRect label =
        sub_->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, sub_);
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int text = QFontMetrics(font).horizontalAdvance(sub_->windowTitle());
    const int margin = 8;
    // A 300 pixel frame whose label area is 220 wide keeps 80 for icon and buttons; a caption of
    // 150 then needs 80 + 150 + 8 = 238 pixels, or 3570 twips at 96 dpi.
    return toTwips(this, sub_->width() - label.width() + text + margin);
}

double GridChildWindow::roomWidth() const {
    if (sub_ && sub_->mdiArea())
        return toTwips(this, sub_->mdiArea()->viewport()->width());
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? toTwips(this, s->availableGeometry().width()) : windowWidth();
}

void GridChildWindow::keepInsideArea() {
    if (sub_)
        controls::KeepInsideArea(*sub_);
}

void GridChildWindow::setTitle(const std::string& title) {
    setWindowTitle(QString::fromStdString(title));
    if (sub_)
        sub_->setWindowTitle(windowTitle());
}

void GridChildWindow::showWindow() {
    QWidget::show();
    outer()->show();
    if (sub_)
        controls::KeepInsideArea(*sub_);
    // Making the sub-window active lets the area's signal call activated(); without an area nobody
    // else would, so it is called directly.
    if (sub_ && sub_->mdiArea())
        sub_->mdiArea()->setActiveSubWindow(sub_);
    else
        activated();
}

void GridChildWindow::unload() {
    // Set before anything is closed, so that a Close event arriving from here on is not queued as
    // the user's.
    unloading_ = true;
    egrid->events = nullptr;
    QWidget* w = outer();
    w->hide();
    shell::DeleteWhenClosed(w);
}

void GridChildWindow::resizeEvent(QResizeEvent*) {
    // A minimized window keeps its children where they were.
    if (Resizing || !controls::IsNotMinimized(*this))
        return;
    layoutChildren();
}

bool GridChildWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only these two are looked at; the others include the events of the
    // frame's own destruction, when it is no longer a QMdiSubWindow to
    // compare with.
    if (event->type() != QEvent::WindowActivate && event->type() != QEvent::Close)
        return QWidget::eventFilter(watched, event);
    if (watched != outer())
        return QWidget::eventFilter(watched, event);
    // Framed windows are left out because installGridWindows already passes their activation on.
    if (!sub_ && event->type() == QEvent::WindowActivate) {
        activated();
    } else if (event->type() == QEvent::Close && !unloading_) {
        // The user's close: the key is queued and the main window's close
        // tick takes the object out of its collection, which unloads this.
        controls::RestoreIfMinimized(this);
        // Returning true keeps the event from its receiver. A queued key also marks it ignored, so
        // the window stays open until the tick; without services the close takes its ordinary
        // course.
        auto* s = services();
        if (s && s->queueWindowClose(key, 0))
            event->ignore();
        return s != nullptr;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace plots::ui

namespace plots::ui {

void installGridWindows(QMdiArea* mdi) {
    installTextWinWindows(mdi);
    installTableWindows(mdi);
    if (!mdi)
        return;
    // The argument is null when no child is active, and the cast passes over children holding
    // other kinds of form. Installing twice on one area would run activated() twice for each
    // change.
    QObject::connect(mdi, &QMdiArea::subWindowActivated, mdi, [](QMdiSubWindow* active) {
        if (auto* w = active ? qobject_cast<GridChildWindow*>(active->widget()) : nullptr)
            w->activated();
    });
}

} // namespace plots::ui
