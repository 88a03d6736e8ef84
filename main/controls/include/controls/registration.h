// Registers the script classes of the controls and the object editors.
#pragma once

#include "automation/type_library.h"

namespace controls {

void registerControlClasses(automation::TypeLibrary& library);

} // namespace controls
