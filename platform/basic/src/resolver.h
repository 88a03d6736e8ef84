// Binds every name of a parsed module to what it refers to, gives each
// procedure its slots, evaluates constants, and reports undeclared variables
// under Option Explicit and GoTo labels that do not exist.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ast.h"
#include "interpreter.h"

namespace basic {

// The names outside a module: Err, the host's globals, the built-in functions
// and constants, the type library's constants and the members of objects the
// host made global without a name. False when `key` (folded) is none of them.
bool resolveOuterName(Expr& e, const std::string& key, const std::vector<GlobalObject>& globals);

void resolveModule(Module& module, const std::vector<GlobalObject>& globals,
                   const std::function<vb::Variant(Expr&)>& evaluateConstant);

} // namespace basic
