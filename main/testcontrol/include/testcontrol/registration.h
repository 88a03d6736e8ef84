// Registers the test-control classes, enums and records in a type library.
#pragma once

#include "automation/type_library.h"

namespace testcontrol {

void registerTestControlClasses(automation::TypeLibrary& library);

} // namespace testcontrol
