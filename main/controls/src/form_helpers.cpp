/*
 * Gives forms the behaviour they share: placing, showing and restoring them, choosing a font, and
 * working the OK and Cancel buttons from the keyboard. A form inside an MDI area is wrapped in a
 * sub-window that carries its shown and minimized state, so the functions for these act on the
 * wrapper when the form's parent is one. The key handling is an object that filters the form's
 * events and lives as long as the form.
 */
#include "controls/form_helpers.h"

#include <QApplication>
#include <QFontDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <cmath>

namespace controls {

namespace {

// The form sees a child's key press only when that child left it unused, so an Enter taken by a
// multi-line editor does not press OK. The guarded pointers turn null when a button is deleted
// before the form.
class DialogKeys : public QObject {
  public:
    DialogKeys(QWidget& form, QPushButton* ok, QPushButton* cancel)
        : QObject(&form), ok_(ok), cancel_(cancel) {
        form.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries the keypad modifier, so that one is let through; with Ctrl,
        // Alt or Shift the key is left alone.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        QPushButton* target = nullptr;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            target = ok_ && ok_->isDefault() ? ok_.data() : nullptr;
        else if (key->key() == Qt::Key_Escape)
            target = cancel_;
        if (!target || !target->isEnabled() || !target->isVisible())
            return false;
        target->click();
        return true;
    }

  private:
    QPointer<QPushButton> ok_, cancel_;
};

QScreen* screenOf(const QWidget* w) {
    QScreen* screen = w ? w->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

bool InCurrentChild(const QWidget& widget) {
    for (const QWidget* w = &widget; w && !w->isWindow(); w = w->parentWidget())
        if (auto* sub = qobject_cast<const QMdiSubWindow*>(w)) {
            // The current child stays current while another program or a
            // modal box is in front; with none, no child is pushed back.
            QMdiSubWindow* current = sub->mdiArea() ? sub->mdiArea()->currentSubWindow() : nullptr;
            return !current || current == sub;
        }
    return true;
}

void PlaceFormCentred(QWidget& form, bool topmost) {
    if (form.isWindow() && form.windowFlags().testFlag(Qt::WindowStaysOnTopHint) != topmost) {
        const bool shown = form.isVisible();
        form.setAttribute(Qt::WA_ShowWithoutActivating, true);
        form.setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
        // New flags hide a window: it is shown again, without the focus.
        if (shown)
            form.show();
    }
    if (!form.isWindow())
        return;
    QRect frame = form.frameGeometry();
    frame.moveCenter(screenOf(&form)->availableGeometry().center());
    form.move(frame.topLeft());
}

bool IsNotMinimized(const QWidget& form) {
    const QWidget* outer = form.window();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form.parentWidget()))
        outer = sub;
    return !outer->isMinimized();
}

void RestoreIfMinimized(QWidget* form) {
    if (!form)
        return;
    QWidget* outer = form->window();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
        outer = sub;
    if (outer->isMinimized())
        outer->showNormal();
}

void SetFormVisible(QWidget& form, bool visible) {
    QWidget* outer = &form;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form.parentWidget()))
        outer = sub;
    if (visible) {
        if (outer->isVisible() || outer->isMaximized())
            return;
        outer->show();
    } else if (outer->isVisible()) {
        outer->hide();
    }
}

double ScaleByScreenHeight(double value, const QWidget* on) {
    const QScreen* screen = screenOf(on);
    const double twips = screen->geometry().height() * 1440.0 / screen->logicalDotsPerInchY();
    // The factor is the screen height in twips over 15750: 1050 pixels at 96 dots per inch are
    // 15750 twips and leave the value as it is, 1080 pixels are 16200 and turn 100 into about
    // 102.9.
    return value * twips / 15750.0;
}

bool ChooseFont(shell::FontDescription& font, QWidget* parent) {
    QFont preset(QString::fromStdString(font.Name));
    // A size of 0 or less keeps the default font size, as Qt accepts only positive point sizes.
    if (font.Size > 0)
        preset.setPointSizeF(font.Size);
    preset.setBold(font.Bold);
    preset.setItalic(font.Italic);
    preset.setUnderline(font.Underline);
    preset.setStrikeOut(font.Strikethru);
    bool chosen = false;
    const QFont picked = QFontDialog::getFont(&chosen, preset, parent);
    if (!chosen)
        return false;
    font.Name = picked.family().toStdString();
    // The size is kept in whole points: 8.25 becomes 8, and halves go to the even number in the
    // usual rounding mode, so 10.5 becomes 10.
    font.Size = int32_t(std::nearbyint(picked.pointSizeF()));
    font.Bold = picked.bold();
    font.Italic = picked.italic();
    font.Underline = picked.underline();
    font.Strikethru = picked.strikeOut();
    return true;
}

void SetSharedFrameIcon(QWidget& frame) {
    // Made once and never freed: a picture must not outlive the application
    // object, as a static one would.
    static const QIcon* const icon =
        new QIcon(QApplication::style()->standardIcon(QStyle::SP_TitleBarMenuButton));
    frame.setWindowIcon(*icon);
}

void PressOkAndCancelByKeys(QWidget& form, QPushButton* ok, QPushButton* cancel) {
    // The form owns the new object as its child, so nothing else needs to delete it.
    new DialogKeys(form, ok, cancel);
}

} // namespace controls
