#include "profiles.h"

namespace conformance {

namespace {

// Exports that answer -1 for a bad handle in the translator framework.
Profile framework(const std::string& name, int32_t tableSize,
                  std::array<int32_t, 10> capabilities) {
    Profile p;
    p.name = name;
    p.tableSize = tableSize;
    for (const char* e :
         {"GetChannelType", "GetNoOfDimensions", "GetBinsInDimension", "GetCurrentDataMode",
          "GetNumberOfPoints", "GetChannelBits", "AddLogicalChannel"})
        p.badHandleValues[e] = -1;
    p.capabilities = capabilities;
    return p;
}

Profile vesk() {
    Profile p;
    p.name = "vesk";
    p.tableSize = 1024;
    for (const char* e :
         {"GetNumberOfChannels", "GetChannelNumFromChannelName", "GetChannelType",
          "GetCurrentDataMode", "GetNoOfDimensions", "GetNumberOfPoints", "GetBinsInDimension",
          "GetChannelBits", "Get4ByteScaledBuffer", "Get8ByteScaledBuffer",
          "GetBurstPreTriggerLength", "AddBurst", "OpenFastPlot", "AddLogicalChannel",
          "PutCurrentDataMode", "Put4ByteScaledBuffer"})
        p.badHandleValues[e] = -1;
    p.capabilities = {3, 7, 3, 1, 6, 0, 1, 0, 0, 1};
    p.writes = true;
    p.extension = ".quf";
    return p;
}

// Translators whose handles are not slots of a table (or are not checked):
// only what needs no handle is tried.
Profile unchecked(const std::string& name, std::array<int32_t, 10> capabilities) {
    Profile p;
    p.name = name;
    p.capabilities = capabilities;
    return p;
}

} // namespace

std::optional<Profile> findProfile(const std::string& name) {
    // The framework translators: the capabilities an old record of 0 (or any
    // value but 1 and 3 in the first word) gives.
    if (name == "ascii") {
        Profile p = framework(name, 101, {1, 1, 0, 1, 7, 0, 0, 8192, 0, 0});
        p.writes = true;
        p.extension = ".txt";
        return p;
    }
    if (name == "rpc")
        return framework(name, 101, {1, 1, 0, 1, 2, 0, 0, 100, 2048, 0});
    if (name == "mdas")
        return framework(name, 51, {1, 1, 0, 1, 2, 0, 0, 32, 1, 0});
    if (name == "wav")
        return framework(name, 51, {1, 1, 0, 1, 2, 0, 0, 2, 1, 0});
    if (name == "brivo")
        return framework(name, 5001, {1, 1, 1, 1, 2, 0, 0, 1, 0, 0});
    if (name == "vesk")
        return vesk();
    if (name == "quv") {
        // Checked slots of its own table; it reads only.
        Profile p;
        p.name = "quv";
        p.tableSize = 1024;
        for (const char* e : {"GetNumberOfChannels", "GetChannelType", "GetCurrentDataMode",
                              "GetNoOfDimensions", "GetNumberOfPoints", "GetBinsInDimension",
                              "GetChannelBits", "Get4ByteScaledBuffer", "Get8ByteScaledBuffer"})
            p.badHandleValues[e] = -1;
        p.extension = ".quv";
        return p;
    }
    if (name == "matlab")
        return unchecked(name, {1, 1, 0, 0, 0, 0, 0, 256, 0, 1});
    if (name == "ovix")
        return unchecked(name, {});
    return std::nullopt;
}

} // namespace conformance
