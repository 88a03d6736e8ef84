/*
 * Keeps one context for the whole process, made on first use, and raises an error when its shell
 * is missing.
 */
#include "objects/object_context.h"

#include "automation/type_library.h"

namespace objects {

ObjectContext& context() {
    static ObjectContext instance;
    return instance;
}

ShellServices& shell() {
    if (!context().shell)
        automation::raiseError(automation::objectErrorBase + 1, "Tazmero",
                               "No shell services are installed.");
    return *context().shell;
}

} // namespace objects
