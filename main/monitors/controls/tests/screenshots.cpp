// Pictures of the display and touch controls with live-looking data, to look
// at: display_screenshots [folder] (default: the current folder).
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QWidget>

#include <cmath>
#include <numbers>
#include <random>

#include "displays/angular_gauge.h"
#include "displays/led_switch.h"
#include "displays/live_plot.h"
#include "displays/strip_chart.h"
#include "displays/twips.h"
#include "displays/value_label.h"
#include "monitors/controls/annunciator.h"
#include "monitors/controls/tz_button.h"
#include "monitors/controls/tz_gauge.h"

namespace {

using namespace displays;
namespace colours = displays::colours;

// The folder is joined with a file name at each save, so main must set it and create it before the
// first drawing function runs.
QString folder;

// A plain Qt widget paints its palette's Window colour only while autoFillBackground is on, so
// both settings are needed. The palette is copied, changed and set again, which keeps its other
// colours.
void paintBackground(QWidget& w, QColor colour) {
    QPalette palette = w.palette();
    palette.setColor(QPalette::Window, colour);
    w.setPalette(palette);
    w.setAutoFillBackground(true);
}

// Showing the widget and handling pending events first lets layouts and resizes settle, so the
// grab sees final sizes. Qt picks the image format from the suffix in the name.
void save(QWidget& w, const char* name) {
    w.show();
    QApplication::processEvents();
    w.grab().save(folder + "/" + name);
}

// A made-up signal: a slow sine of 120, a 9 Hz sine of 40 and noise with a standard deviation of
// 6. The channel number raises the slow frequency (0.7 Hz for channel 0, 1.3 Hz for channel 3) and
// shifts its phase by that many radians. The generator starts from a fixed seed but is shared by
// all calls, so adding or reordering calls changes the noise in every later picture.
double strain(double t, int channel) {
    static std::mt19937 random(3);
    static std::normal_distribution<double> noise(0, 6);
    return 120 * std::sin(2 * std::numbers::pi * (0.7 + 0.2 * channel) * t + channel) +
           40 * std::sin(2 * std::numbers::pi * 9 * t) + noise(random);
}

void stripCharts() {
    // A live strip chart at 900 points per second of a 10-second window, 14 s
    // into the run (so it has scrolled), with min/max bars of each sample.
    LivePlot plot;
    plot.resize(640, 300);
    plot.setTitle("Strain 1");
    plot.XAxis().Span = 10;
    plot.YAxis().Min = -250;
    plot.YAxis().Span = 500;
    plot.YAxis().Title = "Strain 1";
    plot.AddTrace();
    plot.setTraceCapacity(0, 9000);
    // The 1400 steps of 10 ms end at t = 13.99. Four points a step make 5600 in total, below the
    // 9000 given as the trace's capacity.
    for (int i = 0; i < 1400; ++i) {
        const double t = i * 0.01, y = strain(t, 0);
        plot.BeginUpdate();
        // The four points share one time: the line goes from y down to y - 25, up to y + 25 and
        // back to y. Ending at y makes the next segment start from the sample and not from the tip
        // of its bar.
        plot.AddXY(0, t, y);
        plot.AddXY(0, t, y - 25);
        plot.AddXY(0, t, y + 25);
        plot.AddXY(0, t, y);
        plot.EndUpdate();
    }
    save(plot, "live_plot_strip.png");

    // An overlay of four channels with their names.
    LivePlot overlay;
    overlay.resize(640, 300);
    overlay.XAxis().Span = 10;
    overlay.YAxis().Min = -250;
    overlay.YAxis().Span = 500;
    overlay.YAxis().TitleVisible = false;
    const char* names[] = {"Strain 1", "Strain 2", "Load", "Accel Z"};
    for (int c = 0; c < 4; ++c) {
        overlay.AddTrace();
        overlay.Trace(c).Name = names[c];
        overlay.setTraceCapacity(c, 20000);
    }
    // The 5000 steps of 2 ms fill the 10-second span exactly. The factor shrinks each further
    // channel, from 1 for channel 0 to 0.4 for channel 3, so the traces can be told apart.
    for (int i = 0; i < 5000; ++i)
        for (int c = 0; c < 4; ++c)
            overlay.AddXY(c, i * 0.002, strain(i * 0.002, c) * (1 - 0.2 * c));
    save(overlay, "live_plot_overlay.png");

    // A spectrum on a logarithmic value axis.
    LivePlot fft;
    fft.resize(640, 300);
    fft.XAxis().Span = 500;
    fft.XAxis().Title = "Frequency (Hz)";
    fft.YAxis().Title = "FFT Magnitude";
    // A logarithmic axis cannot start at zero, so its lower end is a small positive number. The
    // curve's floor of 0.02 stays above it.
    fft.YAxis().Min = 0.001;
    fft.YAxis().Span = 1000;
    fft.YAxis().ScaleType = 1;
    fft.AddTrace();
    for (int b = 0; b < 256; ++b) {
        // The spacing is that of a 512-point transform at 1000 samples per second, about 1.95 Hz.
        // The last point, b = 255, lies at about 498 Hz, just inside the span of 500.
        const double f = b * 1000.0 / 512;
        // Two peaks on a constant floor: one 300 high at 50 Hz, falling to half its height 3 Hz
        // away, and one 40 high at 180 Hz, falling to half 5 Hz away.
        fft.AddXY(0, f, 0.02 + 300 / (1 + std::pow((f - 50) / 3, 2)) + 40 / (1 + std::pow((f - 180) / 5, 2)));
    }
    save(fft, "live_plot_fft.png");

    // An XY plot: two channels against the first, points marked.
    XYPlot xy;
    xy.resize(400, 360);
    xy.XAxis().Min = -250;
    xy.XAxis().Span = 500;
    xy.XAxis().Title = "Load";
    xy.YAxis().Min = -250;
    xy.YAxis().Span = 500;
    for (int c = 0; c < 2; ++c) {
        xy.AddTrace();
        xy.Trace(c).MarkersVisible = true;
        // Only the first trace joins its points; the second shows markers alone, so the picture
        // has both styles.
        xy.Trace(c).LinesVisible = c == 0;
        xy.Trace(c).Name = names[c + 1];
    }
    // t ends at 5.99, a little short of a full turn of 6.28, so the first trace is an ellipse with
    // a small gap. The second follows a line of slope 0.6 with a ripple of 20.
    for (int i = 0; i < 600; ++i) {
        const double t = i * 0.01, x = 200 * std::sin(t);
        xy.AddXY(0, x, 150 * std::sin(t + 0.8));
        xy.AddXY(1, x, 0.6 * x + 20 * std::sin(7 * t));
    }
    save(xy, "xy_plot.png");

    // The hand-held chart: green samples, one alarm spell in red, then yellow.
    StripChart chart;
    chart.resize(640, 300);
    chart.setTimeAxisTitle("Seconds", 10);
    chart.setValueAxisTitle("ue", 10);
    chart.SetValueRange(-250, 250);
    chart.setTitle("Strain 1");
    for (int i = 0; i < 800; ++i) {
        // Between 4 and 5 seconds the signal is 1.8 times as large. Its sines, which reach at most
        // 160 together, can then reach 288 and pass the red limit of 200 used below.
        const double t = i * 0.01, y = strain(t, 0) * (t > 4 && t < 5 ? 1.8 : 1);
        chart.setPanMode(0);
        chart.BeginUpdate();
        const int column = chart.AddColumn(t);
        chart.SetTraceValue(0, column, y);
        // Red is tested first, so it wins over the time-based colours. Samples inside the spell
        // that stay within 200 are yellow, like those after it.
        chart.SetTraceColour(0, std::abs(y) > 200 ? colours::kRed : t > 4 ? colours::kYellow : colours::kGreen);
        chart.EndUpdate();
    }
    save(chart, "strip_chart.png");
}

void gaugesAndLabels() {
    QWidget row;
    paintBackground(row, QColor(32, 32, 32));
    auto* grid = new QGridLayout(&row);
    // The last value lies beyond the scale end of 100, so the third gauge shows how an over-range
    // reading is drawn.
    const double values[] = {-35, 72, 130};
    for (int i = 0; i < 3; ++i) {
        // The gauge is made without a parent. Adding it to the grid, which is already installed on
        // the row, gives it to the row, and the row deletes it when the function ends.
        auto* gauge = new AngularGauge;
        gauge->setMinimumSize(220, 220);
        gauge->setScaleMin(-100);
        gauge->setScaleMax(100);
        gauge->setLabel1("Strain " + std::to_string(i + 1));
        gauge->setLabel2("ue");
        gauge->setPosition(values[i]);
        grid->addWidget(gauge, 0, i);
    }
    auto* label = new ValueLabel;
    label->setMinimumSize(220, 50);
    label->setFontSize(24);
    label->setBackColour(colours::kBlack);
    label->setTextColour(colours::kGreen);
    label->setLayoutOption(2);
    label->setCaption("1234.50");
    grid->addWidget(label, 1, 0);
    auto* led = new LedSwitch("F7 Record");
    led->setBodyColour(colours::kLightYellow);
    led->setLit(true);
    grid->addWidget(led, 1, 1);
    save(row, "gauges_label_led.png");
}

void annunciators() {
    QWidget page;
    page.resize(760, 420);
    paintBackground(page, QColor(64, 64, 64));
    // One table feeds both the tiles and the rows; the hand-held strips use its first two entries
    // with colours of their own.
    const struct {
        const char* name;
        const char* units;
        double value;
        uint32_t colour;
    } channels[] = {{"Strain 1", "ue", 412.0612, colours::kWhite},
                    {"Load", "kN", -12.5, colours::kYellow},
                    {"Accel Z", "g", 3.14159, colours::kRed},
                    {"Temp", "C", 21, 0x808080}};
    // Tiles as the "Annunciator" monitor lays them out.
    for (int i = 0; i < 4; ++i) {
        // The page is the parent and owns the annunciator. It has no layout, so each one is placed
        // by hand with move.
        auto* a = new monitors::Annunciator(&page);
        a->setStyle("Annunciator");
        a->setChannum(i + 1);
        a->setChanName(channels[i].name);
        a->setUnits(channels[i].units);
        a->SetSizeAnnunciator(2600, 1400);
        a->setData(channels[i].value);
        a->setColor(channels[i].colour);
        a->move(10 + i * 185, 10);
    }
    // Table rows.
    for (int i = 0; i < 4; ++i) {
        auto* a = new monitors::Annunciator(&page);
        a->setFONTSIZE(8);
        a->setStyle("Strip");
        a->setChannum(i + 1);
        a->setChanName(channels[i].name);
        a->setUnits(channels[i].units);
        // Rows are given ready text instead of a number: 412.0612 becomes "412.06". The fourth row
        // shows dashes in place of its value.
        a->setStrData(i == 3 ? "---" : QString::number(channels[i].value, 'f', 2).toStdString());
        a->ChanNameWidth() = 700;
        a->ChanNumWidth() = 100;
        a->UnitsWidth() = 200;
        a->SizeStrip();
        a->setColor(channels[i].colour);
        // Rows are stacked by their own height, so the font and size calls must come before this
        // line.
        a->move(10, 120 + i * a->height());
    }
    // Hand-held strips.
    for (int i = 0; i < 2; ++i) {
        auto* a = new monitors::Annunciator(&page);
        a->setFONTSIZE(24);
        a->setStyle("HHD");
        a->setChannum(-1);
        a->setChanName(std::string(channels[i].name) + "   ");
        a->setUnits(std::string(channels[i].units) + "   ");
        a->setStrData("---");
        // The strip is sized while it still holds the dashes; its number follows only afterwards.
        a->SizeHHDStrip(5400, 1300);
        a->setData(channels[i].value);
        a->setColor(i ? colours::kRed : colours::kWhite);
        a->move(370, 120 + i * 95);
    }
    save(page, "annunciators.png");
}

void touchControls() {
    QWidget page;
    page.resize(760, 330);
    paintBackground(page, Qt::black);
    // The four entries cover an idle button, a running one, a disabled one and one with a second
    // line of text.
    const struct {
        const char* caption;
        const char* second;
        bool enabled, running;
        uint32_t back;
    } buttons[] = {{"PREVIEW", "", true, false, colours::kBlue},
                   {"RECORD", "", true, true, colours::kBlue},
                   {"STOP", "", false, false, colours::kRed},
                   {"UPLOAD", "12.5 MB", true, false, 0x808000}};
    for (int i = 0; i < 4; ++i) {
        auto* b = new monitors::TzButton(&page);
        b->setGeometry(10 + i * 185, 10, 175, 100);
        b->setCaption(buttons[i].caption);
        b->setXLabel(buttons[i].second);
        b->setBackColor(buttons[i].back);
        b->setRunning(buttons[i].running);
        b->setEnabled(buttons[i].enabled);
    }
    const uint32_t alarm[] = {colours::kGreen, colours::kYellow, colours::kRed};
    for (int i = 0; i < 3; ++i) {
        auto* g = new monitors::TzGauge(&page);
        // Gauges start at x = 10, 260 and 510. The last ends at 750, inside the page width of 760.
        g->setGeometry(10 + i * 250, 120, 240, 200);
        g->setTickMajorCount(11);
        g->setFONTSIZE(8);
        g->setFSMin(-100);
        g->setFSMax(100);
        g->setChanName("Strain " + std::to_string(i + 1));
        g->setUnits("ue");
        // The positions come out as -60, 10 and 80, paired with green, yellow and red.
        g->setPosition(-60 + 70 * i);
        g->setColor(alarm[i]);
    }
    save(page, "touch_controls.png");
}

} // namespace

int main(int argc, char** argv) {
    // Qt reads this variable when the application object is built, so it must be set before that.
    // The offscreen platform needs no display; a value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    folder = argc > 1 ? QString(argv[1]) : QDir::currentPath();
    // mkpath also creates missing parent folders and accepts a folder that already exists.
    QDir().mkpath(folder);
    stripCharts();
    gaugesAndLabels();
    annunciators();
    touchControls();
    // No event loop is started; the events that the pictures need are handled inside save.
    return 0;
}
