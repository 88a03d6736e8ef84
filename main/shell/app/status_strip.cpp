#include "status_strip.h"

#include <QPainter>

#include <algorithm>

#include "displays/colour.h"
#include "displays/plain_text.h"
#include "services/busy_events.h"
#include "services/twips.h"

namespace shell::ui {

ProgressBox::ProgressBox(QWidget* parent) : QWidget(parent) {}

void ProgressBox::draw(int percent, const std::string& task) {
    const std::string before = model_.text;
    if (!model_.draw(100, percent, task))
        return;
    if (model_.text != before) {
        setToolTip(displays::PlainToolTip(QString::fromStdString(model_.text)));
        emit textChanged();
    }
    update();
}

void ProgressBox::clearDrawing() {
    model_.clear();
    setToolTip({});
    update();
}

QString ProgressBox::shownText() const {
    return model_.text.empty() ? QString() : "  " + QString::fromStdString(model_.text) + " ... ";
}

// The text begins a fiftieth of the width in, clear of the bar's start.
int ProgressBox::wholeTextWidth() const {
    if (model_.text.empty())
        return 0;
    return fontMetrics().horizontalAdvance(shownText()) * 50 / 49 + 2;
}

QColor ProgressBox::textColour() const {
    return displays::TextColourOn(palette().color(QPalette::Button),
                                  palette().color(QPalette::ButtonText));
}

QColor ProgressBox::barTextColour() const {
    return displays::TextColourOn(palette().color(QPalette::Highlight),
                                  palette().color(QPalette::HighlightedText));
}

void ProgressBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const int value = std::clamp(model_.value, 0, std::max(model_.maximum, 0));
    const int filled = model_.maximum > 0 ? width() * value / model_.maximum : 0;
    const QRect done(0, 0, filled, height()), left(filled, 0, width() - filled, height());
    painter.fillRect(done, palette().color(QPalette::Highlight));
    if (model_.text.empty())
        return;
    const QRect room = rect().adjusted(width() / 50, 0, 0, 0);
    const QString text = fontMetrics().elidedText(shownText(), Qt::ElideMiddle, room.width());
    // The text crosses the bar's end: each part in the colour that reads on
    // what lies under it.
    const std::pair<QRect, QColor> parts[] = {{done, barTextColour()}, {left, textColour()}};
    for (const auto& [clip, colour] : parts) {
        if (clip.isEmpty())
            continue;
        painter.setClipRect(clip);
        painter.setPen(colour);
        painter.drawText(room, Qt::AlignVCenter | Qt::AlignLeft, text);
    }
}

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

int StatusLine::room() const {
    return contentsRect().width() - indent() - 2 * margin();
}

bool StatusLine::fits(const QString& line) const {
    return fontMetrics().horizontalAdvance(line) <= room();
}

void StatusLine::showLine(const QString& line) {
    setText(line);
    updateToolTip();
}

void StatusLine::updateToolTip() {
    setToolTip(fits(text()) ? QString() : displays::PlainToolTip(text()));
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateToolTip();
}

void StatusLine::paintEvent(QPaintEvent* event) {
    if (fits(text())) {
        QLabel::paintEvent(event);
        return;
    }
    // Its beginning says what happened and its end which file or how far: a
    // line cut at its end would lose what the user looks for.
    QPainter painter(this);
    const QRect line = contentsRect().adjusted(margin() + indent(), margin(), -margin(), -margin());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, line.width()));
}

StatusStrip::StatusStrip(QWidget* parent) : QWidget(parent) {
    setFixedHeight(twips(this, 360));
    status_ = new StatusLine(this);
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
    connect(progress_, &ProgressBox::textChanged, this, [this] {
        if (progressShown_)
            layoutControls();
    });
    showProgressControls(false);
}

void StatusStrip::resizeEvent(QResizeEvent*) {
    layoutControls();
}

void StatusStrip::layoutControls() {
    // The Test Control toolbar that would hold the lamp is not built yet, so
    // it sits in the strip, at its right end.
    const int lampSize = twips(this, 135);
    lamp_->setGeometry(width() - twips(this, 240) - lampSize, twips(this, 112), lampSize, lampSize);
    int statusEnd = lamp_->x() - twips(this, 165);
    if (progressShown_) {
        // The bar shows its task whole where the strip has room for it, and
        // leaves the status box a third of the strip.
        const int least = twips(this, 5175), cancelWidth = twips(this, 855);
        const int most = std::max(least, statusEnd - cancelWidth - twips(this, 450) - width() / 3);
        barWidth_ = std::clamp(std::max(barWidth_, progress_->wholeTextWidth()), least, most);
        progress_->setGeometry(statusEnd - barWidth_, twips(this, 80), barWidth_, twips(this, 250));
        cancel_->setGeometry(progress_->x() - twips(this, 105) - cancelWidth, twips(this, 80),
                             cancelWidth, twips(this, 250));
        statusEnd = cancel_->x() - twips(this, 345);
    } else {
        barWidth_ = 0;
    }
    status_->setGeometry(0, twips(this, 40), std::max(statusEnd, 0), twips(this, 300));
}

void StatusStrip::showStatus(const std::string& text) {
    status_->showLine(QString::fromStdString(text));
}

bool StatusStrip::showsWhole(const std::string& text) const {
    return status_->fits(QString::fromStdString(text));
}

void StatusStrip::showProgressControls(bool visible) {
    cancel_->setVisible(visible);
    progress_->setVisible(visible);
    if (visible != progressShown_) {
        progressShown_ = visible;
        layoutControls();
    }
}

} // namespace shell::ui
