// The display widgets offscreen: what a repaint shows, how often it
// happens, and the mouse-down codes.
#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "caption_contrast.h"
#include "displays/angular_gauge.h"
#include "displays/led_switch.h"
#include "displays/live_plot.h"
#include "displays/redraw_pacer.h"
#include "displays/strip_chart.h"
#include "displays/value_label.h"
#include "screen_match.h"

namespace {

using namespace displays;
using displays_test::differingPixels;
using displays_test::PaintArea;

class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

// Rows of column x of the image that have the colour.
std::vector<int> rowsOf(const QImage& image, int x, QColor colour) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y) == colour)
            rows.push_back(y);
    return rows;
}

int columnsWith(const QImage& image, QColor colour) {
    int columns = 0;
    for (int x = 0; x < image.width(); ++x)
        columns += !rowsOf(image, x, colour).empty();
    return columns;
}

TEST(LivePlotWidget, DrawsEachColumnsMinMaxStroke) {
    // An axis running up and one running down (minimum at the top).
    for (const auto& [min, span] : {std::pair{-100.0, 200.0}, std::pair{100.0, -200.0}}) {
        LivePlot plot;
        plot.resize(400, 300);
        plot.YAxis().Min = min;
        plot.YAxis().Span = span;
        plot.XAxis().Span = 10;
        plot.AddTrace();
        plot.BeginUpdate();
        // Two halves: a flat line at 0, then a dense square wave of +-90.
        for (int i = 0; i < 5000; ++i)
            plot.AddXY(0, i * 1e-3, 0);
        for (int i = 5000; i < 10000; ++i)
            plot.AddXY(0, i * 1e-3, i % 2 ? 90 : -90);
        plot.EndUpdate();
        const QImage image = plot.grab().toImage();
        const QColor yellow(255, 255, 0);
        // The flat part is one row, the wave a tall stroke in every column.
        int flat = -1, tall = -1;
        for (int x = 0; x < image.width(); ++x) {
            const std::vector<int> rows = rowsOf(image, x, yellow);
            if (rows.size() == 1 && flat < 0)
                flat = x;
            if (rows.size() > 100)
                tall = x;
        }
        ASSERT_GE(flat, 0) << span;
        ASSERT_GE(tall, 0) << span;
        EXPECT_LT(flat, tall);
        const std::vector<int> stroke = rowsOf(image, tall, yellow);
        const int middle = rowsOf(image, flat, yellow).front();
        EXPECT_NEAR(middle - stroke.front(), stroke.back() - middle, 2) << "+-90 about 0";
        EXPECT_EQ(int(stroke.size()), stroke.back() - stroke.front() + 1) << "no gap";
    }
}

TEST(LivePlotWidget, RepaintsOncePerFrame) {
    LivePlot plot;
    PaintCounter counter;
    plot.installEventFilter(&counter);
    plot.resize(300, 200);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    QTest::qWait(int(2 * kFrameInterval.count()));
    counter.paints = 0;
    plot.AddTrace();
    for (int i = 0; i < 1000; ++i)
        plot.AddXY(0, i * 0.01, i % 7);
    QTest::qWait(int(2 * kFrameInterval.count()));
    EXPECT_EQ(counter.paints, 1);
    // Inside a batch nothing is drawn until its end.
    counter.paints = 0;
    plot.BeginUpdate();
    plot.AddXY(0, 11, 1);
    QTest::qWait(int(2 * kFrameInterval.count()));
    EXPECT_EQ(counter.paints, 0);
    plot.EndUpdate();
    QTest::qWait(int(2 * kFrameInterval.count()));
    EXPECT_EQ(counter.paints, 1);
}

// A unit's samples every millisecond, to a plot, a strip chart and a gauge:
// each repaints at most once a frame, and still shows the samples.
TEST(LiveDisplays, SamplesAsFastAsTheyComeRepaintAtTheFrameRate) {
    LivePlot plot;
    StripChart chart;
    AngularGauge gauge;
    PaintCounter counter;
    QWidget* widgets[] = {&plot, &chart, &gauge};
    for (QWidget* w : widgets) {
        w->installEventFilter(&counter);
        w->resize(300, 200);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    QTest::qWait(int(2 * kFrameInterval.count()));
    plot.AddTrace();
    counter.paints = 0;
    QElapsedTimer clock;
    clock.start();
    int sample = 0;
    while (clock.elapsed() < 600) {
        const double x = sample * 0.001, y = 5 * std::sin(sample * 0.01);
        plot.AddXY(0, x, y);
        const int column = chart.AddColumn(x);
        chart.SetTraceValue(0, column, y);
        gauge.setPosition(50 + 45 * std::sin(sample * 0.01));
        ++sample;
        QTest::qWait(1);
    }
    const qint64 elapsed = clock.elapsed();
    QTest::qWait(int(2 * kFrameInterval.count()));
    const qint64 frames = elapsed / kFrameInterval.count() + 2;
    EXPECT_GT(sample, 100);
    EXPECT_GE(counter.paints, 3) << "the displays stood still";
    EXPECT_LE(counter.paints, 3 * frames)
        << "over " << elapsed << " ms of " << sample << " samples";
}

// A unit's samples, frame after frame: the plot and the strip chart move
// what is on screen and draw only the new columns, the gauge only where its
// needle was and goes, so each frame paints a small part of the widget; and
// what is on screen then is what a whole repaint draws.
TEST(LiveDisplays, FramesPaintOnlyWhatChangedAndShowTheWholePicture) {
    LivePlot plot;
    StripChart chart;
    AngularGauge gauge;
    // A trace that keeps fewer points than its view shows loses them from
    // view: what is on screen of them goes too.
    LivePlot shortTrace;
    shortTrace.resize(500, 300);
    shortTrace.AddTrace();
    shortTrace.setTraceCapacity(0, 30);
    shortTrace.XAxis().Span = 1;
    plot.resize(500, 300);
    chart.resize(500, 300);
    gauge.resize(300, 300);
    for (int t = 0; t < 2; ++t) {
        plot.AddTrace();
        plot.Trace(t).Name = t ? "ch2" : "ch1";
    }
    // A span of a second: the plots move on after the first 25 frames.
    plot.XAxis().Span = chart.model().TimeAxis().Span = 1;
    plot.YAxis().Min = -10;
    plot.YAxis().Span = 20;
    chart.SetValueRange(-10, 10);
    gauge.setScaleMin(-10);
    gauge.setScaleMax(10);
    QWidget* widgets[] = {&plot, &chart, &gauge, &shortTrace};
    PaintArea areas[3];
    for (QWidget* w : widgets) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    int sample = 0;
    const auto feed = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            for (int k = 0; k < 4; ++k, ++sample) {
                const double x = sample / 100.0;
                const double y1 = 8 * std::sin(x * 1.7), y2 = 6 * std::sin(x * 2.4 + 1);
                plot.AddXY(0, x, y1);
                plot.AddXY(1, x, y2);
                shortTrace.AddXY(0, x, y1);
                const int column = chart.AddColumn(x);
                chart.SetTraceValue(0, column, y1);
                gauge.setPosition(y1);
            }
            QTest::qWait(int(kFrameInterval.count()) + 5);
        }
    };
    feed(2);
    for (int i = 0; i < 3; ++i)
        widgets[i]->installEventFilter(&areas[i]);
    const auto sameAsWhole = [&](const char* when) {
        QTest::qWait(int(3 * kFrameInterval.count()));
        for (QWidget* w : widgets)
            EXPECT_EQ(differingPixels(*w), 0) << w->metaObject()->className() << " " << when;
    };
    // While the points fill the span, then once the view moves on with them.
    feed(10);
    sameAsWhole("while filling");
    feed(60);
    sameAsWhole("while moving on");
    std::vector<std::pair<long long, int>> moving; // pixels and paints until now
    for (const PaintArea& a : areas)
        moving.emplace_back(a.pixels, a.paints);
    // A setting changed while a corner is drawn again (a window uncovered)
    // still draws the whole with the next frame.
    plot.YAxis().Span = 40;
    chart.SetValueRange(-20, 20);
    gauge.setScaleMax(30);
    for (QWidget* w : widgets)
        w->update(QRect(0, 0, 8, 8));
    QTest::qWait(5);
    feed(3);
    sameAsWhole("after a setting changed");
    for (int i = 0; i < 3; ++i) {
        QWidget& w = *widgets[i];
        const char* name = w.metaObject()->className();
        const auto [pixels, paints] = moving[std::size_t(i)];
        ASSERT_GE(paints, 20) << name << " stood still";
        const double share = double(pixels) / paints / (w.width() * w.height());
        EXPECT_LT(share, 0.15) << name << " painted " << share * 100 << " % of itself a frame";
    }
}

// An XY plot's view stands still: each frame draws the lines to its new
// points, and from the points a full trace drops, over what is on screen,
// a small part of the plot; what is on screen is then what a whole repaint
// draws, through drops, a setting changed and a burst of points.
TEST(XYPlotWidget, FramesDrawTheNewLinesOverWhatIsOnScreen) {
    XYPlot plot;
    plot.resize(500, 400);
    plot.XAxis().Min = plot.YAxis().Min = -10;
    plot.XAxis().Span = plot.YAxis().Span = 20;
    for (int t = 0; t < 2; ++t) {
        plot.AddTrace();
        plot.Trace(t).Name = t ? "ch3" : "ch2";
        plot.Trace(t).MarkersVisible = true;
    }
    // The second trace keeps fewer points than one turn of its curve.
    plot.setTraceCapacity(1, 120);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    int sample = 0;
    const auto sameAsWhole = [&](const char* when) {
        QTest::qWait(int(3 * kFrameInterval.count()));
        EXPECT_EQ(differingPixels(plot), 0) << when;
    };
    const auto feed = [&](int frames, int perFrame) {
        for (int f = 0; f < frames; ++f) {
            for (int k = 0; k < perFrame; ++k, ++sample) {
                const double t = sample / 100.0, x = 8 * std::sin(t * 1.7);
                plot.AddXY(0, x, 9 * std::sin(t * 1.7 + 1));
                plot.AddXY(1, x, 6 * std::sin(t * 2.9));
            }
            QTest::qWait(int(kFrameInterval.count()) + 5);
        }
    };
    feed(2, 4);
    PaintArea area;
    plot.installEventFilter(&area);
    // The frames' paints, then the screen against a whole repaint (whose
    // grab paints too).
    const auto check = [&](int frames, int perFrame, double mostShare, const char* when) {
        area.pixels = area.paints = 0;
        feed(frames, perFrame);
        ASSERT_GE(area.paints, (frames + 1) / 2) << when << ": the plot stood still";
        const double share = double(area.pixels) / area.paints / (plot.width() * plot.height());
        EXPECT_LT(share, mostShare)
            << when << ": painted " << share * 100 << " % of itself a frame";
        sameAsWhole(when);
    };
    check(20, 4, 0.02, "while the traces fill");
    check(40, 4, 0.02, "while the second trace drops points");
    // Hundreds of points to one frame (the program held up, a slow link's
    // rare frames): the tiles their lines cross, not the whole plot.
    check(1, 400, 0.3, "after a burst of points");
    plot.YAxis().Span = 30;
    feed(2, 4);
    sameAsWhole("after a setting changed");
}

TEST(LivePlotWidget, ReportsMouseButtonsByTheirCodes) {
    const struct {
        Qt::MouseButton button;
        int code;
    } cases[] = {{Qt::LeftButton, 1}, {Qt::RightButton, 2}, {Qt::MiddleButton, 4}};
    XYPlot xy;
    StripChart strip;
    AngularGauge gauge;
    ValueLabel label;
    for (QWidget* w : std::initializer_list<QWidget*>{&xy, &strip, &gauge, &label}) {
        w->resize(100, 100);
        QSignalSpy spy(w, SIGNAL(mouseDown(int)));
        for (const auto& c : cases) {
            QTest::mousePress(w, c.button, {}, QPoint(50, 50));
            QTest::mouseRelease(w, c.button, {}, QPoint(50, 50));
        }
        ASSERT_EQ(spy.count(), 3) << w->metaObject()->className();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(spy.at(i).at(0).toInt(), cases[i].code);
    }
}

TEST(StripChartWidget, DrawsEachSampleInItsAlarmColour) {
    StripChart chart;
    chart.resize(400, 250);
    chart.SetValueRange(0, 10);
    chart.setTimeAxisTitle("Seconds", 10);
    chart.setValueAxisTitle("ue", 10);
    chart.setTitle("Strain 1");
    for (int i = 0; i < 100; ++i) {
        chart.setPanMode(0);
        chart.BeginUpdate();
        const int column = chart.AddColumn(i * 0.05);
        chart.SetTraceValue(0, column, 5);
        chart.SetTraceColour(0, i < 50 ? 0x00FF00 : 0x0000FF);
        chart.EndUpdate();
    }
    const QImage image = chart.grab().toImage();
    const int green = columnsWith(image, QColor(0, 255, 0)),
              red = columnsWith(image, QColor(255, 0, 0));
    EXPECT_GT(green, 50);
    EXPECT_GT(red, 50);
}

// Samples that were never drawn (a point without a value stands for them)
// leave the chart empty there: no straight line joins the samples around
// them.
TEST(StripChartWidget, SamplesNotDrawnShowAsAGap) {
    const auto draw = [](bool gap) {
        StripChart chart;
        chart.resize(400, 250);
        chart.SetValueRange(0, 10);
        for (int i = 0; i <= 180; ++i) {
            if (i > 40 && i < 140)
                continue; // the program was held up
            chart.BeginUpdate();
            const int column = chart.AddColumn(i * 0.05);
            if (gap && i == 140)
                chart.SetTraceValue(0, column, std::nan(""));
            chart.SetTraceValue(0, column, 5);
            chart.EndUpdate();
        }
        const QImage image = chart.grab().toImage();
        if (const QByteArray dir = qgetenv("TZ_SCREENSHOT_DIR"); !dir.isEmpty())
            image.save(QString::fromUtf8(dir) + (gap ? "/strip_gap.png" : "/strip_joined.png"));
        return columnsWith(image, QColor(0, 255, 0));
    };
    const int joined = draw(false), gapped = draw(true);
    // 2 of the 9 seconds shown before the pause, 2 after it, 5 skipped.
    EXPECT_GT(joined, 300);
    EXPECT_LT(gapped, joined * 6 / 10);
    EXPECT_GT(gapped, joined * 3 / 10);
}

TEST(AngularGaugeWidget, PointerShowsTheValueAtTheScalesEnd) {
    AngularGauge gauge;
    gauge.resize(200, 200);
    gauge.setScaleMin(-100);
    gauge.setScaleMax(100);
    gauge.setPartColours(0x00FF00);
    gauge.setPosition(150);
    EXPECT_EQ(gauge.Position(), 150);
    const QImage image = gauge.grab().toImage();
    // The pointer at -45 degrees lies in the lower right quarter, not the lower left.
    const auto greenIn = [&image](int x0, int y0) {
        int n = 0;
        for (int y = y0; y < y0 + 30; ++y)
            for (int x = x0; x < x0 + 30; ++x)
                n += image.pixelColor(x, y) == QColor(0, 255, 0);
        return n;
    };
    EXPECT_GT(greenIn(115, 115), 20);
    EXPECT_EQ(greenIn(55, 115), 0);
}

TEST(ValueLabelWidget, PaintsItsFaceAndCaption) {
    ValueLabel label;
    label.resize(120, 40);
    label.setBackColour(0x0000FF);
    label.setTextColour(0xFFFFFF);
    label.setFontSize(14);
    label.setCaption("1234.50");
    label.setLayoutOption(2);
    EXPECT_EQ(label.face().Align, TextAlign::Right);
    const QImage image = label.grab().toImage();
    EXPECT_EQ(image.pixelColor(2, 2), QColor(255, 0, 0));
    // Set to the right: the caption's pixels are in the right half only.
    EXPECT_EQ(columnsWith(image.copy(0, 0, 40, 40), QColor(255, 255, 255)), 0);
    EXPECT_GT(columnsWith(image.copy(60, 0, 60, 40), QColor(255, 255, 255)), 10);
}

// A caption wider than its label at its size is drawn smaller and whole:
// its first and last columns stay clear of the label's edges.
TEST(ValueLabelWidget, ACaptionWiderThanItsLabelIsDrawnWhole) {
    ValueLabel label;
    label.resize(60, 40);
    label.setBackColour(0x000000);
    label.setTextColour(0xFFFFFF);
    label.setFontSize(24);
    label.setCaption("CONFIG");
    const QImage image = label.grab().toImage();
    const QColor white(255, 255, 255);
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        if (!rowsOf(image, x, white).empty()) {
            first = first < 0 ? x : first;
            last = x;
        }
    ASSERT_GE(first, 0) << "no caption drawn";
    EXPECT_GT(first, 0);
    EXPECT_LT(last, image.width() - 1);
    EXPECT_GT(last - first, 30) << "drawn, but far smaller than its label";
}

// The panel's LED switches are narrow: a caption that would run under the
// lamp is drawn smaller, so the lamp and the gap before it stay clear.
TEST(LedSwitchWidget, ACaptionLongerThanTheSwitchStopsBeforeTheLamp) {
    LedSwitch led("F8 Monitor");
    QFont big = led.font();
    big.setPointSize(12);
    led.setFont(big);
    QPalette palette = led.palette();
    palette.setColor(QPalette::ButtonText, Qt::blue);
    led.setPalette(palette);
    led.setIndicatorSize(10, 10);
    led.resize(81, 23);
    const QImage image = led.grab().toImage();
    const auto textColumns = [&](int from, int to) {
        int n = 0;
        for (int x = from; x < to; ++x)
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.blue() > 150 && c.red() < 100 && c.green() < 100) {
                    ++n;
                    break;
                }
            }
        return n;
    };
    // The lamp's left edge is 4 + 10 pixels from the right; 4 more are the gap.
    EXPECT_GT(textColumns(0, 81 - 18), 30);
    EXPECT_EQ(textColumns(81 - 18, 81), 0);
}

// The caption reads on every face a switch takes, under a light palette and
// a dark one: on the fixed yellow of a lit switch the text is dark whatever
// the palette's text colour; on the palette's own face it is the palette's.
TEST(LedSwitchWidget, TheCaptionReadsOnEveryFaceUnderLightAndDarkPalettes) {
    QPalette dark;
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    QPalette light;
    light.setColor(QPalette::Button, QColor(240, 240, 240));
    light.setColor(QPalette::ButtonText, Qt::black);
    light.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    const struct {
        const char* name;
        const QPalette* palette;
        uint32_t body;
        bool enabled, lit;
        double least;
    } cases[] = {
        {"dark, lit yellow", &dark, colours::kLightYellow, true, true, 4.5},
        {"dark, yellow", &dark, colours::kLightYellow, true, false, 4.5},
        {"dark, yellow, disabled", &dark, colours::kLightYellow, false, false, 2.5},
        {"dark, the palette's face", &dark, colours::kButtonFace, true, false, 4.5},
        {"dark, red", &dark, colours::kRed, true, true, 4.5},
        {"light, lit yellow", &light, colours::kLightYellow, true, true, 4.5},
        {"light, the palette's face", &light, colours::kButtonFace, true, false, 4.5},
        {"light, disabled", &light, colours::kButtonFace, false, false, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LedSwitch led("F6 Preview");
        led.setPalette(*c.palette);
        led.setBodyColour(c.body);
        led.setEnabled(c.enabled);
        led.setLit(c.lit);
        led.resize(100, 23);
        const double contrast = displays_test::CaptionContrast(led.grab().toImage(), led);
        EXPECT_GE(contrast, c.least);
        // A disabled caption stays greyed: weaker than an enabled one.
        if (!c.enabled) {
            led.setEnabled(true);
            EXPECT_LT(contrast, displays_test::CaptionContrast(led.grab().toImage(), led));
        }
    }
}

} // namespace
