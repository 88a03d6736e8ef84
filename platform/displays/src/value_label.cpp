#include "displays/value_label.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <utility>
#include <vector>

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

namespace {

int captionFlags(const LabelFace& face) {
    const Qt::Alignment horizontal = face.Align == TextAlign::Left    ? Qt::AlignLeft
                                     : face.Align == TextAlign::Right ? Qt::AlignRight
                                                                      : Qt::AlignHCenter;
    return int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine);
}

// The font the caption of `face` is drawn in, `rect` wide, on a painter
// whose font is `base`.
QFont labelFont(const LabelFace& face, QFont base, const QRectF& rect, QPaintDevice* device) {
    if (!face.FontFamily.empty())
        base.setFamily(QString::fromStdString(face.FontFamily));
    base.setPointSizeF(std::max(face.FontSize, 1.0));
    // A caption wider than its box is drawn smaller, whole, rather than cut
    // at the box's edges (a touch button's caption on a narrow display).
    return FontToFit(base, QString::fromStdString(face.Caption), rect.width(), device);
}

// What a glyph's ink and its smoothed edges may reach past its advance.
double inkReach(const QFontMetricsF& metrics) {
    return 2 + metrics.height() / 8;
}

// Characters each drawn on their own span of the line: no surrogate pairs,
// no marks that join the character before.
bool plainCharacters(const QString& text) {
    constexpr qsizetype kMost = 64;
    return text.size() <= kMost && std::none_of(text.begin(), text.end(), [](QChar c) {
               return c.isSurrogate() || c.isMark();
           });
}

} // namespace

QRegion LabelCaptionChange(const QRectF& rect, const LabelFace& was, const LabelFace& now,
                           const QFont& base, QPaintDevice* device) {
    if (!now.Visible || rect.isEmpty() || was.Caption == now.Caption)
        return {};
    const QString before = QString::fromStdString(was.Caption),
                  after = QString::fromStdString(now.Caption);
    const QFont font = labelFont(now, base, rect, device);
    const QFontMetricsF metrics(font, device);
    const double reach = inkReach(metrics);
    const int flags = captionFlags(now);
    const auto line = [&](const LabelFace& face, const QString& text) {
        const QFontMetricsF m(labelFont(face, base, rect, device), device);
        return m.boundingRect(rect, flags, text);
    };
    const auto box = [&](double left, double right, const QRectF& on) {
        return QRectF(left - reach, on.top() - reach, right - left + 2 * reach,
                      on.height() + 2 * reach)
            .intersected(rect)
            .toAlignedRect();
    };
    // A caption drawn in another size, or of characters that do not each
    // take a span of their own, changes where either caption is.
    if (labelFont(was, base, rect, device) != font || !plainCharacters(before) ||
        !plainCharacters(after)) {
        QRegion dirty;
        for (const auto& [face, text] : {std::pair{&was, before}, std::pair{&now, after}})
            if (!text.isEmpty()) {
                const QRectF on = line(*face, text);
                dirty += box(on.left(), on.right(), on);
            }
        return dirty;
    }
    // Each character's span along the line. A character that keeps its
    // span and its neighbours (which may kern against it or join it in a
    // ligature) is drawn as it was.
    struct Span {
        QChar before, c, after;
        double left, right;
        bool operator==(const Span&) const = default;
    };
    const auto spans = [&](const QString& text) {
        const QRectF on = line(now, text);
        std::vector<Span> out;
        for (qsizetype i = 0; i < text.size(); ++i)
            out.push_back({i > 0 ? text[i - 1] : QChar(), text[i],
                           i + 1 < text.size() ? text[i + 1] : QChar(),
                           on.left() + metrics.horizontalAdvance(text.left(i)),
                           on.left() + metrics.horizontalAdvance(text.left(i + 1))});
        return std::pair{out, on};
    };
    const auto [beforeSpans, beforeLine] = spans(before);
    const auto [afterSpans, afterLine] = spans(after);
    const auto kept = [](const Span& s, const std::vector<Span>& other) {
        return std::find(other.begin(), other.end(), s) != other.end();
    };
    // Where a character's ink is, a smoothed edge and a baseline rounded to
    // the pixel included: digits stand well inside their line.
    const auto ink = [&](const Span& s, const QRectF& on) {
        return metrics.boundingRect(s.c)
            .translated(s.left, on.top() + metrics.ascent())
            .adjusted(-2, -2, 2, 2)
            .intersected(rect)
            .toAlignedRect();
    };
    QRegion dirty;
    for (const Span& s : beforeSpans)
        if (!kept(s, afterSpans))
            dirty += ink(s, beforeLine);
    for (const Span& s : afterSpans)
        if (!kept(s, beforeSpans))
            dirty += ink(s, afterLine);
    return dirty;
}

void PaintLabel(QPainter& painter, const QRectF& rect, const LabelFace& face,
                const QPalette& palette) {
    if (!face.Visible || rect.isEmpty())
        return;
    if (!face.Transparent)
        painter.fillRect(rect, WindowsColour(face.BackColour, palette));
    if (face.Caption.empty())
        return;
    painter.save();
    painter.setFont(labelFont(face, painter.font(), rect, painter.device()));
    painter.setPen(WindowsColour(face.TextColour, palette));
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawText(rect, captionFlags(face), QString::fromStdString(face.Caption));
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
