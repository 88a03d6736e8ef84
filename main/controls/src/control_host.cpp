/*
 * Keeps the one pointer to the program around the controls and places windows relative to it. Code
 * that needs the program or its UI services gets them through host and ui, which raise an error
 * when none is set, whereas help and centring carry on without one. The pointer is borrowed, so
 * installHost must be called with null or another host before the installed one is destroyed.
 */
#include "controls/control_host.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "automation/type_library.h"

namespace controls {

namespace {
ControlHost* installed = nullptr;
}

ControlHost& host() {
    if (!installed)
        automation::raiseError(automation::objectErrorBase + 1, "Tazmero",
                               "The controls are used without a program around them");
    return *installed;
}

void installHost(ControlHost* h) {
    installed = h;
}

shell::UiServices& ui() {
    ControlHost& h = host();
    if (!h.ui)
        automation::raiseError(automation::objectErrorBase + 1, "Tazmero",
                               "The controls have no UI services");
    return *h.ui;
}

void ShowHelpTopic(const std::string& topic) {
    if (installed && installed->ui)
        installed->ui->ShowHelpTopic(topic);
}

void CenterForm(QWidget& form) {
    QRect over;
    if (installed && installed->mainWindow && installed->mainWindow->isVisible())
        over = installed->mainWindow->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    else
        return;
    // A form not shown yet takes its size only when it shows: centring the
    // size it has before would put its corner, not its middle, in the centre.
    if (!form.isVisible() && !form.testAttribute(Qt::WA_Resized))
        form.adjustSize();
    QRect frame = form.frameGeometry();
    frame.moveCenter(over.center());
    form.move(frame.topLeft());
}

void KeepInsideArea(QMdiSubWindow& window) {
    QMdiArea* area = window.mdiArea();
    if (!area || window.isMaximized() || window.isMinimized())
        return;
    const QRect room = area->viewport()->rect();
    if (room.isEmpty())
        return;
    QRect g = window.geometry();
    // The size is cut before the position is corrected, so that the window can fit at all. In a
    // room 800 wide, a window 300 wide at 700 has its right edge at 999; it moves to 799, which
    // puts its left edge at 500.
    g.setWidth(std::min(g.width(), room.width()));
    g.setHeight(std::min(g.height(), room.height()));
    if (g.right() > room.right())
        g.moveRight(room.right());
    if (g.bottom() > room.bottom())
        g.moveBottom(room.bottom());
    if (g.left() < room.left())
        g.moveLeft(room.left());
    if (g.top() < room.top())
        g.moveTop(room.top());
    if (g != window.geometry())
        window.setGeometry(g);
}

} // namespace controls
