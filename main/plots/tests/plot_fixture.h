// A real session (kernel, Application, workspace) with the example
// recording in the main list and offscreen plot windows in an MDI area.
#pragma once

#include <QApplication>
#include <QMdiArea>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fakes.h"
#include "frm_plot.h"
#include "grid_child_window.h"
#include "keloapi.h"
#include "objects/object_context.h"
#include "plots/plot_commands.h"
#include "plots/plots_collection.h"
#include "plots/registration.h"
#include "plots/tables.h"
#include "plots/text_windows.h"
#include "script_host_fixture.h"
#include "shell/script_host.h"

namespace plots_test {

class PlotSession : public shell_test::SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        shell_test::registerScriptClasses();
        plots::registerPlotClasses(automation::typeLibrary());
        start();
        session->RestoreSession("tester");
        session->state.opening = false;
        app().ChannelsList->AddFile(shell_test::exampleFile());
    }
    void TearDown() override {
        plots::setWindowFactory(nullptr);
        plots::setTextWinWindowFactory(nullptr);
        plots::setTableWindowFactory(nullptr);
        session.reset();
        mdi.reset();
    }
    shell::Application& app() { return *session->app; }
    plots::PlotsCollection& plots() { return *app().Plots; }
    std::shared_ptr<objects::Channel> channel(int i) {
        return app().ChannelsList->Item(vb::Variant(int32_t(i)));
    }
    void select(std::initializer_list<int> channels) {
        app().SelectedChannels->Clear();
        for (int i : channels)
            app().SelectedChannels->Add(vb::Variant(vb::ObjectRef(channel(i))));
    }
    // Plot windows become children of an offscreen MDI area.
    void useWindows() {
        mdi = std::make_unique<QMdiArea>();
        mdi->resize(1000, 700);
        mdi->show();
        plots::ui::installPlotWindows(mdi.get());
    }
    // Text and table windows too.
    void useGridWindows() {
        useWindows();
        plots::ui::installGridWindows(mdi.get());
    }
    std::vector<std::string> messages() {
        std::vector<std::string> texts;
        for (const auto& m : ui.shown)
            texts.push_back(m.text);
        return texts;
    }
    // Runs a Basic script of this text in a script host of the session:
    // what it printed; ranWell when it ran to its end without an error.
    std::string runScript(const std::string& name, const std::string& code, bool& ranWell) {
        shell_test::FakeWindow window;
        shell::ScriptHost host(*session, window);
        window.host = &host;
        const std::filesystem::path file = home / name;
        shell_test::writeBytes(file, code);
        ::testing::internal::CaptureStdout();
        const bool ran = host.RunScript(file.string());
        const std::string out = ::testing::internal::GetCapturedStdout();
        ranWell = ran && !host.lastRunFailed();
        return out;
    }
    // A Quf file in HOME of one channel at `rate` Hz from x 0 holding the
    // values; with `burst`, one burst holds them all. Its path.
    std::string writeChannelFile(const std::string& file, const std::string& name,
                                 const std::vector<float>& values, double rate = 1,
                                 bool burst = false) {
        const std::string path = (home / file).string();
        const KeloHandle root = objects::context().root;
        const KeloHandle c = keloChannelCreate(root, burst ? "BRSHIS" : "TIMHIS", 2);
        keloObjectSetCString(c, "ChanName", nullptr, -1, name.c_str());
        keloObjectSetDouble(c, "SampleRate", nullptr, -1, rate);
        EXPECT_EQ(keloChannelWriteHeader(c, path.c_str(), "WRITE"), 1);
        const int32_t n = int32_t(values.size());
        if (burst) {
            EXPECT_NE(keloChannelAddBurst(c, 0.0, n, 0), 0);
        }
        constexpr int32_t block = 1 << 16;
        for (int32_t at = 0; at < n; at += block) {
            const int32_t count = std::min(block, n - at);
            EXPECT_EQ(keloChannelSetDataFloat(c, count, values.data() + at), count);
        }
        keloObjectDelete(c);
        EXPECT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
        return path;
    }
    // A drag from x0 to x1 across the middle of the plot area, past the
    // 100 ms a press must last.
    static void drag(plots::PlotView& v, int x0, int x1, int shift = 0) {
        uint32_t now = 1000;
        v.tick = [&now] { return now; };
        const int y = (v.plotArea.top + v.plotArea.bottom) / 2;
        v.MouseDown(1, shift, x0, y);
        now += 150;
        v.MouseMove(1, shift, x1, y + 5);
        v.MouseUp(1, shift, x1, y + 5);
        v.tick = nullptr;
    }
    std::unique_ptr<QMdiArea> mdi;
};

// Pixels near the colour of the first trace of a plot.
inline int traceBluePixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            n += qRed(c) < 60 && qGreen(c) > 20 && qGreen(c) < 90 && qBlue(c) > 170;
        }
    return n;
}

// Saves a picture of the window into $TZ_PLOT_SCREENSHOTS when that is set.
inline void screenshot(QWidget* w, const char* name) {
    if (const char* folder = std::getenv("TZ_PLOT_SCREENSHOTS")) {
        QApplication::processEvents();
        w->grab().save(QString(folder) + "/" + name);
    }
}

} // namespace plots_test
