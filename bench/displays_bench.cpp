// The live plots under load: 10^6 samples appended to a plot of 16 traces
// (beside plain vector appends of the same pairs), and repaints of 16 full
// traces at 1000 and 1920 pixels wide beside one plain QPainter polyline per
// trace of the same points, already in pixels.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "displays/live_plot.h"
#include "ratio_reporter.h"

namespace {

constexpr int kTraces = 16;

// The amplitudes add up to 120 at most, which keeps the curve inside the -130 to 130 axis set in
// full(). The slow wave speeds up with the trace number: its period is about 628 samples for trace
// 0 and about 39 for trace 15.
double sample(int trace, int64_t i) {
    return 100 * std::sin(i * 1e-2 * (trace + 1)) + 20 * std::sin(i * 0.37 + trace);
}

// The samples of every trace, made once, so the append figures hold the
// appends alone.
const std::vector<double>& samples(int64_t perTrace) {
    // Filled by the first call and then reused whatever perTrace is, so callers must agree on it;
    // both append benchmarks derive it from the same setting. Trace t occupies the perTrace values
    // starting at t * perTrace.
    static std::vector<double> values;
    if (values.empty()) {
        values.resize(std::size_t(perTrace * kTraces));
        for (int t = 0; t < kTraces; ++t)
            for (int64_t k = 0; k < perTrace; ++k)
                values[std::size_t(t * perTrace + k)] = sample(t, k);
    }
    return values;
}

// One pass of a 1 kHz stream at 60 notifications a second: 16 samples per trace.
constexpr int kPerPass = 16;

void BM_PlotAppend_16x1e6(benchmark::State& state) {
    const int64_t total = tzbench::sizeOfRecord("TZ_DISPLAYS_SAMPLES", 1'000'000);
    for (auto _ : state) {
        // Creating the plot, its traces and the sample table is left out of the timing. The plot's
        // destruction at the end of the iteration is not.
        state.PauseTiming();
        displays::LivePlot plot;
        plot.resize(1000, 600);
        plot.show();
        for (int t = 0; t < kTraces; ++t) {
            plot.AddTrace();
            // With the default total each trace is sent 62,500 samples, so most of the run takes
            // place after this capacity has been reached.
            plot.setTraceCapacity(t, 9000);
        }
        const int64_t perTrace = total / kTraces;
        const std::vector<double>& values = samples(perTrace);
        state.ResumeTiming();
        // By default this makes 3907 passes: 3906 full ones of 16 samples per trace, then one of
        // the remaining 4, which the k < perTrace test cuts short.
        for (int64_t i = 0; i < perTrace; i += kPerPass) {
            // Brackets the points of all traces in one pass, up to 256 of them, as a single
            // update.
            plot.BeginUpdate();
            for (int t = 0; t < kTraces; ++t)
                for (int64_t k = i; k < i + kPerPass && k < perTrace; ++k)
                    plot.AddXY(t, k * 1e-3, values[std::size_t(t * perTrace + k)]);
            plot.EndUpdate();
        }
        benchmark::DoNotOptimize(plot.model().Trace(0).Data.size());
    }
    state.SetItemsProcessed(state.iterations() * total);
}

// Appends the same pairs in the same interleaved order as the plot benchmark. Nothing is reserved,
// so the vectors' regrowth is part of the reference time.
void BM_VectorAppend_16x1e6(benchmark::State& state) {
    const int64_t total = tzbench::sizeOfRecord("TZ_DISPLAYS_SAMPLES", 1'000'000);
    const int64_t perTrace = total / kTraces;
    const std::vector<double>& values = samples(perTrace);
    for (auto _ : state) {
        std::vector<std::vector<std::pair<double, double>>> traces(kTraces);
        for (int64_t i = 0; i < perTrace; i += kPerPass)
            for (int t = 0; t < kTraces; ++t)
                for (int64_t k = i; k < i + kPerPass && k < perTrace; ++k)
                    traces[std::size_t(t)].emplace_back(k * 1e-3,
                                                        values[std::size_t(t * perTrace + k)]);
        benchmark::DoNotOptimize(traces[0].data());
    }
    state.SetItemsProcessed(state.iterations() * total);
}

// One prepared scene, shared by the repaint and polyline benchmarks of the same width so that both
// draw the same points into the same image.
struct Full {
    displays::LivePlot plot;
    std::vector<QPolygonF> lines;
    QImage image;
};

// 16 traces of `points` each over a 10-second X span, and the same points as
// pixel polylines.
Full& full(int width, int height, int points) {
    // Keyed by width alone: a second call with the same width but another height or point count
    // would get the first scene back. The callers therefore keep one height and one point count
    // per width.
    static std::map<int, std::unique_ptr<Full>> made;
    // A new key creates an empty pointer, which the test below takes to mean "not built yet". The
    // reference then fills that map slot in place.
    auto& f = made[width];
    if (f)
        return *f;
    f = std::make_unique<Full>();
    f->plot.resize(width, height);
    // These ranges must match the pixel formula below: x runs from 0 up to just under 10, and y
    // from -130 to 130.
    f->plot.XAxis().Span = 10;
    f->plot.YAxis().Min = -130;
    f->plot.YAxis().Span = 260;
    f->image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int t = 0; t < kTraces; ++t) {
        f->plot.AddTrace();
        // Room for exactly the points added below, so the plot and the polyline hold equally many.
        f->plot.setTraceCapacity(t, std::size_t(points));
        QPolygonF line;
        line.reserve(points);
        for (int i = 0; i < points; ++i) {
            const double x = i * 10.0 / points, y = sample(t, i);
            f->plot.AddXY(t, x, y);
            // Maps the axis ranges to pixels, with y flipped because image rows count downwards.
            // At 1000 by 600, the point x = 5, y = 0 lands at (500, 300).
            line.append(QPointF(x / 10 * width, (1 - (y + 130) / 260) * height));
        }
        f->lines.push_back(std::move(line));
    }
    return *f;
}

void repaint(benchmark::State& state, int width, int height, int points) {
    // The scene is built or fetched before the loop, so its cost stays out of the timing.
    Full& f = full(width, height, points);
    for (auto _ : state) {
        f.plot.render(&f.image);
        // Makes the compiler assume the image's pixels are read, so the drawing counts as used.
        benchmark::ClobberMemory();
    }
    // Saved after the timed loop, and only when the variable names a folder; the 1000-pixel run
    // writes bench-1000.png there.
    if (const char* shots = std::getenv("TZ_DISPLAYS_SCREENSHOTS"))
        f.image.save(QString(shots) + "/bench-" + QString::number(width) + ".png");
}

void polyline(benchmark::State& state, int width, int height, int points) {
    Full& f = full(width, height, points);
    for (auto _ : state) {
        QPainter painter(&f.image);
        // Clears the previous iteration's picture; this background fill is part of the reference
        // time.
        painter.fillRect(f.image.rect(), Qt::black);
        for (int t = 0; t < kTraces; ++t) {
            // A pen of width 0 is cosmetic in Qt: one pixel wide under any transformation.
            painter.setPen(QPen(QColor(255, 255, 0), 0));
            painter.drawPolyline(f.lines[std::size_t(t)]);
        }
        painter.end();
        benchmark::ClobberMemory();
    }
}

void BM_Repaint_16x9000_1000px(benchmark::State& s) {
    repaint(s, 1000, 600, 9000);
}
void BM_Polyline_16x9000_1000px(benchmark::State& s) {
    polyline(s, 1000, 600, 9000);
}
void BM_Repaint_16x20000_1920px(benchmark::State& s) {
    repaint(s, 1920, 1080, 20000);
}
void BM_Polyline_16x20000_1920px(benchmark::State& s) {
    polyline(s, 1920, 1080, 20000);
}

// UseRealTime measures wall-clock time and appends "/real_time" to the name, which the pairs in
// main have to include.
BENCHMARK(BM_PlotAppend_16x1e6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VectorAppend_16x1e6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Repaint_16x9000_1000px)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Polyline_16x9000_1000px)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Repaint_16x20000_1920px)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Polyline_16x20000_1920px)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // A platform chosen in the environment is kept; offscreen is only the fallback. It must be
    // settled before QApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Appending may take up to three times as long as the bare vectors, while a repaint is held to
    // the time of the plain polylines.
    return tzbench::runWithRatios(
        argc, argv,
        {{"BM_PlotAppend_16x1e6/real_time", "BM_VectorAppend_16x1e6/real_time", 3.0},
         {"BM_Repaint_16x9000_1000px/real_time", "BM_Polyline_16x9000_1000px/real_time", 1.0},
         {"BM_Repaint_16x20000_1920px/real_time", "BM_Polyline_16x20000_1920px/real_time", 1.0}});
}
