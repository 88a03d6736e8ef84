// A channel of a data file read through keloapi, as the program reads it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "keloapi.h"
#include "objects/channels_collection.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"

struct ChannelData {
    std::string name;
    int32_t points = 0;
    double rate = 0, base = 0;
    std::vector<double> values;
};

// Channel n of a data file; no points when it cannot be read.
inline ChannelData readChannel(const std::string& path, int32_t n) {
    namespace api = objects::modKELOapi;
    ChannelData c;
    const KeloHandle h = keloChannelOpen(objects::context().root, path.c_str(), n);
    if (!h)
        return c;
    c.name = vb::CStr(api::GetPropString(h, "ChanName", "", -1, ""));
    c.points = vb::CLng(api::GetPropLong(h, "NumPoints", "", -1, int32_t(0)));
    c.rate = vb::CDbl(api::GetPropDouble(h, "SampleRate", "", -1, 0.0));
    c.base = vb::CDbl(api::GetPropDouble(h, "BaseTime", "", -1, 0.0));
    c.values.resize(std::size_t(std::max(c.points, 0)));
    if (c.points > 0)
        c.values.resize(std::size_t(keloChannelGetDataDouble(h, c.points, c.values.data())));
    keloObjectDelete(h);
    return c;
}

// The channels a data file gives the channel list; 0 when it is refused.
inline int32_t channelCount(const std::string& path) {
    objects::ChannelsCollection list;
    list.Init();
    list.AddFile(path);
    return list.Count();
}
