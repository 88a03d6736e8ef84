// Builds a module's syntax tree from its tokens. Syntax errors raise a
// CompileError with the line.
#pragma once

#include <string_view>

#include "ast.h"

namespace basic {

std::unique_ptr<Module> parseModule(std::string_view source, std::string name);

} // namespace basic
