/* A native library the kernel calls through FFI::Platypus, which calls keloapi
 * again while the outer call is still open. */
#include <stdio.h>

#include "keloapi.h"

/* Fails one call on purpose, then shows the next calls still work.
 * Returns 42 when all went as expected, a negative step number otherwise. */
__attribute__((visibility("default"))) int32_t nested_probe(KeloHandle object) {
    int32_t value = -1;
    if (keloObjectGetLong(object, "NoSuchNestedProperty", 0, -1, &value))
        return -1;
    if (value != -1)
        return -2;
    if (!keloObjectSetLong(object, "WinCancelFlag", 0, -1, 0))
        return -3;
    if (!keloObjectGetLong(object, "WinCancelFlag", 0, -1, &value) || value != 0)
        return -4;
    return 42;
}

/* An engine export as the kernel's analysis objects call it: the handle of the
 * analysis object in, nonzero out on success. Writes what it saw into
 * "ResultString" so the caller can tell it ran on the right object. */
__attribute__((visibility("default"))) int32_t ProbeEngine(KeloHandle analysis) {
    double gain = 0;
    if (!keloObjectGetDouble(analysis, "Gain", 0, -1, &gain))
        return 0;
    if (gain < 0)
        return keloObjectError(analysis, "ProbeEngine: the gain is below 0.");
    char text[64];
    snprintf(text, sizeof text, "gain %.2f", gain);
    return keloObjectSetCString(analysis, "ResultString", 0, -1, text);
}
