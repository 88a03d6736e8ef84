/*
 * Builds a small fixed-size dialog holding a progress box and a Cancel button, centres it on its
 * screen when shown, and passes each progress report to the box before letting pending events run.
 */
#include "progress_window.h"

#include <QScreen>

#include "services/busy_events.h"
#include "services/twips.h"

namespace shell::ui {

ProgressWindow::ProgressWindow(QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    setWindowTitle("Tazmero Progress");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(twips(this, 8670), twips(this, 990));
    progress_ = new ProgressBox(this);
    progress_->setGeometry(twipsRect(this, 120, 240, 8415, 250));
    progress_->show();
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setGeometry(twipsRect(this, 3480, 600, 1695, 300));
    // Marks Cancel as a stop control, so that it still takes input during a long operation.
    cancel_->setProperty(stopControlProperty, true);
}

void ProgressWindow::showCentred() {
    if (QScreen* s = screen()) {
        QRect area = s->geometry();
        // The area's centre already carries the screen's own offset, so this also centres on a
        // second monitor.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
}

void ProgressWindow::FloodUpdateText(int percent, const std::string& task) {
    progress_->draw(percent, task);
    // Now and then, not at every report: a long run reports thousands of times.
    PumpBusyEvents();
}

} // namespace shell::ui
