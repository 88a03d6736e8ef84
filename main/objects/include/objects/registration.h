// Registers the public classes and enums of the object layer in a type library.
#pragma once

#include "automation/type_library.h"

namespace objects {

// keloObject, keloCollection, Channel, ChannelsCollection, Random, AAAClassNamer and the
// enums tzChannelTypes, tzWriteModes and W32F_Errors.
void registerObjectClasses(automation::TypeLibrary& library);

} // namespace objects
