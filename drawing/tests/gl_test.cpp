#include <GL/gl.h>

#include "tormex_test.h"

using namespace tormex_test;

namespace {

bool red(const QImage& image, int x, int y) {
    return image.pixel(x, y) == qRgb(255, 0, 0);
}

// One test: the OpenGL state is one per process, and the order of the calls
// is what is being checked.
TEST(OpenGl, EnableTransformLinesAndText) {
    // No font before the first GLEnable, and none without a face name.
    EXPECT_EQ(GLNewFont("Liberation Sans", 12, "HORIZONTAL"), 0);

    Target t(401, 301);
    const QImage& image = t.image();
    gdi::surfacePainter(t.id())->fillRect(QRect(0, 0, 401, 301), Qt::black);
    ASSERT_EQ(GLEnable(errorObject(), t.id(), 0, 400, 300, 0), 1);
    EXPECT_TRUE(t.white(200, 150)); // a new device context is cleared
    EXPECT_EQ(GLNewFont(nullptr, 12, "HORIZONTAL"), 0);

    // Model (0..10, -1..1) onto device (0..400, 0..300): x scale 40, y scale 150.
    ASSERT_EQ(GLSetXForm(errorObject(), 1, 0, 400, 300, 0, 0, 10, 1, -1), 1);
    const float line[] = {5, 0, 6, 0, 7, 0.5f};
    ASSERT_EQ(GLPolyLine(errorObject(), line, 5, 0, 1.0, 1, 0, 0), 1); // 5 floats: 2 vertices
    // (5, 0) lands at (200.375, 150.375): GL row 150 is image row 300 - 150.
    EXPECT_TRUE(red(image, 200, 300 - 150));
    EXPECT_TRUE(red(image, 239, 300 - 150));
    EXPECT_FALSE(red(image, 250, 300 - 160)); // the third vertex was not used
    EXPECT_EQ(GLPolyLine(errorObject(), line, 1, 0, 1.0, 1, 0, 0), 1);

    // Drawing stays: the same device context is not cleared again.
    ASSERT_EQ(GLDisable(), 1);
    ASSERT_EQ(GLEnable(errorObject(), t.id(), 0, 400, 300, 0), 1);
    EXPECT_TRUE(red(image, 220, 150));

    // Text starts at model (50, 50) of the current transform.
    ASSERT_EQ(GLSetXForm(errorObject(), 0, 0, 400, 300, 0, 0, 400, 300, 0), 1);
    const int32_t base = GLNewFont("Liberation Sans", 20, "+VERTICAL");
    ASSERT_NE(base, 0);
    EXPECT_EQ(GLText(0, "Hz", 0, 0, 1), 0);
    ASSERT_EQ(GLText(base, "Hz", 0, 0, 1), 1);
    QRect ink;
    for (int y = 0; y < 301; ++y)
        for (int x = 0; x < 401; ++x)
            if (image.pixel(x, y) == qRgb(0, 0, 255))
                ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 50);
    EXPECT_LE(ink.left(), 53);
    EXPECT_LE(ink.bottom(), 300 - 50);
    EXPECT_GE(ink.bottom(), 300 - 50 - 2);

    // GLTextAt puts the text where it is asked.
    ASSERT_EQ(GLTextAt(base, "Hz", 200, 250, 0, 1, 0), 1);
    QRect placed;
    for (int y = 0; y < 301; ++y)
        for (int x = 0; x < 401; ++x)
            if (image.pixel(x, y) == qRgb(0, 255, 0))
                placed |= QRect(x, y, 1, 1);
    ASSERT_FALSE(placed.isEmpty());
    EXPECT_NEAR(placed.left(), 200, 3);
    EXPECT_NEAR(placed.bottom(), 300 - 250, 3);

    // A viewport that would wrap below zero is refused.
    const std::string out =
        messagesOf([&] { EXPECT_EQ(GLEnable(errorObject(), t.id(), 400, 0, 300, 0), 0); });
    EXPECT_NE(out.find("In GLEnable. The viewport has a negative size."), std::string::npos);
}

} // namespace
