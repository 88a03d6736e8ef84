// The live monitors' side of the program: workspace options, the status box
// and the debug status text they read and write.
#pragma once

#include <memory>

#include "monitors/live/monitor_window.h"

namespace shell {

class Application;

std::unique_ptr<monitors::LiveMonitorHost> makeLiveMonitorHost(Application& app);

} // namespace shell
