// Golden Quf files: each scenario writes a file through the file model, gives
// the records the layout prescribes for exactly those calls (built by hand),
// reads the file back, and says what a prefix of the file must still yield.
#pragma once

#include "quf_builder.h"
#include "quf_file.h"

#include <functional>
#include <string>
#include <vector>

namespace quftest {

struct ExpectedRecord {
    std::string name;
    uint32_t at = 0;
    qufbuild::Bytes bytes;
    uint32_t end() const { return at + uint32_t(bytes.size()); }
};

struct GoldenScenario {
    std::string name;
    // The calls, on a file that create() has just made.
    std::function<void(quf::QufFile&)> write;
    std::vector<ExpectedRecord> records;
    // The values of channel 1 in reading order (counts for a histogram).
    std::vector<float> values;
    // Read back everything the scenario wrote; the file is open for reading.
    std::function<void(quf::QufFile&)> readBack;
    // Values of channel 1 that a prefix of the file of this many bytes must
    // still deliver: all of them once every record of the channel is complete.
    std::function<size_t(uint32_t cut)> readableValues;
    uint32_t size() const;
};

std::vector<GoldenScenario> goldenScenarios();

} // namespace quftest
