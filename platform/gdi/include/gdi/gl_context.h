// OpenGL 1.1 on a drawing surface, through OSMesa.
//
// One OSMesa context serves the process; it renders straight into the pixels
// of a 32-bit image surface (top row first), so GL drawing and painter drawing
// land on the same image. The entry points come from OSMesaGetProcAddress:
// inside a Qt process the GLVND dispatcher would otherwise take the calls and
// send them to no context.
#pragma once

#include <GL/gl.h>

#include "gdi/gdi.h"

namespace gdi::gl {

struct Functions {
#define TZ_GL_FUNCTION(result, name, ...) result (*name)(__VA_ARGS__);
#include "gdi/gl_functions.inc"
#undef TZ_GL_FUNCTION
};

// The entry points, or null when OSMesa cannot give them.
const Functions* functions();
// Makes the process's context current on the image of a 32-bit image surface
// (created on first use). False for other surfaces or when OSMesa fails.
bool makeCurrent(SurfaceId surface);
// The surface the context is current on (0 for none).
SurfaceId currentSurface();
// The GLU text of an OpenGL error code.
const char* errorString(GLenum code);

} // namespace gdi::gl
