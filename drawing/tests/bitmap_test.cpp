/*
 * Saves small bitmaps through MSSaveBitmapFile and checks the bytes on disk for several colour
 * depths. The success tests set pixels on an image surface, save it to a scratch path and read the
 * result back through fileBytes. A successful save consumes the surface, so only the refusal test
 * has to delete surfaces itself.
 */
#include <QFile>

#include <vector>

#include "tormex_test.h"

using namespace tormex_test;

namespace {

// Gives an empty vector when the file can't be opened, so a missing file shows up as a size or
// content mismatch.
std::vector<uint8_t> fileBytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return std::vector<uint8_t>(b.begin(), b.end());
}

TEST(BitmapFile, TwentyFourBitThreeByTwoIsByteExact) {
    const gdi::SurfaceId dc = gdi::createImageSurface(3, 2, 24);
    // The reference points into the surface, so it is good only until the save below consumes that
    // surface.
    QImage& image = *gdi::surfaceImage(dc);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 255, 0));
    image.setPixel(2, 0, qRgb(0, 0, 255));
    image.setPixel(1, 1, qRgb(0, 0, 0));
    image.setPixel(2, 1, qRgb(10, 20, 30));
    const std::string file = scratch("3x2.bmp");
    ASSERT_EQ(MSSaveBitmapFile(errorObject(), dc, file.c_str()), 1);
    // Three pixels of 3 bytes make 9, padded to a multiple of 4 gives 12 per row; two rows are 24,
    // and 54 header bytes bring the file to 78. Pixel (0, 1) is never set, so its three 0xFF bytes
    // show that a new surface starts white.
    const std::vector<uint8_t> expected = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,       // file header
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,     // size, width, height, planes, bits
        0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,      // compression, image size, resolution
        0, 0, 0, 0, 0, 0, 0, 0,                               // colours used, important
        0xFF, 0xFF, 0xFF, 0, 0, 0, 0x1E, 0x14, 0x0A, 0, 0, 0, // bottom row first: blue, green,
                                                              // red
        0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0};         // top row
    EXPECT_EQ(fileBytes(file), expected);
    EXPECT_FALSE(gdi::surfaceExists(dc)); // the bitmap and its context are consumed
}

TEST(BitmapFile, SixteenBitCarriesTheZeroColourTable) {
    const gdi::SurfaceId dc = gdi::createImageSurface(1, 1, 16);
    gdi::surfaceImage(dc)->setPixel(0, 0, qRgb(255, 0, 8));
    const std::string file = scratch("16.bmp");
    ASSERT_EQ(MSSaveBitmapFile(errorObject(), dc, file.c_str()), 1);
    const std::vector<uint8_t> bytes = fileBytes(file);
    // The pixel data starts at 54 + 65536 * 4 = 262198, and one 2-byte pixel padded to 4 ends the
    // file. ASSERT stops the test on a short file, since the indexing below has no bounds check.
    ASSERT_EQ(bytes.size(), 262198u + 4);
    auto u32 = [&](std::size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    EXPECT_EQ(u32(10), 262198u);
    EXPECT_EQ(u32(46), 65536u);
    EXPECT_EQ(bytes[28], 16);
    // 5-5-5: red 31 << 10, blue 8 >> 3 = 1.
    EXPECT_EQ(bytes[262198], 0x01);
    // 0x7C00 + 1 = 0x7C01 is stored low byte first, so 0x7C comes second.
    EXPECT_EQ(bytes[262199], 0x7C);
}

TEST(BitmapFile, RefusalsLeaveNoFile) {
    const std::string dir = scratch("");
    const gdi::SurfaceId indexed = gdi::createImageSurface(4, 4, 8);
    const gdi::SurfaceId fine = gdi::createImageSurface(4, 4, 32);
    const std::string lowColour = dir + "tormex-8.bmp", noFolder = dir + "no-such-folder/x.bmp";
    const std::string out = messagesOf([&] {
        EXPECT_EQ(MSSaveBitmapFile(errorObject(), indexed, lowColour.c_str()), 0);
        EXPECT_EQ(MSSaveBitmapFile(errorObject(), fine, noFolder.c_str()), 0);
        EXPECT_EQ(MSSaveBitmapFile(errorObject(), 999999, lowColour.c_str()), 0);
    });
    EXPECT_NE(out.find("Your monitor must be set to display to at least 16 bit color."),
              std::string::npos)
        << out;
    // The user's words, naming the file: no step of the writer.
    EXPECT_NE(out.find("Cannot write " + noFolder + ": "), std::string::npos) << out;
    EXPECT_EQ(out.find("Error in CreateBMPFile"), std::string::npos) << out;
    EXPECT_NE(out.find("GetCurrentObject failed error code 6"), std::string::npos) << out;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(lowColour)));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(noFolder)));
    EXPECT_TRUE(gdi::surfaceExists(fine)); // a failed write keeps the bitmap
    gdi::deleteSurface(indexed);
    gdi::deleteSurface(fine);
}

TEST(BitmapFile, ThirtyTwoBitRowsAreBlueGreenRedAndZero) {
    const gdi::SurfaceId dc = gdi::createImageSurface(1, 1, 32);
    gdi::surfaceImage(dc)->setPixel(0, 0, qRgb(1, 2, 3));
    const std::string file = scratch("32.bmp");
    ASSERT_EQ(MSSaveBitmapFile(errorObject(), dc, file.c_str()), 1);
    const std::vector<uint8_t> bytes = fileBytes(file);
    // 54 header bytes and one 4-byte pixel: unlike at 16 bits, no colour table lies between them.
    ASSERT_EQ(bytes.size(), 58u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 54, bytes.end()),
              (std::vector<uint8_t>{3, 2, 1, 0}));
}

} // namespace
