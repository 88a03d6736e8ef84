// MSSaveBitmapFile: a surface's pixels as an uncompressed BMP file.
#include <QImage>

#include <cstring>
#include <string>

#include "gdi_state.h"
#include "tzwin32/replacing_file.h"

using namespace tormex;

namespace {

constexpr int kErrorInvalidHandle = 6;

void put16(std::vector<uint8_t>& out, std::size_t at, uint16_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}

struct BitmapHeader {
    int depthClass = 0;
    uint32_t imageSize = 0;
    uint32_t coloursUsed = 0;
    std::vector<uint8_t> info; // info header and colour table
};

// The info header of the bitmap as the file describes it; false for a bitmap
// of 8 bits per pixel or fewer.
bool buildBitmapHeader(const QImage& image, BitmapHeader& h) {
    const int planes = 1;
    const uint16_t bits = uint16_t(planes * image.depth());
    if (bits <= 8)
        return false;
    h.depthClass = bits <= 16 ? 16 : bits <= 24 ? 24 : 32;
    const uint32_t width = uint32_t(image.width()), height = uint32_t(image.height());
    h.imageSize = ((width * h.depthClass + 31) & ~31u) / 8 * height;
    h.coloursUsed = h.depthClass == 16 ? 65536 : 0;
    h.info.assign(40 + 4 * std::size_t(h.coloursUsed), 0);
    put32(h.info, 0, 40);
    put32(h.info, 4, width);
    put32(h.info, 8, height);
    put16(h.info, 12, planes);
    put16(h.info, 14, uint16_t(h.depthClass));
    put32(h.info, 16, 0);
    put32(h.info, 20, h.imageSize);
    put32(h.info, 32, h.coloursUsed);
    return true;
}

// The pixel rows bottom-up in the header's form: 5-5-5, or blue, green, red
// (and a zero byte for 32 bits), each row padded to four bytes.
std::vector<uint8_t> pixelRows(const QImage& source, const BitmapHeader& h) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const std::size_t stride = ((std::size_t(image.width()) * h.depthClass + 31) & ~31u) / 8;
    std::vector<uint8_t> rows(h.imageSize, 0);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* out = rows.data() + stride * std::size_t(image.height() - 1 - y);
        for (int x = 0; x < image.width(); ++x) {
            const int r = qRed(in[x]), g = qGreen(in[x]), b = qBlue(in[x]);
            switch (h.depthClass) {
            case 16: {
                const uint16_t v = uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                out[2 * x] = uint8_t(v);
                out[2 * x + 1] = uint8_t(v >> 8);
                break;
            }
            case 24:
                out[3 * x] = uint8_t(b);
                out[3 * x + 1] = uint8_t(g);
                out[3 * x + 2] = uint8_t(r);
                break;
            default:
                out[4 * x] = uint8_t(b);
                out[4 * x + 1] = uint8_t(g);
                out[4 * x + 2] = uint8_t(r);
                out[4 * x + 3] = 0;
            }
        }
    }
    return rows;
}

// A step of the file's writing that failed: its number and why.
struct Failure {
    int step = 0;
    std::string reason;
};

// Writes the file whole or not at all (a link and the old file's mode kept).
Failure createBmpFile(const char* fileName, const BitmapHeader& h,
                      const std::vector<uint8_t>& rows) {
    tzwin32::ReplacingFile file(fileName);
    if (!file.ok())
        return {163, file.reason()};
    std::vector<uint8_t> fileHeader(14, 0);
    const uint32_t offset = 14 + uint32_t(h.info.size());
    fileHeader[0] = 'B';
    fileHeader[1] = 'M';
    put32(fileHeader, 2, offset + h.imageSize);
    put32(fileHeader, 10, offset);
    auto write = [&](const std::vector<uint8_t>& bytes) {
        return file.write(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    };
    if (!write(fileHeader))
        return {178, file.reason()};
    if (!write(h.info))
        return {184, file.reason()};
    if (!write(rows))
        return {192, file.reason()};
    return file.commit() ? Failure{} : Failure{198, file.reason()};
}

} // namespace

extern "C" TORMEX_EXPORT int MSSaveBitmapFile(TormexHandle error, int32_t deviceContext,
                                              const char* fileName) {
    const QImage* image = gdi::surfaceImage(deviceContext);
    if (!image)
        return reportf(error, "GetCurrentObject failed error code %d\n", kErrorInvalidHandle);
    BitmapHeader header;
    if (!buildBitmapHeader(*image, header))
        return report(error, "Your monitor must be set to display to at least 16 bit color.");
    if (!fileName || !*fileName)
        return reportf(error, "Error in CreateBMPFile line %d\n", 163);
    const std::vector<uint8_t> rows = pixelRows(*image, header);
    // What the failure means to the user, naming the file; the step that
    // failed tells the user nothing, so it is said only when no reason is
    // known.
    if (const Failure failure = createBmpFile(fileName, header, rows); failure.step) {
        if (failure.reason.empty())
            return reportf(error, "Error in CreateBMPFile line %d\n", failure.step);
        return report(
            error, ("Cannot write " + std::string(fileName) + ": " + failure.reason + ".").c_str());
    }
    gdi::deleteSurface(deviceContext);
    return 1;
}
