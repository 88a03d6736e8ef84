/*
 * Pins the mapping from model units to device pixels, the colour and coordinate conversions beside
 * it, and the making of bitmap and metafile surfaces. The mapping is shared state: MSEnable
 * chooses the surface, MSSetXForm sets scales and clip, and deviceX, deviceY and logScaleValues
 * work from them. Tests of the mapping therefore start with a Target, which enables a surface and
 * sets a plain linear transform.
 */
#include <cmath>
#include <limits>

#include "gdi_state.h"
#include "tormex_test.h"

using namespace tormex_test;

namespace {

TEST(Transform, DeviceClampTruncatesAndLimits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The fraction is cut toward zero and the result held to 0..16383. NaN and 1e300 are listed
    // because a plain conversion of either to int is undefined in C++.
    const struct {
        double in;
        int out;
    } cases[] = {{-7.9, 0}, {16383.9, 16383}, {20000, 16383}, {12.7, 12},
                 {nan, 0},  {1e300, 16383},   {-1e300, 0},    {0.99, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(tormex::deviceClamp(c.in), c.out) << c.in;
}

TEST(Transform, ColourFractionsKeepTheLowEightBits) {
    // A fraction is multiplied by 255, cut to an integer and reduced to its low byte: 0.5 gives
    // 127, 2 gives 510 and so 254, and -0.5 gives -127 and so 0x81.
    EXPECT_EQ(tormex::fractionColour(1, 0.5, 2), QColor(255, 127, 254));
    EXPECT_EQ(tormex::fractionColour(0, 0.999, -0.5), QColor(0, 254, 0x81));
    EXPECT_EQ(tormex::fractionColour(NAN, 1e300, 0), QColor(0, 0, 0));
}

TEST(Transform, ModelBoundsMapToDeviceEdges) {
    Target t(400, 300);
    // Device bounds come first, as left, right, top, bottom, then the model bounds in the same
    // order. The right edge 410 lies beyond the 400-pixel surface; the mapping is not cut to it.
    ASSERT_EQ(MSSetXForm(errorObject(), 0, "LINEAR", "LINEAR", 10, 410, 20, 320, -1, 1, 5, -5), 1);
    EXPECT_DOUBLE_EQ(tormex::deviceX(-1), 10);
    EXPECT_DOUBLE_EQ(tormex::deviceX(1), 410);
    EXPECT_DOUBLE_EQ(tormex::deviceY(5), 20);
    EXPECT_DOUBLE_EQ(tormex::deviceY(-5), 320);
}

TEST(Transform, LogAxesAndTheirRefusals) {
    Target t(300, 300);
    // Only "LOG10" selects a logarithmic axis.
    for (const char* linear : {"log10", "LOG", "LINEAR"}) {
        ASSERT_EQ(MSSetXForm(errorObject(), 0, linear, linear, 0, 100, 0, 100, 0, 10, 10, 0), 1);
        EXPECT_FALSE(tormex::state().logScaleX) << linear;
    }
    ASSERT_EQ(MSSetXForm(errorObject(), 0, "LINEAR", "LOG10", 0, 300, 0, 300, 0, 1, 1000, 1), 1);
    double y[] = {0, 100, 0, 0, 0, -5};
    // Six values, step 2, from index 1: only the y of the x, y pairs changes. 100 becomes its
    // logarithm 2, while 0 and -5, which have none, become -3.
    tormex::logScaleValues(y, 6, 2, 1);
    EXPECT_DOUBLE_EQ(y[1], 2);
    EXPECT_DOUBLE_EQ(y[3], -3);
    EXPECT_DOUBLE_EQ(y[5], -3);
    EXPECT_DOUBLE_EQ(y[0], 0); // x values untouched

    const double scaleBefore = tormex::state().scaleX;
    const std::string out = messagesOf([] {
        EXPECT_EQ(MSSetXForm(errorObject(), 0, "LOG10", "LINEAR", 0, 300, 0, 300, 0, 10, 1, 0), 0);
    });
    EXPECT_NE(out.find("In MSSetXForm. ModelLeft and ModelRight must be positive for log scale."),
              std::string::npos)
        << out;
    // A refused call has already taken over the axis kind but not the scale: the flag is new,
    // scaleX is still the old one.
    EXPECT_TRUE(tormex::state().logScaleX);
    EXPECT_EQ(tormex::state().scaleX, scaleBefore);
    const std::string outY = messagesOf([] {
        EXPECT_EQ(MSSetXForm(errorObject(), 0, "LINEAR", "LOG10", 0, 300, 0, 300, 0, 1, -1, 10), 0);
    });
    EXPECT_NE(outY.find("ModelTop and ModelBottom must be positive for log scale."),
              std::string::npos);
    EXPECT_FALSE(tormex::state().logScaleX);
    EXPECT_TRUE(tormex::state().logScaleY);
}

TEST(Transform, EqualBoundsAreRefused) {
    Target t(100, 100);
    const std::string out = messagesOf([] {
        EXPECT_EQ(MSSetXForm(errorObject(), 0, "LINEAR", "LINEAR", 0, 100, 0, 100, 3, 3, 0, 1), 0);
        EXPECT_EQ(MSSetXForm(errorObject(), 0, "LINEAR", "LINEAR", 0, 100, 0, 100, 0, 1, 2, 2), 0);
    });
    EXPECT_NE(out.find("ModelLeft and ModelRight must differ."), std::string::npos) << out;
    EXPECT_NE(out.find("ModelTop and ModelBottom must differ."), std::string::npos) << out;
    // Dividing by the model width 3 - 3 = 0 would have left a scale that is not finite.
    EXPECT_TRUE(std::isfinite(tormex::state().scaleX));
}

TEST(Transform, ClipFlagSelectsThePlotAreaAndDisableRemovesIt) {
    Target t(100, 100);
    ASSERT_EQ(MSSetXForm(errorObject(), 1, "LINEAR", "LINEAR", 10, 60, 20, 80, 0, 1, 1, 0), 1);
    EXPECT_EQ(gdi::clipRect(t.id()), QRect(10, 20, 50, 60));
    EXPECT_EQ(MSDisable(0), 1);
    EXPECT_FALSE(gdi::hasClip(t.id()));
}

TEST(Transform, DisableWithoutTargetSucceeds) {
    EXPECT_EQ(MSEnable(errorObject(), 0), 1);
    EXPECT_EQ(MSDisable(0), 1);
}

TEST(Surfaces, BitmapSizeFromInchesOrPixels) {
    double w = 2.5, h = 0;
    int32_t pw = 640, ph = 480;
    // With the height in inches 0 the pixel counts decide. Once both inch sizes are set, they win
    // at 96 pixels an inch, and 2.5 by 2 is written back as 240 by 192.
    int32_t dc = MSCreateBitmapDC(errorObject(), &w, &h, &pw, &ph);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(gdi::surfaceWidth(dc), 640);
    EXPECT_EQ(gdi::surfaceHeight(dc), 480);
    EXPECT_EQ(gdi::surfaceImage(dc)->pixel(639, 479) & 0xFFFFFF, 0xFFFFFFu);
    gdi::deleteSurface(dc);
    h = 2;
    dc = MSCreateBitmapDC(errorObject(), &w, &h, &pw, &ph);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(pw, 240);
    EXPECT_EQ(ph, 192);
    gdi::deleteSurface(dc);
    // A size no bitmap can have is refused, not truncated from a NaN.
    w = NAN;
    const std::string out =
        messagesOf([&] { EXPECT_EQ(MSCreateBitmapDC(errorObject(), &w, &h, &pw, &ph), 0); });
    EXPECT_NE(out.find("CreateCompatibleBitmap failed error code 8"), std::string::npos) << out;
}

TEST(Surfaces, MetafileIsAnSvgWrittenWhenSaved) {
    const std::string file = scratch("metafile.svg");
    // A file left from an earlier run would let the fopen below succeed even if nothing were
    // saved.
    std::remove(file.c_str());
    double w = 4, h = 3;
    const int32_t dc = MSCreateMetaFileDC(0, file.c_str(), &w, &h);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(w, 384.0);
    EXPECT_EQ(h, 288.0);
    EXPECT_EQ(MSSaveMetaFile(0, dc), 1);
    EXPECT_FALSE(gdi::surfaceExists(dc));
    FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(MSSaveMetaFile(0, dc), 0); // consumed
}

} // namespace
