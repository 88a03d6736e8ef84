// Plot and PlotsCollection as classes of the type library.
#pragma once

#include "automation/type_library.h"

namespace plots {

void registerPlotClasses(automation::TypeLibrary& library);

} // namespace plots
