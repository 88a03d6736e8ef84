/*
 * Keeps the installed services in one shared, non-owning pointer; services() may return null,
 * whereas requireServices() raises a VB error.
 */
#include "scripting/scripting_services.h"

#include "vbrt/error.h"

namespace scripting {

namespace {
ScriptingServices* installed = nullptr;
}

ScriptingServices* services() {
    return installed;
}

void setServices(ScriptingServices* s) {
    installed = s;
}

ScriptingServices& requireServices() {
    if (!installed)
        vb::raise(vb::errObjectRequired);
    return *installed;
}

} // namespace scripting
