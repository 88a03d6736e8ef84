/*
 * Tormex: the drawing primitives the Kelo kernel's plot objects call.
 *
 * Every export: first argument the error object (a KeloHandle that only
 * receives failure messages through keloObjectError), unless stated; result 1
 * for success and 0 for failure, or a handle that is 0 on failure. A device
 * context is a drawing-surface id of libTzGdi. Colours are three fractions
 * 0..1 (red, green, blue). Pens and fonts live in the caller's 32-bit
 * variables, passed by address; they are freed with the surface that was the
 * target when they were made. Keywords compare exactly and case-sensitively.
 */
#ifndef TORMEX_H
#define TORMEX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TORMEX_EXPORT __attribute__((visibility("default")))

typedef uint32_t TormexHandle; /* a KeloHandle */

/* Surfaces and transforms. */
TORMEX_EXPORT int MSEnable(TormexHandle error, int32_t deviceContext);
TORMEX_EXPORT int MSDisable(int32_t unused);
TORMEX_EXPORT int MSSetXForm(TormexHandle error, int32_t clip, const char* xScaleType,
                             const char* yScaleType, int32_t deviceLeft, int32_t deviceRight,
                             int32_t deviceTop, int32_t deviceBottom, double modelLeft,
                             double modelRight, double modelTop, double modelBottom);
/* A white 32-bit memory bitmap; the caller hands it to MSSaveBitmapFile. */
TORMEX_EXPORT int32_t MSCreateBitmapDC(TormexHandle error, double* widthInches,
                                       double* heightInches, int32_t* widthPixels,
                                       int32_t* heightPixels);
/* Writes the surface's pixels as a BMP file and frees the surface. */
TORMEX_EXPORT int MSSaveBitmapFile(TormexHandle error, int32_t deviceContext, const char* fileName);
/* An SVG document (the metafile); width and height: inches in, pixels out. */
TORMEX_EXPORT int32_t MSCreateMetaFileDC(int32_t unused, const char* fileName, double* width,
                                         double* height);
/* Completes the file and frees the surface; nonzero when the file was written.
   A file that could not be written is told on `error` when it is not 0. */
TORMEX_EXPORT int MSSaveMetaFile(TormexHandle error, int32_t deviceContext);

/* Lines, markers and cross-hairs. Counts are counts of doubles. */
TORMEX_EXPORT int MSNewPen(TormexHandle error, int32_t* pen, const char* style, int32_t width,
                           double red, double green, double blue);
TORMEX_EXPORT int MSPolyLine(TormexHandle error, const int32_t* pen, const char* type,
                             const double* values, uint32_t count);
TORMEX_EXPORT int MSPolyPoints(TormexHandle error, const double* values, uint32_t count,
                               int32_t markerSize, double red, double green, double blue);
TORMEX_EXPORT int MSPolyPointsEx(TormexHandle error, const double* cells, uint32_t count);
TORMEX_EXPORT int MSCrossHair(TormexHandle error, const double* rectangles, uint32_t count,
                              int32_t* slotTable, uint32_t slotInts);
TORMEX_EXPORT int MSEraseCrossHairs(TormexHandle error, int32_t* slotTable, uint32_t slotInts);

/* Fonts and text. */
TORMEX_EXPORT int MSNewFont(TormexHandle error, int32_t* font, const char* faceName,
                            int32_t pointSize, const char* orientation, const char* weight,
                            int32_t italic, int32_t underline, int32_t strikeOut);
TORMEX_EXPORT int MSGetTextExtents(TormexHandle error, const int32_t* font, const char* text,
                                   const char* orientation, int32_t* width, int32_t* height);
TORMEX_EXPORT int MSText(TormexHandle error, const int32_t* font, const char* text, double x,
                         double y, const char* orientation, const char* horizontalAlignment,
                         const char* verticalAlignment, double red, double green, double blue);

/* Pictures. */
TORMEX_EXPORT int MSLoadPicture(TormexHandle error, const void* bytes, int32_t count);
TORMEX_EXPORT int MSLoadPictureFile(TormexHandle error, const char* fileName);

/* Channel trace drawers: blocks of points handed to the draw object's "Draw". */
TORMEX_EXPORT int _CDrawXYTrace(TormexHandle error, TormexHandle drawObject, TormexHandle channelX,
                                TormexHandle channelY, int32_t dimX, int32_t dimY);
TORMEX_EXPORT int _CDrawYTTrace(TormexHandle error, TormexHandle drawObject, TormexHandle channel,
                                int32_t dim);
TORMEX_EXPORT int _CDrawYTBars(TormexHandle error, TormexHandle drawObject, TormexHandle channel,
                               int32_t dim);

/* OpenGL 1.1. */
TORMEX_EXPORT int GLEnable(TormexHandle error, int32_t deviceContext, uint32_t left, uint32_t right,
                           uint32_t top, uint32_t bottom);
TORMEX_EXPORT int GLDisable(void);
TORMEX_EXPORT int GLSetXForm(TormexHandle error, int32_t clip, int32_t deviceLeft,
                             int32_t deviceRight, int32_t deviceTop, int32_t deviceBottom,
                             double modelLeft, double modelRight, double modelTop,
                             double modelBottom);
TORMEX_EXPORT int GLPolyLine(TormexHandle error, const float* vertices, uint32_t count,
                             int32_t unused, double lineWidth, double red, double green,
                             double blue);
TORMEX_EXPORT int32_t GLNewFont(const char* faceName, int32_t height, const char* orientation);
/* GLText starts at model point (50, 50); GLTextAt at the model point given. */
TORMEX_EXPORT int GLText(int32_t listBase, const char* text, double red, double green, double blue);
TORMEX_EXPORT int GLTextAt(int32_t listBase, const char* text, double x, double y, double red,
                           double green, double blue);

#ifdef __cplusplus
}
#endif

#endif
