// The reader model over libquv: one QuvFileReader per open file, one
// QuvChannelReader per readable channel, with the operations the exports
// answer from.
#pragma once

#include "datamode.h"
#include "keywords.h"
#include "quv_handle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quvreader {

class QuvFileReader;

enum ChannelType : int32_t {
    kTypeNone = 0,
    kTypeSequential = 1, // sequential or burst
    kTypeHistogram = 2,
    kTypeRainflow = 3,
    kTypeMessage = 4,
};

struct QuvBurst {
    double firstRawIndex = 0; // raw dimension 0 at the burst's first row
    double firstPoint = 0;    // its point number in the channel
    double points = 0;
    double preTriggerLength = 0;
    double base = 0; // dimension 0 in engineering units at the first row
};

struct QuvChannelReader {
    QuvFileReader* file = nullptr;
    int32_t dimensionCount = 0;
    int32_t reportedDimensions = 0;
    QuvRef name;
    bool burst = false, histogramKind = false, rainflow = false, message = false;
    int32_t type = kTypeNone;
    QuvRef histogram;
    QuvRef spigot;
    std::vector<QuvBurst> bursts;
    std::vector<double> residue;
    uint32_t points = 0;
    // Seconds between two points: the scale of the time axis (dimension 0).
    double timeScale = 0;
    uint32_t position = 0; // next point; the flat bin cursor of histograms
    uint32_t residueIndex = 0;
    // The block in hand. Its index is kept here, not read back from the
    // record, because leaving the channel clears the output it points into.
    quv_handle output = nullptr;
    const quv_output_record* record = nullptr;
    int64_t block = -1;
    int64_t blockStart = 0;
    int64_t blockRows = 0;
    int64_t messageIndex = 0;
    int32_t pendingSteps = 0;
    QuvKeywordMap keywords;
    bool reseek = false;
    bool valid = true;
    bool burstsBuilt = false;

    bool hasOutput() const { return output != nullptr; }
    void dropOutput() {
        output = nullptr;
        record = nullptr;
    }
    // Leaving the channel: the spigot's output goes, the block is fetched
    // again on the next use.
    void leave();
};

// The fourteen tag names, interned once per file.
struct QuvTagNames {
    QuvTagNames();
    QuvRef description, outputSamples, sampleRate, schema, testCount, blockIndex, burst,
        datamodeType, histogram, message, rainflow, rainflowUnclosedCycles, sequential, yolSetup;
};

class QuvFileReader {
  public:
    ~QuvFileReader(); // Close
    KeloHandle reference = 0;
    QuvRef file;
    int64_t bytes = 0; // the file's size, which bounds what its channels can hold
    std::vector<std::unique_ptr<QuvChannelReader>> channels;
    int32_t current = 0;
    QuvKeywordMap fileKeywords;
    std::unique_ptr<QuvTagNames> names;

    QuvChannelReader& channel() { return *channels[size_t(current)]; }
};

// Open: the reader of the file, or null (the reason is reported on caller).
std::unique_ptr<QuvFileReader> openReader(KeloHandle caller, const std::string& fileName);

// Builds the channel reader of one libquv channel.
std::unique_ptr<QuvChannelReader> buildChannel(QuvFileReader& file, quv_handle channel);

// Positioning and reading (sequential, burst and rainflow channels).
void buildBursts(QuvChannelReader& c);
bool position(QuvChannelReader& c, uint32_t point);
int32_t read(QuvChannelReader& c, int32_t count, int width, void* buffer);

} // namespace quvreader
