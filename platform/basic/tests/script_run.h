// An engine whose printed output the test reads back.
#pragma once

#include <string>

#include "basic/engine.h"

struct ScriptRun {
    basic::Engine engine;
    std::string output;
    ScriptRun() {
        engine.setOutput([this](const std::string& t) { output += t; });
    }
};
