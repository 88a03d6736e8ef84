// Plot, PlotsCollection, TextWin, TextWinsCollection, Table and
// TablesCollection as classes of the type library.
#pragma once

#include "automation/type_library.h"

namespace plots {

void registerPlotClasses(automation::TypeLibrary& library);

} // namespace plots
