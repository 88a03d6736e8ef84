#include "monitors/live/headless_window.h"

#include "monitors/live/rt_plot.h"
#include "testcontrol/fc_nodes.h"

namespace monitors {

HeadlessMonitorWindow::HeadlessMonitorWindow(RTPlot& owner, LiveDisplaySink* sink)
    : owner_(owner), path_(owner, sink ? *sink : none_) {}

bool HeadlessMonitorWindow::streaming() const {
    testcontrol::FCNodesCollection* net = owner_.Environment().Network;
    return net && net->Streaming();
}

void HeadlessMonitorWindow::ShowWindow(const std::string& caption) {
    // The first show sets the displays up, streaming or not.
    if (!loaded_) {
        loaded_ = true;
        setUp();
    }
    Caption = caption;
    visible_ = true;
}

void HeadlessMonitorWindow::LoadControls() {
    // While the network streams the displays stay as they were built.
    if (!streaming())
        setUp();
}

void HeadlessMonitorWindow::setUp() {
    SetUpChansPerTab(owner_, owner_.PlotMode);
    path_.SetLayout(LayoutOf(owner_));
}

void HeadlessMonitorWindow::Reset() {
    path_.NewBuffers();
    if (!visible_)
        return;
    path_.ClearScanPositions();
    LoadControls();
}

} // namespace monitors
