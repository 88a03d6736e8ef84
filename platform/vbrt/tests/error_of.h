// The run-time error number that a piece of code raises; 0 when it raises none.
#pragma once

#include <cstdint>

#include "vbrt/error.h"

inline int32_t errorOf(auto&& body) {
    try {
        body();
    } catch (const vb::Error& e) {
        return e.number();
    }
    return 0;
}
