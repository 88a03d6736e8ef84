// OpenGL 1.1 exports over the one OSMesa context of libTzGdi.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <vector>

#include "gdi/gl_context.h"
#include "gdi_state.h"

using namespace tormex;

namespace {

// Remembers the surface GLEnable last prepared. The other exports test it before issuing GL calls,
// which need a current context.
struct GlDrawingState {
    bool renderingContext = false;
    gdi::SurfaceId currentDc = 0;
};

GlDrawingState& glState() {
    static GlDrawingState s;
    return s;
}

// Passes OpenGL's error, if any, to the error object; the export's result.
int glResult(TormexHandle error) {
    // No null test here: the exports that end in glResult have already made it. GetError also
    // clears the flag it returns, so an error is told once, and it may come from an earlier call.
    const gdi::gl::Functions* gl = gdi::gl::functions();
    const GLenum code = gl->GetError();
    if (code == GL_NO_ERROR)
        return 1;
    return report(error, gdi::gl::errorString(code));
}

// One glyph as a GL bitmap: rows bottom-up, one bit per pixel, most
// significant bit first, rows padded to whole bytes.
void buildGlyphList(const gdi::gl::Functions& gl, GLuint list, const QFont& font,
                    const QFontMetrics& metrics, unsigned char code) {
    const QString glyph = QString(QChar(code));
    const int advance = metrics.horizontalAdvance(glyph);
    // At least one pixel each way, so a glyph without an advance still gets a valid image.
    const int width = std::max(1, advance), height = std::max(1, metrics.height());
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(0);
    // Control codes keep a blank bitmap, but their list still moves the raster position by the
    // advance.
    if (code >= 32) {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(0, metrics.ascent()), glyph);
    }
    // A glyph 10 pixels wide takes 2 bytes per row; its pixel 9 is bit 0x40 of the second byte.
    const int rowBytes = (width + 7) / 8;
    std::vector<GLubyte> bits(std::size_t(rowBytes) * height, 0);
    for (int y = 0; y < height; ++y) {
        const uchar* line = image.constScanLine(height - 1 - y);
        for (int x = 0; x < width; ++x)
            if (line[x] >= 128)
                bits[std::size_t(y) * rowBytes + x / 8] |= GLubyte(0x80 >> (x % 8));
    }
    // Compiling copies the bits into the list, so the local vector may go afterwards.
    gl.NewList(list, GL_COMPILE);
    // The descent as origin puts the baseline on the raster position. The true advance, not the
    // widened width, moves on to the next glyph.
    gl.Bitmap(width, height, 0, GLfloat(metrics.descent()), GLfloat(advance), 0, bits.data());
    gl.EndList();
}

} // namespace

extern "C" {

TORMEX_EXPORT int GLEnable(TormexHandle error, int32_t deviceContext, uint32_t left, uint32_t right,
                           uint32_t top, uint32_t bottom) {
    const gdi::gl::Functions* gl = gdi::gl::functions();
    if (!gl)
        return report(error, "In GLEnable. OpenGL is not available.");
    // Unsigned differences would wrap to a huge viewport.
    if (right < left || top < bottom)
        return report(error, "In GLEnable. The viewport has a negative size.");
    GlDrawingState& s = glState();
    // Both the own record and the library's current surface must match. Clearing happens only on a
    // switch, so enabling the same surface again keeps its picture and just resets viewport and
    // matrices.
    if (deviceContext != s.currentDc || gdi::gl::currentSurface() != deviceContext) {
        if (!gdi::gl::makeCurrent(deviceContext))
            return report(error, "In GLEnable. The device context cannot take OpenGL.");
        s.renderingContext = true;
        s.currentDc = deviceContext;
        gl->ClearColor(1, 1, 1, 0);
        gl->ClearDepth(1);
        gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // GLPolyLine draws from a vertex array and relies on this being on.
        gl->EnableClientState(GL_VERTEX_ARRAY);
    }
    gl->Viewport(0, 0, GLsizei(right - left), GLsizei(top - bottom));
    gl->MatrixMode(GL_PROJECTION);
    gl->LoadIdentity();
    // One unit becomes one pixel, with y growing upwards. Equal edges pass the test above, but
    // glOrtho refuses them and glResult reports that.
    gl->Ortho(left, right, bottom, top, -1, 1);
    gl->MatrixMode(GL_MODELVIEW);
    gl->LoadIdentity();
    // OSMesa hands its frame to the surface's pixels when it is flushed.
    gl->Flush();
    return glResult(error);
}

TORMEX_EXPORT int GLDisable(void) {
    // The context and its record stay, so a following GLEnable on the same surface does not clear
    // it.
    return 1;
}

TORMEX_EXPORT int GLSetXForm(TormexHandle error, int32_t clip, int32_t deviceLeft,
                             int32_t deviceRight, int32_t deviceTop, int32_t deviceBottom,
                             double modelLeft, double modelRight, double modelTop,
                             double modelBottom) {
    const gdi::gl::Functions* gl = gdi::gl::functions();
    if (!gl || !glState().renderingContext)
        return report(error, "In GLSetXForm. GLEnable has not been called.");
    // Equal bounds would divide by zero in the scales below.
    if (!(modelLeft != modelRight) || !(modelTop != modelBottom))
        return report(error, "In GLSetXForm. The model bounds must differ.");
    gl->MatrixMode(GL_MODELVIEW);
    // Starting from identity makes each call replace the last transform instead of adding to it;
    // GLEnable's projection is untouched.
    gl->LoadIdentity();
    // Device 100..500 over model 0..10 gives scale 40 and offset 100, so model 5 lands at 300.
    const double xScale = double(deviceRight - deviceLeft) / (modelRight - modelLeft);
    const double yScale = double(deviceTop - deviceBottom) / (modelTop - modelBottom);
    const double xOffset = deviceLeft - xScale * modelLeft;
    const double yOffset = deviceBottom - yScale * modelBottom;
    // Every vertex lands 0.375 pixel inside the pixel it maps to.
    gl->Translated(xOffset + 0.375, yOffset + 0.375, 0);
    // GL applies the last matrix first: vertices are scaled, then shifted. The other order would
    // scale the pixel offsets too.
    gl->Scaled(xScale, yScale, 1);
    if (clip) {
        gl->Enable(GL_SCISSOR_TEST);
        // Both edges belong to the clip: 100..500 is 401 pixels wide, which keeps a line lying on
        // the far edge.
        gl->Scissor(deviceLeft, deviceBottom, deviceRight - deviceLeft + 1,
                    deviceTop - deviceBottom + 1);
    } else {
        gl->Disable(GL_SCISSOR_TEST);
    }
    return glResult(error);
}

TORMEX_EXPORT int GLPolyLine(TormexHandle error, const float* vertices, uint32_t count, int32_t,
                             double lineWidth, double red, double green, double blue) {
    const gdi::gl::Functions* gl = gdi::gl::functions();
    if (!gl || !glState().renderingContext)
        return report(error, "In GLPolyLine. GLEnable has not been called.");
    gl->LineWidth(GLfloat(lineWidth));
    gl->Color3d(red, green, blue);
    // count is in floats, two per vertex, so 7 draws three vertices. Without a whole vertex
    // nothing is drawn, and that is no error.
    if (vertices && count / 2 > 0) {
        // GL stores only the pointer, but DrawArrays reads it at once, so the array need not
        // outlive the call.
        gl->VertexPointer(2, GL_FLOAT, 0, vertices);
        gl->DrawArrays(GL_LINE_STRIP, 0, GLsizei(count / 2));
    }
    gl->Flush();
    return glResult(error);
}

TORMEX_EXPORT int32_t GLNewFont(const char* faceName, int32_t height, const char*) {
    const gdi::gl::Functions* gl = gdi::gl::functions();
    if (!faceName || !gl || !glState().currentDc || height <= 0 || height > 1024)
        return 0;
    // The 256 lists are consecutive, so base plus character code names a glyph's list.
    const GLuint base = gl->GenLists(256);
    if (!base)
        return 0;
    gdi::ensureGuiApplication();
    QFont font{QString::fromLocal8Bit(faceName)};
    font.setPixelSize(height);
    const QFontMetrics metrics(font);
    // Glyph rows are padded to single bytes; GL's default alignment of 4 would misread rows of
    // other lengths.
    gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int code = 0; code < 256; ++code)
        buildGlyphList(*gl, base + code, font, metrics, (unsigned char)code);
    return gl->GetError() == GL_NO_ERROR ? int32_t(base) : 0;
}

TORMEX_EXPORT int GLTextAt(int32_t listBase, const char* text, double x, double y, double red,
                           double green, double blue) {
    const gdi::gl::Functions* gl = gdi::gl::functions();
    if (listBase == 0 || !text || !gl || !glState().renderingContext)
        return 0;
    gl->Color3d(red, green, blue);
    // The position passes through the current matrices, so it follows GLSetXForm. A point outside
    // the view volume makes it invalid, and GL then draws none of the text.
    gl->RasterPos2d(x, y);
    gl->ListBase(GLuint(listBase));
    // Unsigned bytes make characters above 127 reach lists 128 to 255 instead of negative offsets.
    gl->CallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    gl->Flush();
    return gl->GetError() == GL_NO_ERROR ? 1 : 0;
}

TORMEX_EXPORT int GLText(int32_t listBase, const char* text, double red, double green,
                         double blue) {
    return GLTextAt(listBase, text, 50, 50, red, green, blue);
}

} // extern "C"
