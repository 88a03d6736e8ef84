// A module the engine has loaded: its syntax tree and the interpreter that
// holds its variables. Procedure objects and event handlers share it, so it
// lives as long as any of them.
#pragma once

#include <cstdint>
#include <memory>

#include "ast.h"
#include "host_services.h"
#include "interpreter.h"

namespace basic {

// Held by whatever can still call a script's procedures (the handlers of its
// forms): when the last holder lets go, the host hears that nothing can
// write for the script's run any more.
struct RunHold {
    std::weak_ptr<HostServices> host;
    std::int64_t run = 0;
    ~RunHold() {
        auto services = host.lock();
        if (services && services->engineAlive && services->events)
            services->events->RunReleased(run);
    }
};

struct LoadedScript {
    std::unique_ptr<Module> module;
    std::unique_ptr<Interpreter> interpreter;
    // An instance in which handlers can run; FreeModule drops it.
    bool instanced = true;
    // The number the host gave the run of the script's Main (0: none).
    std::int64_t run = 0;
    std::weak_ptr<RunHold> callers;

    // A hold on the script's run for a new caller; none when the run has no number.
    std::shared_ptr<RunHold> holdRun(const std::shared_ptr<HostServices>& host) {
        if (run == 0)
            return nullptr;
        auto hold = callers.lock();
        if (!hold) {
            hold = std::make_shared<RunHold>();
            hold->host = host;
            hold->run = run;
            callers = hold;
        }
        return hold;
    }
    // Whether something can still call the script's procedures.
    bool callable() const { return !callers.expired(); }
};

} // namespace basic
