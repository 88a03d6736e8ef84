// The scripts' object help: one HTML page made from the type library, so it
// lists exactly what scripts can call. Each class with its description, each
// member with its kind and help string, then the enums with their values.
#pragma once

#include <string>

#include "automation/type_library.h"

namespace automation {

inline constexpr const char* objectHelpTitle = "Tazmero Object Help";

// The kind a script sees: "Method", "Property", "Property (read only)",
// "Property (write only)" or "Event".
std::string memberKind(const Member& member);

std::string objectHelpPage(const TypeLibrary& library);

} // namespace automation
