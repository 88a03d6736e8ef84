// A channel's values as the kernel reads them, from its first point.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "keloapi.h"
#include "objects/channel.h"
#include "vbrt/conversions.h"

namespace shell_test {

inline std::vector<double> channelValues(objects::Channel& c) {
    const int32_t n = vb::CLng(c.property("NumPoints"));
    std::vector<double> v(std::size_t(std::max(n, 0)));
    c.SetPosition(0);
    if (n > 0)
        v.resize(std::size_t(keloChannelGetDataDouble(KeloHandle(c.Handle()), n, v.data())));
    return v;
}

} // namespace shell_test
