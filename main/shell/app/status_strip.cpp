#include "status_strip.h"

#include <QPainter>

#include "displays/plain_text.h"
#include "services/busy_events.h"
#include "services/twips.h"

namespace shell::ui {

ProgressBox::ProgressBox(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    setPalette(p);
}

void ProgressBox::draw(int percent, const std::string& task) {
    if (model_.draw(100, percent, task))
        update();
}

void ProgressBox::clearDrawing() {
    model_.clear();
    update();
}

void ProgressBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    if (!model_.text.empty()) {
        QRect text = rect().adjusted(width() * 2 / std::max(model_.maximum, 1), 0, 0, 0);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         "  " + QString::fromStdString(model_.text) + " ... ");
    }
    int filled = model_.maximum > 0 ? width() * model_.value / model_.maximum : 0;
    if (filled > 0) {
        // Inverting the covered part keeps the task text readable over the bar.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(QRect(0, 0, filled, height()), Qt::white);
    }
}

StatusStrip::StatusStrip(QWidget* parent) : QWidget(parent) {
    setFixedHeight(twips(this, 360));
    status_ = displays::PlainLabel(this);
    QFont font("Courier New", 9);
    font.setBold(true);
    status_->setFont(font);
    status_->setIndent(twips(this, 200));
    cancel_ = new QPushButton("Cancel", this);
    progress_ = new ProgressBox(this);
    // A long operation takes input only at its stop controls: these two.
    cancel_->setProperty(stopControlProperty, true);
    progress_->setProperty(stopControlProperty, true);
    lamp_ = new DataLamp(this);
    showProgressControls(false);
}

void StatusStrip::resizeEvent(QResizeEvent*) {
    status_->setGeometry(twipsRect(this, 0, 40, 6255, 300));
    cancel_->setGeometry(twipsRect(this, 6600, 80, 855, 250));
    progress_->setGeometry(twipsRect(this, 7560, 80, 5175, 250));
    // The Test Control toolbar that would hold the lamp is not built yet, so it
    // sits in the strip, to the right of the progress box.
    lamp_->setGeometry(twipsRect(this, 12900, 112, 135, 135));
}

void StatusStrip::showStatus(const std::string& text) {
    status_->setText(QString::fromStdString(text));
}

bool StatusStrip::showsWhole(const std::string& text) const {
    const int room = status_->contentsRect().width() - status_->indent() - 2 * status_->margin();
    return status_->fontMetrics().horizontalAdvance(QString::fromStdString(text)) <= room;
}

void StatusStrip::showProgressControls(bool visible) {
    cancel_->setVisible(visible);
    progress_->setVisible(visible);
}

} // namespace shell::ui
