// keloapi, found by name at run time as the kernel's loaded copy: the
// library reports and reads the caller's folders through it, and still loads
// (quietly) where no keloapi is present.
#pragma once

#include <cstdint>
#include <string>

namespace ovix_exports {

using KeloHandle = uint32_t;

void reportError(KeloHandle object, const std::string& text);
// The caller's root property "AppDataDir"; empty when it cannot be read.
std::string appDataDir(KeloHandle caller);
KeloHandle keepReference(KeloHandle object);
void tossReference(KeloHandle object);

} // namespace ovix_exports
