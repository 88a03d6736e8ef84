/*
 * Lets live monitors reach the running program: table limits come from the workspace object's
 * properties, the tick count and test status go through the test-control nodes, and messages end
 * in the application's debug status. Workspace and nodes are looked up at each call, so either may
 * be absent when the host is made and turn up later.
 */
#include "shell/live_monitor_host.h"

#include <algorithm>

#include "objects/kelo_api.h"
#include "shell/application.h"
#include "testcontrol/fc_nodes.h"
#include "vbrt/conversions.h"

namespace shell {

namespace {

class ProgramLiveMonitorHost : public monitors::LiveMonitorHost {
  public:
    // Keeps only a reference: the application must outlive the host.
    explicit ProgramLiveMonitorHost(Application& app) : app_(app) {}
    int16_t TableRows() override { return whole("TableRows"); }
    int16_t TableCols() override { return whole("TableCols"); }
    bool MaxMinStream() override {
        KeloHandle w = workspace();
        return w && vb::CBool(objects::modKELOapi::GetPropBool(w, "MaxMinStream", "", -1, false));
    }
    uint32_t TickCount() override {
        return app_.FCNodes ? app_.FCNodes->Host->TickCount() : LiveMonitorHost::TickCount();
    }
    void ShowTestStatus(const std::string& text) override {
        if (app_.FCNodes)
            app_.FCNodes->Module.ShowTestStatus(*app_.FCNodes->Host, text);
    }
    void DebugStatus(const std::string& text) override { app_.DebugStatus(text); }
    // Drawing goes on with the other monitors; the reason is there for
    // whoever has debug messages on, not in a box at every notification.
    void MonitorFailed(const std::string& caption, const std::string& error) override {
        app_.DebugStatus(caption + ": " + error);
    }

  private:
    // 0 while there is no workspace; the readers then answer 0 or false without asking the kernel.
    KeloHandle workspace() { return app_.workspace ? app_.workspace->Handle() : 0; }
    int16_t whole(const char* name) {
        KeloHandle w = workspace();
        const int32_t v = w ? vb::CLng(objects::modKELOapi::GetPropLong(w, name, "", -1, 0)) : 0;
        // Clamped before narrowing: 40000 gives 32767, where a bare cast would give -25536, and -5
        // gives 0.
        return int16_t(std::clamp(v, int32_t(0), int32_t(32767)));
    }
    Application& app_;
};

} // namespace

std::unique_ptr<monitors::LiveMonitorHost> makeLiveMonitorHost(Application& app) {
    return std::make_unique<ProgramLiveMonitorHost>(app);
}

} // namespace shell
