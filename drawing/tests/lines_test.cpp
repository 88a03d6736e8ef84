#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <vector>

#include "polyline_runs.h"
#include "tormex_test.h"

using namespace tormex_test;

namespace {

constexpr double kBreak = 99999999999.9;

// The pieces one call draws, as (first point, point count).
struct Runs {
    Runs() {
        all().clear();
        tormex::polylineObserver = [](const QPoint* p, int n) {
            all().push_back({std::vector<QPoint>(p, p + n)});
        };
    }
    ~Runs() { tormex::polylineObserver = nullptr; }
    static std::vector<std::vector<QPoint>>& all() {
        static std::vector<std::vector<QPoint>> runs;
        return runs;
    }
};

int32_t blackPen() {
    int32_t pen = 0;
    EXPECT_EQ(MSNewPen(errorObject(), &pen, "SOLID", 1, 0, 0, 0), 1);
    return pen;
}

TEST(PolyLine, LongStripIsDrawnInOverlappingPiecesOf16000) {
    Target t(200, 200);
    std::vector<double> v;
    for (int i = 0; i < 40000; ++i) {
        v.push_back(i % 200);
        v.push_back(i / 200);
    }
    Runs runs;
    const int32_t pen = blackPen();
    ASSERT_EQ(MSPolyLine(errorObject(), &pen, "LINE_STRIP", v.data(), uint32_t(v.size())), 1);
    ASSERT_EQ(Runs::all().size(), 3u);
    EXPECT_EQ(Runs::all()[0].size(), 16000u);
    EXPECT_EQ(Runs::all()[1].size(), 16000u);
    EXPECT_EQ(Runs::all()[2].size(), 8002u);
    // The second piece starts at the 16000th point, the third at the 31999th.
    EXPECT_EQ(Runs::all()[1].front(), QPoint(15999 % 200, 15999 / 200));
    EXPECT_EQ(Runs::all()[2].front(), QPoint(31998 % 200, 31998 / 200));
}

TEST(PolyLine, BreaksAndNaNEndRuns) {
    Target t(20, 20);
    const int32_t pen = blackPen();
    {
        Runs runs;
        const double v[] = {0, 0, 1, 1, kBreak, 5, 2, 2, 3, 3};
        ASSERT_EQ(MSPolyLine(errorObject(), &pen, "LINE_STRIP", v, 10), 1);
        ASSERT_EQ(Runs::all().size(), 2u);
        EXPECT_EQ(Runs::all()[0], (std::vector<QPoint>{{0, 0}, {1, 1}}));
        EXPECT_EQ(Runs::all()[1], (std::vector<QPoint>{{2, 2}, {3, 3}}));
    }
    {
        Runs runs;
        const double v[] = {0, 0, NAN, 1, 2, 2, 3, 3};
        ASSERT_EQ(MSPolyLine(errorObject(), &pen, "LINE_STRIP", v, 8), 1);
        ASSERT_EQ(Runs::all().size(), 1u);
        EXPECT_EQ(Runs::all()[0], (std::vector<QPoint>{{2, 2}, {3, 3}}));
    }
}

TEST(PolyLine, SegmentsLeavingTheDeviceRangeAreClippedNotBent) {
    Target t(100, 100);
    const int32_t pen = blackPen();
    Runs runs;
    // Slope 1/2 out to x = 40000: clamping the end would give slope 1.
    const double v[] = {0, 0, 40000, 20000, 40000, 30000, 10, 30000, 10, 10};
    ASSERT_EQ(MSPolyLine(errorObject(), &pen, "LINE_STRIP", v, 10), 1);
    ASSERT_EQ(Runs::all().size(), 2u);
    EXPECT_EQ(Runs::all()[0], (std::vector<QPoint>{{0, 0}, {16383, 8191}}));
    EXPECT_EQ(Runs::all()[1], (std::vector<QPoint>{{10, 16383}, {10, 10}}));
    // A huge value draws where the segment really goes, inside the image.
    EXPECT_FALSE(t.white(50, 25));
    EXPECT_TRUE(t.white(50, 50));
}

TEST(PolyLine, CountsAndKeywordsAreChecked) {
    Target t(10, 10);
    const int32_t pen = blackPen();
    const double v[8] = {};
    const struct {
        const char* type;
        uint32_t count;
        const char* message;
    } cases[] = {{"LINE_STRIP", 2, "In MSPolyLine. Invalid size."},
                 {"LINE_STRIP", 5, "In MSPolyLine. Invalid size."},
                 {"LINES", 6, "In MSPolyLine. Invalid size."},
                 {"lines", 8, "In MSPolyLine. Type not recognized."}};
    for (const auto& c : cases) {
        const std::string out =
            messagesOf([&] { EXPECT_EQ(MSPolyLine(errorObject(), &pen, c.type, v, c.count), 0); });
        EXPECT_NE(out.find(c.message), std::string::npos) << c.type << c.count << out;
    }
    int32_t other = 0;
    const std::string out =
        messagesOf([&] { EXPECT_EQ(MSNewPen(errorObject(), &other, "Solid", 1, 0, 0, 0), 0); });
    EXPECT_NE(out.find("In MSPolyLine. Pen style not recognized."), std::string::npos);
    EXPECT_EQ(t.inked(), 0);
}

TEST(PolyLine, SeparateSegmentsWithLogScaleLeaveTheCallerArrayAlone) {
    Target t(100, 100);
    // LOG10 y: model top 3 (1000), bottom 0 (1) over device rows 0..99.
    ASSERT_EQ(MSSetXForm(errorObject(), 0, "LINEAR", "LOG10", 0, 99, 0, 99, 0, 99, 1000, 1), 1);
    const int32_t pen = blackPen();
    double v[] = {10, 10, 90, 10, 50, 0, 50, 1000};
    ASSERT_EQ(MSPolyLine(errorObject(), &pen, "LINES", v, 8), 1);
    EXPECT_EQ(v[1], 10); // the caller's values stay as given
    EXPECT_EQ(v[5], 0);
    EXPECT_FALSE(t.white(30, 66)); // y = 10 is one third of the way down from 1000
    EXPECT_FALSE(t.white(50, 5));  // the vertical segment from the floor (y = 0 -> -3) up
}

TEST(PolyLine, OnLinearAxesSeparateSegmentsRunToTheBreakValue) {
    // A "LINES" end at the break value is a coordinate like any other: the
    // segment runs off the surface towards it. A NaN end has no place.
    Target t(100, 100);
    const int32_t pen = blackPen();
    const double segments[] = {10, 10, kBreak, 10, 20, 50, 20, kBreak, 30, 80, NAN, 80};
    ASSERT_EQ(MSPolyLine(errorObject(), &pen, "LINES", segments, 12), 1);
    for (int x : {10, 50, 99})
        EXPECT_FALSE(t.white(x, 10)) << x;
    for (int y : {50, 75, 99})
        EXPECT_FALSE(t.white(20, y)) << y;
    EXPECT_TRUE(t.white(20, 40));
    for (int x : {31, 60, 99})
        EXPECT_TRUE(t.white(x, 80)) << x;
}

TEST(PolyLine, OnLogAxesGapsAndBurstSeparatorsStayGaps) {
    // LOG10 on both axes, 1..1000 over 0..99 (y upward): the floor is -3,
    // a separator's 99999999999.9 would be 11 decades up.
    Target t(100, 100);
    ASSERT_EQ(MSSetXForm(errorObject(), 0, "LOG10", "LOG10", 0, 99, 0, 99, 1, 1000, 1000, 1), 1);
    const int32_t pen = blackPen();
    const double strip[] = {10, 100, 20, 100, 30, NAN, 40, 100, kBreak, kBreak, 50, 100, 60, 100};
    Runs runs;
    ASSERT_EQ(MSPolyLine(errorObject(), &pen, "LINE_STRIP", strip, 14), 1);
    const double segments[] = {10, 10, 20, NAN, kBreak, kBreak, 20, 10};
    ASSERT_EQ(MSPolyLine(errorObject(), &pen, "LINES", segments, 8), 1);
    const double points[] = {10, NAN, kBreak, kBreak};
    ASSERT_EQ(MSPolyPoints(errorObject(), points, 4, 5, 0, 0, 0), 1);
    // Two runs at y = 100 (row 33): the NaN and the separator only end them
    // (the point between them is a run of one, which draws nothing).
    ASSERT_EQ(Runs::all().size(), 2u);
    for (const auto& run : Runs::all())
        for (const QPoint& p : run)
            EXPECT_EQ(p.y(), 33) << p.x();
    // Nothing reaches the bottom edge (a NaN as the floor), the top or the
    // right edge (a separator), and no marker was drawn.
    const QRect ink = t.inkBounds();
    EXPECT_GT(ink.top(), 20);
    EXPECT_LT(ink.bottom(), 50);
    EXPECT_LT(ink.right(), 95);
}

TEST(PolyLine, VectorOutputKeepsToTheClip) {
    // An SVG surface keeps no clip of its own: the library cuts lines,
    // markers and cells to the clip rectangle itself.
    const std::string file = scratch("clip.svg");
    const gdi::SurfaceId svg = gdi::createSvgSurface(file, 200, 150);
    ASSERT_EQ(MSEnable(errorObject(), svg), 1);
    const QRect clip(QPoint(40, 30), QPoint(159, 109));
    ASSERT_EQ(MSSetXForm(errorObject(), 1, "LINEAR", "LINEAR", 40, 160, 30, 110, 0, 10, 10, 0), 1);
    const int32_t pen = blackPen();
    // A trace far above and below the limits, and one diagonal across.
    const double strip[] = {0, 5, 2, 40, 4, -30, 6, 5, 8, 25, 10, 5};
    const double diagonal[] = {-10, -10, 20, 20};
    const double points[] = {0, 10, 10, 0, 5, 50};
    const double cells[] = {-5, 5, 2, 12, 1, 0, 0, 0, 2.0};
    ASSERT_EQ(MSPolyLine(errorObject(), &pen, "LINE_STRIP", strip, 12), 1);
    ASSERT_EQ(MSPolyLine(errorObject(), &pen, "LINES", diagonal, 4), 1);
    ASSERT_EQ(MSPolyPoints(errorObject(), points, 6, 9, 1, 0, 0), 1);
    ASSERT_EQ(MSPolyPointsEx(errorObject(), cells, 9), 1);
    MSDisable(0);
    ASSERT_TRUE(gdi::deleteSurface(svg));

    QFile in(QString::fromStdString(file));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(in.readAll());
    // Every coordinate drawn after the white page: polylines' points and
    // rectangles' corners.
    int seen = 0;
    const QRegularExpression points_(R"re(points="([^"]*)")re"), rects(R"(<rect ([^>]*)>)");
    for (auto m = points_.globalMatch(text); m.hasNext();)
        for (const QString& pair : m.next().captured(1).split(' ', Qt::SkipEmptyParts)) {
            const QStringList xy = pair.split(',');
            ASSERT_EQ(xy.size(), 2) << pair.toStdString();
            const QPoint p(int(xy[0].toDouble()), int(xy[1].toDouble()));
            EXPECT_TRUE(clip.contains(p)) << p.x() << "," << p.y();
            ++seen;
        }
    const QRegularExpression attribute(R"re((x|y|width|height)="([-0-9.]+)")re");
    for (auto m = rects.globalMatch(text); m.hasNext();) {
        double x = 0, y = 0, w = 0, h = 0;
        for (auto a = attribute.globalMatch(m.next().captured(1)); a.hasNext();) {
            const auto v = a.next();
            (v.captured(1) == "x"       ? x
             : v.captured(1) == "y"     ? y
             : v.captured(1) == "width" ? w
                                        : h) = v.captured(2).toDouble();
        }
        if (w >= 200 && h >= 150)
            continue; // the page
        EXPECT_TRUE(clip.contains(QRect(int(x), int(y), int(w), int(h)))) << x << "," << y;
        ++seen;
    }
    EXPECT_GT(seen, 6);
}

TEST(Markers, SquaresOfTheGivenSizeAndOddCounts) {
    Target t(40, 40);
    const double v[] = {10, 10, 30, 30, 5};
    ASSERT_EQ(MSPolyPoints(errorObject(), v, 5, 5, 1, 0, 0), 1);
    // Size 5: half 2, from X - 2 to X + 2 (right and bottom exclusive).
    EXPECT_EQ(t.inkBounds(), QRect(QPoint(8, 8), QPoint(31, 31)));
    EXPECT_EQ(t.inked(), 2 * 16);
    EXPECT_EQ(t.image().pixel(10, 10), qRgb(255, 0, 0));
}

TEST(Markers, CellMarkersByShapeAndSize) {
    Target t(100, 100);
    // Cells of 20 pixels; shape 2 squares, shape 1 ellipses, shape 3 nothing.
    const double cells[] = {0,  20, 20, 0,  0.5, 0, 0, 1, 2.0, // square of radius 6.5
                            40, 60, 60, 40, 0,   0, 0, 1, 3.0, // nothing
                            70, 90, 90, 70, 0,   0, 0, 1, 2.0, // radius 1.5
                            0,  1};                            // a short tail is not read
    ASSERT_EQ(MSPolyPointsEx(errorObject(), cells, 29), 1);
    EXPECT_EQ(t.inkBounds(), QRect(QPoint(3, 3), QPoint(80, 80)));
    EXPECT_TRUE(t.white(50, 50));
    EXPECT_FALSE(t.white(10, 10));
    EXPECT_FALSE(t.white(80, 80));
    EXPECT_TRUE(t.white(77, 77));
}

TEST(CrossHair, XorDrawnTwiceLeavesTheSurfaceAsItWas) {
    Target t(50, 40);
    const int32_t pen = blackPen();
    const double diagonal[] = {0, 0, 49, 39};
    MSPolyLine(errorObject(), &pen, "LINES", diagonal, 4);
    const QImage before = t.image().copy();
    int32_t table[8];
    std::fill(std::begin(table), std::end(table), -1);
    // A horizontal line at y 20 and a vertical one at x 25.
    const double lines[] = {0, 20, 50, 20, 25, 0, 25, 40};
    ASSERT_EQ(MSCrossHair(errorObject(), lines, 8, table, 8), 1);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 20);
    EXPECT_EQ(table[3], 21);
    EXPECT_EQ(table[6], 26);
    EXPECT_NE(t.image(), before);
    EXPECT_EQ(t.image().pixel(5, 20) & 0xFFFFFF, 0u);
    // The same position again inverts nothing.
    const QImage shown = t.image().copy();
    ASSERT_EQ(MSCrossHair(errorObject(), lines, 8, table, 8), 1);
    EXPECT_EQ(t.image(), shown);
    ASSERT_EQ(MSEraseCrossHairs(errorObject(), table, 8), 1);
    EXPECT_EQ(t.image(), before);
    for (int32_t v : table)
        EXPECT_EQ(v, -1);
    // Without a table both are inverted and neither is kept.
    ASSERT_EQ(MSCrossHair(errorObject(), lines, 8, nullptr, 0), 1);
    EXPECT_NE(t.image(), before);
    const std::string out = messagesOf([&] {
        EXPECT_EQ(MSCrossHair(errorObject(), lines, 4, table, 8), 0);
        EXPECT_EQ(MSEraseCrossHairs(errorObject(), table, 6), 0);
    });
    EXPECT_NE(out.find("In MSCrossHair. Invalid size."), std::string::npos);
    EXPECT_NE(out.find("In MSEraseCrossHairs. Invalid size."), std::string::npos);
}

TEST(CrossHair, EraseRemovesTheClip) {
    Target t(20, 20);
    MSSetXForm(errorObject(), 1, "LINEAR", "LINEAR", 0, 20, 0, 20, 0, 20, 0, 20);
    int32_t table[4] = {-1, -1, -1, -1};
    EXPECT_EQ(MSEraseCrossHairs(errorObject(), table, 4), 1);
    EXPECT_FALSE(gdi::hasClip(t.id()));
}

TEST(Pens, PensGoWithTheirSurface) {
    { Target first(1, 1); } // makes the white brush that lives with the process
    const int before = gdi::liveObjectCount();
    for (int i = 0; i < 3; ++i) {
        Target t(10, 10);
        int32_t pen = 0, font = 0;
        MSNewPen(errorObject(), &pen, "DASH", 2, 0, 0, 1);
        MSNewFont(errorObject(), &font, "Liberation Sans", 10, "HORIZONTAL", "NORMAL", 0, 0, 0);
    }
    EXPECT_EQ(gdi::liveObjectCount(), before);
}

} // namespace
