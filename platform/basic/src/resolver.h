// Binds every name of a parsed module to what it refers to, gives each
// procedure its slots, evaluates constants, and reports undeclared variables
// under Option Explicit and GoTo labels that do not exist.
#pragma once

#include <functional>
#include <vector>

#include "ast.h"
#include "interpreter.h"

namespace basic {

void resolveModule(Module& module, const std::vector<GlobalObject>& globals,
                   const std::function<vb::Variant(Expr&)>& evaluateConstant);

} // namespace basic
