#include "monitorwindows/monitor_window_model.h"

#include <Qt>

#include <algorithm>

#include "monitors/live/rt_plot.h"
#include "monitorwindows/monitor_options.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/setup_editors.h"

namespace monitors {

namespace {

// Clears the busy flag however the work under it ends.
class ConfiguringScope {
  public:
    explicit ConfiguringScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~ConfiguringScope() { flag_ = false; }
    ConfiguringScope(const ConfiguringScope&) = delete;
    ConfiguringScope& operator=(const ConfiguringScope&) = delete;

  private:
    bool& flag_;
};

} // namespace

RTPlotWindowModel::RTPlotWindowModel(RTPlot& owner, MonitorWindowView& view, LiveDisplaySink& sink)
    : Mode(owner.PlotMode), owner_(owner), view_(view), path_(owner, sink) {}

bool RTPlotWindowModel::Streaming() const {
    testcontrol::FCNodesCollection* net = owner_.Environment().Network;
    return net && net->Streaming();
}

void RTPlotWindowModel::Load() {
    path_.NewBuffers();
    path_.ClearScanPositions();
    LoadControls();
}

void RTPlotWindowModel::LoadControls() {
    if (view_.DisplayCount() > 0) {
        // Displays the network's stream kept: they stay as built, and the
        // new settings reach them once the stream stops.
        if (Streaming()) {
            rebuildPending_ = true;
            return;
        }
        view_.DropDisplays();
    }
    ConfigureControls();
}

void RTPlotWindowModel::UnloadControls() {
    // While the network streams the displays stay as built; LoadControls
    // then keeps them and rebuilds once the stream has stopped.
    if (Streaming())
        return;
    view_.DropDisplays();
}

void RTPlotWindowModel::ConfigureControls() {
    {
        ConfiguringScope busy(Configuring);
        setup_ = PlanDisplays(owner_, Mode, Streaming());
        TabCount = int16_t(std::min<std::size_t>(setup_.tabs.size(), 32767));
        view_.BuildDisplays(setup_);
        CurrentTab = 1;
        // The pass draws what was built, whatever the settings say later.
        MonitorLayout layout;
        layout.Mode = Mode;
        layout.Channels = owner_.RTChans->items();
        layout.ChansPerTab = setup_.chansPerTab;
        layout.CellsPerTab = setup_.cellsPerTab;
        path_.SetLayout(std::move(layout));
        rebuildPending_ = false;
        if (TabCount > 0)
            view_.ShowTab(1, true);
    }
    view_.Relayout();
}

void RTPlotWindowModel::Reset() {
    path_.NewBuffers();
    if (!view_.WindowVisible())
        return;
    {
        ConfiguringScope busy(Configuring);
        path_.ClearScanPositions();
        view_.ClearPlots();
        UnloadControls();
        // While streaming the displays keep their set-up; only the XY plot,
        // which is no instance of its own, is set up again.
        if (Streaming() && view_.DisplayCount() > 0)
            return;
    }
    LoadControls();
}

void RTPlotWindowModel::EnterTab(int16_t tab) {
    if (tab < 1 || tab > TabCount)
        return;
    CurrentTab = tab;
    view_.ShowTab(tab, !Configuring);
    view_.Relayout();
}

void RTPlotWindowModel::TabClicked(int16_t tab) {
    if (tab < 1 || tab > TabCount)
        return;
    CurrentTab = tab;
    // A selection the set-up makes enters no tab.
    if (Configuring)
        return;
    ConfiguringScope busy(Configuring);
    EnterTab(tab);
}

bool RTPlotWindowModel::KeyDown(int key) {
    if (key == Qt::Key_E) {
        EditOptions();
        return true;
    }
    if (key == Qt::Key_Space && SpaceBarStepsTabs(Mode) && TabCount > 0) {
        EnterTab(CurrentTab + 1 > TabCount ? int16_t(1) : int16_t(CurrentTab + 1));
        return true;
    }
    return false;
}

void RTPlotWindowModel::MouseDown(int button) {
    if (button == 2 && !Streaming())
        EditOptions();
}

void RTPlotWindowModel::EditOptions() {
    MonitorEnvironment& env = owner_.Environment();
    testcontrol::FCNodesCollection* net = env.Network;
    if (net && net->Workflows && net->Monitors) {
        testcontrol::modTCN::EditLiveMonitor(*net, *net->Workflows, owner_);
        return;
    }
    // Without the program's dialogs there is no picker: a monitor that has
    // channels still opens its options.
    if (env.Options && owner_.RTChans->Count() > 0 && !env.Options->OptionsVisible())
        env.Options->ShowOptions(owner_, IsTableKind(owner_.PlotMode), "Edit " + owner_.Caption);
}

void RTPlotWindowModel::ShowNewData(int16_t nodenum) {
    path_.ShowNewData(nodenum, view_.WindowVisible());
    RebuildIfWaiting();
}

void RTPlotWindowModel::RebuildIfWaiting() {
    if (rebuildPending_ && !Streaming()) {
        UnloadControls();
        LoadControls();
    }
}

} // namespace monitors
