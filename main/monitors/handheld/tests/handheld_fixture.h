// A hand-held display over a network of logging fake units: a clock the test
// sets, a view that records what the form would be asked, a strip chart and
// a sound sink that record what they are given.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_drivers.h"
#include "handheld/hhd_display.h"
#include "handheld/hhd_plot.h"
#include "vbrt/error.h"
#include "workflow_support.h"

namespace handheld_test {

using namespace handheld;
using namespace testcontrol;

struct ClockHost : workflow_test::RecordingHost {
    uint32_t now = 100000;
    uint32_t TickCount() override { return now; }
};

// What a unit reports of its memory and run.
struct UnitFigures {
    // As it starts, the memory is empty and there is no card, since its total is 0. A test of 600
    // used out of 1000 expects the caption 60.0%.
    double ramUsed = 0, ramTotal = 1000, cardUsed = 0, cardTotal = 0;
    // Makes the two RAM figures raise an error; the card figures still read, so a test can have
    // one without the other.
    bool unreadable = false;
    std::string runTime;
    int32_t run = 7;
    // The unit refuses a preview with an error.
    bool refusesPreview = false;
};

// Keeps a reference to the fixture's figures, so a change made by a test counts from the next
// read. The figures must outlive the driver.
class FiguresRuxa : public fakes::FakeRuxa {
  public:
    FiguresRuxa(FCNode& node, std::vector<std::string>& log, fakes::Unit& unit,
                UnitFigures& figures)
        : FakeRuxa(node, log, unit), figures_(figures) {}
    double RAMUsed() override { return read(figures_.ramUsed); }
    double RAMTotal() override { return read(figures_.ramTotal); }
    double PCCardUsed() override { return figures_.cardUsed; }
    double PCCardTotal() override { return figures_.cardTotal; }
    std::string RunTime() override { return figures_.runTime; }
    int32_t RunNumber() override { return figures_.run; }
    std::string TestPreview() override {
        // Thrown before the base call, so a refused preview never reaches the fake unit's own
        // TestPreview.
        if (figures_.refusesPreview)
            throw vb::Error(vb::errInvalidProcedureCall, "Ruxa", "The unit refused the preview.");
        return FakeRuxa::TestPreview();
    }

  private:
    double read(double value) {
        if (figures_.unreadable)
            vb::raise(vb::errOverflow);
        return value;
    }
    UnitFigures& figures_;
};

struct PromptWorkflows : workflow_test::QueuedWorkflows {
    int runPrompts = 0;
    std::vector<std::string> debug;
    void ShowRunPrompt(FCNodesCollection&) override { ++runPrompts; }
    void DebugStatus(const std::string& text) override { debug.push_back(text); }
};

struct CountingPanel : PanelHooks {
    int states = 0;
    void SetTCNState() override { ++states; }
};

// Stands in for the form. Only a change from hidden to visible activates the display, so showing a
// window already open does not activate it twice.
struct RecordingView : HandHeldView {
    HandHeldDisplay* display = nullptr;
    bool visible = false;
    int fronts = 0;
    float innerWidth = 20000, innerHeight = 12000;
    bool Visible() override { return visible; }
    void ShowMaximized() override {
        const bool was = visible;
        // Set before Activate, so that display code asking Visible() during activation gets true.
        visible = true;
        if (!was && display)
            display->Activate();
    }
    void HideWindow() override { visible = false; }
    void BringToFront() override { ++fronts; }
    std::pair<float, float> InnerSize() override { return {innerWidth, innerHeight}; }
};

// The strip chart's calls as text: "clear", "pan 2", "x=10.4", "t0=5",
// "c0=255" (trace 0's colour).
struct RecordingStrip : StripChartSink {
    std::vector<std::string> log;
    std::string title;
    double min = 0, max = 0;
    int32_t columns = 0;
    void Clear() override { log.push_back("clear"); }
    // Kept in members and not logged, so setting up the chart does not disturb the lists of drawn
    // entries that tests compare.
    void SetUp(const std::string& t, const std::string&, double lo, double hi) override {
        title = t;
        min = lo;
        max = hi;
    }
    void SetPanMode(int mode) override { log.push_back("pan " + std::to_string(mode)); }
    int32_t AddTimeColumn(double x) override {
        // CStr gives the short form, "x=10.4" or "x=5", where std::to_string would give six
        // decimals.
        log.push_back("x=" + vb::CStr(vb::Variant(x)));
        // Returns the new column's index, counted from 0. Clear() does not start the count again.
        return columns++;
    }
    void SetTraceValue(int trace, int32_t, double v) override {
        log.push_back("t" + std::to_string(trace) + "=" + vb::CStr(vb::Variant(v)));
    }
    void SetTraceColour(int trace, uint32_t colour) override {
        log.push_back("c" + std::to_string(trace) + "=" + std::to_string(colour));
    }
    // The entries that are not the pan mode.
    std::vector<std::string> drawn() const {
        std::vector<std::string> out;
        for (const auto& e : log)
            if (e.rfind("pan ", 0) != 0)
                out.push_back(e);
        return out;
    }
};

struct RecordingSound : AlarmSoundSink {
    int plays = 0;
    std::size_t bytes = 0;
    void Play(const std::vector<uint8_t>& wave) override {
        ++plays;
        bytes = wave.size();
    }
};

class HandHeldModel : public workflow_test::WorkflowTest {
  protected:
    void SetUp() override {
        WorkflowTest::SetUp();
        host.appData = folder.string();
        net.Host = &host;
        net.Workflows = &ui;
        net.Panel = &panel;
        // In place before U1 is added. Each driver made here shares the fixture's log and figures.
        net.Drivers.ruxa = [this](FCNode& n) {
            return std::make_unique<FiguresRuxa>(n, f.log, f.units[n.NodeName], figures);
        };
        f.add("U1", fcruxa, 1);
        net.NumSetups = 1;
        unit().status = 1;
        net.Monitors->SetHandHeld(&hhd);
        hhd.OpenWindow = [this] { return &display; };
        // The display and the view point at each other, and both links must be there before Show,
        // which runs through the view back into the display.
        display.View = &view;
        display.Strip = &strip;
        display.Sound = &sound;
        view.display = &display;
        display.Load();
        // A test that opens the window itself must clear the flag before SetUp runs, for instance
        // in a derived fixture's constructor.
        if (showInSetUp)
            hhd.Show();
    }
    void TearDown() override {
        // The network belongs to f, which is destroyed after the plot and the panel, so it must
        // let go of both first.
        net.Monitors->SetHandHeld(nullptr);
        net.useDefaultPanel();
        WorkflowTest::TearDown();
    }
    fakes::Unit& unit() { return f.units["U1"]; }
    // A network input channel with alarm limits and a live buffer.
    std::shared_ptr<FCChan> channel(const std::string& name, float lower = -100,
                                    float upper = 100) {
        auto c = net.TotalChans->Add();
        c->ChanName = name;
        c->Units = "ue";
        c->FSMin = -1000;
        c->FSMax = 1000;
        c->NodeName = "U1";
        c->setLowerLimit(lower);
        c->setUpperLimit(upper);
        // The buffer's length limits what a late update can draw: after samples up to 2100, the
        // oldest still held is 1101.
        c->setBufSize(1000);
        c->setChecked(true);
        return c;
    }
    // Slot `s` reads `source`, as the pick frame binds it.
    void bind(int s, const std::shared_ptr<FCChan>& source) {
        auto slot = hhd.RTChans().Item(s);
        // Links the slot to the channel its samples come from; the copy then gives the slot the
        // channel's own settings.
        slot->setSourceChan(source);
        source->Copy(*slot);
    }
    void update(uint32_t at) {
        // The clock goes first, because the display compares it with earlier ticks to limit alarm
        // sounds and full refreshes.
        host.now = at;
        net.Monitors->HandHeldShowNewData(1);
    }

    // A test of the form opens its own window.
    bool showInSetUp = true;
    // Members are built in this order and destroyed in reverse. net refers into f, and display
    // takes net and ui, so f must stay first and display last.
    fakes::FakeNetwork f;
    FCNodesCollection& net = f.net;
    UnitFigures figures;
    ClockHost host;
    PromptWorkflows ui;
    CountingPanel panel;
    HHDPlot hhd;
    RecordingView view;
    RecordingStrip strip;
    RecordingSound sound;
    HandHeldDisplay display{net, ui};
};

} // namespace handheld_test
