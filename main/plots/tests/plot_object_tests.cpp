// Plot and PlotsCollection over the kernel's plot objects: keys, types,
// element mapping, defaults, saved plot files and file output.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "analysis/analysis.h"
#include "controls/kelo_matrix.h"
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

// Collects the keys in the order members() gives them, so a comparison with a list checks the
// order of the plots as well as which ones remain.
std::vector<std::string> keys(plots::PlotsCollection& c) {
    std::vector<std::string> k;
    for (const auto& p : c.members())
        k.push_back(p->Key);
    return k;
}

// The fixture builds a new session for each test, so key numbers start again at Plot1 and the
// expected keys below can be written out. Channels come from the example file and are counted from
// 1.
class PlotObject : public PlotSession {
  protected:
    // An OverPlot of the first channel with the limits 0 to 5 on its Y axis.
    std::shared_ptr<Plot> plotForOptions() {
        // The channel goes in first because element 1 is the axis it brings; element 0 is the
        // shared X axis. Writing both limits also leaves Autoscale(1) at "OFF", which the options
        // tests rely on as their starting state.
        auto plot = plots().Add(0);
        plot->Channels()->Add(Variant(vb::ObjectRef(channel(1))));
        plot->setYLower(1, 0);
        plot->setYUpper(1, 5);
        return plot;
    }
};

// The number in a made-up key comes from a running serial, not from the count of plots. With Plot1
// removed one plot is left, yet the next Add gives Plot3; numbering by count would give Plot2 a
// second time.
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
    // A plot loaded under a key of the caller's does not move the serial, which stays at 3. The
    // next Add would therefore make Plot4, finds it taken and goes on to Plot5.
    third->Save(file.string());
    c.Load(Variant(file.string()), Variant(std::string("Plot4")));
    EXPECT_EQ(c.KeySerial(), 3);
    EXPECT_EQ(c.Add(0)->Key, "Plot5");
    // Clear removes from the last.
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.Active, nullptr);
}

// A histogram is an OverPlot object in the kernel, so the kernel's class name cannot tell the two
// apart; PlotType can. The valid types run from 0 to 5. A number outside them, or a word in the
// wrong case, gives a null pointer and adds nothing, hence the count of 1 at the end.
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

// Load takes either a file name or a kernel handle, told apart by the type of the Variant. The
// expected keys depend on the order of the calls: source was Plot1, Clear does not turn the serial
// back, before is Plot2 and the loaded plot is Plot3.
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
    // A file that cannot be loaded gives null rather than an error, and uses up no key number: the
    // serial is still 3 further down.
    EXPECT_EQ(c.Load(Variant((home / "missing.plt").string())), nullptr);
    // A handle held as a 16-bit integer is not a handle.
    EXPECT_THROW(c.Load(Variant(int16_t(loaded->Handle()))), vb::Error);
    // The clone has a handle of its own, so the adopted Plot and the loaded one do not stand for
    // the same kernel object. Passed as a 32-bit integer, the handle is accepted.
    KeloHandle copy = keloObjectClone(objects::context().root, KeloHandle(loaded->Handle()));
    auto adopted = c.Load(Variant(int32_t(copy)), Variant(std::string("Mine")));
    ASSERT_TRUE(adopted);
    EXPECT_EQ(adopted->PlotType(), "OverPlot");
    // The caller's key "Mine" took no number, so the zoom child made next becomes Plot4. It
    // records the key of its parent and starts without a default font.
    EXPECT_EQ(c.KeySerial(), 3);
    auto child = c.AddZoomChild(*loaded);
    EXPECT_EQ(child->ParentKey, "Plot3");
    EXPECT_EQ(child->Key, "Plot4");
    EXPECT_TRUE(child->DefaultFont.empty());
}

// Element numbers mean different axes in different plot types. In an OverPlot any X element is
// axis 0 and Y element n is axis n. In an XY-XY plot the axes come in pairs, so element n has its
// X at axis 2(n-1) and its Y one after it: element 2 gives axes 2 and 3.
TEST_F(PlotObject, AxisElementsFollowThePlotType) {
    auto over = plots().Add(0);
    over->setXLower(3, 1.5);
    EXPECT_EQ(over->AxisMin(0), 1.5);
    over->Channels()->Add(Variant(vb::ObjectRef(channel(1))));
    over->setYLower(1, -7);
    EXPECT_EQ(over->AxisMin(1), -7);
    auto xyxy = plots().Add(4);
    // Four channels make two X-Y pairs, which is what element 2 needs in order to exist.
    for (int i = 1; i <= 4; ++i)
        xyxy->Channels()->Add(Variant(vb::ObjectRef(channel(i))));
    xyxy->setXLower(2, 11);
    xyxy->setYLower(2, 12);
    EXPECT_EQ(xyxy->AxisMin(2), 11);
    EXPECT_EQ(xyxy->AxisMin(3), 12);
    over->setTransformation(1, plots::axisLog10);
    EXPECT_EQ(over->TransformationText(1), "LOG10");
    EXPECT_EQ(over->Transformation(1), 1);
    // 2 is neither axisLinear (0) nor axisLog10 (1); such a value is ignored and the axis stays as
    // it was.
    over->setTransformation(1, 2);
    EXPECT_EQ(over->TransformationText(1), "LOG10");
}

TEST_F(PlotObject, DefaultsSetFontsScalingAndPages) {
    auto over = plots().Add(0);
    over->Channels()->Add(Variant(vb::ObjectRef(channel(1))));
    over->Channels()->Add(Variant(vb::ObjectRef(channel(2))));
    // The fields are separated by bars; the first is the face name and the second the point size,
    // as the checks in the loop show.
    over->DefaultFont = "Liberation Sans|9|False|False|False|False|0";
    over->ApplyPlotDefaults();
    // Two channels give the axes 0 (X), 1 and 2, and the default font must reach all three.
    for (int e = 0; e <= 2; ++e) {
        EXPECT_EQ(over->FaceName(e), "Liberation Sans");
        EXPECT_EQ(over->PointSize(e), 9);
    }
    EXPECT_EQ(over->Autoscale(0), "DATA");
    // An upper X limit on the channel list changes what the defaults do with the X axis: with the
    // limit at 5, scaling goes from "DATA" to "OFF" and the axis ends at 5.
    over->Channels()->setXUpper(5);
    over->ApplyPlotDefaults();
    EXPECT_EQ(over->Autoscale(0), "OFF");
    EXPECT_EQ(over->AxisMax(0), 5);

    // Histograms take another path through the defaults: the Z maximum of 9 goes back to 0, and
    // DefaultFont is not applied to element 0.
    auto histogram = plots().Add(3);
    histogram->setHistZMax(9);
    histogram->DefaultFont = "Liberation Mono|14|False|False|False|False|0";
    histogram->ApplyPlotDefaults();
    EXPECT_EQ(histogram->HistZMax(), 0);
    EXPECT_NE(histogram->FaceName(0), "Liberation Mono");

    // Twelve channels, the same four added three times, are more than the four subplots allowed.
    // The order must still hold at least four entries, and these must count 0, 1, 2, 3.
    auto multi = plots().Add(1);
    for (int round = 0; round < 3; ++round)
        for (int i = 1; i <= 4; ++i)
            multi->Channels()->Add(Variant(vb::ObjectRef(channel(i))));
    multi->MaxSubPlots = 4;
    multi->ApplyPlotDefaults();
    // An assertion that stops the test, because the loop below reads the entries 0 to 3.
    ASSERT_GE(multi->PropertySize("SubPlotOrder", -1), 4);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(vb::CLng(multi->GetValue("SubPlotOrder", s)), s);
}

TEST_F(PlotObject, DeleteThenEndDeletesOnce) {
    auto plot = plots().Add(0);
    // The bare handle is kept because the Plot gives up its object in Delete. Asking the kernel
    // with it afterwards shows that the object itself is gone, not just the Plot's hold on it.
    const KeloHandle h = KeloHandle(plot->Handle());
    plot->Delete();
    int32_t size = 0;
    EXPECT_EQ(keloObjectGetSize(h, "Channels", nullptr, -1, &size), 0); // gone
    EXPECT_THROW(plot->title(0), vb::Error);
    // Clear drops the collection's reference and reset the local one, so the Plot ends here, after
    // its object was already deleted. The test passes by reaching its last line.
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
    // The tag is searched for in the first 200 bytes, not expected at the start, since an XML
    // declaration may stand before it.
    std::string head(200, '\0');
    in.read(head.data(), 200);
    EXPECT_NE(head.find("<svg"), std::string::npos);
    QImage picture(QString::fromStdString(bmp.string()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 100);
    // QImage::pixel returns the alpha in the top byte, so opaque black reads 0xff000000. Without
    // the mask the comparison with 0 would pass for a black picture too.
    EXPECT_NE(picture.pixel(picture.width() / 2, picture.height() / 2) & 0xffffff, 0u)
        << "a drawn plot is not all black";
    std::ifstream pdfIn(pdf, std::ios::binary);
    std::string magic(4, '\0');
    pdfIn.read(magic.data(), 4);
    EXPECT_EQ(magic, "%PDF");
    // An unknown scale mode is refused, never drawn on surface 0.
    EXPECT_FALSE(plot->Metafile((home / "x.svg").string(), 4, 3, "Twips"));
    // The refusal must also leave no file behind, not even an empty one. The PDF with a width of 0
    // is likewise refused.
    EXPECT_FALSE(fs::exists(home / "x.svg"));
    EXPECT_FALSE(plot->Pdf((home / "y.pdf").string(), 0, 3));
}

TEST_F(PlotObject, ChannelsOfTextFilesPlotLikeAnyOther) {
    // A plot holds copies of its channels, which open their file again.
    const struct {
        const char* name;
        const char* header;
        char separator;
    } files[] = {{"three.csv", "Time,Strain,Load\n", ','}, {"plain.txt", "", '\t'}};
    // The two files differ in both separator and header line, so the copies in the plot must open
    // either form again just as the list did.
    for (const auto& f : files) {
        const fs::path file = home / f.name;
        {
            std::ofstream out(file);
            out << f.header;
            for (int i = 0; i < 10000; ++i)
                out << i * 0.01 << f.separator << 100 * std::sin(i / 50.0) << f.separator
                    << 50 * std::cos(i / 70.0) << "\n";
        }
        // The list is emptied first so that channel(1) to channel(3) are the three columns of this
        // file and not those of the example or of the file before.
        app().ChannelsList->Clear();
        app().ChannelsList->AddFile(file.string());
        ASSERT_EQ(app().ChannelsList->Count(), 3) << f.name;
        for (int c = 1; c <= 3; ++c) {
            auto plot = plots().Add(0);
            plot->Channels()->Add(Variant(vb::ObjectRef(channel(c))));
            plot->ApplyPlotDefaults();
            const fs::path bmp = home / "text.bmp";
            ::testing::internal::CaptureStderr();
            EXPECT_TRUE(plot->Bitmap(bmp.string(), 4, 3, "Inches")) << f.name << c;
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << f.name << c;
            EXPECT_TRUE(messages().empty()) << f.name << c;
            // Bounds 0 to 99 make room for the 100 values asked for below.
            vb::Array mine = vb::Array::vector(vb::VarType::Single, 0, 99);
            vb::Array listed = vb::Array::vector(vb::VarType::Single, 0, 99);
            auto copy = plot->Channels()->Item(Variant(int32_t(1)));
            // Position 9900 lies near the end of the 10000 rows, so agreement there shows that the
            // plot's copy can move through the reopened file and not merely read its beginning.
            // Both channels must be placed alike before their buffers are compared.
            ASSERT_TRUE(copy->SetPosition(9900) && channel(c)->SetPosition(9900));
            ASSERT_EQ(copy->GetScaledBuffer(mine, 100), 100) << f.name << c;
            ASSERT_EQ(channel(c)->GetScaledBuffer(listed, 100), 100);
            EXPECT_EQ(mine.get(99), listed.get(99)) << f.name << c;
            plots().Remove(Variant(plot->Key));
        }
    }
}

// The margins are left, right, top and bottom. Width is 8.5 - 1.0 - 0.5 = 7 and height 11 - 0.75 -
// 0.25 = 10. The origin is reduced by the unprintable edge, as the printer already starts there: x
// = 1.0 - 0.25 = 0.75 and y = 0.75 - 0.25 = 0.5.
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
    // Leading blanks and text after the number are accepted, so " 4.5in" reads as 4.5, while "abc"
    // has no number to begin with and is refused.
    EXPECT_TRUE(plots::readExportSize(" 4.5in", v, message));
    EXPECT_EQ(v, 4.5);
    const fs::path file = home / "export.plt";
    plots::ExportSettings s{4, 3, "PLT"};
    std::vector<std::string> asked;
    // Answers no and keeps the question, so the test can tell whether it was asked at all: not for
    // a new file, once for an existing one.
    auto decline = [&](const std::string& q) {
        asked.push_back(q);
        return false;
    };
    EXPECT_TRUE(plots::exportToFile(*plot, s, file.string(), decline));
    EXPECT_TRUE(asked.empty());
    const auto size = fs::file_size(file);
    // The long title makes the plot file grow, so the file size alone shows whether the old file
    // was replaced.
    plot->setTitle(1, std::string(500, 'x'));
    EXPECT_FALSE(plots::exportToFile(*plot, s, file.string(), decline));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(fs::file_size(file), size); // declined: the old file stays
    EXPECT_TRUE(plots::exportToFile(*plot, s, file.string(), [](auto&) { return true; }));
    EXPECT_GT(fs::file_size(file), size);
    auto again = plots().Load(Variant(file.string()));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->title(1), std::string(500, 'x'));
}

// Grid rows are one ahead of the axes: row 2 is axis 1, whose limits start as 0 and 5.
TEST_F(PlotObject, OptionsRefuseCrossedLimitsAndBadHistogramInputs) {
    auto plot = plotForOptions();
    plots::PlotOptions options(*plot);
    using O = plots::PlotOptions;
    EXPECT_EQ(plot->Autoscale(1), "OFF");
    // Equal limits count as crossed, so a minimum of 5 against a maximum of 5 is refused, as is a
    // maximum of 0 against a minimum of 0. CellChanged returns the message, or an empty string
    // when it accepts the text.
    EXPECT_EQ(options.CellChanged(2, O::colMin, "5"),
              "New Min. Limit of 5 is not less than Max. Limit of 5, restoring previous value.");
    EXPECT_EQ(options.CellChanged(2, O::colMax, "0"),
              "New Max. Limit of 0 is not more than Min. Limit of 0, restoring previous value.");
    EXPECT_EQ(options.TextMatrix(2, O::colMax), "5");
    EXPECT_EQ(options.CellChanged(2, O::colMin, "-3"), "");
    EXPECT_EQ(options.CellChanged(2, O::colAutoScale, "User limits"), "");
    EXPECT_EQ(plot->Autoscale(1), "DATA"); // a scaling change takes effect at once
    std::string message;
    // Both ends of the range are valid angles.
    for (const char* angle : {"0", "180"})
        EXPECT_TRUE(options.acceptAngle(angle, options.lastHAngle, message)) << angle;
    for (const char* angle : {"180.5", "-1", "abc"}) {
        EXPECT_FALSE(options.acceptAngle(angle, options.lastHAngle, message)) << angle;
        EXPECT_EQ(message, "Invalid entry, must be a number between 0 and 180");
    }
    // Refused entries leave the last good angle alone: 180 was accepted last, before the three bad
    // texts.
    EXPECT_EQ(options.lastHAngle, 180);
    EXPECT_TRUE(options.acceptZMax("0", message));
    // Cancel puts the cells back.
    options.Restore();
    // Writing the whole grid to the plot after Restore proves that the cells themselves went back:
    // the minimum is 0 again, not the -3 entered above.
    options.SaveWholeGrid();
    EXPECT_EQ(plot->AxisMin(1), 0);
}

TEST_F(PlotObject, OptionsGridFollowsThePlotClassAndOffersOnlyWhatTheKernelHolds) {
    // Columns come from the plot class's "SheetOrder", captions from its labels.
    for (int type : {0, 2, 4}) {
        auto plot = plots().Add(type);
        for (int i : {1, 2})
            plot->Channels()->Add(Variant(vb::ObjectRef(channel(i))));
        plots::PlotOptions options(*plot);
        const std::vector<std::string> expected = {"Axis",        "Channel", "Lower limit",
                                                   "Upper limit", "Title",   "Axis label",
                                                   "Axis type",   "Style",   "Scaling"};
        std::vector<std::string> captions;
        for (int c = 0; c < options.columns(); ++c)
            captions.push_back(options.caption(c));
        EXPECT_EQ(captions, expected) << type;
        EXPECT_EQ(options.rows(), plot->NumAxes()) << type;
        // The second channel is looked up by name because its row depends on the plot type: an
        // OverPlot puts both channels on Y axes after X, whereas the XY types use the first
        // channel as X.
        const std::string name = vb::CStr(channel(2)->property("ChanName"));
        // OverPlot: X, Y1, Y2; XYPlot: X (channel 1), Y1; XY-XY: X1, Y1.
        const int row = type == 0 ? 3 : 2;
        EXPECT_EQ(options.TextMatrix(row, 1), name) << type;
        EXPECT_EQ(options.TextMatrix(1, 0), type == 4 ? "X1" : "X") << type;
    }
    auto plot = plotForOptions();
    plots::PlotOptions options(*plot);
    using O = plots::PlotOptions;
    // Axis type, Style and Scaling are drop-downs of their choices.
    EXPECT_EQ(options.choices(2, 6), (std::vector<std::string>{"Linear", "Logarithmic"}));
    EXPECT_EQ(options.choices(2, 7).size(), 4u);
    EXPECT_EQ(options.choices(2, O::colAutoScale).front(), "User limits");
    EXPECT_TRUE(options.choices(2, O::colMin).empty());
    // What the kernel cannot hold is refused and the cell keeps its text.
    const struct {
        // The texts are wrong in different ways: words that are not among the choices of a
        // drop-down, a limit that is not a number, and a different channel name in column 1.
        int col;
        const char* text;
    } refused[] = {
        {6, "LOG"}, {7, "Dots"}, {O::colAutoScale, "ON"}, {O::colMax, "lots"}, {1, "Other"}};
    for (const auto& r : refused) {
        const std::string before = options.TextMatrix(2, r.col);
        EXPECT_NE(options.CellChanged(2, r.col, r.text), "") << r.text;
        EXPECT_EQ(options.TextMatrix(2, r.col), before) << r.text;
    }
    EXPECT_EQ(options.CellChanged(2, 6, "Logarithmic"), "");
    // The lower limit was 0, which has no logarithm, so it is raised to 1 along with the change of
    // axis type. 1 is still below the old maximum of 5, so the order of these two edits passes the
    // check for crossed limits.
    EXPECT_EQ(options.CellChanged(2, O::colMin, "1"), "");
    EXPECT_EQ(options.CellChanged(2, O::colMax, "1000"), "");
    options.Apply();
    EXPECT_EQ(plot->TransformationText(1), "LOG10");
    EXPECT_EQ(plot->AxisMax(1), 1000);
    EXPECT_EQ(options.TextMatrix(2, 6), "Logarithmic");
    // Cancel after Apply still returns to the texts of the fill.
    options.Restore();
    EXPECT_EQ(plot->TransformationText(1), "LINEAR");
    EXPECT_EQ(plot->AxisMax(1), 5);
    // The axis numbers stay chosen for the limits, also after "Apply Now"
    // froze the limits again: fixed divisions would put them at the
    // limits, so Apply would show the data's extremes.
    for (bool scaled : {false, true}) {
        // The first pass checks the state Restore left, the second the state after
        // ApplyScalingNow, which must end with scaling "OFF" again.
        if (scaled) {
            options.ApplyScalingNow();
            EXPECT_EQ(plot->Autoscale(1), "OFF");
        }
        for (int axis = 0; axis < plot->NumAxes(); ++axis) {
            EXPECT_TRUE(plot->AutoNumDivs(axis)) << axis << scaled;
            EXPECT_TRUE(plot->AutoNumDP(axis)) << axis << scaled;
        }
    }
}

TEST_F(PlotObject, HistogramDimensionsOfAnAnalysisFormAGrid) {
    analysis::Analysis a;
    ASSERT_TRUE(a.Create("PeakValleyMatrix"));
    auto dims = a.HistDimensions();
    ASSERT_TRUE(dims);
    ASSERT_GE(dims->Count(), 1);
    // The name gives the first dimension a known text to look for in the grid.
    dims->Item(Variant(int32_t(1)))->setValue("ChanName", -1, Variant(std::string("Strain")));
    controls::keloMatrix m;
    m.UseKeyword = true;
    const std::string text = m.GetGridCollection(dims);
    // Lines end in CR LF and cells are separated by tabs; the first line holds the captions. They
    // are row 0 of the matrix, so the first dimension is row 1.
    EXPECT_EQ(text.substr(0, text.find("\r\n")),
              "ChanName\tNumBins\tBinType\tLowerBound\tUpperBound");
    EXPECT_EQ(m.TextMatrix(1, 0), "Strain");
    // Column 3 the lower and column 4 the upper amplitude, written back.
    m.setTextMatrix(1, 3, "-250");
    m.setTextMatrix(1, 4, "750");
    m.SaveWholeGrid();
    EXPECT_EQ(vb::CDbl(dims->Item(Variant(int32_t(1)))->value("LowerBound", -1)), -250);
    EXPECT_EQ(vb::CDbl(dims->Item(Variant(int32_t(1)))->value("UpperBound", -1)), 750);
}

// With 0 channels there is nothing to draw, with 1 an X has no Y, and with 3 an XY-XY plot has one
// pair and an odd channel. Bitmap must still succeed and write a readable picture, with no message
// shown and no internal error on the console.
TEST_F(PlotObject, XYPlotsWithTooFewChannelsGiveAnEmptyPictureNotACrash) {
    const struct {
        int type, channels;
    } cases[] = {{plots::plotXYPlot, 0},   {plots::plotXYPlot, 1},   {plots::plotXYPlot, 3},
                 {plots::plotXYXYOver, 0}, {plots::plotXYXYOver, 1}, {plots::plotXYXYOver, 3}};
    for (const auto& c : cases) {
        auto plot = plots().Add(c.type);
        for (int i = 1; i <= c.channels; ++i)
            plot->Channels()->Add(Variant(vb::ObjectRef(channel(i))));
        const fs::path file =
            home / ("xy" + std::to_string(c.type) + "-" + std::to_string(c.channels) + ".bmp");
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(plot->Bitmap(file.string(), 4, 3, "Inches")) << c.type << c.channels;
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("Internal error"), std::string::npos) << err;
        EXPECT_TRUE(messages().empty()) << c.type << c.channels;
        EXPECT_FALSE(QImage(QString::fromStdString(file.string())).isNull());
    }
}

TEST_F(PlotObject, ABitmapOfNoSizeIsRefusedWithOneMessage) {
    auto plot = plots().Add(0);
    plot->Channels()->Add(Variant(vb::ObjectRef(channel(1))));
    for (double width : {0.0, -3.0, 1e7}) {
        // Messages pile up in the session's list, so it is emptied to keep those of the previous
        // width out of the count.
        ui.shown.clear();
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(plot->Bitmap((home / "none.bmp").string(), width, 3, "Inches")) << width;
        // The message may come out on either console stream or in a message box. All three are
        // joined, and a newline is added to each box text so that it counts as a line; exactly one
        // line in total means the user is told once, not twice and not silently.
        const std::string said =
            ::testing::internal::GetCapturedStderr() + ::testing::internal::GetCapturedStdout();
        std::string shown;
        for (const auto& m : messages())
            shown += m + "\n";
        const std::string all = said + shown;
        int lines = 0;
        for (char ch : all)
            lines += ch == '\n';
        EXPECT_EQ(lines, 1) << width << ": " << all;
    }
}

TEST_F(PlotObject, ScriptsKnowThePlotEnumerations) {
    bool ranWell = false;
    const std::string out = runScript("enums.bas",
                                      "Sub Main()\r\n"
                                      "    Debug.Print plotOverPlot; plotMultiPlot; plotXYPlot; "
                                      "plotHistogram; plotXYXYOver; plotXYXYMulti\r\n"
                                      "    Debug.Print axisLinear; axisLog10\r\n"
                                      "    Dim p As Plot\r\n"
                                      "    Set p = Plots.Add(plotHistogram)\r\n"
                                      "    Debug.Print p.PlotType\r\n"
                                      "    p.Transformation(0) = axisLog10\r\n"
                                      "    Debug.Print p.Transformation(0) = axisLog10;\r\n"
                                      "    p.Transformation(0) = axisLinear\r\n"
                                      "    Debug.Print p.Transformation(0) = axisLinear\r\n"
                                      "End Sub\r\n",
                                      ranWell);
    EXPECT_TRUE(ranWell);
    // Basic prints a number with a blank for the sign before it and a blank after it, hence the
    // double blanks. The semicolon at the end of the first comparison's Print holds the line open,
    // which gives "TrueTrue".
    EXPECT_EQ(out, " 0  1  2  3  4  5 \n 0  1 \nHistogram\nTrueTrue\n");
    // The plot added by the script became the active one, and its last assignment set the axis
    // back to linear.
    EXPECT_EQ(plots().Active->TransformationText(0), "LINEAR");
}

// Axis members forward to the plot object: an axis the plot does not have
// yet reads what the plot gives a new axis and keeps what a script writes,
// also before its channel is added, without a word on the console. Only an
// element no plot can have (below 0, or past the most axes a plot has) is
// Subscript out of range: 2,000,000,000 once grew the kernel's lists until
// the run ended in "Out of memory!". XLower of an OverPlot names the shared
// X axis whatever its number.
TEST_F(PlotObject, AxisMembersForwardEveryAxisAPlotCanHave) {
    // This is the only plot when the script starts, so Plots.Item(Plots.Count) finds it as p; q is
    // added after it.
    plotForOptions(); // one channel: the axes 0 (X) and 1
    bool ranWell = false;
    // On Error Resume Next lets the script go on past the refused elements, and Err.Clear after
    // each Print makes the next number belong to its own statement.
    const std::string out = runScript(
        "axes.bas",
        "Sub Main()\r\n"
        "    Dim p As Plot, q As Plot\r\n"
        "    Set p = Plots.Item(Plots.Count)\r\n"
        "    Set q = Plots.Add(plotOverPlot)\r\n"
        "    q.YLower(1) = -3\r\n"
        "    q.title(1) = \"Before\"\r\n"
        "    Debug.Print q.YLower(1); \" \" & q.title(1)\r\n"
        "    Debug.Print p.YLower(2); p.YUpper(2); \"[\" & p.title(2) & \"]\"; p.AutoNumDP(2); "
        "p.NumDivs(2)\r\n"
        "    p.YUpper(3) = 7\r\n"
        "    p.AxisLabel(32766) = \"far\"\r\n"
        "    Debug.Print p.YUpper(3); p.YUpper(2); \" \" & p.AxisLabel(32766); p.NumAxes\r\n"
        "    On Error Resume Next\r\n"
        "    p.YLower(2000000000) = 1\r\n"
        "    Debug.Print Err.Number;\r\n"
        "    Err.Clear\r\n"
        "    x = p.YUpper(2000000000)\r\n"
        "    Debug.Print Err.Number;\r\n"
        "    Err.Clear\r\n"
        "    x = p.YCrossHair(32767)\r\n"
        "    Debug.Print Err.Number;\r\n"
        "    Err.Clear\r\n"
        "    p.title(-1) = \"t\"\r\n"
        "    Debug.Print Err.Number\r\n"
        "    Err.Clear\r\n"
        "    p.XLower(2000000000) = 2\r\n"
        "    Debug.Print Err.Number; p.XLower(0); p.NumAxes\r\n"
        "End Sub\r\n",
        ranWell);
    EXPECT_TRUE(ranWell);
    // Axis 2 of p reads the values of a new axis: limits 0 and 0, no title, 5 divisions. After
    // writing axis 3, NumAxes is 4, and the label at 32766, the highest element allowed, does not
    // raise it. The elements 2000000000, 32767 and -1 give error 9. XLower(2000000000) gives none,
    // and its 2 is read back from XLower(0).
    EXPECT_EQ(out, "-3  Before\n"
                   " 0  0 []True 5 \n"
                   " 7  0  far 4 \n"
                   " 9  9  9  9 \n"
                   " 0  2  4 \n");
    // The plot made without channels keeps its axis when its channel comes.
    auto q = plots().Item(Variant(plots().Count()));
    q->Channels()->Add(Variant(vb::ObjectRef(channel(1))));
    // Adding the channel fills axis 1, which the script had already written, instead of making
    // another axis or resetting its limit and title.
    EXPECT_EQ(q->NumAxes(), 2);
    EXPECT_EQ(q->YLower(1), -3);
    EXPECT_EQ(q->title(1), "Before");
}

TEST(ZoomMapping, Log10AxisMapsPixelsInTheLogarithm) {
    plots::PixelRect area{0, 0, 300, 200};
    // The limits are given corner by corner: X from 1 to 1000, Y between 10 and 0. In logarithms X
    // runs from 0 to 3, so pixel 150 of 300 is at 1.5, and 10 to the power 1.5 is 31.6227766. Y is
    // linear, so pixel 100 of 200 is 5.
    plots::ZoomRecord r{1, 10, 1000, 0, "LOG10", "LINEAR"};
    plots::ZoomRecord band = plots::PixelRectToData({0, 0, 150, 200}, area, r);
    EXPECT_NEAR(band.XLower, 1, 1e-12);
    EXPECT_NEAR(band.XUpper, 31.6227766, 1e-6);
    EXPECT_NEAR(plots::PixelToDataX(150, area, r), 31.6227766, 1e-6);
    EXPECT_NEAR(plots::PixelToDataY(100, area, r), 5, 1e-12);
    // Mapping the band back must give the same whole pixels it came from.
    EXPECT_EQ(plots::DataRectToPixel(band, area, r), (plots::PixelRect{0, 0, 150, 200}));
    // No mapping without an area, nor for a LOG10 limit of 0 or below.
    EXPECT_FALSE(plots::Mappable({10, 10, 10, 50}, r));
    // A lower limit of 0 makes the record unusable only because X is LOG10; the linear Y axis has
    // had a limit of 0 all along.
    r.XLower = 0;
    EXPECT_FALSE(plots::Mappable(area, r));
}

} // namespace
