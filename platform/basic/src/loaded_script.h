// A module the engine has loaded: its syntax tree and the interpreter that
// holds its variables. Procedure objects and event handlers share it, so it
// lives as long as any of them.
#pragma once

#include <memory>

#include "ast.h"
#include "interpreter.h"

namespace basic {

struct LoadedScript {
    std::unique_ptr<Module> module;
    std::unique_ptr<Interpreter> interpreter;
    // An instance in which handlers can run; FreeModule drops it.
    bool instanced = true;
};

} // namespace basic
