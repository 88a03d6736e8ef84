#include "controls/form_helpers.h"

#include <QFontDialog>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace controls {

namespace {

QScreen* screenOf(const QWidget* w) {
    QScreen* screen = w ? w->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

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
    return value * twips / 15750.0;
}

bool ChooseFont(shell::FontSpec& spec, QWidget* parent) {
    QFont preset(QString::fromStdString(spec.Name));
    if (spec.Size > 0)
        preset.setPointSizeF(spec.Size);
    preset.setBold(spec.Bold);
    preset.setItalic(spec.Italic);
    preset.setUnderline(spec.Underline);
    preset.setStrikeOut(spec.Strikethru);
    bool chosen = false;
    const QFont font = QFontDialog::getFont(&chosen, preset, parent);
    if (!chosen)
        return false;
    spec.Name = font.family().toStdString();
    spec.Size = int32_t(std::nearbyint(font.pointSizeF()));
    spec.Bold = font.bold();
    spec.Italic = font.italic();
    spec.Underline = font.underline();
    spec.Strikethru = font.strikeOut();
    return true;
}

} // namespace controls
