// What the engine's host gives a running script: the message and input
// boxes, the callback behind DoEvents and the request to stop. The engine
// owns it; every interpreter of the engine points at it.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace basic {

class HostUi;
struct Module;

// A class module the engine loaded: the instances of New share its tree.
struct ClassModule {
    std::unique_ptr<Module> module;
    ~ClassModule();
};

struct HostServices : std::enable_shared_from_this<HostServices> {
    HostUi* ui = nullptr; // not owned; none: MsgBox answers vbOK, InputBox its default
    std::function<void()> doEvents;
    // Set by requestStop, possibly from another thread or a signal handler;
    // checked before every statement, so it must stay a plain flag.
    std::atomic<bool> stopRequested{false};
    // What instances of class modules need after the script that made them:
    // they hold these services, not the engine.
    std::function<void(const std::string&)> output;
    std::map<std::string, std::shared_ptr<ClassModule>> classes; // by lower-case name
    bool engineAlive = true;
};

} // namespace basic
