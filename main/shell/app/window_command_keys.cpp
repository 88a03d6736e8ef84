#include "window_command_keys.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "services/busy_events.h"

namespace shell::ui {

namespace {

// The MDI child or the window a widget belongs to.
QWidget* windowOf(QWidget* widget) {
    QWidget* w = widget;
    while (w && !w->isWindow() && !qobject_cast<QMdiSubWindow*>(w))
        w = w->parentWidget();
    return w;
}

bool namedHelp(const QString& text) {
    QString plain = text;
    return plain.remove('&') == "Help";
}

bool isF1(const QKeyEvent& key) {
    return key.key() == Qt::Key_F1 && key.modifiers() == Qt::NoModifier;
}

bool isAltF4(const QKeyEvent& key) {
    return key.key() == Qt::Key_F4 && key.modifiers() == Qt::AltModifier;
}

bool isCtrlF4(const QKeyEvent& key) {
    return key.key() == Qt::Key_F4 && key.modifiers() == Qt::ControlModifier;
}

// The child window Ctrl+F4 closes: the one the key is pressed in, else the
// work area's active one (the focus in the main window's own bars).
QMdiSubWindow* childToClose(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
        if (w->isWindow())
            break;
    }
    if (auto* main = qobject_cast<QMainWindow*>(widget->window()))
        if (auto* area = qobject_cast<QMdiArea*>(main->centralWidget()))
            return area->activeSubWindow();
    return nullptr;
}

// The button of the work area's child window the key (Alt and a letter) is
// pressed in whose letter it is; none where no button, or several, have it
// (Qt then moves the focus among them), or outside a child window.
QAbstractButton* childButtonOfKey(QWidget* widget, const QKeyEvent& key) {
    // While an operation runs, its stop controls alone take keys, which
    // the busy filter judges.
    if (key.modifiers() != Qt::AltModifier || key.key() < Qt::Key_A || key.key() > Qt::Key_Z ||
        InputHeldBack())
        return nullptr;
    auto* child = qobject_cast<QMdiSubWindow*>(windowOf(widget));
    if (!child)
        return nullptr;
    const QKeySequence pressed(key.modifiers() | key.key());
    QAbstractButton* found = nullptr;
    for (auto* button : child->findChildren<QAbstractButton*>())
        if (windowOf(button) == child && button->isVisible() && button->isEnabled() &&
            QKeySequence::mnemonic(button->text()) == pressed) {
            if (found)
                return nullptr;
            found = button;
        }
    return found;
}

} // namespace

QObject* HelpCommandOf(QWidget* widget) {
    QWidget* scope = windowOf(widget);
    if (!scope || qobject_cast<QMainWindow*>(scope))
        return nullptr;
    for (auto* button : scope->findChildren<QAbstractButton*>())
        if (windowOf(button) == scope && button->isVisible() && button->isEnabled() &&
            namedHelp(button->text()))
            return button;
    for (auto* action : scope->findChildren<QAction*>())
        if (action->isVisible() && action->isEnabled() && !action->menu() &&
            (action->objectName() == "Help" || namedHelp(action->text())))
            if (auto* owner = qobject_cast<QWidget*>(action->parent());
                owner && windowOf(owner) == scope && owner->isVisible())
                return action;
    return nullptr;
}

bool WindowCommandKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType())
        return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    // Each key is seen twice: first asking whether a shortcut may take it
    // (it may not: the window's own command does), then as the press.
    QObject* help = isF1(key) ? HelpCommandOf(widget) : nullptr;
    QMdiSubWindow* child = isCtrlF4(key) ? childToClose(widget) : nullptr;
    QAbstractButton* lettered = childButtonOfKey(widget, key);
    if (!help && !child && !lettered && !isAltF4(key))
        return false;
    event->accept();
    if (type != QEvent::KeyPress)
        return true;
    if (lettered) {
        // As the button's own letter does in a window of its own.
        if (lettered->focusPolicy() != Qt::NoFocus)
            lettered->setFocus(Qt::ShortcutFocusReason);
        lettered->animateClick();
    } else if (auto* button = qobject_cast<QAbstractButton*>(help))
        button->click();
    else if (auto* action = qobject_cast<QAction*>(help))
        action->trigger();
    else if (child)
        child->close();
    else
        widget->window()->close();
    return true;
}

} // namespace shell::ui
