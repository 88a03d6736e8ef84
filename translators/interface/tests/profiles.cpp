/*
 * Looks up by translator name what the conformance suite should expect, as a Profile built afresh
 * on each call. Five translators share one builder that lists the exports answering -1 for a bad
 * handle; the others fill in their own list or leave it empty. Profiles of translators that write
 * set writes, and the suite then makes its sample through the translator, while the two that only
 * read supply makeSample instead. An unknown name gives no profile, so a new translator needs a
 * branch in findProfile before the suite can test it.
 */
#include "profiles.h"

#include "fixtures.h"
#include "ovix_writer.h"
#include "sample_files.h"

namespace conformance {

namespace {

// Exports that answer -1 for a bad handle in the translator framework.
Profile framework(const std::string& name, int32_t tableSize,
                  std::array<int32_t, 10> capabilities) {
    Profile p;
    p.name = name;
    p.tableSize = tableSize;
    // An export left out of this list is expected to answer 0: GetChannelType must give -1 here,
    // but GetNumberOfChannels 0.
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
    // A longer list than framework's: the channel count, the buffer reads and several writing
    // calls must answer -1 here too.
    for (const char* e :
         {"GetNumberOfChannels", "GetChannelNumFromChannelName", "GetChannelType",
          "GetCurrentDataMode", "GetNoOfDimensions", "GetNumberOfPoints", "GetBinsInDimension",
          "GetChannelBits", "Get4ByteScaledBuffer", "Get8ByteScaledBuffer",
          "GetBurstPreTriggerLength", "AddBurst", "OpenFastPlot", "AddLogicalChannel",
          "PutCurrentDataMode", "Put4ByteScaledBuffer"})
        p.badHandleValues[e] = -1;
    p.capabilities = {3, 7, 3, 1, 6, 0, 1, 0, 0, 1};
    p.writes = true;
    p.keepsNamesAndKeywords = true;
    p.extension = ".quf";
    return p;
}

} // namespace

std::optional<Profile> findProfile(const std::string& name) {
    // The framework translators: the capabilities an old record of 0 (or any
    // value but 1 and 3 in the first word) gives.
    if (name == "ascii") {
        // With 101 slots the valid handles run from 0 to 100.
        Profile p = framework(name, 101, {1, 1, 0, 1, 7, 0, 0, 8192, 0, 0});
        p.writes = p.keepsNamesAndKeywords = true;
        p.extension = ".txt";
        return p;
    }
    if (name == "rpc") {
        Profile p = framework(name, 101, {1, 1, 0, 1, 2, 0, 0, 100, 2048, 0});
        p.writes = true;
        p.extension = ".rsp";
        return p;
    }
    if (name == "mdas") {
        Profile p = framework(name, 51, {1, 1, 0, 1, 2, 0, 0, 32, 1, 0});
        p.writes = true;
        p.extension = ".TH";
        return p;
    }
    if (name == "wav") {
        Profile p = framework(name, 51, {1, 1, 0, 1, 2, 0, 0, 2, 1, 0});
        p.writes = true;
        p.extension = ".wav";
        return p;
    }
    if (name == "brivo") {
        Profile p = framework(name, 5001, {1, 1, 1, 1, 2, 0, 0, 1, 0, 0});
        p.writes = true;
        p.extension = ".dac";
        return p;
    }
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
        // With writes left false the suite makes no file through the translator, so this hook
        // writes one to the path it is given.
        p.makeSample = [](const std::string& path) { quvtest::writeMixedSample(path); };
        return p;
    }
    if (name == "matlab") {
        // A table of 256 slots whose every export checks its handle.
        Profile p;
        p.name = name;
        p.tableSize = 256;
        // These ten words repeat the ones the MATLAB GetOutputCapabilities fills in; a change to
        // one needs the same change in the other.
        p.capabilities = {1, 1, 0, 0, 0, 0, 0, 256, 0, 1};
        p.badHandleValues["AddLogicalChannel"] = -1;
        // Its list names are compared exactly, and a cut list answers 0.
        p.fileKeywordList = "DM_AllFileKeywords";
        p.channelKeywordList = "DM_AllChannelKeywords";
        p.cutListAnswersZero = true;
        p.writes = true;
        p.extension = ".mat";
        return p;
    }
    if (name == "ovix") {
        // Counted handles, checked by every export; it reads only.
        Profile p;
        // tableSize keeps its default of 0, which marks the handles as counted, and the empty
        // failure list means 0 is expected for any bad handle.
        p.name = name;
        p.extension = ".dat";
        p.makeSample = [](const std::string& path) {
            ovix_test::writeFile(path, ovix_test::buildOvix(ovix_test::multiRunSpec()));
        };
        return p;
    }
    return std::nullopt;
}

} // namespace conformance
