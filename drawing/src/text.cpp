// Fonts from keywords, text extents in screen directions, and placed text.
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <string_view>

#include "gdi_state.h"

using namespace tormex;

namespace {

// Escapement in tenths of a degree, or false for an unknown orientation.
bool orientationAngle(const char* orientation, int& angle) {
    // A null orientation becomes an empty string, which matches no keyword and so fails. The angle
    // is then left untouched.
    const std::string_view o = orientation ? orientation : "";
    if (o == "HORIZONTAL")
        angle = 0;
    else if (o == "+VERTICAL")
        angle = 900;
    else if (o == "-VERTICAL")
        angle = -900;
    else if (o == "UPSIDEDOWN")
        angle = 1800;
    else
        return false;
    return true;
}

// Tells whether the text runs along the screen's y axis, in which case its advance is a height on
// screen and its line height a width.
bool isVertical(const char* orientation) {
    const std::string_view o = orientation ? orientation : "";
    return o == "+VERTICAL" || o == "-VERTICAL";
}

// GDI's MulDiv: the product and quotient at full precision, rounded half away from zero.
int mulDiv(int a, int b, int c) {
    // The product is formed in doubles, since two large ints could overflow. For 10 points at 96
    // per inch: 960 / 72 = 13.33, giving 13.
    return int(std::lround(double(a) * double(b) / double(c)));
}

} // namespace

extern "C" {

// Turns the keywords into a QFont plus an escapement angle, which is stored beside the font
// because a QFont has no rotation of its own; MSText reads it back when drawing.
TORMEX_EXPORT int MSNewFont(TormexHandle error, int32_t* font, const char* faceName,
                            int32_t pointSize, const char* orientation, const char* weight,
                            int32_t italic, int32_t underline, int32_t strikeOut) {
    int angle = 0;
    if (!orientationAngle(orientation, angle))
        return report(error, "Font orientation not recognized.");
    const std::string_view w = weight ? weight : "";
    QFont::Weight qtWeight;
    if (w == "LIGHT")
        qtWeight = QFont::Thin; // GDI weight 100
    else if (w == "NORMAL")
        qtWeight = QFont::Normal;
    else if (w == "HEAVY")
        qtWeight = QFont::Black; // GDI weight 900
    else
        return report(error, "Font weight not recognized.");
    // A font may be made before a target surface exists; its height is then worked out for 96
    // pixels per inch.
    const int dpi = gdi::surfaceExists(state().targetDc) ? gdi::surfaceDpiY(state().targetDc) : 96;
    // A point is 1/72 inch, so 12 points at 96 per inch make 16 pixels.
    const int characterHeight = mulDiv(pointSize, dpi, 72);
    if (font)
        *font = 0;
    // The handle has been zeroed by now, so a failure from here on leaves the caller with 0. An
    // unknown orientation or weight returns earlier and leaves the old value in place.
    if (!font || !faceName || characterHeight <= 0 || characterHeight > 4096)
        return report(error, "Unable to create font, CreateFont failed.");
    // Qt needs its application object before fonts can be used.
    gdi::ensureGuiApplication();
    QFont qtFont{QString::fromLocal8Bit(faceName)};
    qtFont.setPixelSize(characterHeight);
    qtFont.setWeight(qtWeight);
    qtFont.setItalic(italic != 0);
    qtFont.setUnderline(underline != 0);
    qtFont.setStrikeOut(strikeOut != 0);
    *font = gdi::createFont(state().targetDc, qtFont, angle);
    if (!*font)
        return report(error, "Unable to create font, CreateFont failed.");
    return 1;
}

// Measures the text as if horizontal, then swaps the two sizes for vertical text so that they
// describe the box on screen. An upside-down text keeps its width and height.
TORMEX_EXPORT int MSGetTextExtents(TormexHandle error, const int32_t* font, const char* text,
                                   const char* orientation, int32_t* width, int32_t* height) {
    const QFont* qtFont = font ? gdi::font(*font) : nullptr;
    if (!qtFont || !gdi::surfacePainter(state().targetDc))
        return report(error, "In MSGetTextExtent. SelectObject failed.");
    if (!text || !width || !height)
        return report(error, "In MSGetTextExtent. GetTextExtentPoint32 failed.");
    const QFontMetrics metrics(*qtFont);
    *width = metrics.horizontalAdvance(QString::fromLocal8Bit(text));
    *height = metrics.height();
    int angle = 0;
    if (!orientationAngle(orientation, angle))
        return report(error, "In MSGetTextExtent. Font orientation not recognized.");
    if (isVertical(orientation))
        std::swap(*width, *height);
    return 1;
}

TORMEX_EXPORT int MSText(TormexHandle error, const int32_t* font, const char* text, double x,
                         double y, const char* orientation, const char* horizontalAlignment,
                         const char* verticalAlignment, double red, double green, double blue) {
    // x and y are this call's own copies, so taking their logarithms in place does not change
    // anything for the caller.
    GdiDrawingState& s = state();
    if (s.logScaleX)
        logScaleValues(&x, 1, 1, 0);
    if (s.logScaleY)
        logScaleValues(&y, 1, 1, 0);
    QPainter* painter = gdi::surfacePainter(s.targetDc);
    const QFont* qtFont = font ? gdi::font(*font) : nullptr;
    if (!painter || !qtFont)
        return report(error, "In MSText. SelectObject failed.");
    // Same mapping as MSSetXForm sets up: the scale and offset expect logarithms on a log axis,
    // which is why the scaling above comes first.
    double X = s.offsetX + s.scaleX * x;
    double Y = s.offsetY + s.scaleY * y;
    int32_t w = 0, h = 0;
    if (!MSGetTextExtents(error, font, text, orientation, &w, &h))
        return report(error, "In MSText. MSGetTextExtent failed.");
    const std::string_view horizontal = horizontalAlignment ? horizontalAlignment : "";
    const std::string_view vertical = verticalAlignment ? verticalAlignment : "";
    // Any other keyword, or null, keeps X as it is. The half is a whole number of pixels: a width
    // of 41 moves the text by 20.
    if (horizontal == "CENTER")
        X -= w / 2;
    else if (horizontal == "RIGHT")
        X -= w;
    const bool sideways = isVertical(orientation);
    // Horizontal text grows downward from its anchor, so it is moved up. +VERTICAL text runs
    // upward from the anchor, so it is moved down instead: with an extent of 60, CENTER adds 30
    // and BOTTOM adds 60.
    if (vertical == "CENTER")
        Y += sideways ? h / 2 : -(h / 2);
    else if (vertical == "BOTTOM")
        Y += sideways ? h : -h;
    else
        return report(error, "In MSText. Orientation and/or alignment not recognized.");
    // The clip area is painted white before the text is drawn; done afterwards, the fill would
    // cover the text.
    if (gdi::hasClip(s.targetDc)) {
        s.clipRegion = gdi::clipRect(s.targetDc);
        painter->fillRect(*s.clipRegion, Qt::white);
    }
    painter->save();
    painter->setFont(*qtFont);
    painter->setPen(fractionColour(red, green, blue));
    // Moving the origin to the anchor before rotating makes the text turn about its own anchor
    // instead of the surface's corner.
    painter->translate(deviceClamp(X), deviceClamp(Y));
    // Escapement counts tenths of a degree counter-clockwise, while Qt's rotate takes degrees
    // clockwise with y pointing down, so 900 becomes -90.
    painter->rotate(-gdi::fontEscapement(*font) / 10.0);
    // Top-left alignment: the position is the top of the text's cell.
    painter->drawText(QPointF(0, QFontMetrics(*qtFont).ascent()), QString::fromLocal8Bit(text));
    painter->restore();
    return 1;
}

} // extern "C"
