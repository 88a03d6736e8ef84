// Drawing surfaces named by 32-bit ids: the Linux stand-in for device contexts,
// pens, brushes, fonts, clip regions, bitmaps and metafiles.
//
// A surface is a QPainter kept open over a QImage (a window's backing store or
// a memory bitmap), an SVG document (in place of the enhanced metafile) or a
// PDF document (paper). Ids count up from 1 and are never reused, so a stale id
// is refused rather than reaching a newer surface. Everything runs on the
// caller's thread; a QGuiApplication is made on first use when the process
// has none, so libraries and tests can draw text without a window.
#pragma once

#include <cstdint>
#include <string>

class QImage;
class QPainter;
class QFont;
class QPen;
class QBrush;
class QRect;

namespace gdi {

using SurfaceId = int32_t;
using ObjectId = int32_t;

enum class SurfaceKind { Image, Svg, Pdf };

// A white image surface. bitsPerPixel 32, 24, 16 or 8 chooses the pixel form
// (8 is indexed, kept for the refusal of low-colour bitmaps). 0 on failure.
SurfaceId createImageSurface(int width, int height, int bitsPerPixel = 32, int dpi = 96);
// An SVG document of width x height pixels at dpi, written to path when the
// surface is finished. 0 on failure.
SurfaceId createSvgSurface(const std::string& path, int width, int height, int dpi = 96);
// A one-page PDF document, written to path when the surface is finished.
SurfaceId createPdfSurface(const std::string& path, double widthInches, double heightInches,
                           int dpi = 96);

// Completes a document surface: its file is written whole (temporary file and
// rename; a link and the old file's mode kept) or not at all. Image surfaces have nothing to
// complete. The surface stays registered until deleteSurface. False when the file could not be
// written.
bool finishSurface(SurfaceId id);
// Why a finished document surface's file could not be written ("Cannot write
// <path>: the disk is full"); "" when it was, or was abandoned.
std::string surfaceWriteFailure(SurfaceId id);
// Gives up a document surface whose drawing failed: finishing it then writes
// nothing and answers false, so a file of its name stays as it was. False for
// an unknown id or an image surface.
bool abandonSurface(SurfaceId id);
// Frees the surface and every object made for it. A document surface that was
// not finished is finished first. False for an unknown id.
bool deleteSurface(SurfaceId id);
bool surfaceExists(SurfaceId id);

SurfaceKind surfaceKind(SurfaceId id);
int surfaceWidth(SurfaceId id);
int surfaceHeight(SurfaceId id);
int surfaceDpiX(SurfaceId id);
int surfaceDpiY(SurfaceId id);

// The image of an image surface (null for other kinds or an unknown id). The
// surface keeps ownership; a widget paints it.
QImage* surfaceImage(SurfaceId id);
// The painter of any surface, open for the life of the surface.
QPainter* surfacePainter(SurfaceId id);
// Fills the whole surface white and removes its clip.
bool clearSurface(SurfaceId id);

// Clip: a rectangle in device pixels, or none.
bool setClip(SurfaceId id, const QRect& rect);
bool clearClip(SurfaceId id);
bool hasClip(SurfaceId id);
QRect clipRect(SurfaceId id);

// Inverts every colour bit of the pixels of rect (left and top inclusive,
// right and bottom exclusive) inside the clip; doing it twice restores the
// pixels. On document surfaces, which have no pixels to invert, it paints
// black (the inverse of the white page).
bool invertRect(SurfaceId id, const QRect& rect);

// Drawing objects. An object made for a surface is freed with it; owner 0 keeps
// it for the life of the process. The accessors answer null for an unknown id
// or an object of another kind.
ObjectId createPen(SurfaceId owner, const QPen& pen);
ObjectId createBrush(SurfaceId owner, const QBrush& brush);
// escapement: the text angle in tenths of a degree, counter-clockwise.
ObjectId createFont(SurfaceId owner, const QFont& font, int escapement = 0);
const QPen* pen(ObjectId id);
const QBrush* brush(ObjectId id);
const QFont* font(ObjectId id);
int fontEscapement(ObjectId id);
bool deleteObject(ObjectId id);
// Objects alive now (surfaces not counted): lets tests see that nothing leaks.
int liveObjectCount();
int liveSurfaceCount();

// Makes sure a Qt GUI application exists (fonts need one).
void ensureGuiApplication();

} // namespace gdi
