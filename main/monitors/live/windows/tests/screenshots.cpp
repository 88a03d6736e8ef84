// Saves pictures of live-monitor windows while fed data streams into them,
// for a person to look at: monitor_window_screenshots <folder>. Eight
// channels of sines (one of them past its alarm limit now and then) are
// streamed at 100 samples a second, a unit's real-time rate, in passes of
// two samples, as the unit's notifications would bring them.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <cstdio>

#include "controls/control_host.h"
#include "fake_drivers.h"
#include "keloapi.h"
#include "monitors/live/rt_plot.h"
#include "monitorwindows/frm_rt_plot.h"
#include "monitorwindows/option_dialogs.h"
#include "objects/object_context.h"
#include "services/ui_services.h"

using namespace monitors;

namespace {

// Opens six monitors over one made-up unit with eight channels, feeds them computed samples and
// saves a picture of each window. Scene holds the network, the clock, the option windows and the
// plots; its stream method adds samples, moves the clock on and tells every plot of the new data.
// The main function starts the kernel and installs the control host first, and keeps the Scene in
// an inner block so that it is gone before either is taken down. The exit code is 0 only if every
// picture was saved.
struct Clock : LiveMonitorHost {
    uint32_t now = 100000;
    uint32_t TickCount() override { return now; }
    bool MaxMinStream() override { return true; }
    // 4 rows by 2 columns make 8 cells, one for each channel of the scene.
    int16_t TableRows() override { return 4; }
    int16_t TableCols() override { return 2; }
};

class Scene {
  public:
    Scene() {
        // The name is also the key under which main reaches this unit to switch its streaming on
        // and off.
        fake.add("unit1", testcontrol::fcruxa, 1);
        node = fake.net.Item(1);
        // The network and the plots refer to each other, so both directions are set before a
        // monitor is added.
        fake.net.Monitors = &plots;
        plots.setNetwork(&fake.net);
        plots.setHost(&clock);
        plots.setOptions(&options);
        plots.setWindowFactory(MakeMonitorWindowFactory(nullptr));
        const char* names[] = {"Axle Strain", "Frame Strain", "Hub Load",    "Wheel Accel",
                               "Seat Accel",  "Steer Torque", "Brake Press", "Temp Oil"};
        const char* units[] = {"ue", "ue", "kN", "g", "g", "Nm", "bar", "degC"};
        for (int i = 0; i < 8; ++i) {
            auto c = node->RTChans()->Add();
            c->ChanName = names[i];
            c->Units = units[i];
            c->FSMin = -10;
            c->FSMax = 10;
            c->SampleRate = 100;
            c->setBufSize(1000);
            c->setLowerLimit(-9);
            // The waves stay within 8 + 0.6 = 8.6, below the common limit of 9. Only the third
            // channel, with 7.5, can go past its limit.
            c->setUpperLimit(i == 2 ? 7.5f : 9);
            fake.net.TotalChans->Add(c)->setChecked(true);
        }
    }
    // Clears the plots while the network, clock and option windows they were given still exist.
    ~Scene() { plots.Clear(); }

    RTPlot& monitor(const std::string& kind, int channels) {
        RTPlot& plot = *plots.AddPlot(kind);
        for (int i = 1; i <= channels; ++i)
            plot.RTChans->Add(fake.net.TotalChans->Item(i));
        // Less than the 8 seconds streamed before the first picture, so the charts have run past
        // their full width by then.
        plot.WidthInSeconds = 5;
        plot.ShowMaxMin = true;
        plot.TraceVisible = true;
        plot.LogScale = true;
        return plot;
    }
    frmRTPlot& show(RTPlot& plot, int width, int height) {
        plot.Show();
        // Window is asked for after Show, and the cast holds because the factory set in the
        // constructor makes the plots' windows.
        frmRTPlot& form = *static_cast<MonitorWindow*>(plot.Window())->form();
        form.resize(width, height);
        plot.LiveShown = true;
        return form;
    }
    // Seconds of samples on every channel, a pass each 2 samples.
    void stream(double seconds) {
        // 50 passes of 2 samples make the 100 samples a second: 8 seconds are 400 passes and 800
        // samples on each channel.
        const int passes = int(seconds * 50);
        for (int p = 0; p < passes; ++p) {
            // The sample counter lives in the Scene and is not reset here, so a later call carries
            // the waves on without a jump in time.
            for (int k = 0; k < 2; ++k, ++sample) {
                const double t = sample / 100.0;
                for (int c = 1; c <= 8; ++c) {
                    // Each channel has its own slow wave, from 0.55 Hz on channel 1 to 1.6 Hz on
                    // channel 8, with its phase shifted by c, plus a small faster ripple.
                    const double y = 8 * std::sin(2 * M_PI * (0.4 + 0.15 * c) * t + c) +
                                     0.6 * std::sin(2 * M_PI * 7.3 * t * c);
                    node->RTChans()->Item(c)->AddXYPair(0, y, t, y - 0.4, y + 0.4);
                }
            }
            // Two samples at 100 a second last 20 ms, so the plots' clock keeps step with the
            // sample times however fast the loop really runs.
            clock.now += 20;
            fake.net.CurrentNodeIndex = 1;
            fake.net.CurrentChanIndex = 0;
            for (int32_t m = 1; m <= plots.Count(); ++m)
                plots.ShowNewData(m, 1);
            // The program never enters Qt's event loop, so this is where the windows get to paint
            // during the stream.
            QApplication::processEvents();
        }
    }

    // Members are destroyed from the last to the first, so the plots go before the option windows,
    // the clock and the network they point to.
    testcontrol::fakes::FakeNetwork fake;
    std::shared_ptr<testcontrol::FCNode> node;
    Clock clock;
    MonitorOptionWindows options{nullptr};
    RTPlotsCollection plots;
    int64_t sample = 0;
};

bool save(QWidget& w, const QString& folder, const char* name) {
    // Lets outstanding layout and paint events finish, so the picture shows the window's latest
    // state.
    QApplication::processEvents();
    const QString path = folder + "/" + name + ".png";
    if (w.grab().save(path))
        return true;
    std::fprintf(stderr, "could not save %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? argv[1] : ".";
    if (keloInit(1) != 1) {
        std::fprintf(stderr, "the staged kernel did not start\n");
        return 1;
    }
    objects::context().root = keloObjectNew(0, "KELO");
    shell::ScriptedUi ui;
    controls::ControlHost host;
    host.ui = &ui;
    controls::installHost(&host);
    bool ok = true;
    {
        Scene scene;
        frmRTPlot& strip = scene.show(scene.monitor("StripChart", 8), 900, 700);
        frmRTPlot& overlay = scene.show(scene.monitor("Overlay", 6), 900, 500);
        frmRTPlot& gauges = scene.show(scene.monitor("AngularGauge", 5), 900, 500);
        RTPlot& tileMonitor = scene.monitor("Annunciator", 6);
        // For an annunciator this is the number of columns, so the six tiles stand in two rows of
        // three.
        tileMonitor.ChansPerTab = 3;
        frmRTPlot& tiles = scene.show(tileMonitor, 900, 500);
        RTPlot& tableMonitor = scene.monitor("Table", 8);
        frmRTPlot& table = scene.show(tableMonitor, 700, 300);
        RTPlot& xyMonitor = scene.monitor("XYPlot", 3);
        frmRTPlot& xy = scene.show(xyMonitor, 600, 500);
        scene.stream(8);
        // The operator &= does not short-circuit: each picture is still tried after an earlier one
        // failed.
        ok &= save(strip, folder, "monitor_strip_chart");
        ok &= save(overlay, folder, "monitor_overlay");
        ok &= save(gauges, folder, "monitor_gauges");
        ok &= save(tiles, folder, "monitor_annunciator");
        ok &= save(table, folder, "monitor_table");
        ok &= save(xy, folder, "monitor_xy");
        // The second tab of the strip chart, entered with the space bar.
        strip.model().KeyDown(Qt::Key_Space);
        ok &= save(strip, folder, "monitor_strip_chart_tab2");
        // Plots are numbered from 1 in the order they were added, so 1 is the strip chart, and the
        // table added fifth is #5 below.
        scene.options.ShowOptions(*scene.plots.Plot(vb::Variant(int32_t(1))), false,
                                  "Edit Monitor #1");
        ok &= save(scene.options.plot, folder, "monitor_plot_options");
        scene.options.HideOptions();
        scene.options.ShowOptions(tableMonitor, true, "Edit Monitor #5");
        ok &= save(scene.options.table, folder, "monitor_table_options");
        scene.options.HideOptions();
        // Four channels per tab applied to the strip chart while the network
        // streams: the window keeps its displays until the stream stops.
        RTPlot& stripMonitor = *scene.plots.Plot(vb::Variant(int32_t(1)));
        // Set before the options are applied, because the first of the two pictures is to show a
        // change made in mid-stream.
        scene.fake.units["unit1"].streaming = true;
        scene.options.ShowOptions(stripMonitor, false, "Edit Monitor #1");
        scene.options.plot.ChansPerTab->setText("4");
        scene.options.plot.OKButton->click();
        scene.stream(2);
        ok &= save(strip, folder, "monitor_options_applied_while_streaming");
        scene.fake.units["unit1"].streaming = false;
        // More data after the switch gives the window the passes in which to take up the four
        // channels per tab.
        scene.stream(2);
        ok &= save(strip, folder, "monitor_options_applied_after_the_stream");
    }
    // Undoes the start in reverse: the host first, then the root object and the context that names
    // it, and the kernel last.
    controls::installHost(nullptr);
    keloObjectDelete(objects::context().root);
    objects::context() = {};
    keloDestroy();
    return ok ? 0 : 1;
}
