// Colours as the program stores them: Windows colour numbers 0x00BBGGRR
// (red in the low byte), or a system colour when the high bit is set
// (0x8000000F is the button face). Every display and table converts through
// these helpers, so a red stays red wherever it is shown.
#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>

namespace displays {

// The colour numbers the displays use by name.
namespace colours {
inline constexpr uint32_t kBlack = 0x000000;
inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kRed = 0x0000FF;
inline constexpr uint32_t kGreen = 0x00FF00;
inline constexpr uint32_t kBlue = 0xFF0000;
inline constexpr uint32_t kYellow = 0x00FFFF;
inline constexpr uint32_t kLightYellow = 0xC0FFFF;
// System colours.
inline constexpr uint32_t kButtonFace = 0x8000000F;
inline constexpr uint32_t kWindowBackground = 0x80000005;
inline constexpr uint32_t kHighlightText = 0x8000000E;
} // namespace colours

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr bool IsSystemColour(uint32_t colour) {
    return (colour & 0x80000000u) != 0;
}

// The red, green and blue of a colour number (system colours excluded).
inline constexpr Rgb WindowsRgb(uint32_t colour) {
    return {uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t((colour >> 16) & 0xFF)};
}

// The colour number of a red, green and blue.
inline constexpr uint32_t WindowsColourNumber(Rgb rgb) {
    return uint32_t(rgb.red) | uint32_t(rgb.green) << 8 | uint32_t(rgb.blue) << 16;
}

// A colour number as a Qt colour; system colours from the palette (button
// face, window background, highlighted text; any other from the button face).
QColor WindowsColour(uint32_t colour, const QPalette& palette);
// The same with the application's palette.
QColor WindowsColour(uint32_t colour);

// The contrast ratio of two colours (1 to 21), as the web's accessibility
// guidelines define it; text wants 4.5 at least.
double ContrastRatio(const QColor& a, const QColor& b);
// The colour of text on `face`: `preferred` (the palette's text) where it
// reads there (4.5:1), else black or white, whichever stands out more. A
// fixed face under a dark palette would otherwise get the palette's light
// text.
QColor TextColourOn(const QColor& face, const QColor& preferred);

} // namespace displays
