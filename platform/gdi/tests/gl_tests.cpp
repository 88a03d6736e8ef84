/*
 * Checks that GL drawing lands in the pixels of an image surface the right way up, and that
 * unsuitable surfaces are refused. The tests need a working OSMesa.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "gdi/gl_context.h"

namespace {

TEST(Gl, RendersIntoTheImageTopRowFirst) {
    const gdi::gl::Functions* gl = gdi::gl::functions();
    ASSERT_NE(gl, nullptr);
    gdi::SurfaceId id = gdi::createImageSurface(40, 30);
    ASSERT_TRUE(gdi::gl::makeCurrent(id));
    EXPECT_EQ(gdi::gl::currentSurface(), id);
    gl->Viewport(0, 0, 40, 30);
    gl->MatrixMode(GL_PROJECTION);
    gl->LoadIdentity();
    gl->Ortho(0, 40, 0, 30, -1, 1);
    gl->MatrixMode(GL_MODELVIEW);
    gl->LoadIdentity();
    gl->ClearColor(0, 0, 1, 0);
    gl->Clear(GL_COLOR_BUFFER_BIT);
    // A red band over the bottom ten GL rows: the last ten image rows.
    gl->Scissor(0, 0, 40, 10);
    // Clear obeys the scissor box, so the second clear leaves the rows above the band blue.
    gl->Enable(GL_SCISSOR_TEST);
    gl->ClearColor(1, 0, 0, 0);
    gl->Clear(GL_COLOR_BUFFER_BIT);
    gl->Disable(GL_SCISSOR_TEST);
    // Finish completes the drawing before the pixels are read directly.
    gl->Finish();
    EXPECT_EQ(gl->GetError(), GLenum(GL_NO_ERROR));
    const QImage& image = *gdi::surfaceImage(id);
    // GL rows 0 to 9 count from the bottom, so they are image rows 29 to 20.
    EXPECT_EQ(image.pixel(5, 29), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(5, 0), qRgb(0, 0, 255));
    EXPECT_EQ(qAlpha(image.pixel(5, 0)), 255); // the alpha byte stays opaque
    gdi::deleteSurface(id);
    // The lookup finds the surface gone, so its id is no longer reported.
    EXPECT_EQ(gdi::gl::currentSurface(), 0);
}

TEST(Gl, OnlyThirtyTwoBitImagesTakeTheContext) {
    gdi::SurfaceId id = gdi::createImageSurface(4, 4, 24);
    EXPECT_FALSE(gdi::gl::makeCurrent(id));
    EXPECT_FALSE(gdi::gl::makeCurrent(0));
    gdi::deleteSurface(id);
    EXPECT_STREQ(gdi::gl::errorString(GL_INVALID_VALUE), "invalid value");
}

} // namespace
