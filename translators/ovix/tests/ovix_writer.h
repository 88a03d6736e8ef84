// Builds Ovix files for tests from the record and data layouts the reader
// knows: a setup part per run (prefix, version, test header, transducer
// channels, data groups, data headers, limits) followed by that run's data
// records. Byte-level helpers let tests frame records of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ovix_test {

using Bytes = std::vector<uint8_t>;

// Little-endian appends and the record frame.
void putU8(Bytes& b, uint8_t v);
void putU16(Bytes& b, uint16_t v);
void putU32(Bytes& b, uint32_t v);
void putReal6(Bytes& b, double v);
// A short string of capacity: length byte and capacity bytes.
void putText(Bytes& b, const std::string& text, size_t capacity);
void putZeros(Bytes& b, size_t n);
// id, then size (4 + 4 x branches + data), branch count, branch words, data.
void putRecord(Bytes& b, uint16_t id, const Bytes& data, int branches = 0);
// A record body without an id (the details that follow a record).
void putBody(Bytes& b, const Bytes& data, int branches = 0);
// Writes bytes to path (the test's own folder).
void writeFile(const std::string& path, const Bytes& bytes);

struct ChannelSpec {
    int number = 1;
    uint16_t moduleType = 2;
    std::string units = "ue";
    std::string description = "gauge";
    std::string name = "NoName";
    double userMax = 1000, userMin = -1000;
    double offset = 0, scale = 1;
    uint16_t dataType = 3;
    Bytes moduleDetails; // empty: zeros of the module's length
};

struct AxisSpec {
    uint16_t channel = 1;
    uint16_t bins = 10;
    uint8_t edgeKind = 1;
    std::vector<double> edges; // edge kind 2: edges of bins 1..
};

struct BurstSpec {
    uint64_t triggerCounter = 0;
    uint16_t writeIndex = 1;
    // Scans in the order they are read (oldest pre-trigger scan first), each
    // one raw value per listed channel.
    std::vector<std::vector<double>> scans;
    bool skippedMarker = false; // the header reads as -1 (a record to skip)
    bool ringOrder = false;     // scans are given as stored, ring scan 1 first
};

struct GroupRunData {
    // Sequences: raw values, one row per scan, one column per listed channel.
    std::vector<std::vector<double>> scans;
    std::vector<BurstSpec> bursts;
    // Histograms: the counts of every cell and the residual (rainflow).
    std::vector<uint64_t> counts;
    std::vector<uint8_t> residual; // bin indices, oldest first
    uint8_t residualStart = 0;     // 0-based ring start as the unit stores it
    // Override the data header's record count or scans in the last record
    // (-1: as written).
    int records = -1;
    int scansInLast = -1;
};

struct GroupSpec {
    uint16_t type = 2;
    uint16_t id = 1;
    bool inUse = true;
    bool compressed = false;
    uint16_t rateDivisor = 1;
    std::string name = "NoName";
    uint8_t triggerMode = 4;
    std::string triggerCondition;
    std::vector<uint16_t> channels;
    double hysteresis = 0;
    uint16_t scansPerBurst = 0, preTriggerScans = 0;
    uint8_t countWidth = 4;
    std::vector<AxisSpec> axes;
    uint16_t rainflowChannel = 1;
    uint16_t matrixForm = 1;
};

struct RunSpec {
    std::vector<GroupRunData> groups; // one per GroupSpec
    uint64_t scans = 0;
    uint8_t markedGroup = 0;
    uint16_t runNumber = 0;
    std::string rtcStart = "None", rtcEnd = "None";
};

struct FileSpec {
    bool prefix = false;
    std::string origin = "Ostrel 2";
    uint32_t base = 0;         // positions are file offsets plus base
    uint16_t limitsOffset = 0; // data positions carry it as well
    uint16_t formatVersion = 300;
    std::string dateTime = "07/04/96 02:05:09 PM";
    std::string operatorName = "JS";
    std::string title = "Test title";
    uint8_t rateCode = 38; // 100 Hz
    std::vector<ChannelSpec> channels;
    std::vector<GroupSpec> groups;
    std::vector<RunSpec> runs;
};

Bytes buildOvix(const FileSpec& spec);

// The stored bytes of one raw value of a data type.
void putSample(Bytes& b, uint16_t dataType, double raw);
int sampleBytes(uint16_t dataType);

} // namespace ovix_test
