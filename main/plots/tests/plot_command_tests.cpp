// The plot commands over the example recording's four sequential channels:
// what each makes, its refusals, and the preferred-plot command table.
#include <gtest/gtest.h>

#include "plot_fixture.h"

namespace {

using namespace plots_test;
using vb::Variant;

using PlotCommands = PlotSession;

// The selection of channels 1 and 2 stays in place through the first part, so the commands differ
// in what they make of the same two channels.
TEST_F(PlotCommands, EachCommandMakesItsPlot) {
    select({1, 2});
    plots::SinglePlotSelected();
    // The single-plot command makes one plot for each selected channel, so two channels give two
    // plots with one trace each. Their type is OverPlot, as there is no separate single type.
    ASSERT_EQ(plots().Count(), 2);
    EXPECT_EQ(plots().Item(Variant(int32_t(1)))->PlotType(), "OverPlot");
    EXPECT_EQ(plots().Item(Variant(int32_t(1)))->Channels()->Count(), 1);
    plots::OverPlotSelected();
    plots::MultiPlotSelected();
    plots::XYPlotSelected();
    plots::XYXYOverPlotSelected();
    const std::vector<std::pair<std::string, int>> expected = {
        {"OverPlot", 2}, {"MultiPlot", 2}, {"XYPlot", 2}, {"XYXYOverPlot", 2}};
    ASSERT_EQ(plots().Count(), 6);
    // Positions count from 1 and the two single plots hold 1 and 2, so the four plots made
    // afterwards are at 3 to 6.
    for (int i = 0; i < 4; ++i) {
        auto p = plots().Item(Variant(int32_t(i + 3)));
        EXPECT_EQ(p->PlotType(), expected[std::size_t(i)].first);
        EXPECT_EQ(p->Channels()->Count(), expected[std::size_t(i)].second);
    }
    EXPECT_TRUE(messages().empty());
    // A new plot takes the selection's X range.
    app().SelectedChannels->setXLower(2);
    app().SelectedChannels->setXUpper(4);
    plots::OverPlotSelected();
    auto last = plots().Active;
    // Axis 0 is the X axis. With an explicit range of 2 to 4 its autoscaling must be off, or the
    // range would be free to change.
    EXPECT_EQ(last->Channels()->XLower(), 2);
    EXPECT_EQ(last->XUpper(0), 4);
    EXPECT_EQ(last->Autoscale(0), "OFF");
}

// Each case starts with an empty selection and no messages, so exactly one message must come from
// the command under test. Plots are not cleared between cases: the count stays 0 because no case
// may make one.
TEST_F(PlotCommands, RefusalsCreateNothing) {
    struct Case {
        std::vector<int> channels;
        // The commands take no arguments and work on the application's selection, so a plain
        // function pointer is enough.
        void (*command)();
        std::string message;
    };
    const std::vector<Case> cases = {
        {{}, plots::OverPlotSelected, "No channels selected!"},
        {{}, plots::MultiPlotSelected, "No channels selected!"},
        {{1}, plots::XYPlotSelected, "Minimum of 2 channels required for XY plot!"},
        {{1, 2, 3},
         plots::XYXYOverPlotSelected,
         "An even number of channels is required for XYMulit or XYOver plot!"},
        {{1, 2, 3},
         plots::XYXYMultiPlotSelected,
         "An even number of channels is required for XYMulit or XYOver plot!"},
    };
    for (const auto& c : cases) {
        app().SelectedChannels->Clear();
        for (int i : c.channels)
            app().SelectedChannels->Add(Variant(vb::ObjectRef(channel(i))));
        ui.shown.clear();
        c.command();
        ASSERT_EQ(messages().size(), 1u) << c.message;
        EXPECT_EQ(messages()[0], c.message);
        EXPECT_EQ(plots().Count(), 0);
    }
}

// Three rounds over three channels make nine entries, one more than the limit. Repeated channels
// count separately, and the command still reports success after dropping the ninth.
TEST_F(PlotCommands, OverPlotTakesTheFirstEightChannels) {
    app().SelectedChannels->Clear();
    for (int round = 0; round < 3; ++round)
        for (int i = 1; i <= 3; ++i)
            app().SelectedChannels->Add(Variant(vb::ObjectRef(channel(i))));
    EXPECT_TRUE(plots::OverPlotChannels(*app().SelectedChannels));
    EXPECT_EQ(messages(), std::vector<std::string>{"Only the first 8 channels will be plotted"});
    EXPECT_EQ(plots().Active->Channels()->Count(), 8);
}

TEST_F(PlotCommands, PreferredPlotCommandTable) {
    struct Case {
        std::string command;
        std::string type; // "" : no plot
        int traces;
        // May be left empty, in which case the type and the number of traces are the whole check.
        std::function<void(plots::Plot&)> check;
    };
    const std::vector<Case> cases = {
        {"PLOT Chan1=[Pars.Chan],YLower=0,YUpper=10", "OverPlot", 1,
         [](plots::Plot& p) {
             // The keys without a number set axis 1, the first Y axis; axis 0 is X.
             EXPECT_EQ(p.YLower(1), 0);
             EXPECT_EQ(p.YUpper(1), 10);
         }},
        {"PLOT Chan1=[Pars.Chan],YLower=0", "OverPlot", 1, {}},
        {"PLOTXY Chan1=[Pars.Chan],Element1=1,Chan2=[Pars.Chan],Element2=1,"
         "YLower1=1,YUpper1=5,YLower2=0,YUpper2=2,LOGY=On,LogX=ON",
         "XYPlot", 2,
         [](plots::Plot& p) {
             // In an XY plot the numbered keys map to axes one lower: YLower1 and YUpper1 set axis
             // 0 to 1 to 5, and YLower2 and YUpper2 set axis 1 to 0 to 2.
             EXPECT_EQ(p.AxisMin(0), 1);
             EXPECT_EQ(p.AxisMax(0), 5);
             EXPECT_EQ(p.AxisMin(1), 0);
             EXPECT_EQ(p.AxisMax(1), 2);
             EXPECT_EQ(p.TransformationText(1), "LOG10");
             EXPECT_EQ(p.TransformationText(0), "LINEAR"); // "ON" is not "On"
         }},
        {"MULTIPLOT Chan=x", "MultiPlot", 1, {}},
        {"OVERPLOT Chan1=x,Title=Peak Chan2=here", "OverPlot", 2,
         [](plots::Plot& p) { EXPECT_EQ(p.title(1), "Peak Chan2=here"); }},
        {"PLOTXYXYOVER Chan1=a,Chan2=b", "XYXYOverPlot", 2, {}},
        {"plot Chan1=x", "", 0, {}},
        {" PLOT Chan1=x", "", 0, {}},
        {"PLOT", "", 0, {}},
        {"TABLE LE_Results", "", 0, {}},
    };
    for (const auto& c : cases) {
        // Cleared on each round so that the count below belongs to this command alone. The keyword
        // is rewritten on the same channel.
        plots().Clear();
        channel(1)->setKeyword("PreferredPlot", c.command);
        plots::PreferredPlot(channel(1));
        SCOPED_TRACE(c.command);
        // The command word must match exactly: lower case, a leading blank, a missing argument
        // list and an unknown word all leave no plot and no error.
        if (c.type.empty()) {
            EXPECT_EQ(plots().Count(), 0);
            continue;
        }
        ASSERT_EQ(plots().Count(), 1);
        auto p = plots().Active;
        EXPECT_EQ(p->PlotType(), c.type);
        // In the OVERPLOT row the text "Chan2=" stands inside the title, yet two traces are
        // expected: the title keeps its full text and the trace is counted as well.
        EXPECT_EQ(p->Channels()->Count(), c.traces);
        if (c.check)
            c.check(*p);
    }
    // "PreferredPlot1" is read when "PreferredPlot" is missing.
    plots().Clear();
    channel(2)->setKeyword("PreferredPlot1", "MULTIPLOT Chan1=x");
    EXPECT_EQ(plots::PreferredCommand(*channel(2)), "MULTIPLOT Chan1=x");
    // The key is found whatever its case and despite the blank before it. The value runs to the
    // next comma, keeps its leading blank and loses the trailing ones.
    EXPECT_EQ(plots::KeyValue("a=1, Title= x y  ,b=2,", "TITLE"), " x y");
    // A key that is not there gives an empty string, the same as a key with no value would.
    EXPECT_EQ(plots::KeyValue("a=1,", "Units"), "");
    // A channel without a command gets a single plot from the selection command.
    select({3});
    plots::PreferredPlotSelected();
    EXPECT_EQ(plots().Count(), 1);
    EXPECT_EQ(plots().Active->PlotType(), "OverPlot");
}

TEST_F(PlotCommands, ScriptsReachPlotsThroughApplication) {
    using automation::InvokeKind;
    auto& library = automation::typeLibrary();
    // Both helpers look members up by name in the type library, so the test takes the route of a
    // script instead of calling the C++ methods directly.
    auto get = [&](const Variant& o, const char* member) {
        return library.invoke(o, member, InvokeKind::PropertyGet, {});
    };
    auto call = [&](const Variant& o, const char* member, std::vector<Variant> args) {
        return library.invoke(o, member, InvokeKind::Method, args);
    };
    select({1, 2});
    Variant appRef(vb::ObjectRef(session->app));
    Variant plotsRef = get(appRef, "Plots");
    ASSERT_TRUE(plotsRef.isObject());
    call(appRef, "DoOverPlot", {Variant(vb::ObjectRef(app().SelectedChannels))});
    EXPECT_EQ(vb::CLng(get(plotsRef, "Count")), 1);
    // The first plot is expected under the key "Plot1", which shows that Item takes a key as well
    // as the positions used in the tests above.
    Variant plot = call(plotsRef, "Item", {Variant(std::string("Plot1"))});
    EXPECT_EQ(vb::CStr(get(plot, "PlotType")), "OverPlot");
    EXPECT_EQ(vb::CLng(get(plot, "NumAxes")), 3);
    // A window member before the plot has a window is an error to the caller.
    EXPECT_THROW(get(plot, "Highlighted"), vb::Error);
}

} // namespace
