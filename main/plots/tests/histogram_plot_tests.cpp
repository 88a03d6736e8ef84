// Histogram plots of a rainflow result of the example recording: the
// dimension question, its refusals and Cancel, and the plot it leads to.
#include <gtest/gtest.h>

#include <QMdiSubWindow>

#include <cstdlib>

#include "plot_fixture.h"
#include "plots/histogram_dimensions.h"

namespace {

using namespace plots_test;
using automation::InvokeKind;
using vb::Variant;

// Produces a real histogram channel by running a rainflow analysis through the type library, and
// owns the channel lists that the tests load from its output.
class HistogramPlots : public PlotSession {
  protected:
    // The rainflow result file of channel 1, run as a script would.
    std::string rainflowResult() {
        auto& library = automation::typeLibrary();
        Variant rainflow(library.create("Rainflow"));
        Variant channels = library.invoke(rainflow, "Channels", InvokeKind::PropertyGet, {});
        std::vector<Variant> file{Variant(shell_test::exampleFile())};
        library.invoke(channels, "AddFile", InvokeKind::Method, file);
        const std::string output = app().NextAvailableOutputName("PlotRainflow");
        // The assigned value of a property goes in as a separate last argument, not in the
        // argument list, which stays empty here.
        Variant value(output);
        library.invoke(rainflow, "Output", InvokeKind::PropertyLet, {}, &value);
        EXPECT_TRUE(vb::CBool(library.invoke(rainflow, "Run", InvokeKind::Method, {})));
        return output;
    }
    // Runs the analysis anew on each call and returns the first channel of the result, or null if
    // the list stays empty; callers assert on that. The list is kept in the fixture so that it
    // outlives this function.
    std::shared_ptr<objects::Channel> histogram() {
        auto list = std::make_shared<objects::ChannelsCollection>();
        list->Init();
        lists.push_back(list);
        EXPECT_TRUE(list->AddFile(rainflowResult()));
        return list->Count() ? list->Item(Variant(int32_t(1))) : nullptr;
    }
    std::vector<std::shared_ptr<objects::ChannelsCollection>> lists;
    // The lists are deleted while the session still exists, so this comes before the base class
    // takes it down.
    void TearDown() override {
        for (auto& l : lists)
            l->Delete();
        lists.clear();
        PlotSession::TearDown();
    }
};

TEST_F(HistogramPlots, TheDimensionQuestionDecidesWhetherThePlotStays) {
    auto channel = histogram();
    ASSERT_TRUE(channel);
    ASSERT_NE(channel->text("ChanType").find("HIST"), std::string::npos);
    ASSERT_GE(vb::CLng(channel->property("NumDims")), 3) << "a two-axis rainflow matrix";
    // Cancel: no plot is left behind.
    int asked = 0;
    // The callback plays the user's part: false is Cancel and true is OK. The counter shows that
    // the question is put once for each plot command.
    session->onHistogramCompression = [&](objects::Channel&) {
        ++asked;
        return false;
    };
    plots::SinglePlot(channel);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(plots().Count(), 0);
    // OK with a range chosen on the model of the dialog.
    session->onHistogramCompression = [&](objects::Channel& c) {
        ++asked;
        plots::HistogramDimensions d(c);
        EXPECT_EQ(d.refusal(), "");
        EXPECT_EQ(d.axes.size(), 2u);
        EXPECT_EQ(d.caption, "Dimension to Display for " + c.text("ChanName"));
        EXPECT_EQ(d.axes[0].choices.front(), "All Values");
        // The choices are the bins plus three further entries, so an axis of 32 bins offers 35.
        // "All Values" comes first and the overflow entry last.
        EXPECT_EQ(d.axes[0].choices.size(), std::size_t(d.axes[0].bins + 3));
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // prefix test.
        EXPECT_EQ(d.axes[0].choices.back().rfind("oflw = ", 0), 0u);
        // The same axis for X and Y is a one-dimensional display.
        d.row = 0;
        d.column = 0;
        EXPECT_EQ(d.Accept(), "");
        return true;
    };
    plots::SinglePlot(channel);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(plots().Count(), 1);
    EXPECT_EQ(plots().Active->PlotType(), "Histogram");
    auto shown = plots().Active->Channels()->Item(Variant(int32_t(1)));
    // Choosing the same axis twice is stored as column dimension -1, and the plotted channel must
    // carry that choice.
    EXPECT_EQ(vb::CLng(shown->HistogramCompression()->value("ColumnDimension")), -1);
}

TEST_F(HistogramPlots, CrossedBinRangesAreRefused) {
    auto channel = histogram();
    ASSERT_TRUE(channel);
    plots::HistogramDimensions d(*channel);
    ASSERT_EQ(d.refusal(), "");
    d.row = 0;
    d.column = 0; // axis 1 is summed over
    d.setLower(1, 4);
    EXPECT_EQ(d.axes[1].upperPosition, 4); // the one-bin range is proposed
    // Written straight to the field, past the proposal made by setLower, so that an upper position
    // of 2 below a lower one of 4 reaches Accept.
    d.axes[1].upperPosition = 2;
    EXPECT_NE(d.Accept().find("is below its lower bin"), std::string::npos);
    d.axes[1].upperPosition = 5;
    // A refusal does not spoil the model: correcting the position is enough for the same object to
    // be accepted.
    EXPECT_EQ(d.Accept(), "");
    // Stored bins are one less than the chosen positions, because position 0 is "All Values": 4 is
    // stored as 3 and 5 as 4.
    EXPECT_EQ(vb::CLng(channel->HistogramCompression()->value("BinLowers", 1)), 3);
    EXPECT_EQ(vb::CLng(channel->HistogramCompression()->value("BinUppers", 1)), 4);
}

// Makes a picture for a person to look at, so it is skipped unless a folder is named. The skip
// comes before any window is made.
TEST_F(HistogramPlots, Screenshot) {
    if (!std::getenv("TZ_PLOT_SCREENSHOTS"))
        GTEST_SKIP() << "TZ_PLOT_SCREENSHOTS names no folder";
    useWindows();
    mdi->resize(900, 620);
    auto channel = histogram();
    session->onHistogramCompression = [](objects::Channel& c) {
        // Accepts the model's initial choices unchanged; an empty refusal text means OK.
        return plots::HistogramDimensions(c).Accept().empty();
    };
    plots::SinglePlot(channel);
    // Runs the event loop for a while so that the window can paint before it is grabbed.
    QTest::qWait(700);
    ASSERT_EQ(plots().Count(), 1);
    plots::ui::windowOf(*plots().Active)
        ->subWindow()
        ->grab()
        .save(QString(std::getenv("TZ_PLOT_SCREENSHOTS")) + "/histogram-2d.png");
}

} // namespace
