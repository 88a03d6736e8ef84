// Plot and PlotsCollection over the kernel's plot objects: keys, types,
// element mapping, defaults, saved plot files and file output.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>

#include "objects/kelo_api.h"
#include "plot_fixture.h"
#include "plots/plot_export.h"
#include "plots/plot_options.h"
#include "plots/zoom_mapping.h"

namespace {

using namespace plots_test;
using plots::Plot;
using vb::Variant;
namespace fs = std::filesystem;

std::vector<std::string> keys(plots::PlotsCollection& c) {
    std::vector<std::string> k;
    for (const auto& p : c.members())
        k.push_back(p->Key);
    return k;
}

using PlotObject = PlotSession;

TEST_F(PlotObject, KeysAreNeverReusedAndTheNewestIsActive) {
    auto& c = plots();
    c.Add(0);
    c.Add(1);
    c.Remove(Variant(std::string("Plot1")));
    auto third = c.Add(2);
    EXPECT_EQ(keys(c), (std::vector<std::string>{"Plot2", "Plot3"}));
    EXPECT_EQ(c.Active, third);
    // A made-up key that meets a caller's key is skipped.
    fs::path file = home / "saved.plt";
    third->Save(file.string());
    c.Load(Variant(file.string()), Variant(std::string("Plot4")));
    EXPECT_EQ(c.KeySerial(), 3);
    EXPECT_EQ(c.Add(0)->Key, "Plot5");
    // Clear removes from the last.
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.Active, nullptr);
}

TEST_F(PlotObject, TypeWordsChooseTheKernelClass) {
    auto& c = plots();
    auto histogram = c.Add(3);
    ASSERT_TRUE(histogram);
    EXPECT_EQ(histogram->PlotType(), "Histogram");
    EXPECT_EQ(histogram->obj().ObjectType(), "OverPlot");
    EXPECT_EQ(c.Add(6), nullptr);
    EXPECT_EQ(c.Add(-1), nullptr);
    EXPECT_EQ(c.AddByName("overplot"), nullptr); // type words are case-sensitive
    EXPECT_EQ(c.Count(), 1);
}

TEST_F(PlotObject, LoadFromFileOrHandle) {
    auto& c = plots();
    auto source = c.Add(0);
    source->Channels()->Add(Variant(vb::ObjectRef(channel(1))));
    source->setTitle(1, "Axial strain");
    fs::path file = home / "round.plt";
    source->Save(file.string());
    c.Clear();
    auto before = c.Add(1);
    auto loaded = c.Load(Variant(file.string()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Key, "Plot3");
    EXPECT_TRUE(loaded->Loaded);
    EXPECT_EQ(loaded->Caption, "Plot3");
    EXPECT_EQ(c.Active, before); // Load leaves Active alone
    EXPECT_EQ(loaded->PlotType(), "OverPlot");
    EXPECT_EQ(loaded->Channels()->Count(), 1);
    EXPECT_EQ(loaded->title(1), "Axial strain");
    EXPECT_EQ(c.Load(Variant((home / "missing.plt").string())), nullptr);
    // A handle held as a 16-bit integer is not a handle.
    EXPECT_THROW(c.Load(Variant(int16_t(loaded->Handle()))), vb::Error);
    KeloHandle copy = keloObjectClone(objects::context().root, KeloHandle(loaded->Handle()));
    auto adopted = c.Load(Variant(int32_t(copy)), Variant(std::string("Mine")));
    ASSERT_TRUE(adopted);
    EXPECT_EQ(adopted->PlotType(), "OverPlot");
    EXPECT_EQ(c.KeySerial(), 3);
    auto child = c.AddZoomChild(*loaded);
    EXPECT_EQ(child->ParentKey, "Plot3");
    EXPECT_EQ(child->Key, "Plot4");
    EXPECT_TRUE(child->DefaultFont.empty());
}

TEST_F(PlotObject, AxisElementsFollowThePlotType) {
    auto over = plots().Add(0);
    over->setXLower(3, 1.5);
    EXPECT_EQ(over->AxisMin(0), 1.5);
    over->Channels()->Add(Variant(vb::ObjectRef(channel(1))));
    over->setYLower(1, -7);
    EXPECT_EQ(over->AxisMin(1), -7);
    auto xyxy = plots().Add(4);
    for (int i = 1; i <= 4; ++i)
        xyxy->Channels()->Add(Variant(vb::ObjectRef(channel(i))));
    xyxy->setXLower(2, 11);
    xyxy->setYLower(2, 12);
    EXPECT_EQ(xyxy->AxisMin(2), 11);
    EXPECT_EQ(xyxy->AxisMin(3), 12);
    over->setTransformation(1, plots::axisLog10);
    EXPECT_EQ(over->TransformationText(1), "LOG10");
    EXPECT_EQ(over->Transformation(1), 1);
    over->setTransformation(1, 2);
    EXPECT_EQ(over->TransformationText(1), "LOG10");
}

TEST_F(PlotObject, DefaultsSetFontsScalingAndPages) {
    auto over = plots().Add(0);
    over->Channels()->Add(Variant(vb::ObjectRef(channel(1))));
    over->Channels()->Add(Variant(vb::ObjectRef(channel(2))));
    over->DefaultFont = "Liberation Sans|9|False|False|False|False|0";
    over->ApplyPlotDefaults();
    for (int e = 0; e <= 2; ++e) {
        EXPECT_EQ(over->FaceName(e), "Liberation Sans");
        EXPECT_EQ(over->PointSize(e), 9);
    }
    EXPECT_EQ(over->Autoscale(0), "DATA");
    over->Channels()->setXUpper(5);
    over->ApplyPlotDefaults();
    EXPECT_EQ(over->Autoscale(0), "OFF");
    EXPECT_EQ(over->AxisMax(0), 5);

    auto histogram = plots().Add(3);
    histogram->setHistZMax(9);
    histogram->DefaultFont = "Liberation Mono|14|False|False|False|False|0";
    histogram->ApplyPlotDefaults();
    EXPECT_EQ(histogram->HistZMax(), 0);
    EXPECT_NE(histogram->FaceName(0), "Liberation Mono");

    auto multi = plots().Add(1);
    for (int round = 0; round < 3; ++round)
        for (int i = 1; i <= 4; ++i)
            multi->Channels()->Add(Variant(vb::ObjectRef(channel(i))));
    multi->MaxSubPlots = 4;
    multi->ApplyPlotDefaults();
    ASSERT_GE(multi->PropertySize("SubPlotOrder", -1), 4);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(vb::CLng(multi->GetValue("SubPlotOrder", s)), s);
}

TEST_F(PlotObject, DeleteThenEndDeletesOnce) {
    auto plot = plots().Add(0);
    const KeloHandle h = KeloHandle(plot->Handle());
    plot->Delete();
    int32_t size = 0;
    EXPECT_EQ(keloObjectGetSize(h, "Channels", nullptr, -1, &size), 0); // gone
    EXPECT_THROW(plot->title(0), vb::Error);
    plots().Clear(); // the end of the Plot must not delete again
    plot.reset();
    SUCCEED();
}

TEST_F(PlotObject, SvgBitmapAndPdfAreWritten) {
    auto plot = plots().Add(0);
    plot->Channels()->Add(Variant(vb::ObjectRef(channel(1))));
    plot->ApplyPlotDefaults();
    const fs::path svg = home / "plot.svg", bmp = home / "plot.bmp", pdf = home / "plot.pdf";
    EXPECT_TRUE(plot->Metafile(svg.string(), 4, 3, "Inches"));
    EXPECT_TRUE(plot->Bitmap(bmp.string(), 4, 3, "Inches"));
    EXPECT_TRUE(plot->Pdf(pdf.string(), 6, 4));
    std::ifstream in(svg);
    std::string head(200, '\0');
    in.read(head.data(), 200);
    EXPECT_NE(head.find("<svg"), std::string::npos);
    QImage picture(QString::fromStdString(bmp.string()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 100);
    EXPECT_NE(picture.pixel(picture.width() / 2, picture.height() / 2) & 0xffffff, 0u)
        << "a drawn plot is not all black";
    std::ifstream pdfIn(pdf, std::ios::binary);
    std::string magic(4, '\0');
    pdfIn.read(magic.data(), 4);
    EXPECT_EQ(magic, "%PDF");
    // An unknown scale mode is refused, never drawn on surface 0.
    EXPECT_FALSE(plot->Metafile((home / "x.svg").string(), 4, 3, "Twips"));
    EXPECT_FALSE(fs::exists(home / "x.svg"));
    EXPECT_FALSE(plot->Pdf((home / "y.pdf").string(), 0, 3));
}

TEST(PrintLayout, MarginsAndUnprintableEdges) {
    const double margins[4] = {1.0, 0.5, 0.75, 0.25};
    const plots::PrintLayout l = plots::printLayout(8.5, 11, margins, 0.25, 0.25);
    EXPECT_DOUBLE_EQ(l.width, 7);
    EXPECT_DOUBLE_EQ(l.height, 10);
    EXPECT_DOUBLE_EQ(l.x, 0.75);
    EXPECT_DOUBLE_EQ(l.y, 0.5);
}

TEST_F(PlotObject, ExportRefusesBadSizesAndAsksBeforeReplacing) {
    auto plot = plots().Add(0);
    plot->Channels()->Add(Variant(vb::ObjectRef(channel(1))));
    double v = 0;
    std::string message;
    for (const char* bad : {"0", "-2", "abc", ""}) {
        EXPECT_FALSE(plots::readExportSize(bad, v, message)) << bad;
        EXPECT_NE(message.find("not a number greater than 0"), std::string::npos);
    }
    EXPECT_TRUE(plots::readExportSize(" 4.5in", v, message));
    EXPECT_EQ(v, 4.5);
    const fs::path file = home / "export.plt";
    plots::ExportSettings s{4, 3, "PLT"};
    std::vector<std::string> asked;
    auto decline = [&](const std::string& q) {
        asked.push_back(q);
        return false;
    };
    EXPECT_TRUE(plots::exportToFile(*plot, s, file.string(), decline, message));
    EXPECT_TRUE(asked.empty());
    const auto size = fs::file_size(file);
    plot->setTitle(1, std::string(500, 'x'));
    EXPECT_FALSE(plots::exportToFile(*plot, s, file.string(), decline, message));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(fs::file_size(file), size); // declined: the old file stays
    EXPECT_TRUE(plots::exportToFile(
        *plot, s, file.string(), [](auto&) { return true; }, message));
    EXPECT_GT(fs::file_size(file), size);
    auto again = plots().Load(Variant(file.string()));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->title(1), std::string(500, 'x'));
}

TEST_F(PlotObject, OptionsRefuseCrossedLimitsAndBadHistogramInputs) {
    auto plot = plots().Add(0);
    plot->Channels()->Add(Variant(vb::ObjectRef(channel(1))));
    plot->setYLower(1, 0);
    plot->setYUpper(1, 5);
    plots::PlotOptions options(*plot);
    using O = plots::PlotOptions;
    EXPECT_EQ(plot->Autoscale(1), "OFF");
    EXPECT_EQ(options.CellChanged(2, O::colMin, "5"),
              "New Min. Limit of 5 is not less than Max. Limit of 5, restoring previous value.");
    EXPECT_EQ(options.CellChanged(2, O::colMax, "0"),
              "New Max. Limit of 0 is not more than Min. Limit of 0, restoring previous value.");
    EXPECT_EQ(options.TextMatrix(2, O::colMax), "5");
    EXPECT_EQ(options.CellChanged(2, O::colMin, "-3"), "");
    EXPECT_EQ(options.CellChanged(2, O::colAutoScale, "USER"), "");
    EXPECT_EQ(plot->Autoscale(1), "DATA"); // a scaling change takes effect at once
    std::string message;
    for (const char* angle : {"0", "180"})
        EXPECT_TRUE(options.acceptAngle(angle, options.lastHAngle, message)) << angle;
    for (const char* angle : {"180.5", "-1", "abc"}) {
        EXPECT_FALSE(options.acceptAngle(angle, options.lastHAngle, message)) << angle;
        EXPECT_EQ(message, "Invalid entry, must be a number between 0 and 180");
    }
    EXPECT_EQ(options.lastHAngle, 180);
    EXPECT_TRUE(options.acceptZMax("0", message));
    // Cancel puts the cells back.
    options.Restore();
    options.SaveWholeGrid();
    EXPECT_EQ(plot->AxisMin(1), 0);
}

TEST(ZoomMapping, Log10AxisMapsPixelsInTheLogarithm) {
    plots::PixelRect area{0, 0, 300, 200};
    plots::ZoomRecord r{1, 10, 1000, 0, "LOG10", "LINEAR"};
    plots::ZoomRecord band = plots::PixelRectToData({0, 0, 150, 200}, area, r);
    EXPECT_NEAR(band.XLower, 1, 1e-12);
    EXPECT_NEAR(band.XUpper, 31.6227766, 1e-6);
    EXPECT_NEAR(plots::PixelToDataX(150, area, r), 31.6227766, 1e-6);
    EXPECT_NEAR(plots::PixelToDataY(100, area, r), 5, 1e-12);
    EXPECT_EQ(plots::DataRectToPixel(band, area, r), (plots::PixelRect{0, 0, 150, 200}));
    // No mapping without an area, nor for a LOG10 limit of 0 or below.
    EXPECT_FALSE(plots::Mappable({10, 10, 10, 50}, r));
    r.XLower = 0;
    EXPECT_FALSE(plots::Mappable(area, r));
}

} // namespace
