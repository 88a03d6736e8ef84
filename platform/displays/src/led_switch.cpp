#include "displays/led_switch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "displays/value_label.h"

namespace displays {

LedSwitch::LedSwitch(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption) {
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(caption);
}

void LedSwitch::setCaption(const QString& caption) {
    caption_ = caption;
    setAccessibleName(caption);
    updateGeometry();
    update();
}

void LedSwitch::setBodyColour(uint32_t colour) {
    if (colour == bodyColour_)
        return;
    bodyColour_ = colour;
    update();
}

void LedSwitch::setLit(bool lit) {
    if (lit == lit_)
        return;
    lit_ = lit;
    update();
}

void LedSwitch::setIndicatorSize(int width, int height) {
    indicator_ = QSize(width, height);
    update();
}

QSize LedSwitch::sizeHint() const {
    // The caption keeps its blanks ("F5   Status"), so it is measured as is.
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(caption_) + indicator_.width() + 16, fm.height() + 8};
}

void LedSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    QColor body = WindowsColour(bodyColour_, palette());
    p.fillRect(r, down_ ? body.darker(115) : body);
    // A raised border of three pixels, sunken while pressed.
    const QColor light = body.lighter(140), dark = body.darker(160);
    for (int i = 0; i < 3; ++i) {
        const QRect b = r.adjusted(i, i, -i, -i);
        p.setPen(down_ ? dark : light);
        p.drawLine(b.topLeft(), b.topRight());
        p.drawLine(b.topLeft(), b.bottomLeft());
        p.setPen(down_ ? light : dark);
        p.drawLine(b.bottomLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomRight());
    }
    const QRect inner = r.adjusted(4, 2, -4, -2);
    const bool lamp = indicator_.width() > 1 && indicator_.height() > 1;
    QRect lampRect;
    if (lamp) {
        lampRect = QRect(0, 0, indicator_.width(), indicator_.height());
        lampRect.moveCenter(QPoint(inner.right() - indicator_.width() / 2, inner.center().y()));
        p.setPen(Qt::black);
        p.setBrush(lit_ ? QColor(0, 220, 0) : QColor(0, 70, 0));
        p.drawRect(lampRect);
    }
    // The caption's colour goes with the face it is drawn on: a fixed face
    // (the lit yellow) keeps dark text under a dark palette.
    const QColor ink = TextColourOn(body, palette().color(QPalette::ButtonText));
    if (isEnabled()) {
        p.setPen(ink);
    } else {
        // Greyed, yet still told from the face: the palette's disabled text
        // where it stands out there, else halfway between ink and face.
        const QColor greyed = palette().color(QPalette::Disabled, QPalette::ButtonText);
        p.setPen(ContrastRatio(greyed, body) >= 2.5
                     ? greyed
                     : QColor((ink.red() + body.red()) / 2, (ink.green() + body.green()) / 2,
                              (ink.blue() + body.blue()) / 2));
    }
    QRect text = inner;
    if (lamp)
        text.setRight(lampRect.left() - 4);
    // A caption longer than the switch is drawn smaller, not under the lamp.
    p.setFont(FontToFit(font(), caption_, text.width(), this));
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, caption_);
}

void LedSwitch::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    down_ = true;
    update();
}

void LedSwitch::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !down_)
        return;
    down_ = false;
    update();
    if (rect().contains(event->position().toPoint()))
        emit pressed();
}

void LedSwitch::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)
        emit pressed();
    else
        QWidget::keyPressEvent(event);
}

} // namespace displays
