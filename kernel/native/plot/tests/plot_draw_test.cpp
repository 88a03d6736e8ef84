// Plot objects of the kernel drawn by keloPlotDraw into real surfaces, from
// channels of a Quf file written and listed through keloapi.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "gdi/gdi.h"
#include "kelo_stack_gtest.h"

namespace {

using kelo_stack::expect;
using kelo_stack::root;

// One test channel: its name, units, sample rate per second and samples. The name also becomes the
// label of the value axis, which is how the text "Strain" can reach a drawn plot.
struct Signal {
    const char* name;
    const char* units;
    double rate;
    std::vector<float> values;
};

// 2000 samples, 10 s at the 200 per second given in SetUp. A slow 0.4 Hz wave of amplitude 120
// carries a ripple of 8 that repeats about every 19 samples, so values stay within -128 to 128 and
// neighbouring samples differ enough to show a lost peak.
std::vector<float> strain() {
    std::vector<float> v(2000);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] =
            float(120 * std::sin(2 * M_PI * 0.4 * double(i) / 200) + 8 * std::sin(double(i) / 3));
    return v;
}

// 500 samples, 10 s at 50 per second: a triangle that starts at 60, falls to -35 at sample 125 and
// is back at 60 at sample 250. Both extremes lie inside the strain's, so a limit taken from the
// wrong channel shows up in the tests.
std::vector<float> load() {
    std::vector<float> v(500);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = float(-35 + 95 * std::fabs(std::fmod(double(i) / 125, 2.0) - 1));
    return v;
}

// Fixture that gives each test its own file with the two channels, already written, closed and
// listed again. Plots made with plot() and surfaces made with surface() are released in TearDown,
// so a test deletes only what it creates by other means.
class PlotDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test its own folder: ctest runs them side by side.
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  (std::string("kelo-plot-draw-") +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                   std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        const std::string file = (folder_ / "signals.quf").string();
        // The first channel creates the file and the second is added to it. With "WRITE" kept for
        // both, the second header would be written as if for a new file, and the list below is
        // expected to hold two channels.
        const char* mode = "WRITE";
        for (const Signal& s :
             {Signal{"Strain", "ue", 200, strain()}, Signal{"Load", "kN", 50, load()}}) {
            KeloHandle c = kelo_stack::newHistory(s.name, s.rate, expect);
            // Dimension 0 is the time axis and dimension 1 the measured value. Their labels and
            // units are set before the header is written below.
            const KeloHandle time = kelo_stack::dimension(c, 0, expect);
            const KeloHandle value = kelo_stack::dimension(c, 1, expect);
            expect(keloObjectSetCString(time, "AxisLabel", nullptr, -1, "Time") == 1 &&
                       keloObjectSetCString(time, "AxisUnits", nullptr, -1, "s") == 1 &&
                       keloObjectSetCString(value, "AxisLabel", nullptr, -1, s.name) == 1 &&
                       keloObjectSetCString(value, "AxisUnits", nullptr, -1, s.units) == 1,
                   "dimensions");
            expect(keloChannelWriteHeader(c, file.c_str(), mode) == 1, "WriteHeader");
            mode = "APPEND";
            expect(kelo_stack::writeFloats(c, s.values, 1000), "data");
            keloObjectDelete(c);
        }
        // The file is closed before it is listed, so the tests draw from what was stored and not
        // from the objects that wrote it. The fatal check stops here, because without a closed
        // file the channel list would mean nothing.
        ASSERT_EQ(keloObjectCallSub(root(), "CloseOutputFiles"), 1);
        channels_ = kelo_stack::addFile(file, list_, expect);
        ASSERT_EQ(channels_.size(), 2u);
    }
    // GoogleTest runs this even after a fatal failure in SetUp, so the vectors may still be empty
    // here. The folder goes last, after the call that closes output files in it.
    void TearDown() override {
        for (KeloHandle h : owned_)
            keloObjectDelete(h);
        keloObjectDelete(list_);
        for (gdi::SurfaceId s : surfaces_)
            gdi::deleteSurface(s);
        keloObjectCallSub(root(), "CloseOutputFiles");
        std::filesystem::remove_all(folder_);
    }
    // Makes a plot of the given kind, such as "OverPlot", and puts the channels into its
    // collection from index 0 in the order given. That order matters: it decides the trace
    // colours, and in the XY kinds which channel is x and which is y. The checks are EXPECT
    // because GoogleTest's ASSERT macros return without a value and cannot stand in a function
    // that returns one.
    KeloHandle plot(const char* type, const std::vector<KeloHandle>& channels) {
        KeloHandle p = keloObjectNew(root(), (std::string("KELO::Plot::") + type).c_str());
        EXPECT_NE(p, 0u) << type;
        for (std::size_t i = 0; i < channels.size(); ++i)
            EXPECT_EQ(keloObjectSetObject(p, "Channels", nullptr, int32_t(i), channels[i]), 1);
        owned_.push_back(p);
        return p;
    }
    // The id stays owned by the fixture. A test may ask for several surfaces and must not delete
    // them itself, since TearDown deletes each id in the list.
    gdi::SurfaceId surface(int w, int h) {
        surfaces_.push_back(gdi::createImageSurface(w, h));
        return surfaces_.back();
    }
    // Keeps a picture for a person to look at when TZ_PLOT_SCREENSHOTS names a folder.
    static void keep(const QImage& image, const char* name) {
        // The folder has to exist already: QImage::save does not create it and only returns false,
        // which is not looked at here. A missing folder therefore loses the pictures without
        // failing a test.
        if (const char* folder = std::getenv("TZ_PLOT_SCREENSHOTS"))
            image.save(QString(folder) + "/" + name + ".png");
    }
    std::filesystem::path folder_;
    // Filled by addFile together with channels_. TearDown deletes this list and makes no separate
    // call for the channels.
    KeloHandle list_ = 0;
    // channels_ follows the order of writing: 0 is the strain, 1 the load. owned_ holds plots,
    // clones and restored objects that TearDown must delete.
    std::vector<KeloHandle> channels_, owned_;
    std::vector<gdi::SurfaceId> surfaces_;
};

// Reads one element of a numeric property. For an OverPlot, element 0 belongs to the x axis and
// element 1 onwards to the channels in order, so "Max" 2 is the y limit of the second channel. The
// index -1 addresses the property as a whole.
double real(KeloHandle h, const char* name, int32_t i) {
    return kelo_stack::real(h, name, i, expect);
}

// Pixels of a colour close to c inside the box.
int pixelsNear(const QImage& image, QRgb c, const QRect& box) {
    // QRect's bottom() and right() are the last row and column inside the box, hence the <= in the
    // loops. A box without width or height gives 0. The box must lie inside the image, as pixel()
    // has no valid answer outside it.
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The differences of red, green and blue are added up and must stay below 40. Against
            // the blue 0, 51, 204 a pixel of 10, 60, 190 differs by 10 + 9 + 14 = 33 and counts;
            // white differs by 255 + 204 + 51 = 510 and does not.
            n += std::abs(qRed(p) - qRed(c)) + std::abs(qGreen(p) - qGreen(c)) +
                             std::abs(qBlue(p) - qBlue(c)) <
                         40
                     ? 1
                     : 0;
        }
    return n;
}

// The area inside the axes, in pixels of the surface, as the plot's own properties report it. The
// tests read it after a draw, since it depends on the size drawn. Both corners belong to the
// rectangle, so its width is Right - Left + 1.
QRect plotArea(KeloHandle p) {
    auto w = [&](const char* n) { return kelo_stack::number(p, n, -1, expect); };
    return QRect(QPoint(w("Left"), w("Top")), QPoint(w("Right"), w("Bottom")));
}

TEST_F(PlotDraw, OverPlotOfTwoChannelsMatchesTheGoldenImage) {
    const KeloHandle p = plot("OverPlot", channels_);
    const gdi::SurfaceId s = surface(640, 400);
    ASSERT_EQ(keloPlotDraw(p, 0, 640, 0, 400, s), 1);
    // This refers to the surface's own image and is no copy. A later draw into the same surface
    // would change what is seen through it.
    const QImage& image = *gdi::surfaceImage(s);
    keep(image, "overplot");

    // Autoscaled limits went back: time of the first and last sample, and
    // the extremes of both channels' data on their shared scale.
    const std::vector<float> a = strain(), b = load();
    // Both extremes come from the strain, which passes -120 and 120 while the load stays within
    // -35 to 60. The second channel's axis must therefore report the strain's limits, which it
    // does only if the scale is really shared.
    const double lo =
        std::min(*std::min_element(a.begin(), a.end()), *std::min_element(b.begin(), b.end()));
    const double hi =
        std::max(*std::max_element(a.begin(), a.end()), *std::max_element(b.begin(), b.end()));
    EXPECT_DOUBLE_EQ(real(p, "Min", 0), 0);
    // The strain ends at 1999 / 200 = 9.995 s and the load at 499 / 50 = 9.98 s, so the x axis has
    // to take the later end. The limits are the data's own, not rounded up to 10.
    EXPECT_NEAR(real(p, "Max", 0), 1999.0 / 200, 1e-9);
    for (int axis : {1, 2}) {
        EXPECT_DOUBLE_EQ(real(p, "Min", axis), lo) << axis;
        EXPECT_DOUBLE_EQ(real(p, "Max", axis), hi) << axis;
    }
    const QRect area = plotArea(p);
    EXPECT_GT(area.width(), 400);
    EXPECT_GT(area.height(), 250);
    EXPECT_GT(pixelsNear(image, qRgb(0, 51, 204), area), 300);  // first trace colour
    EXPECT_GT(pixelsNear(image, qRgb(216, 25, 25), area), 300); // second trace colour

    const QString golden = QString(PLOT_GOLDEN_DIR) + "/overplot.png";
    // With TZ_UPDATE_GOLDEN set, the picture just drawn replaces the stored one and is then read
    // back as the expectation, so the comparison below proves nothing in that run. Look at the new
    // image before keeping it.
    if (std::getenv("TZ_UPDATE_GOLDEN"))
        image.save(golden);
    QImage expected(golden);
    ASSERT_FALSE(expected.isNull()) << "no golden image " << golden.toStdString();
    expected = expected.convertToFormat(QImage::Format_RGB32);
    // A fatal check, because the loop below uses the same coordinates in both images and would
    // leave the smaller one if the sizes differed.
    ASSERT_EQ(expected.size(), image.size());
    int differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p1 = image.pixel(x, y), p2 = expected.pixel(x, y);
            // A pixel differs when one colour component is off by more than 64, which leaves
            // slight changes in smoothing uncounted. Fewer than 640 * 400 / 200 = 1280 pixels may
            // differ, half a percent of the picture.
            if (std::abs(qRed(p1) - qRed(p2)) > 64 || std::abs(qGreen(p1) - qGreen(p2)) > 64 ||
                std::abs(qBlue(p1) - qBlue(p2)) > 64)
                ++differing;
        }
    // Text rendering may differ by a few pixels between font builds.
    EXPECT_LT(differing, image.width() * image.height() / 200) << differing << " pixels differ";
}

TEST_F(PlotDraw, DrawingAgainMakesNoNewPensOrFonts) {
    const KeloHandle p = plot("OverPlot", channels_);
    const gdi::SurfaceId s = surface(400, 300);
    ASSERT_EQ(keloPlotDraw(p, 0, 400, 0, 300, s), 1);
    // Counted after the first draw, so objects that the first draw makes and keeps are already
    // included. The second draw must leave the number as it is; a pen or font made anew and not
    // released would raise it.
    const int objects = gdi::liveObjectCount();
    // A deep copy is needed here, since the surface is cleared and drawn into again. Clearing it
    // in between makes the final comparison fail if the second draw leaves out something that the
    // first one drew.
    const QImage first = gdi::surfaceImage(s)->copy();
    gdi::clearSurface(s);
    ASSERT_EQ(keloPlotDraw(p, 0, 400, 0, 300, s), 1);
    EXPECT_EQ(gdi::liveObjectCount(), objects);
    EXPECT_EQ(*gdi::surfaceImage(s), first);
}

TEST_F(PlotDraw, UserLimitsAreKeptAndZoomedTracesReadOnlyTheirSlice) {
    const KeloHandle p = plot("OverPlot", {channels_[0]});
    // Only the x axis stops scaling itself; the y axis still does. This lets the test tell from
    // the y limits which samples were taken into account.
    ASSERT_EQ(keloObjectSetCString(p, "AutoScale", nullptr, 0, "OFF"), 1);
    ASSERT_EQ(keloObjectSetDouble(p, "Min", nullptr, 0, 2.0), 1);
    ASSERT_EQ(keloObjectSetDouble(p, "Max", nullptr, 0, 3.0), 1);
    const gdi::SurfaceId s = surface(500, 300);
    ASSERT_EQ(keloPlotDraw(p, 0, 500, 0, 300, s), 1);
    EXPECT_EQ(real(p, "Min", 0), 2.0);
    EXPECT_EQ(real(p, "Max", 0), 3.0);
    // The y limits are those of the samples from 2 s to 3 s only.
    const std::vector<float> a = strain();
    // At 200 samples per second, 2 s is sample 400 and 3 s is sample 600. Both ends belong to the
    // slice, and as the end iterator is exclusive it stands at 601.
    const auto slice = std::minmax_element(a.begin() + 400, a.begin() + 601);
    EXPECT_DOUBLE_EQ(real(p, "Min", 1), *slice.first);
    EXPECT_DOUBLE_EQ(real(p, "Max", 1), *slice.second);
    keep(*gdi::surfaceImage(s), "overplot-zoomed");
}

TEST_F(PlotDraw, MultiPlotStacksOnePanelPerChannel) {
    const KeloHandle p = plot("MultiPlot", channels_);
    const gdi::SurfaceId s = surface(640, 480);
    ASSERT_EQ(keloPlotDraw(p, 0, 640, 0, 480, s), 1);
    const QImage& image = *gdi::surfaceImage(s);
    keep(image, "multiplot");
    const QRect area = plotArea(p);
    // Each channel scales alone, and each trace sits in its own half.
    const std::vector<float> b = load();
    // Element 2 is the load's axis. Its maximum of 60 is well below the strain's, so a scale
    // shared as in an OverPlot would fail here.
    EXPECT_DOUBLE_EQ(real(p, "Max", 2), *std::max_element(b.begin(), b.end()));
    const QRect upper(area.left(), area.top(), area.width(), area.height() / 2);
    // The lower half starts at the centre row of the whole area. No blue at all may appear in it,
    // so even a few pixels of the strain running out of its panel fail the test.
    const QRect lower(area.left(), area.center().y(), area.width(), area.height() / 2);
    EXPECT_GT(pixelsNear(image, qRgb(0, 51, 204), upper), 300);
    EXPECT_EQ(pixelsNear(image, qRgb(0, 51, 204), lower), 0);
    EXPECT_GT(pixelsNear(image, qRgb(216, 25, 25), lower), 300);
}

TEST_F(PlotDraw, XYPlotDrawsTheSecondChannelAgainstTheFirst) {
    // Same length: the first 500 strain samples against the load.
    const KeloHandle p = plot("XYPlot", {channels_[1], channels_[0]});
    const gdi::SurfaceId s = surface(500, 400);
    ASSERT_EQ(keloPlotDraw(p, 0, 500, 0, 400, s), 1);
    keep(*gdi::surfaceImage(s), "xyplot");
    const std::vector<float> x = load();
    // Element 0 takes the limits of the load, -35 and 60, because the load is the first channel of
    // the collection and so gives x.
    EXPECT_DOUBLE_EQ(real(p, "Min", 0), *std::min_element(x.begin(), x.end()));
    EXPECT_DOUBLE_EQ(real(p, "Max", 0), *std::max_element(x.begin(), x.end()));
    EXPECT_GT(pixelsNear(*gdi::surfaceImage(s), qRgb(0, 51, 204), plotArea(p)), 300);
}

// A curve channel holds x and y in each point: its first element against its
// second, as the curves' preferred plots ask ("Element1=1 ... Element2=2").
TEST_F(PlotDraw, XYPlotOfACurveChannelDrawsItsSecondElementAgainstItsFirst) {
    const std::string file = (folder_ / "curve.quf").string();
    KeloHandle c = keloChannelCreate(root(), "TENSOR", 3);
    ASSERT_NE(c, 0u);
    ASSERT_EQ(keloObjectSetCString(c, "ChanName", nullptr, -1, "curve"), 1);
    ASSERT_EQ(keloChannelWriteHeader(c, file.c_str(), "WRITE"), 1);
    std::vector<float> points;
    for (int i = 1; i <= 50; ++i)
        points.insert(points.end(), {float(i), float(1000 + 10 * i)});
    // The count is in points, not in floats: 50 points of two elements are 100 floats, stored as
    // x, y, x, y. The call also returns 50.
    ASSERT_EQ(keloChannelSetDataFloat(c, 50, points.data()), 50);
    keloObjectDelete(c);
    ASSERT_EQ(keloObjectCallSub(root(), "CloseOutputFiles"), 1);
    KeloHandle list = 0;
    const std::vector<KeloHandle> read = kelo_stack::addFile(file, list, expect);
    ASSERT_EQ(read.size(), 1u);
    std::vector<KeloHandle> traces;
    // Element is a setting of the channel object itself, and it counts from 1. One clone per trace
    // lets the same channel serve as x with element 1 and as y with element 2.
    for (int32_t element : {1, 2}) {
        traces.push_back(keloObjectClone(root(), read[0]));
        owned_.push_back(traces.back());
        ASSERT_EQ(keloObjectSetLong(traces.back(), "Element", nullptr, -1, element), 1);
    }
    const KeloHandle p = plot("XYPlot", traces);
    const gdi::SurfaceId s = surface(500, 400);
    ASSERT_EQ(keloPlotDraw(p, 0, 500, 0, 400, s), 1);
    keep(*gdi::surfaceImage(s), "xyplot_curve");
    EXPECT_DOUBLE_EQ(real(p, "Min", 0), 1);
    EXPECT_DOUBLE_EQ(real(p, "Max", 0), 50);
    // y is 1000 + 10 * i for i from 1 to 50, so 1010 to 1500. Swapped elements would put these
    // limits on element 0, and a mix of both elements would give a minimum of 1.
    EXPECT_DOUBLE_EQ(real(p, "Min", 1), 1010);
    EXPECT_DOUBLE_EQ(real(p, "Max", 1), 1500);
    keloObjectDelete(list);
}

TEST_F(PlotDraw, CrossHairShownTwiceOnceAndMovedBackRestores) {
    const KeloHandle p = plot("OverPlot", channels_);
    const gdi::SurfaceId s = surface(400, 300);
    ASSERT_EQ(keloPlotDraw(p, 0, 400, 0, 300, s), 1);
    // Reference picture without cross-hairs, copied because the following calls paint into the
    // same surface.
    const QImage plain = gdi::surfaceImage(s)->copy();
    ASSERT_EQ(keloObjectSetDouble(p, "XCrossHair1", nullptr, -1, 4.0), 1);
    ASSERT_EQ(keloObjectSetDouble(p, "YCrossHair1", nullptr, -1, 10.0), 1);
    ASSERT_EQ(keloPlotDrawCrossHairs(p, 0, 0, 0, s), 1);
    const QImage shown = gdi::surfaceImage(s)->copy();
    EXPECT_NE(shown, plain);
    ASSERT_EQ(keloPlotDrawCrossHairs(p, 0, 0, 0, s), 1);
    EXPECT_EQ(*gdi::surfaceImage(s), shown); // the same place again: no second inversion
    // The two middle arguments move the cross-hair in pixels. The checks show their direction: 5
    // raises the x value, and -3 lowers the y value.
    ASSERT_EQ(keloPlotDrawCrossHairs(p, 0, 5, -3, s), 1);
    EXPECT_GT(real(p, "XCrossHair1", -1), 4.0);
    EXPECT_LT(real(p, "YCrossHair1", 1), 10.0);
    EXPECT_NE(*gdi::surfaceImage(s), shown);
    // The opposite step has to bring back the same picture, so the lines at the old place must be
    // removed completely. The position also returns to 4.0 within 1e-9, so the steps in pixels
    // must not round the stored value to a pixel.
    ASSERT_EQ(keloPlotDrawCrossHairs(p, 0, -5, 3, s), 1);
    EXPECT_EQ(*gdi::surfaceImage(s), shown);
    EXPECT_NEAR(real(p, "XCrossHair1", -1), 4.0, 1e-9);
    // A new drawing starts without cross-hairs.
    gdi::clearSurface(s);
    ASSERT_EQ(keloPlotDraw(p, 0, 400, 0, 300, s), 1);
    EXPECT_EQ(*gdi::surfaceImage(s), plain);
    // The position outlives the new drawing even though the lines do not. A call with no movement
    // shows the cross-hair again where it was, and the picture equals the earlier one.
    ASSERT_EQ(keloPlotDrawCrossHairs(p, 0, 0, 0, s), 1);
    EXPECT_EQ(*gdi::surfaceImage(s), shown);
}

TEST_F(PlotDraw, MetafileAndBitmapOutputObjectsWriteTheirFiles) {
    const KeloHandle p = plot("OverPlot", channels_);
    const std::string svg = (folder_ / "plot.svg").string(), bmp = (folder_ / "plot.bmp").string();
    KeloHandle meta = keloObjectNew(root(), "KELO::Plot::MetaFile");
    ASSERT_EQ(keloObjectSetDouble(meta, "WidthInches", nullptr, -1, 6), 1);
    ASSERT_EQ(keloObjectSetDouble(meta, "HeightInches", nullptr, -1, 4), 1);
    ASSERT_EQ(keloObjectSetCString(meta, "FileName", nullptr, -1, svg.c_str()), 1);
    // The size and file name are set before this property is read, because the read yields the
    // surface to draw on. The size in pixels follows from 96 per inch: 6 * 96 = 576 and 4 * 96 =
    // 384.
    const int32_t metaDc = kelo_stack::number(meta, "MetaFileDC", -1, expect);
    EXPECT_EQ(kelo_stack::number(meta, "WidthPixels", -1, expect), 576);
    EXPECT_EQ(kelo_stack::number(meta, "HeightPixels", -1, expect), 384);
    ASSERT_EQ(keloPlotDraw(p, 0, 576, 0, 384, metaDc), 1);
    keloObjectDelete(meta); // completes the file
    QFile svgFile(QString::fromStdString(svg));
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    const QByteArray text = svgFile.readAll();
    EXPECT_TRUE(text.contains("<svg"));
    // The name has to be found as readable characters, so the texts must go into the SVG as text
    // and not as outlines.
    EXPECT_TRUE(text.contains("Strain"));

    KeloHandle bitmap = keloObjectNew(root(), "KELO::Plot::Bitmap");
    ASSERT_EQ(keloObjectSetCString(bitmap, "FileName", nullptr, -1, bmp.c_str()), 1);
    ASSERT_EQ(keloObjectSetDouble(bitmap, "WidthInches", nullptr, -1, 3), 1);
    ASSERT_EQ(keloObjectSetDouble(bitmap, "HeightInches", nullptr, -1, 2), 1);
    const int32_t bitmapDc = kelo_stack::number(bitmap, "BitmapDC", -1, expect);
    EXPECT_EQ(kelo_stack::number(bitmap, "WidthPixels", -1, expect), 288);
    EXPECT_EQ(kelo_stack::number(bitmap, "HeightPixels", -1, expect), 192);
    ASSERT_EQ(keloPlotDraw(p, 0, 288, 0, 192, bitmapDc), 1);
    // The metafile above is finished by deleting its object; for the bitmap the test runs its
    // engine first and requires success.
    EXPECT_EQ(keloObjectCallSub(bitmap, "keloObjectRunEngine"), 1);
    keloObjectDelete(bitmap);
    // 54 bytes of headers, then four bytes per pixel: 288 * 4 = 1152 bytes a row, times 192 rows
    // is 221184, so 221238 in all. Rows of four-byte pixels need no padding.
    EXPECT_EQ(std::filesystem::file_size(bmp), 54u + 288u * 4 * 192);
    // These surfaces belong to the output objects and go with them. That is why their ids were not
    // added to surfaces_.
    EXPECT_FALSE(gdi::surfaceExists(bitmapDc));
    EXPECT_FALSE(gdi::surfaceExists(metaDc));

    if (const char* folder = std::getenv("TZ_PLOT_SCREENSHOTS")) {
        std::filesystem::copy_file(svg, std::string(folder) + "/overplot.svg",
                                   std::filesystem::copy_options::overwrite_existing);
        const std::string pdf = std::string(folder) + "/overplot.pdf";
        const gdi::SurfaceId page = gdi::createPdfSurface(pdf, 8, 5);
        // The page is asked for its own size in pixels, since the plot must be told the extent of
        // the surface it fills.
        EXPECT_EQ(keloPlotDraw(p, 0, gdi::surfaceWidth(page), 0, gdi::surfaceHeight(page), page),
                  1);
        gdi::deleteSurface(page);
    }
}

TEST_F(PlotDraw, AMetafileOfAClippedPlotKeepsTheTracesInTheirArea) {
    // User limits far inside the data: the traces leave the area above and
    // below. The SVG must cut them at the area as the bitmap does.
    const KeloHandle p = plot("OverPlot", channels_);
    keloObjectSetCString(p, "AutoScale", nullptr, 1, "USER");
    keloObjectSetCString(p, "AutoScale", nullptr, 2, "USER");
    // The strain runs from about -128 to 128 and the load from -35 to 60, so both leave the range
    // of -20 to 20 and there is something to cut.
    for (int axis : {1, 2}) {
        keloObjectSetDouble(p, "Min", nullptr, axis, -20);
        keloObjectSetDouble(p, "Max", nullptr, axis, 20);
    }
    const std::string svg = (folder_ / "clipped.svg").string();
    KeloHandle meta = keloObjectNew(root(), "KELO::Plot::MetaFile");
    keloObjectSetLong(meta, "WidthPixels", nullptr, -1, 500);
    keloObjectSetLong(meta, "HeightPixels", nullptr, -1, 350);
    keloObjectSetCString(meta, "FileName", nullptr, -1, svg.c_str());
    const int32_t dc = kelo_stack::number(meta, "MetaFileDC", -1, expect);
    ASSERT_EQ(keloPlotDraw(p, 0, 500, 0, 350, dc), 1);
    // The SVG is complete only once its object is deleted, so it can be read from here on and not
    // earlier.
    keloObjectDelete(meta);
    const QRect area = plotArea(p);

    QFile file(QString::fromStdString(svg));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Polylines of the traces' pens (blue and red, one pixel wide: the
    // legend's swatches are two), group by group.
    int points = 0;
    // Finds a group with one of the two stroke colours and a width of 1, and takes its content up
    // to the first closing tag. The pattern expects the stroke colour before the width within the
    // tag. The raw string needs the delimiter "re" because the pattern itself contains a bracket
    // followed by a quote.
    const QRegularExpression group(
        R"re(<g [^>]*stroke="#(0033cc|d91919)"[^>]*stroke-width="1"[^>]*>([^<]|<(?!/g>))*</g>)re");
    const QRegularExpression line(R"re(points="([^"]*)")re");
    for (auto g = group.globalMatch(text); g.hasNext();) {
        const QString body = g.next().captured(0);
        for (auto l = line.globalMatch(body); l.hasNext();)
            for (const QString& pair : l.next().captured(1).split(' ', Qt::SkipEmptyParts)) {
                // Each pair is "x,y" in pixels. The conversion to int drops the fraction, so a
                // point at 349.8 is tested as 349, and points on the edge of the area count as
                // inside.
                const QStringList xy = pair.split(',');
                const QPoint at(int(xy.value(0).toDouble()), int(xy.value(1).toDouble()));
                EXPECT_TRUE(area.contains(at)) << at.x() << "," << at.y();
                ++points;
            }
    }
    // Without this the test would pass when the patterns find nothing, for example after a change
    // in the order of the SVG attributes.
    EXPECT_GT(points, 100);

    if (const char* folder = std::getenv("TZ_PLOT_SCREENSHOTS")) {
        // The SVG rendered beside a bitmap of the same plot.
        QImage side(1010, 350, QImage::Format_RGB32);
        side.fill(Qt::white);
        QPainter painter(&side);
        QSvgRenderer(QString::fromStdString(svg)).render(&painter, QRectF(0, 0, 500, 350));
        const gdi::SurfaceId bitmap = surface(500, 350);
        ASSERT_EQ(keloPlotDraw(p, 0, 500, 0, 350, bitmap), 1);
        painter.drawImage(510, 0, *gdi::surfaceImage(bitmap));
        // Painting has to end before the image is saved. The width of 1010 is two pictures of 500
        // with a gap of 10.
        painter.end();
        side.save(QString(folder) + "/clipped-svg-and-bmp.png");
    }
}

TEST_F(PlotDraw, RefusalsAreReportedAndDrawNothing) {
    const KeloHandle p = plot("OverPlot", channels_);
    const gdi::SurfaceId s = surface(100, 100);
    ::testing::internal::CaptureStderr();
    // Two separate reasons to refuse, each with its own message: an id that belongs to no surface,
    // then a valid surface with a width of 0. Both return 0, and the captured output must contain
    // both texts.
    EXPECT_EQ(keloPlotDraw(p, 0, 100, 0, 100, s + 1000), 0);
    EXPECT_EQ(keloPlotDraw(p, 0, 0, 0, 100, s), 0);
    const std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("In Draw. The device context is not a drawing surface."), std::string::npos)
        << out;
    EXPECT_NE(out.find("In Draw. The drawing area has no size."), std::string::npos) << out;
    // Too small for axes: nothing drawn, and no failure that would close the window.
    const gdi::SurfaceId tiny = surface(30, 12);
    // Unlike the refusals above this returns 1: the size is valid, just too small to show
    // anything.
    EXPECT_EQ(keloPlotDraw(p, 0, 30, 0, 12, tiny), 1);
}

// Occurrences of text in out.
int countOf(const std::string& out, const std::string& text) {
    int n = 0;
    // The search goes on one character after the last hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
        ++n;
    return n;
}

TEST_F(PlotDraw, XYPlotsWithTooFewChannelsDrawAnEmptyFrameWithAMessage) {
    const struct {
        const char* type;
        int channels;
        bool traces;
    } cases[] = {{"XYPlot", 0, false},       {"XYPlot", 1, false},       {"XYPlot", 3, true},
                 {"XYXYOverPlot", 0, false}, {"XYXYOverPlot", 1, false}, {"XYXYOverPlot", 3, true}};
    // An XY plot needs a pair, so with no channel or one there is no trace, while with three the
    // first pair is still drawn. In all these cases the draw and the cross-hair call return 1 and
    // write nothing to stderr.
    for (const auto& c : cases) {
        std::vector<KeloHandle> chosen;
        // Takes load, strain, load in turn, starting with channels_[1]. With three channels the
        // first pair is load as x and strain as y, and one channel is left over.
        for (int i = 0; i < c.channels; ++i)
            chosen.push_back(channels_[std::size_t(1 - i % 2)]);
        const KeloHandle p = plot(c.type, chosen);
        const gdi::SurfaceId s = surface(400, 300);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(keloPlotDraw(p, 0, 400, 0, 300, s), 1) << c.type << c.channels;
        EXPECT_EQ(keloPlotDrawCrossHairs(p, 0, 2, 2, s), 1) << c.type << c.channels;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.type << c.channels;
        const QImage& image = *gdi::surfaceImage(s);
        const QRect area = plotArea(p);
        EXPECT_GT(area.width(), 100) << c.type << c.channels;
        // The first trace's colour only where there is a trace; the frame
        // and the message in black always.
        EXPECT_EQ(pixelsNear(image, qRgb(0, 51, 204), area) > 100, c.traces)
            << c.type << c.channels;
        EXPECT_GT(pixelsNear(image, qRgb(0, 0, 0), image.rect()), 100) << c.type << c.channels;
        if (!c.traces && c.channels == 1)
            keep(image, (std::string("too-few-") + c.type).c_str());
    }

    // A channel removed after a draw: the next draw shows the empty frame.
    const KeloHandle p = plot("XYPlot", {channels_[1], channels_[0]});
    const gdi::SurfaceId s = surface(400, 300);
    ASSERT_EQ(keloPlotDraw(p, 0, 400, 0, 300, s), 1);
    // Removes the element at index 1, which is the y channel, and leaves a lone x channel. The
    // surface is then cleared, as the blue of the earlier trace would otherwise still be counted.
    ASSERT_EQ(keloObjectCollapseCollection(p, "Channels", nullptr, 1), 1);
    gdi::clearSurface(s);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(keloPlotDraw(p, 0, 400, 0, 300, s), 1);
    EXPECT_EQ(keloPlotDrawCrossHairs(p, 0, 0, 0, s), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(pixelsNear(*gdi::surfaceImage(s), qRgb(0, 51, 204), plotArea(p)), 0);
}

TEST_F(PlotDraw, LogAxesKeepGapsAndBurstsApart) {
    // Three bursts at 1, 100 and 300 s of values 20..200 on LOG10 axes from
    // 1 to 1000 both ways: the separators between the bursts, 99999999999.9
    // in both x and y, must not be taken for a point eleven decades up and
    // right. (A Quf file reads a stored NaN as 0, so NaN gaps are shown by
    // the drawing library's own tests.)
    const std::string file = (folder_ / "bursts.quf").string();
    KeloHandle w = kelo_stack::newHistory("Bursts", 1, expect);
    ASSERT_EQ(keloChannelWriteHeader(w, file.c_str(), "WRITE"), 1);
    // At one sample per second, 60 samples make each burst last 59 s: 1 to 60, 100 to 159 and 300
    // to 359 s. Real gaps on the time axis therefore lie between them.
    for (const double base : {1.0, 100.0, 300.0}) {
        std::vector<float> v(60);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = float(20 + 180 * (i % 10) / 9.0);
        // Each burst is opened with its start time and its number of samples, and then filled with
        // just as many.
        ASSERT_NE(keloChannelAddBurst(w, base, int32_t(v.size()), 0), 0);
        ASSERT_EQ(keloChannelSetDataFloat(w, int32_t(v.size()), v.data()), int32_t(v.size()));
    }
    keloObjectDelete(w);
    ASSERT_EQ(keloObjectCallSub(root(), "CloseOutputFiles"), 1);
    KeloHandle list = 0;
    const std::vector<KeloHandle> bursts = kelo_stack::addFile(file, list, expect);
    ASSERT_EQ(bursts.size(), 1u);
    const KeloHandle p = plot("OverPlot", bursts);
    for (int axis : {0, 1}) {
        keloObjectSetCString(p, "Transformation", nullptr, axis, "LOG10");
        keloObjectSetCString(p, "AutoScale", nullptr, axis, "USER");
        keloObjectSetDouble(p, "Min", nullptr, axis, 1);
        keloObjectSetDouble(p, "Max", nullptr, axis, 1000);
    }
    const gdi::SurfaceId s = surface(500, 350);
    ASSERT_EQ(keloPlotDraw(p, 0, 500, 0, 350, s), 1);
    const QImage& image = *gdi::surfaceImage(s);
    keep(image, "log-gaps-bursts");
    const QRect area = plotArea(p);
    const QRgb blue = qRgb(0, 51, 204);
    // The values lie between 20 and 200: the middle third of the height.
    EXPECT_GT(pixelsNear(image, blue, area), 200);
    // Over the three decades from 1 to 1000, the value 20 lies at log10(20) / 3 = 43 % of the
    // height and 200 at 77 %. The lowest third and the top sixth are thus free of the trace, and
    // blue there can only be a line drawn to a separator.
    const int third = area.height() / 3;
    EXPECT_EQ(
        pixelsNear(image, blue, QRect(area.left(), area.bottom() - third, area.width(), third)), 0);
    EXPECT_EQ(pixelsNear(image, blue, QRect(area.left(), area.top(), area.width(), third / 2)),
              0); // no separator runs up to the corner
    keloObjectDelete(list);
}

TEST_F(PlotDraw, ABitmapOfNoSizeIsRefusedOnceWithOneMessage) {
    // No size, a negative size, and one far too large: 1e6 inches at 96 pixels per inch would be
    // 96 million pixels wide.
    for (const double inches : {0.0, -2.0, 1e6}) {
        KeloHandle bitmap = keloObjectNew(root(), "KELO::Plot::Bitmap");
        const std::string bmp = (folder_ / "refused.bmp").string();
        ::testing::internal::CaptureStderr();
        keloObjectSetCString(bitmap, "FileName", nullptr, -1, bmp.c_str());
        keloObjectSetDouble(bitmap, "WidthInches", nullptr, -1, inches);
        keloObjectSetDouble(bitmap, "HeightInches", nullptr, -1, 2);
        // Both start at -1, so the 0 expected below for dc must have been written by the call and
        // is not a leftover.
        int32_t dc = -1, width = -1;
        keloObjectGetLong(bitmap, "BitmapDC", nullptr, -1, &dc);
        // The sizes are read only to ask the object again after its failure; the values are not
        // checked. These reads and the engine run must not repeat the message, which the count of
        // exactly one line break confirms.
        keloObjectGetLong(bitmap, "WidthPixels", nullptr, -1, &width);
        keloObjectGetLong(bitmap, "HeightPixels", nullptr, -1, &width);
        EXPECT_EQ(keloObjectCallSub(bitmap, "keloObjectRunEngine"), 0) << inches;
        const std::string out = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(dc, 0) << inches;
        EXPECT_EQ(countOf(out, "CreateCompatibleBitmap failed"), 1) << inches << out;
        EXPECT_EQ(countOf(out, "\n"), 1) << inches << out;
        // All rounds use the same file name, so a file left by an earlier round would fail here as
        // well.
        EXPECT_FALSE(std::filesystem::exists(bmp));
        // A size that fits is asked for again, and taken.
        keloObjectSetDouble(bitmap, "WidthInches", nullptr, -1, 1);
        EXPECT_NE(kelo_stack::number(bitmap, "BitmapDC", -1, expect), 0) << inches;
        keloObjectDelete(bitmap);
    }
}

} // namespace

namespace {

// A peak-valley matrix of 4 x 4 bins 10 wide, from -10, with four counts.
KeloHandle matrixChannel(const std::string& file, KeloHandle& list) {
    // Two dimensions of bins and a third for the count. The handle that builds the channel is
    // deleted and the file closed before it is listed, so the result comes from the file. The
    // caller gets the list through the reference and has to delete it.
    KeloHandle m = keloChannelCreate(root(), "PVMATR", 3);
    keloObjectSetCString(m, "ChanName", nullptr, -1, "Matrix");
    for (int d = 0; d < 2; ++d) {
        KeloHandle dim = kelo_stack::dimension(m, d, expect);
        keloObjectSetLong(dim, "NumBins", nullptr, -1, 4);
        // Bins count from 1, so 0 and 5 are the outer bins below and above the four real ones. Bin
        // b reaches from 10 * (b - 1) to 10 * b: bin 0 is -10 to 0, bin 1 is 0 to 10, bin 4 is 30
        // to 40.
        for (int b = 0; b <= 5; ++b) {
            keloObjectSetDouble(dim, "LowerBinLimits", nullptr, b, 10.0 * (b - 1));
            keloObjectSetDouble(dim, "UpperBinLimits", nullptr, b, 10.0 * b);
        }
    }
    keloChannelWriteHeader(m, file.c_str(), "WRITE");
    // Bins 1 and 4 occur in both dimensions, so the cells with counts span 0 to 40 on both axes.
    // The largest count, 7, is in bin 2 of the first dimension and bin 3 of the second.
    const int32_t bins[4][2] = {{1, 1}, {1, 4}, {2, 3}, {4, 2}};
    const double counts[4] = {3, 1.5, 7, 2};
    for (int i = 0; i < 4; ++i)
        keloChannelSetBinValue(m, counts[i], bins[i], 2);
    keloObjectDelete(m);
    keloObjectCallSub(root(), "CloseOutputFiles");
    return kelo_stack::addFile(file, list, expect).at(0);
}

TEST_F(PlotDraw, TwoDimensionalHistogramDrawsCellsSizedByTheirCount) {
    KeloHandle matrixList = 0;
    const KeloHandle matrix = matrixChannel((folder_ / "matrix.quf").string(), matrixList);
    const KeloHandle p = plot("OverPlot", {matrix});
    ASSERT_EQ(keloObjectSetCString(p, "VBPlotType", nullptr, -1, "Histogram"), 1);
    const gdi::SurfaceId s = surface(400, 400);
    ASSERT_EQ(keloPlotDraw(p, 0, 400, 0, 400, s), 1);
    keep(*gdi::surfaceImage(s), "histogram-2d");
    // The axes span the cells that hold counts: bins 1 to 4 on both.
    EXPECT_DOUBLE_EQ(real(p, "Min", 0), 0);
    EXPECT_DOUBLE_EQ(real(p, "Max", 0), 40);
    EXPECT_DOUBLE_EQ(real(p, "Min", 1), 0);
    EXPECT_DOUBLE_EQ(real(p, "Max", 1), 40);
    // The largest count fills most of its cell (bin 2, 3: x 10..20, y 20..30).
    const QRect area = plotArea(p);
    const double cellW = area.width() / 4.0, cellH = area.height() / 4.0;
    // The middle 60 % of the cell with the largest count. Bin 2 is the second column, so x runs
    // from 1.2 to 1.8 cells from the left; bin 3 is the third row from below, so y runs from 2.2
    // to 2.8 cells above the bottom. All pixels in it must have the trace colour.
    const QRect largest(int(area.left() + 1.2 * cellW), int(area.bottom() - 2.8 * cellH),
                        int(0.6 * cellW), int(0.6 * cellH));
    EXPECT_EQ(pixelsNear(*gdi::surfaceImage(s), qRgb(0, 51, 204), largest),
              largest.width() * largest.height());
    // The same matrix in three dimensions: bars from the floor, the largest the tallest.
    ASSERT_EQ(keloObjectSetCString(p, "HistogramDisplay", nullptr, -1, "3D"), 1);
    gdi::clearSurface(s);
    ASSERT_EQ(keloPlotDraw(p, 0, 400, 0, 400, s), 1);
    keep(*gdi::surfaceImage(s), "histogram-3d");
    const QRect whole(0, 20, 400, 380);
    EXPECT_GT(pixelsNear(*gdi::surfaceImage(s), qRgb(0, 51, 204), whole), 100);
    // The lightened roof and side colours are there too.
    EXPECT_GT(pixelsNear(*gdi::surfaceImage(s), qRgb(114, 142, 226), whole), 100);
    keloObjectDelete(matrixList);
}

} // namespace

namespace {

TEST_F(PlotDraw, SettingsKeepOneElementPerAxisAndTravelInTheFile) {
    const KeloHandle over = plot("OverPlot", channels_);
    const KeloHandle xy = plot("XYXYOverPlot", channels_);
    int32_t axes = 0;
    ASSERT_EQ(keloObjectGetSize(over, "Max", nullptr, -1, &axes), 1);
    EXPECT_EQ(axes, 3); // the x axis and one per channel
    ASSERT_EQ(keloObjectGetSize(xy, "Max", nullptr, -1, &axes), 1);
    EXPECT_EQ(axes, 2); // one per channel
    // Choices list "LINEAR" first and "LOG10" second; a text outside them is refused.
    EXPECT_EQ(kelo_stack::text(over, "Transformation", 1, expect), "LINEAR");
    EXPECT_EQ(keloObjectSetCString(over, "Transformation", nullptr, 1, "LOG10"), 1);
    EXPECT_EQ(kelo_stack::text(over, "Transformation", 1, expect), "LOG10");
    // Axis 0 was not touched: setting one element must leave the others alone.
    EXPECT_EQ(kelo_stack::text(over, "Transformation", 0, expect), "LINEAR");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(keloObjectSetCString(over, "Transformation", nullptr, 1, "LOG"), 0);
    ::testing::internal::GetCapturedStdout();
    // A refused text leaves the earlier choice in place and does not fall back to the first one.
    EXPECT_EQ(kelo_stack::text(over, "Transformation", 1, expect), "LOG10");
    // The window writes a cross-hair's Y whole; every axis then reads it.
    ASSERT_EQ(keloObjectSetDouble(over, "YCrossHair1", nullptr, -1, 2.5), 1);
    EXPECT_EQ(real(over, "YCrossHair1", 2), 2.5);
    ASSERT_EQ(keloObjectSetCString(over, "Title", nullptr, 1, "first"), 1);
    ASSERT_EQ(keloObjectSetCString(over, "VBPlotType", nullptr, -1, "OverPlot"), 1);
    ASSERT_EQ(keloObjectSetDouble(over, "Position", nullptr, 1, 4800), 1);
    const std::string file = (folder_ / "saved.plt").string();
    ASSERT_EQ(keloObjectSave(over, file.c_str()), 1);
    const KeloHandle restored = keloObjectRestore(root(), file.c_str());
    ASSERT_NE(restored, 0u);
    owned_.push_back(restored);
    EXPECT_EQ(kelo_stack::text(restored, "VBPlotType", -1, expect), "OverPlot");
    EXPECT_EQ(kelo_stack::text(restored, "Title", 1, expect), "first");
    EXPECT_EQ(real(restored, "Position", 1), 4800);
    EXPECT_EQ(kelo_stack::text(restored, "ObjectType", -1, expect), "OverPlot");
    // A restored plot draws like the one it was saved from.
    const gdi::SurfaceId a = surface(300, 200), b = surface(300, 200);
    ASSERT_EQ(keloPlotDraw(over, 0, 300, 0, 200, a), 1);
    ASSERT_EQ(keloPlotDraw(restored, 0, 300, 0, 200, b), 1);
    // Equal pictures also cover settings that are not read back one by one above, such as the
    // LOG10 chosen for axis 1.
    EXPECT_EQ(*gdi::surfaceImage(a), *gdi::surfaceImage(b));
}

TEST_F(PlotDraw, PointsAndBarsStyles) {
    const KeloHandle p = plot("OverPlot", {channels_[1]});
    ASSERT_EQ(keloObjectSetCString(p, "DrawStyle", nullptr, 1, "PointsOnly"), 1);
    ASSERT_EQ(keloObjectSetCString(p, "AutoScale", nullptr, 0, "USER"), 1);
    ASSERT_EQ(keloObjectSetDouble(p, "Min", nullptr, 0, 0.0), 1);
    ASSERT_EQ(keloObjectSetDouble(p, "Max", nullptr, 0, 0.5), 1);
    const gdi::SurfaceId points = surface(400, 300), bars = surface(400, 300);
    ASSERT_EQ(keloPlotDraw(p, 0, 400, 0, 300, points), 1);
    ASSERT_EQ(keloObjectSetCString(p, "DrawStyle", nullptr, 1, "Bars"), 1);
    ASSERT_EQ(keloPlotDraw(p, 0, 400, 0, 300, bars), 1);
    keep(*gdi::surfaceImage(points), "points");
    keep(*gdi::surfaceImage(bars), "bars");
    const QRect area = plotArea(p);
    // 26 samples of 50 per second in half a second: 26 separate squares.
    const int pointPixels = pixelsNear(*gdi::surfaceImage(points), qRgb(0, 51, 204), area);
    // A square must cover more than 9 and fewer than 30 pixels on average, so the total lies
    // between 234 and 780. Joining lines or merged squares would push it out of that range.
    EXPECT_GT(pointPixels, 26 * 9);
    EXPECT_LT(pointPixels, 26 * 30);
    EXPECT_GT(pixelsNear(*gdi::surfaceImage(bars), qRgb(0, 51, 204), area), pointPixels);
}

} // namespace

namespace {

// More samples than four per pixel column: each column shows its extremes.
TEST_F(PlotDraw, NarrowPlotsReduceToColumnExtremesAndKeepEveryPeak) {
    const std::vector<float> a = strain();
    // At most 260 columns hold 2000 samples when unzoomed and 1601 when zoomed to 0 to 8 s, so
    // about six or more fall on each column in both rounds and the reduction applies to both.
    for (const bool zoomed : {false, true}) {
        const KeloHandle p = plot("OverPlot", {channels_[0]});
        if (zoomed) {
            keloObjectSetCString(p, "AutoScale", nullptr, 0, "USER");
            keloObjectSetDouble(p, "Min", nullptr, 0, 0.0);
            keloObjectSetDouble(p, "Max", nullptr, 0, 8.0);
        }
        const gdi::SurfaceId s = surface(260, 200);
        ASSERT_EQ(keloPlotDraw(p, 0, 260, 0, 200, s), 1);
        keep(*gdi::surfaceImage(s), zoomed ? "reduced-zoomed" : "reduced");
        // 8 s at 200 per second is sample 1600, which still belongs to the range, so the exclusive
        // end is 1601.
        const auto extremes = std::minmax_element(a.begin(), a.begin() + (zoomed ? 1601 : 2000));
        EXPECT_DOUBLE_EQ(real(p, "Min", 1), *extremes.first) << zoomed;
        EXPECT_DOUBLE_EQ(real(p, "Max", 1), *extremes.second) << zoomed;
        // The highest and lowest samples touch the area's top and bottom rows.
        const QRect area = plotArea(p);
        const QImage& image = *gdi::surfaceImage(s);
        // Two rows at the top edge, without the first and last column. As the y limits equal the
        // extremes, a peak lost in the reduction would leave these rows without blue.
        EXPECT_GT(pixelsNear(image, qRgb(0, 51, 204),
                             QRect(area.left() + 1, area.top(), area.width() - 2, 2)),
                  0);
        EXPECT_GT(pixelsNear(image, qRgb(0, 51, 204),
                             QRect(area.left() + 1, area.bottom() - 1, area.width() - 2, 2)),
                  0);
        // Dense columns leave no column of the trace's span empty.
        int emptyColumns = 0;
        // Checks the columns one at a time, leaving out two at each side. The comparison adds 1
        // for a column without any trace pixel.
        for (int x = area.left() + 2; x < area.right() - 2; ++x)
            emptyColumns +=
                pixelsNear(image, qRgb(0, 51, 204), QRect(x, area.top(), 1, area.height())) == 0;
        EXPECT_EQ(emptyColumns, 0) << zoomed;
    }
}

} // namespace

namespace {

TEST_F(PlotDraw, LogAxesAndPairedXYPlots) {
    // Strain on a LOG10 axis from 1 to 1000: samples at or below 0 sit on the floor.
    const KeloHandle logPlot = plot("OverPlot", {channels_[0]});
    keloObjectSetCString(logPlot, "Transformation", nullptr, 1, "LOG10");
    keloObjectSetCString(logPlot, "AutoScale", nullptr, 1, "USER");
    keloObjectSetDouble(logPlot, "Min", nullptr, 1, 1);
    keloObjectSetDouble(logPlot, "Max", nullptr, 1, 1000);
    const gdi::SurfaceId s = surface(400, 300);
    ASSERT_EQ(keloPlotDraw(logPlot, 0, 400, 0, 300, s), 1);
    keep(*gdi::surfaceImage(s), "log-axis");
    EXPECT_EQ(real(logPlot, "Max", 1), 1000);
    // Values of 10..128 fill the lower two thirds; nothing reaches the top decade.
    const QRect area = plotArea(logPlot);
    const QImage& image = *gdi::surfaceImage(s);
    // The strain stays below 128, which lies at log10(128) / 3 = 70 % of the height, so the top
    // quarter has to be empty. The middle third checked next stands for the values from 10 to 100.
    EXPECT_EQ(pixelsNear(image, qRgb(0, 51, 204),
                         QRect(area.left(), area.top(), area.width(), area.height() / 4)),
              0);
    EXPECT_GT(pixelsNear(image, qRgb(0, 51, 204),
                         QRect(area.left(), area.top() + area.height() / 3, area.width(),
                               area.height() / 3)),
              100);

    for (const char* type : {"XYXYOverPlot", "XYXYMultiPlot"}) {
        // Two pairs: load against strain and strain against load.
        const KeloHandle p = plot(type, {channels_[1], channels_[0], channels_[0], channels_[1]});
        const gdi::SurfaceId t = surface(500, 500);
        ASSERT_EQ(keloPlotDraw(p, 0, 500, 0, 500, t), 1) << type;
        keep(*gdi::surfaceImage(t), type);
        const std::vector<float> x = load();
        // Element 0 is the x axis of the first pair, with the load's maximum of 60. The strain is
        // x in the second pair and reaches much further, so it must not widen this axis. The red
        // pixels below prove that the second pair is drawn too.
        EXPECT_DOUBLE_EQ(real(p, "Max", 0), *std::max_element(x.begin(), x.end())) << type;
        EXPECT_GT(pixelsNear(*gdi::surfaceImage(t), qRgb(216, 25, 25), plotArea(p)), 100) << type;
    }
}

TEST_F(PlotDraw, OneDimensionalHistogramDrawsBarsFromZero) {
    const std::string file = (folder_ / "levels.quf").string();
    KeloHandle h = keloChannelCreate(root(), "TIMLEV", 2);
    keloObjectSetCString(h, "ChanName", nullptr, -1, "Levels");
    KeloHandle dim = kelo_stack::dimension(h, 0, expect);
    keloObjectSetLong(dim, "NumBins", nullptr, -1, 3);
    // As in the matrix above, 0 and 4 are the outer bins. Bin b reaches from 5 * (b - 1) to 5 * b,
    // so the three real bins cover 0 to 15.
    for (int b = 0; b <= 4; ++b) {
        keloObjectSetDouble(dim, "LowerBinLimits", nullptr, b, 5.0 * (b - 1));
        keloObjectSetDouble(dim, "UpperBinLimits", nullptr, b, 5.0 * b);
    }
    ASSERT_EQ(keloChannelWriteHeader(h, file.c_str(), "WRITE"), 1);
    const double counts[3] = {4, 10, 2.5};
    for (int32_t b = 1; b <= 3; ++b)
        ASSERT_EQ(keloChannelSetBinValue(h, counts[b - 1], &b, 1), 1);
    keloObjectDelete(h);
    keloObjectCallSub(root(), "CloseOutputFiles");
    KeloHandle levelsList = 0;
    const KeloHandle levels = kelo_stack::addFile(file, levelsList, expect).at(0);
    const KeloHandle p = plot("OverPlot", {levels});
    const gdi::SurfaceId s = surface(400, 300);
    ASSERT_EQ(keloPlotDraw(p, 0, 400, 0, 300, s), 1);
    keep(*gdi::surfaceImage(s), "histogram-1d");
    EXPECT_DOUBLE_EQ(real(p, "Min", 0), 0);
    EXPECT_DOUBLE_EQ(real(p, "Max", 0), 15);
    // The smallest count is 2.5, yet the axis starts at 0, because the bars stand on zero and
    // would otherwise be cut off.
    EXPECT_DOUBLE_EQ(real(p, "Min", 1), 0);
    EXPECT_DOUBLE_EQ(real(p, "Max", 1), 10);
    keloObjectDelete(levelsList);
}

} // namespace

namespace {

TEST_F(PlotDraw, AStopDuringTheReadsDrawsWhatWasReadWithoutAnError) {
    const KeloHandle p = plot("XYPlot", {channels_[1], channels_[0]});
    const gdi::SurfaceId s = surface(400, 300);
    // The stop is already requested when the drawing begins, so no trace can appear. The flag
    // belongs to the root object and not to the plot, so the drawing has to set it back to 0 or
    // the next one would stop as well.
    ASSERT_EQ(keloObjectSetLong(root(), "WinCancelFlag", nullptr, -1, 1), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(keloPlotDraw(p, 0, 400, 0, 300, s), 1);
    const std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    EXPECT_EQ(kelo_stack::number(root(), "WinCancelFlag", -1, expect), 0);
    EXPECT_EQ(pixelsNear(*gdi::surfaceImage(s), qRgb(0, 51, 204), plotArea(p)), 0);
    // The next drawing reads everything again.
    gdi::clearSurface(s);
    ASSERT_EQ(keloPlotDraw(p, 0, 400, 0, 300, s), 1);
    // The incomplete data of the stopped drawing must not be kept for reuse, or the trace would be
    // missing here too.
    EXPECT_GT(pixelsNear(*gdi::surfaceImage(s), qRgb(0, 51, 204), plotArea(p)), 100);
}

} // namespace

namespace {

TEST_F(PlotDraw, AxisTextsTakeTheirFontsColour) {
    const KeloHandle p = plot("OverPlot", {channels_[0]});
    // A font description's colour 255: red, in the lowest byte.
    ASSERT_EQ(keloObjectSetCString(p, "Font", nullptr, 0, "Arial|10|False|False|False|False|255"),
              1);
    const gdi::SurfaceId s = surface(400, 300);
    ASSERT_EQ(keloPlotDraw(p, 0, 400, 0, 300, s), 1);
    const QRect area = plotArea(p);
    // Starts 6 pixels below the area and reaches the last row of the surface, where the x axis has
    // its texts. The matching strip at the left ends 6 pixels before the area and must show no
    // red, since only element 0 of Font was changed.
    const QRect below(area.left(), area.bottom() + 6, area.width(), 300 - area.bottom() - 6);
    EXPECT_GT(pixelsNear(*gdi::surfaceImage(s), qRgb(255, 0, 0), below), 20);
    const QRect left(0, area.top(), area.left() - 6, area.height());
    EXPECT_EQ(pixelsNear(*gdi::surfaceImage(s), qRgb(255, 0, 0), left), 0);
}

} // namespace
