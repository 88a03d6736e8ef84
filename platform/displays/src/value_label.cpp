#include "displays/value_label.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "displays/live_plot.h"

namespace displays {

void LabelFace::setLayoutOption(int option) {
    LayoutOption = option;
    Align = option == 2 ? TextAlign::Right : TextAlign::Centre;
}

QFont FontToFit(QFont font, const QString& text, double width, QPaintDevice* device) {
    // Glyph widths do not scale exactly with the size: a few tries at most.
    for (int tries = 0; tries < 4; ++tries) {
        const double wide = QFontMetricsF(font, device).horizontalAdvance(text);
        if (wide <= width || font.pointSizeF() <= 1.0)
            break;
        font.setPointSizeF(std::max(font.pointSizeF() * width / wide * 0.98, 1.0));
    }
    return font;
}

void PaintLabel(QPainter& painter, const QRectF& rect, const LabelFace& face,
                const QPalette& palette) {
    if (!face.Visible || rect.isEmpty())
        return;
    if (!face.Transparent)
        painter.fillRect(rect, WindowsColour(face.BackColour, palette));
    if (face.Caption.empty())
        return;
    QFont font = painter.font();
    if (!face.FontFamily.empty())
        font.setFamily(QString::fromStdString(face.FontFamily));
    font.setPointSizeF(std::max(face.FontSize, 1.0));
    const QString text = QString::fromStdString(face.Caption);
    // A caption wider than its box is drawn smaller, whole, rather than cut
    // at the box's edges (a touch button's caption on a narrow display).
    font = FontToFit(font, text, rect.width(), painter.device());
    painter.save();
    painter.setFont(font);
    painter.setPen(WindowsColour(face.TextColour, palette));
    painter.setClipRect(rect, Qt::IntersectClip);
    const Qt::Alignment horizontal = face.Align == TextAlign::Left    ? Qt::AlignLeft
                                     : face.Align == TextAlign::Right ? Qt::AlignRight
                                                                      : Qt::AlignHCenter;
    painter.drawText(rect, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), text);
    painter.restore();
}

ValueLabel::ValueLabel(QWidget* parent) : QWidget(parent) {}

LabelFace& ValueLabel::face() {
    update();
    return face_;
}

void ValueLabel::setCaption(const std::string& caption) {
    if (caption != face_.Caption)
        face().Caption = caption;
}

void ValueLabel::setFontSize(double points) {
    face().FontSize = points;
}

void ValueLabel::setTextColour(uint32_t colour) {
    face().TextColour = colour;
}

void ValueLabel::setBackColour(uint32_t colour) {
    face().BackColour = colour;
}

void ValueLabel::setLayoutOption(int option) {
    face().setLayoutOption(option);
}

void ValueLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintLabel(painter, rect(), face_, palette());
}

void ValueLabel::mousePressEvent(QMouseEvent* event) {
    if (const int button = MouseButtonCodeOf(event->button()))
        emit mouseDown(button);
}

} // namespace displays
