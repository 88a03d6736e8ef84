#include "work_area.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QScrollBar>

namespace shell::ui {

WorkArea::WorkArea(QWidget* parent) : QMdiArea(parent) {
    // A window that reaches past the work area's edge, as plots laid out for
    // the maximised window do once it is restored, is reached by scrolling.
    // With the scroll bars on, the work area's least size is no longer that
    // of its largest window, so the main window never grows for one.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

bool WorkArea::viewportEvent(QEvent* event) {
    const bool handled = QMdiArea::viewportEvent(event);
    if (event->type() == QEvent::Resize)
        scrollHomeWhenAllFits();
    return handled;
}

void WorkArea::scrollHomeWhenAllFits() {
    QScrollBar* across = horizontalScrollBar();
    QScrollBar* down = verticalScrollBar();
    if (across->value() == 0 && down->value() == 0)
        return;
    // Scrolling moves the windows themselves; at 0, 0 they are back where
    // they were placed. The area decides on its bars with the windows where
    // they are now, so once the room grows back (the main window maximised
    // again) windows scrolled past its left or top edge would keep both bars
    // and the offset for good, cutting the windows by a bar's width.
    QRect reach;
    for (QMdiSubWindow* w : subWindowList())
        if (w->isVisible())
            reach = reach.united(w->geometry());
    reach.translate(across->value(), down->value());
    if (!QRect(QPoint(0, 0), maximumViewportSize()).contains(reach))
        return;
    across->setValue(0);
    down->setValue(0);
    // Scrolling leaves the bars' ranges as they were; the area sets them
    // anew for the windows' places when its viewport takes a size.
    QResizeEvent again(viewport()->size(), viewport()->size());
    QCoreApplication::sendEvent(viewport(), &again);
}

} // namespace shell::ui
