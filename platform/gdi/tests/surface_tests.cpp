/*
 * Exercises surfaces and drawing objects through the public functions of gdi.h, reading results
 * back from the image or from the written file. Image tests follow a surface from creation through
 * painting, clipping and inversion to deletion; document tests check when the file appears and
 * what a failed write reports. Surfaces and objects live in tables shared by the whole process, so
 * the tests delete what they make. Pixel checks mask off the top byte, which holds alpha and not
 * colour.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "gdi/gdi.h"

namespace {

TEST(Surface, ImageSurfacesAreWhiteAndKeepTheirPixelForm) {
    struct Case {
        int bits;
        QImage::Format format;
    } cases[] = {{32, QImage::Format_RGB32},
                 {24, QImage::Format_RGB888},
                 {16, QImage::Format_RGB555},
                 {8, QImage::Format_Indexed8}};
    for (const Case& c : cases) {
        gdi::SurfaceId id = gdi::createImageSurface(7, 3, c.bits);
        ASSERT_NE(id, 0) << c.bits;
        QImage* image = gdi::surfaceImage(id);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->format(), c.format);
        // The last pixel of the 7 x 3 image, so the fill is seen to reach the far corner. For 8
        // bits, pixel() looks the index up in the colour table.
        EXPECT_EQ(image->pixel(6, 2) & 0xFFFFFF, 0xFFFFFFu) << c.bits;
        EXPECT_EQ(gdi::surfaceDpiX(id), 96);
        EXPECT_TRUE(gdi::deleteSurface(id));
    }
    EXPECT_EQ(gdi::createImageSurface(0, 3), 0);
    // 12 bits has no pixel form in formatFor, so creation fails.
    EXPECT_EQ(gdi::createImageSurface(3, 3, 12), 0);
}

TEST(Surface, StaleAndUnknownIdsAreRefused) {
    gdi::SurfaceId id = gdi::createImageSurface(4, 4);
    ASSERT_TRUE(gdi::deleteSurface(id));
    EXPECT_FALSE(gdi::surfaceExists(id));
    EXPECT_EQ(gdi::surfaceImage(id), nullptr);
    EXPECT_EQ(gdi::surfacePainter(id), nullptr);
    EXPECT_FALSE(gdi::deleteSurface(id));
    EXPECT_FALSE(gdi::invertRect(id, QRect(0, 0, 1, 1)));
    // A new surface never takes the id of a deleted one.
    gdi::SurfaceId next = gdi::createImageSurface(4, 4);
    EXPECT_NE(next, id);
    gdi::deleteSurface(next);
}

TEST(Surface, ObjectsGoWithTheirSurface) {
    // The object table is shared by the process, so the count is compared with its starting value
    // and not with 0.
    const int before = gdi::liveObjectCount();
    gdi::SurfaceId id = gdi::createImageSurface(4, 4);
    gdi::ObjectId pen = gdi::createPen(id, QPen(Qt::red));
    gdi::ObjectId font = gdi::createFont(id, QFont("Liberation Sans"));
    gdi::ObjectId kept = gdi::createBrush(0, QBrush(Qt::white));
    ASSERT_NE(pen, 0);
    ASSERT_NE(gdi::pen(pen), nullptr);
    EXPECT_EQ(gdi::font(pen), nullptr); // the wrong kind is not handed out
    EXPECT_NE(gdi::font(font), nullptr);
    gdi::deleteSurface(id);
    EXPECT_EQ(gdi::pen(pen), nullptr);
    EXPECT_EQ(gdi::font(font), nullptr);
    // Owner 0 ties the brush to no surface, so it outlives this one and has to be deleted by hand.
    EXPECT_NE(gdi::brush(kept), nullptr);
    EXPECT_TRUE(gdi::deleteObject(kept));
    EXPECT_EQ(gdi::liveObjectCount(), before);
    EXPECT_EQ(gdi::createPen(id, QPen()), 0); // no objects for a surface that is gone
}

TEST(Surface, InvertingTwiceRestoresEveryPixelForm) {
    // 8 bits is left out because an indexed surface has no painter to draw the coloured block
    // with.
    for (int bits : {32, 24, 16}) {
        gdi::SurfaceId id = gdi::createImageSurface(20, 10, bits);
        gdi::surfacePainter(id)->fillRect(QRect(2, 2, 6, 4), QColor(10, 200, 30));
        // A deep copy: it shares no pixels with the surface, so the inversion below cannot change
        // it.
        const QImage before = gdi::surfaceImage(id)->copy();
        gdi::invertRect(id, QRect(0, 0, 10, 5));
        EXPECT_NE(*gdi::surfaceImage(id), before) << bits;
        // Left and top inclusive, right and bottom exclusive.
        EXPECT_EQ(gdi::surfaceImage(id)->pixel(9, 4) & 0xFFFFFF, 0u) << bits;
        EXPECT_EQ(gdi::surfaceImage(id)->pixel(10, 4) & 0xFFFFFF, 0xFFFFFFu) << bits;
        gdi::invertRect(id, QRect(0, 0, 10, 5));
        EXPECT_EQ(*gdi::surfaceImage(id), before) << bits;
        gdi::deleteSurface(id);
    }
}

TEST(Surface, ClipLimitsPaintingAndInversion) {
    gdi::SurfaceId id = gdi::createImageSurface(10, 10);
    gdi::setClip(id, QRect(2, 2, 4, 4));
    EXPECT_TRUE(gdi::hasClip(id));
    // The clip covers columns and rows 2 to 5, so only that square turns black.
    gdi::surfacePainter(id)->fillRect(QRect(0, 0, 10, 10), Qt::black);
    // Columns 0 to 2 meet the clip in column 2 alone: (2, 3) turns white again, (3, 3) stays black
    // and (1, 1) was never touched.
    gdi::invertRect(id, QRect(0, 0, 3, 10));
    QImage* image = gdi::surfaceImage(id);
    EXPECT_EQ(image->pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image->pixel(3, 3) & 0xFFFFFF, 0u);
    EXPECT_EQ(image->pixel(2, 3) & 0xFFFFFF, 0xFFFFFFu); // black, inverted inside the clip
    // The clip goes before the white fill, which therefore covers the whole surface. The image
    // pointer is still good, as clearing repaints the same image.
    gdi::clearSurface(id);
    EXPECT_FALSE(gdi::hasClip(id));
    EXPECT_EQ(image->pixel(3, 3) & 0xFFFFFF, 0xFFFFFFu);
    gdi::deleteSurface(id);
}

TEST(Surface, DocumentsAreWrittenWholeWhenFinished) {
    QTemporaryDir dir;
    const std::string svg = (dir.path() + "/plot.svg").toStdString();
    const std::string pdf = (dir.path() + "/plot.pdf").toStdString();
    gdi::SurfaceId s = gdi::createSvgSurface(svg, 384, 288);
    gdi::SurfaceId p = gdi::createPdfSurface(pdf, 4, 3);
    ASSERT_NE(s, 0);
    ASSERT_NE(p, 0);
    // 4 inches at the default 96 dpi.
    EXPECT_EQ(gdi::surfaceWidth(p), 384);
    for (gdi::SurfaceId id : {s, p})
        gdi::surfacePainter(id)->drawLine(0, 0, 100, 100);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(svg))); // nothing before the end
    EXPECT_TRUE(gdi::finishSurface(s));
    // p was not finished by hand, so its file can only come from the deletion.
    EXPECT_TRUE(gdi::deleteSurface(p)); // deleting finishes too
    QFile svgFile(QString::fromStdString(svg));
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    const QByteArray text = svgFile.readAll();
    EXPECT_TRUE(text.contains("<svg")) << text.left(200).constData();
    // 384 pixels at 96 dpi are 4 inches, or 101.6 mm; either the physical width or the view box is
    // accepted as proof of the size.
    EXPECT_TRUE(text.contains("width=\"101.6mm\"") || text.contains("viewBox=\"0 0 384 288\""));
    QFile pdfFile(QString::fromStdString(pdf));
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfFile.read(5) == "%PDF-");
    // Already finished, so this frees the surface without writing the file a second time.
    gdi::deleteSurface(s);
}

TEST(Surface, ADocumentThatCannotBeWrittenReportsIt) {
    // Creation only stores the path, so a missing folder goes unnoticed until the document is
    // finished.
    gdi::SurfaceId s = gdi::createSvgSurface("/nonexistent-folder/x/plot.svg", 10, 10);
    ASSERT_NE(s, 0);
    EXPECT_FALSE(gdi::finishSurface(s));
    // Deletion reports whether the id was known, not whether the file was written.
    EXPECT_TRUE(gdi::deleteSurface(s));
}

} // namespace
