/* A native library the kernel calls through FFI::Platypus, which calls keloapi
 * again while the outer call is still open. */
#include "keloapi.h"

/* Fails one call on purpose, then shows the next calls still work.
 * Returns 42 when all went as expected, a negative step number otherwise. */
__attribute__((visibility("default"))) int32_t nested_probe(KeloHandle object) {
    int32_t value = -1;
    if (keloObjectGetLong(object, "NoSuchNestedProperty", 0, -1, &value)) return -1;
    if (value != -1) return -2;
    if (!keloObjectSetLong(object, "WinCancelFlag", 0, -1, 0)) return -3;
    if (!keloObjectGetLong(object, "WinCancelFlag", 0, -1, &value) || value != 0) return -4;
    return 42;
}
