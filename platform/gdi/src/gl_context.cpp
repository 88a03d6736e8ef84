// The one OSMesa context of the process, rendering into image surfaces.
#include <GL/osmesa.h>

#include "gdi/gl_context.h"
#include "registry.h"

namespace gdi::gl {
namespace {

OSMesaContext context = nullptr;
SurfaceId current = 0;

bool loadFunctions(Functions& f) {
    bool all = true;
#define TZ_GL_FUNCTION(result, name, ...)                                                          \
    f.name = reinterpret_cast<result (*)(__VA_ARGS__)>(OSMesaGetProcAddress("gl" #name));          \
    all = all && f.name != nullptr;
#include "gdi/gl_functions.inc"
#undef TZ_GL_FUNCTION
    return all;
}

} // namespace

const Functions* functions() {
    static Functions table{};
    static const bool loaded = loadFunctions(table);
    return loaded ? &table : nullptr;
}

bool makeCurrent(SurfaceId surface) {
    detail::Surface* s = detail::findSurface(surface);
    if (!s || !s->image || s->image->format() != QImage::Format_RGB32 || !functions())
        return false;
    // constBits: the painter draws into the same buffer, which must not be
    // detached from it. The image stores blue, green, red, alpha bytes: the BGRA form of OSMesa.
    if (!context)
        context = OSMesaCreateContextExt(OSMESA_BGRA, 16, 0, 0, nullptr);
    if (!context)
        return false;
    if (!OSMesaMakeCurrent(context, const_cast<uchar*>(s->image->constBits()), GL_UNSIGNED_BYTE,
                           s->width, s->height))
        return false;
    OSMesaPixelStore(OSMESA_ROW_LENGTH, int(s->image->bytesPerLine() / 4));
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    // The image's alpha byte must stay opaque for the painter's 0xffRRGGBB form.
    functions()->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    current = surface;
    return true;
}

SurfaceId currentSurface() {
    return detail::findSurface(current) ? current : 0;
}

const char* errorString(GLenum code) {
    switch (code) {
    case GL_NO_ERROR:
        return "no error";
    case GL_INVALID_ENUM:
        return "invalid enumerant";
    case GL_INVALID_VALUE:
        return "invalid value";
    case GL_INVALID_OPERATION:
        return "invalid operation";
    case GL_STACK_OVERFLOW:
        return "stack overflow";
    case GL_STACK_UNDERFLOW:
        return "stack underflow";
    case GL_OUT_OF_MEMORY:
        return "out of memory";
    default:
        return "unknown error";
    }
}

} // namespace gdi::gl
