/*
 * Checks how fonts are created and measured, and where text is put on a surface. Glyph shapes
 * depend on the installed font, so placement is tested by bounds on the ink, using the extents
 * from MSGetTextExtents, and not by exact pixels. Each test needs a live Target before it makes a
 * font, and messagesOf collects the messages of calls that are refused.
 */
#include <QFont>

#include "tormex_test.h"

using namespace tormex_test;

namespace {

// Uses EXPECT because ASSERT can't return from a function that has a value. Callers never delete
// the font: it goes with the surface of the Target alive at the time, so it must not be kept
// beyond that Target.
int32_t newFont(int size, const char* orientation) {
    int32_t font = 0;
    EXPECT_EQ(
        MSNewFont(errorObject(), &font, "Liberation Sans", size, orientation, "NORMAL", 0, 0, 0),
        1);
    return font;
}

TEST(Fonts, HeightsAtNinetySixDotsPerInch) {
    Target t(10, 10);
    // Pixels are points * 96 / 72, rounded to the nearest: 10 points give 13.33, so 13, and 8
    // points give 10.67, so 11.
    const struct { int points, pixels; } cases[] = {{10, 13}, {12, 16}, {8, 11}, {9, 12}, {72, 96}};
    for (const auto& c : cases) {
        const int32_t font = newFont(c.points, "HORIZONTAL");
        ASSERT_NE(gdi::font(font), nullptr);
        EXPECT_EQ(gdi::font(font)->pixelSize(), c.pixels) << c.points;
    }
}

TEST(Fonts, KeywordsAreExactAndOrientationComesFirst) {
    Target t(10, 10);
    int32_t font = 0;
    const struct {
        const char* orientation;
        const char* weight;
        // The third case has both keywords wrong and expects only the orientation message, which
        // fixes the order of the checks.
        const char* message;
    } cases[] = {{"VERTICAL", "NORMAL", "Font orientation not recognized."},
                 {"horizontal", "NORMAL", "Font orientation not recognized."},
                 {"VERTICAL", "BOLD", "Font orientation not recognized."},
                 {"HORIZONTAL", "BOLD", "Font weight not recognized."}};
    for (const auto& c : cases) {
        const std::string out = messagesOf([&] {
            EXPECT_EQ(MSNewFont(errorObject(), &font, "Liberation Sans", 10, c.orientation,
                                c.weight, 0, 0, 0),
                      0);
        });
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // Searches again from just past the first error, so a second one would be found.
        EXPECT_EQ(out.find("Type=ERROR", out.find("Type=ERROR") + 1), std::string::npos)
            << "one message only: " << out;
    }
    ASSERT_EQ(
        MSNewFont(errorObject(), &font, "Liberation Sans", 10, "UPSIDEDOWN", "HEAVY", 1, 0, 0), 1);
    EXPECT_EQ(gdi::font(font)->weight(), QFont::Black);
    EXPECT_TRUE(gdi::font(font)->italic());
    // The escapement is in tenths of a degree: 1800 is a half turn.
    EXPECT_EQ(gdi::fontEscapement(font), 1800);
}

TEST(Fonts, ExtentsSwapForVerticalText) {
    Target t(10, 10);
    const int32_t across = newFont(10, "HORIZONTAL"), up = newFont(10, "+VERTICAL");
    int32_t w = 0, h = 0, vw = 0, vh = 0;
    ASSERT_EQ(MSGetTextExtents(errorObject(), &across, "Channel 1", "HORIZONTAL", &w, &h), 1);
    ASSERT_EQ(MSGetTextExtents(errorObject(), &up, "Channel 1", "+VERTICAL", &vw, &vh), 1);
    EXPECT_GT(w, h);
    EXPECT_EQ(vw, h);
    EXPECT_EQ(vh, w);
}

TEST(Text, PlacedByAlignmentAsTheDeviceSays) {
    const char* text = "Load 12.5";
    int32_t w = 0, h = 0;
    {
        Target t(300, 300);
        const int32_t font = newFont(10, "HORIZONTAL");
        ASSERT_EQ(MSGetTextExtents(errorObject(), &font, text, "HORIZONTAL", &w, &h), 1);
        // Right and bottom: the text's cell ends at (100, 200).
        ASSERT_EQ(
            MSText(errorObject(), &font, text, 100, 200, "HORIZONTAL", "RIGHT", "BOTTOM", 0, 0, 0),
            1);
        const QRect ink = t.inkBounds();
        EXPECT_LE(ink.right(), 100);
        EXPECT_GE(ink.left(), 100 - w - 1);
        EXPECT_LE(ink.bottom(), 200);
        EXPECT_GE(ink.top(), 200 - h);
        // The bounds above would also hold for a sliver of text; this one demands that a good part
        // of it was drawn.
        EXPECT_GT(ink.width(), w / 2);
    }
    {
        Target t(300, 300);
        const int32_t font = newFont(10, "+VERTICAL");
        ASSERT_EQ(
            MSText(errorObject(), &font, text, 100, 200, "+VERTICAL", "CENTER", "CENTER", 0, 0, 0),
            1);
        // Reading upward, centred on the point: as wide as the font is high.
        const QRect ink = t.inkBounds();
        // The ink need not fill the text's cell evenly, so its centre may lie a few pixels off the
        // point.
        EXPECT_NEAR(ink.center().y(), 200, 4);
        EXPECT_GE(ink.left(), 100 - h / 2 - 1);
        EXPECT_LE(ink.right(), 100 + h / 2 + 1);
        EXPECT_GT(ink.height(), w / 2);
    }
}

TEST(Text, ClipRectIsPaintedWhiteFirst) {
    Target t(100, 100);
    // A new target is white already, so only a black ground can show the white painting.
    gdi::surfacePainter(t.id())->fillRect(QRect(0, 0, 100, 100), Qt::black);
    const int32_t font = newFont(10, "HORIZONTAL");
    ASSERT_EQ(MSSetXForm(errorObject(), 1, "LINEAR", "LINEAR", 10, 50, 10, 50, 10, 50, 10, 50), 1);
    // Even an empty text paints the clip rectangle.
    ASSERT_EQ(MSText(errorObject(), &font, "", 0, 0, "HORIZONTAL", "LEFT", "CENTER", 0, 0, 0), 1);
    EXPECT_TRUE(t.white(10, 10));
    EXPECT_TRUE(t.white(49, 49));
    // The clip runs from 10 to 50 with its right and bottom edges exclusive: 49 is white and 50
    // stays black.
    EXPECT_FALSE(t.white(50, 50));
    ASSERT_EQ(MSSetXForm(errorObject(), 0, "LINEAR", "LINEAR", 0, 100, 0, 100, 0, 100, 0, 100), 1);
    gdi::surfacePainter(t.id())->fillRect(QRect(0, 0, 100, 100), Qt::black);
    ASSERT_EQ(MSText(errorObject(), &font, "", 0, 0, "HORIZONTAL", "LEFT", "CENTER", 0, 0, 0), 1);
    // With the clip switched off, the same call leaves the black ground alone.
    EXPECT_FALSE(t.white(10, 10));
}

TEST(Text, RefusedAlignmentsAndOrientations) {
    Target t(100, 100);
    const int32_t font = newFont(10, "HORIZONTAL");
    std::string out = messagesOf([&] {
        EXPECT_EQ(MSText(errorObject(), &font, "x", 5, 5, "HORIZONTAL", "LEFT", "TOP", 0, 0, 0), 0);
    });
    EXPECT_NE(out.find("In MSText. Orientation and/or alignment not recognized."),
              std::string::npos);
    out = messagesOf([&] {
        EXPECT_EQ(MSText(errorObject(), &font, "x", 5, 5, "SIDEWAYS", "LEFT", "CENTER", 0, 0, 0),
                  0);
    });
    // Two messages are expected in this order: the measuring step names the bad orientation, then
    // MSText reports that measuring failed. Searching from the first position checks the order.
    const auto first = out.find("In MSGetTextExtent. Font orientation not recognized.");
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find("In MSText. MSGetTextExtent failed.", first), std::string::npos) << out;
    EXPECT_EQ(t.inked(), 0);
}

TEST(Text, PositionsBeyondTheDeviceRangeAreClamped) {
    Target t(100, 100);
    const int32_t font = newFont(10, "HORIZONTAL");
    // -1e300 fits no int, and C++ leaves such a conversion undefined, so the clamp has to work on
    // the double.
    ASSERT_EQ(
        MSText(errorObject(), &font, "Hi", -5000, -1e300, "HORIZONTAL", "LEFT", "BOTTOM", 0, 0, 0),
        1);
    EXPECT_TRUE(t.white(50, 50));
    EXPECT_LE(t.inkBounds().right(), 20); // drawn at the clamped origin
}

} // namespace
