#include "analysis/framed_dialog.h"

#include <QApplication>
#include <QCloseEvent>

#include "services/twips.h"

namespace analysis {

using shell::ui::pixelsToTwips;
using shell::ui::twips;

namespace {

// The user's close box asks first; the program's own close goes through.
class DialogSubWindow : public QMdiSubWindow {
  public:
    explicit DialogSubWindow(std::function<bool()> closeBox) : closeBox_(std::move(closeBox)) {}

  protected:
    void closeEvent(QCloseEvent* event) override {
        if (property("closeAccepted").toBool() || !closeBox_ || closeBox_()) {
            event->accept();
            return;
        }
        event->ignore();
    }

  private:
    std::function<bool()> closeBox_;
};

} // namespace

QWidget* FramedDialog::window() const {
    return frame_ ? frame_.data() : framedForm_.data();
}

QMdiSubWindow* FramedDialog::frameForm(std::function<bool()> closeBox, Qt::WindowFlags flags) {
    if (!area_ || frame_ || !framedForm_)
        return nullptr;
    auto* sub = new DialogSubWindow(std::move(closeBox));
    sub->setWidget(framedForm_);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowFlags(flags ? flags : sub->windowFlags() & ~(Qt::WindowMinMaxButtonsHint));
    sub->setProperty("formName", framedForm_->property("formName"));
    area_->addSubWindow(sub);
    frame_ = sub;
    return sub;
}

bool FramedDialog::deleteFrame() {
    if (!frame_)
        return false;
    frame_->setProperty("closeAccepted", true);
    QWidget* frame = frame_;
    frame_ = nullptr;
    delete frame;
    return true;
}

bool FramedDialog::visible() const {
    return window() && window()->isVisible();
}

void FramedDialog::setVisible(bool visible) {
    if (window())
        window()->setVisible(visible);
}

std::string FramedDialog::caption() const {
    return window() ? window()->windowTitle().toStdString() : std::string();
}

void FramedDialog::setCaption(const std::string& caption) {
    if (window())
        window()->setWindowTitle(QString::fromStdString(caption));
}

float FramedDialog::left() const {
    return window() ? float(pixelsToTwips(window(), window()->x())) : 0.0F;
}

float FramedDialog::top() const {
    return window() ? float(pixelsToTwips(window(), window()->y())) : 0.0F;
}

void FramedDialog::move(float left, float top) {
    if (window())
        window()->move(twips(window(), int(left)), twips(window(), int(top)));
}

void FramedDialog::bringToFront() {
    QWidget* w = window();
    if (!w)
        return;
    w->raise();
    // In front also means the keys and clicks go to it. A dialog that keeps
    // itself in front when another is activated must not take the activation
    // back in the middle of that change: two such dialogs would trade it
    // for ever.
    static bool activating = false;
    if (activating)
        return;
    activating = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w); sub && area_ && w->isVisible())
        area_->setActiveSubWindow(sub);
    else if (w->isVisible())
        w->activateWindow();
    activating = false;
    // The keyboard too, where a run's disabled controls had lost it: to the
    // control that had it last, else the first that takes it.
    QWidget* focus = QApplication::focusWidget();
    if (!w->isVisible() || (focus && w->isAncestorOf(focus)))
        return;
    QWidget* last = w->focusWidget();
    if (last && last->isEnabled() && last->isVisible()) {
        last->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    for (QWidget* child : w->findChildren<QWidget*>())
        if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled() && child->isVisible()) {
            child->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
}

} // namespace analysis
