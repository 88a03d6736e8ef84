// What every export does before it reaches the bridge.
#pragma once

#include "keloapi.h"

namespace keloapi {

// A null object handle is refused: only a call with neither object nor package
// evaluates source text, and no export offers that form.
bool requireHandle(KeloHandle handle, const char* exportName);

} // namespace keloapi
