// The display models without painting: colours, the trace ring, the
// per-column reduction, axes, scrolling, the strip chart's columns and the
// gauge's angles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

#include "displays/angular_gauge.h"
#include "displays/colour.h"
#include "displays/plot_model.h"
#include "displays/strip_chart.h"
#include "displays/trace_buffer.h"

namespace {

using namespace displays;

// Each number is split into red, green and blue and packed back, so the two conversions must be
// exact inverses. Primary colours alone would hide a swap within a mixed value, hence 0x123456:
// the low byte 0x56 is red, 0x34 green and the high byte 0x12 blue.
TEST(DisplayColour, ColourNumbersHoldRedInTheLowByte) {
    struct Case {
        uint32_t number;
        Rgb rgb;
    };
    const Case cases[] = {{colours::kRed, {255, 0, 0}},
                          {colours::kGreen, {0, 255, 0}},
                          {colours::kBlue, {0, 0, 255}},
                          {colours::kYellow, {255, 255, 0}},
                          {colours::kLightYellow, {255, 255, 192}},
                          {0x123456, {0x56, 0x34, 0x12}}};
    for (const Case& c : cases) {
        EXPECT_EQ(WindowsRgb(c.number), c.rgb) << std::hex << c.number;
        EXPECT_EQ(WindowsColourNumber(c.rgb), c.number);
        const QColor q = WindowsColour(c.number, QPalette());
        EXPECT_EQ(q, QColor(c.rgb.red, c.rgb.green, c.rgb.blue));
    }
    // The button face is not a packed colour but is looked up in the palette given. The unusual
    // colour 1, 2, 3 shows that it comes from this palette and not from a default one.
    QPalette palette;
    palette.setColor(QPalette::Button, QColor(1, 2, 3));
    EXPECT_EQ(WindowsColour(colours::kButtonFace, palette), QColor(1, 2, 3));
}

// Reads through the buffer's own index, where 0 is the oldest point kept, so the result is in
// order of appending wherever the ring has wrapped.
std::vector<double> xsOf(const TraceBuffer& t) {
    std::vector<double> v;
    for (std::size_t i = 0; i < t.size(); ++i)
        v.push_back(t.x(i));
    return v;
}

TEST(TraceBuffer, KeepsTheNewestPointsUpToItsCapacity) {
    TraceBuffer t(4);
    for (int i = 1; i <= 6; ++i)
        t.append(i, 10 * i);
    // Six points into room for four push out 1 and 2. The y at index 0 must be the one that came
    // with x = 3.
    EXPECT_EQ(xsOf(t), (std::vector<double>{3, 4, 5, 6}));
    EXPECT_EQ(t.y(0), 30);
    // Growing a wrapped ring keeps the order and goes on appending.
    t.setCapacity(6);
    // The grown ring holds 3 to 6; 7 and 8 fill it and 9 pushes out 3.
    t.append(7, 70);
    t.append(8, 80);
    t.append(9, 90);
    EXPECT_EQ(xsOf(t), (std::vector<double>{4, 5, 6, 7, 8, 9}));
    // Shrinking drops the oldest.
    t.setCapacity(2);
    EXPECT_EQ(xsOf(t), (std::vector<double>{8, 9}));
    // A capacity of 0 is raised to 1, so the buffer can still hold its newest point.
    t.setCapacity(0);
    EXPECT_EQ(t.capacity(), 1u);
    EXPECT_EQ(xsOf(t), (std::vector<double>{9}));
    t.clear();
    EXPECT_TRUE(t.empty());
}

TEST(TraceBuffer, GrowsByDoublingButNeverPastItsCapacity) {
    TraceBuffer t(9000);
    EXPECT_EQ(t.reserved(), 0u) << "no room taken before the first point";
    std::size_t most = 0, steps = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::size_t before = t.reserved();
        t.append(i, -i);
        // The comparison adds 1 for each append that changed the room taken, which counts the
        // reallocations.
        steps += t.reserved() != before;
        most = std::max(most, t.reserved());
        if (i == 99) {
            EXPECT_LE(t.reserved(), 256u) << "a hundred points take room for a few hundred";
        }
    }
    // Equality matters here: the last doubling is cut to the capacity and does not run on to the
    // next power of two.
    EXPECT_EQ(most, 9000u);
    EXPECT_LE(steps, 10u) << "doubling: a handful of steps up to 9000";
    // Of 0 to 19999 the newest 9000 stay, so the oldest is 20000 - 9000 = 11000.
    EXPECT_EQ(t.x(0), 11000);
    EXPECT_EQ(t.y(8999), -19999);
    // A larger capacity on a wrapped ring grows on from there, up to it.
    t.setCapacity(12000);
    for (int i = 20000; i < 30000; ++i)
        t.append(i, -i);
    EXPECT_EQ(t.reserved(), 12000u);
    // The points kept before the change count too: the last 12000 of 0 to 29999 start at 18000.
    EXPECT_EQ(t.x(0), 18000);
}

TEST(TraceBuffer, KnowsWhileXIsAscendingAsPointsComeAndGo) {
    TraceBuffer t(3);
    t.append(1, 0);
    t.append(2, 0);
    EXPECT_TRUE(t.xAscending());
    t.append(0.5, 0); // time ran back
    EXPECT_FALSE(t.xAscending());
    t.append(0.7, 0); // drops 1: the descent 2 -> 0.5 is still kept
    EXPECT_FALSE(t.xAscending());
    t.append(0.9, 0); // drops 2: the descent is gone
    EXPECT_TRUE(t.xAscending());
    // With room for one point, the 1 replaces the 5. A single point has no descent, so the step
    // down from the dropped point must not be remembered.
    TraceBuffer one(1);
    one.append(5, 0);
    one.append(1, 0);
    EXPECT_TRUE(one.xAscending());
}

// The range is half open and takes in one neighbour on each side of the view, so a line crossing
// the view's edge has both its ends in it. With x = 30 at index 0, the view 40 to 50 covers
// indices 10 to 20; the neighbours make it 9 to 21, returned as 9 and 22. A view between two
// points, 45.5 to 45.7, still gives the points 45 and 46.
TEST(TraceBuffer, VisibleRangeMatchesALinearScan) {
    TraceBuffer t(50);
    for (int i = 0; i < 80; ++i) // wrapped: x 30..79
        t.append(i, 0);
    struct Case {
        double lo, hi;
        std::size_t first, last;
    };
    const Case cases[] = {
        {40, 50, 9, 22}, {0, 10, 0, 1}, {100, 200, 49, 50}, {30, 79, 0, 50}, {45.5, 45.7, 15, 17}};
    for (const Case& c : cases) {
        const auto [first, last] = t.visibleRange(c.lo, c.hi);
        EXPECT_EQ(first, c.first) << c.lo;
        EXPECT_EQ(last, c.last) << c.hi;
    }
    // An x of 10 after 79 ends the ascending order, so positions can no longer be found from x and
    // the whole buffer is returned.
    t.append(10, 0);
    EXPECT_EQ(t.visibleRange(40, 50), (std::pair<std::size_t, std::size_t>{0, 50}));
}

TEST(ReduceToColumns, HoldsEachColumnsMinimumAndMaximumOverManySamples) {
    // 10^5 samples of noise into 300 columns, against a plain pass per column.
    const int width = 300;
    const std::size_t n = 100000;
    // Room for all n samples: nothing is dropped, and index i in the buffer is sample i below.
    TraceBuffer t(n);
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 3);
    for (std::size_t i = 0; i < n; ++i)
        t.append(double(i) / n * 10, std::sin(double(i) * 1e-3) * 50 + noise(random));
    std::vector<ColumnRun> runs;
    ReduceToColumns(t, 0, t.size(), 0, 10, width, runs);
    ASSERT_EQ(runs.size(), std::size_t(width));
    // Starting from the infinities lets the first sample of a column replace both bounds.
    std::vector<double> low(width, INFINITY), high(width, -INFINITY);
    std::vector<std::size_t> count(width, 0);
    for (std::size_t i = 0; i < n; ++i) {
        // The limits are compared exactly below, so a sample at a column's border must land in the
        // same column here as in the reduction. For example x = 5 gives 5 * 30 = column 150. The
        // minimum keeps a product rounded up to 300 inside the arrays.
        const int c = std::min(width - 1, int(t.x(i) * (width / 10.0)));
        low[std::size_t(c)] = std::min(low[std::size_t(c)], t.y(i));
        high[std::size_t(c)] = std::max(high[std::size_t(c)], t.y(i));
        ++count[std::size_t(c)];
    }
    std::size_t total = 0;
    for (int c = 0; c < width; ++c) {
        const ColumnRun& run = runs[std::size_t(c)];
        // With x ascending there is one run per column, in order and with none left out, so the
        // run's index is its column.
        ASSERT_EQ(run.column, c);
        EXPECT_EQ(run.low, low[std::size_t(c)]);
        EXPECT_EQ(run.high, high[std::size_t(c)]);
        EXPECT_EQ(run.count, count[std::size_t(c)]);
        total += run.count;
    }
    // No sample is lost or counted twice at a column's border.
    EXPECT_EQ(total, n);
    // First and last follow the order of the samples, unlike low and high, which follow their
    // values.
    EXPECT_EQ(runs.front().first, t.y(0));
    EXPECT_EQ(runs.back().last, t.y(n - 1));
}

TEST(ReduceToColumns, SplitsRunsWhereTimeRunsBackOrTheColourChanges) {
    TraceBuffer t(10);
    t.append(0.1, 1);
    t.append(0.15, 5);
    t.append(0.9, 2);          // column 9
    t.append(0.12, 3);         // back to column 1: a run of its own
    t.append(0.13, 4, 0xFF);   // same column, other colour
    t.append(-5, 0);           // left of the plot
    t.append(50, 0);           // right of it
    t.append(std::nan(""), 1); // not drawn
    std::vector<ColumnRun> runs;
    ReduceToColumns(t, 0, t.size(), 0, 1, 10, runs);
    std::vector<int> columns;
    for (const ColumnRun& r : runs)
        columns.push_back(r.column);
    // Ten columns over 0 to 1 put 0.1 and 0.15 together in column 1. Points outside the plot are
    // kept as runs in column -1 on the left and 10, the width, on the right. The NaN makes no run.
    EXPECT_EQ(columns, (std::vector<int>{1, 9, 1, 1, -1, 10}));
    EXPECT_EQ(runs[0].low, 1);
    EXPECT_EQ(runs[0].high, 5);
    EXPECT_EQ(runs[0].last, 5);
    EXPECT_EQ(runs[3].colour, 0xFFu);
    for (const ColumnRun& r : runs)
        EXPECT_FALSE(r.gapBefore) << r.column;

    // A point without a value between two others of one column: two runs,
    // the second not joined to the first. One first or last is no gap.
    TraceBuffer gap(10);
    // The leading NaN has no run before it and the trailing one has no run after it, so only the
    // NaN between 0.11 and 0.13 marks a gap.
    gap.append(0.5, std::nan(""));
    gap.append(0.1, 1);
    gap.append(0.11, 2);
    gap.append(0.12, std::nan(""));
    gap.append(0.13, 3);
    gap.append(0.5, 4);
    gap.append(0.6, std::nan(""));
    // The vector still holds the six runs from above; a size of 3 afterwards shows that the call
    // replaces its content.
    ReduceToColumns(gap, 0, gap.size(), 0, 1, 10, runs);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ((std::vector<bool>{runs[0].gapBefore, runs[1].gapBefore, runs[2].gapBefore}),
              (std::vector<bool>{false, true, false}));
    EXPECT_EQ(runs[0].last, 2);
    EXPECT_EQ(runs[1].column, 1);
    EXPECT_EQ(runs[1].first, 3);
}

// A linear fraction is (value - Min) / Span and is not limited to 0..1: 30 on -10..10 gives 2. A
// span of 0 gives the middle, 0.5, instead of a division by zero. On the decade scale 1..1000, 10
// is one decade of three. Values of 0 or below have no logarithm and go to 0, as does everything
// on an axis whose top, -200 + 100, is negative. With a minimum of 0 and a top of 100, the value 1
// at 4/6 means the scale starts at 0.0001, six decades below the top.
TEST(PlotAxis, MapsValuesLinearlyOrByDecades) {
    struct Case {
        double min, span;
        int scale;
        double value, fraction;
    };
    const Case cases[] = {{-10, 20, 0, 0, 0.5},     {-10, 20, 0, 30, 2}, {5, 0, 0, 7, 0.5},
                          {1, 999, 1, 10, 1.0 / 3}, {1, 999, 1, 0, 0},   {1, 999, 1, -5, 0},
                          {0, 100, 1, 1, 4.0 / 6},  {-200, 100, 1, 5, 0}};
    for (const Case& c : cases) {
        PlotAxis axis;
        axis.Min = c.min;
        axis.Span = c.span;
        axis.ScaleType = c.scale;
        EXPECT_NEAR(axis.fraction(c.value), c.fraction, 1e-12)
            << c.min << " " << c.span << " " << c.value;
    }
}

TEST(PlotModel, TracesComeBackFromIndexZeroAndRefuseUnknownIndices) {
    PlotModel plot;
    EXPECT_EQ(plot.AddTrace(), 0);
    EXPECT_EQ(plot.AddTrace(), 1);
    plot.RemoveAllTraces();
    EXPECT_EQ(plot.TraceCount(), 0);
    EXPECT_EQ(plot.AddTrace(), 0);
    // Index 1 was valid before the traces were removed, so this also shows that old indices do not
    // survive the removal.
    EXPECT_THROW(plot.Trace(1), std::out_of_range);
    EXPECT_THROW(plot.AddXY(3, 0, 0), std::out_of_range);
    EXPECT_THROW(plot.XAxis(1), std::out_of_range);
    plot.Trace(0).Data.setCapacity(9000);
    for (int i = 0; i < 10000; ++i)
        plot.AddXY(0, i, i);
    EXPECT_EQ(plot.Trace(0).Data.size(), 9000u);
    EXPECT_EQ(plot.Trace(0).Data.x(0), 1000);
}

TEST(PlotModel, APlotFollowsItsNewestPointAndAnXYPlotStays) {
    PlotModel plot;
    plot.XAxis().Min = 0;
    plot.XAxis().Span = 10;
    plot.AddTrace();
    plot.AddXY(0, 4, 0);
    EXPECT_EQ(plot.ViewXMin(), 0);
    plot.AddXY(0, 12.5, 0);
    EXPECT_EQ(plot.ViewXMin(), 2.5);
    plot.AddXY(0, 11, 0); // back in view: stays
    EXPECT_EQ(plot.ViewXMin(), 2.5);
    plot.ClearAllData(); // a cleared plot starts at its minimum again
    EXPECT_EQ(plot.ViewXMin(), 0);

    PlotModel xy(PlotModel::Kind::XYPlot);
    xy.XAxis().Min = -5;
    xy.XAxis().Span = 10;
    xy.AddTrace();
    // 50 lies far outside -5..5, yet the view of an XY plot stays where its axis puts it.
    xy.AddXY(0, 50, 1);
    EXPECT_EQ(xy.ViewXMin(), -5);
}

TEST(PlotModel, BatchesNestAndEveryChangeMovesTheRevision) {
    PlotModel plot;
    plot.AddTrace();
    // Read after the trace is added, so that only the changes inside the batch can raise it.
    const uint64_t before = plot.Revision();
    plot.BeginUpdate();
    plot.BeginUpdate();
    plot.AddXY(0, 1, 1);
    plot.EndUpdate();
    // Two begins need two ends: the first end leaves the outer batch open.
    EXPECT_TRUE(plot.Updating());
    plot.EndUpdate();
    EXPECT_FALSE(plot.Updating());
    plot.EndUpdate(); // an unpaired end does no harm
    EXPECT_FALSE(plot.Updating());
    EXPECT_GT(plot.Revision(), before);
}

TEST(StripChartModel, ColumnsTakeValuesMinMaxStrokesAndColours) {
    StripChartModel chart;
    EXPECT_EQ(chart.AddColumn(1.0), 0);
    EXPECT_TRUE(chart.SetTraceValue(0, 0, 5));
    chart.SetTraceColour(0, colours::kYellow);
    const int c = chart.AddColumn(1.1);
    EXPECT_EQ(c, 1);
    // Several values in one column are stored as separate points with the same x; the minimum and
    // maximum are only found later, by the column reduction.
    for (double v : {6.0, 2.0, 9.0, 6.0})
        EXPECT_TRUE(chart.SetTraceValue(0, c, v));
    // The colour applies to the newest column's sample as a whole: the four points already stored
    // turn red, while the point of column 0 stays yellow.
    chart.SetTraceColour(0, colours::kRed); // this sample on
    EXPECT_FALSE(chart.SetTraceValue(0, 0, 1)) << "an older column";
    // A trace index out of range is refused with false here, where the plot model itself throws.
    EXPECT_FALSE(chart.SetTraceValue(16, c, 1));
    const TraceBuffer& data = chart.plot().Trace(0).Data;
    ASSERT_EQ(data.size(), 5u);
    EXPECT_EQ(data.colour(0), colours::kYellow);
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(data.x(i), 1.1);
        EXPECT_EQ(data.colour(i), colours::kRed);
    }
    std::vector<ColumnRun> runs;
    // At 100 columns per unit of x, 1.0 and 1.1 fall into different columns. The second run spans
    // 2 to 9 although its first and last values are both 6.
    ReduceToColumns(data, 0, data.size(), 0, 10, 1000, runs);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].low, 2);
    EXPECT_EQ(runs[1].high, 9);
    chart.ClearAllData();
    // Clearing also restarts the column numbers at 0.
    EXPECT_EQ(chart.AddColumn(0), 0);
}

TEST(StripChartModel, PanModeTwoHoldsTheView) {
    StripChartModel chart;
    chart.setPanMode(2);
    chart.AddColumn(25);
    chart.SetTraceValue(0, 0, 1);
    EXPECT_EQ(chart.plot().ViewXMin(), 0);
    chart.setPanMode(0);
    chart.AddColumn(26);
    chart.SetTraceValue(0, 1, 1);
    // Back in mode 0 the next value moves the view again. The time axis spans 10 by default, so 26
    // at the right edge puts the left one at 16.
    EXPECT_EQ(chart.plot().ViewXMin(), 16);
}

// The scale runs over 270 degrees, from 225 at ScaleMin down to -45 at ScaleMax: 50 of 100 gives
// 225 - 135 = 90. Values beyond an end stop there, also on a reversed scale, where 150 lies beyond
// the minimum of 100 and gives 225. An empty scale and a NaN both rest at the start.
TEST(GaugeModel, PointerStopsAtTheEndsOfTheScale) {
    struct Case {
        double min, max, value, angle;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {{0, 100, 0, 225},       {0, 100, 100, -45},  {0, 100, 50, 90},
                          {0, 100, 150, -45},     {0, 100, -1, 225},   {-100, 100, 150, -45},
                          {-100, 100, -100, 225}, {5, 5, 5, 225},      {0, 100, nan, 225},
                          {100, -100, 150, 225},  {0, 100, 1e300, -45}};
    for (const Case& c : cases) {
        GaugeModel g;
        g.ScaleMin = c.min;
        g.ScaleMax = c.max;
        g.Position = c.value;
        EXPECT_DOUBLE_EQ(g.PointerAngle(), c.angle) << c.min << ".." << c.max << " at " << c.value;
        // NaN does not compare equal to itself, so this check would fail for it even when the
        // value is kept.
        if (!std::isnan(c.value)) {
            EXPECT_EQ(g.Position, c.value) << "the value is kept as given";
        }
    }
    GaugeModel g;
    g.ScaleMin = -100;
    g.ScaleMax = 100;
    // Eleven ticks include both ends and leave ten steps of 20, which puts 0 at index 5.
    g.TickMajorCount = 11;
    const std::vector<double> ticks = g.MajorTickValues();
    ASSERT_EQ(ticks.size(), 11u);
    EXPECT_EQ(ticks.front(), -100);
    EXPECT_EQ(ticks[5], 0);
    EXPECT_EQ(ticks.back(), 100);
    g.SetPartColours(colours::kGreen);
    EXPECT_EQ(g.PointerColour, colours::kGreen);
    EXPECT_EQ(g.TickLabelColour, colours::kGreen);
}

} // namespace
