// The input of a fatigue analysis: a time history streamed value by value in
// wrap-around order (starting and ending at its largest value, so every cycle
// closes), a constant-amplitude cycle when there is no channel, or a rainflow
// matrix loaded into a cycle histogram. The values come from a SampleSource,
// which the engine implements over its input channel.
#pragma once

#include "histogram.h"
#include "progress_sink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fatigue {

// The first data column of a channel, read in blocks from a position.
class SampleSource {
  public:
    virtual ~SampleSource() = default;
    // Next read starts at this point, counted from 0.
    virtual bool Seek(int32_t point) = 0;
    // Reads up to `count` values; returns how many were read (0 at the end).
    virtual int32_t Read(int32_t count, float* values) = 0;
};

// One nonzero cell of a rainflow-matrix channel, with its 1-based bin indices.
struct MatrixCell {
    double value;
    int32_t i;
    int32_t j;
};

// A rainflow-matrix channel as the reader loads it.
struct RainflowMatrix {
    int32_t layout = 0;          // 1 RF_RangeOnly, 2 RF_RangeMean, 3 RF_ToFrom
    std::vector<double> middle0; // "MiddleBinLimits" of dimension 0, entries 1..n
    std::vector<double> middle1; // of dimension 1
    std::vector<MatrixCell> cells;
};

class cls_datachan {
  public:
    // Values of one read from the source. Each read crosses into the kernel at
    // a fixed cost, so blocks are large: a 10^7-point history then costs a few
    // hundred reads a pass rather than thousands.
    static constexpr int32_t kReadBlockValues = 65536;

    // No channel: the three-value constant-amplitude history.
    void OpenConstantAmplitude();
    // A time history of `pointCount` points read through `source` (not owned).
    bool OpenHistory(SampleSource* source, int32_t points, int32_t dimensions);
    void CloseInput();

    // Both false only when the user stopped the run through `progress`.
    bool Find_Largest_Data(ProgressSink& progress = SilentProgress());
    void InitWrapAround(int32_t start);
    // True when the pass has ended; otherwise the next scaled value. Runs once
    // per sample: a value of the block already read is taken here, reads and
    // the wrap to the first point out of line.
    bool NoMoreWrapAround(float& value) {
        if (bufferSlot != 0 && valuesDelivered < valuesToDeliver && position < lastPoint) {
            valuesDelivered += 1;
            value = Scaled(buffer_[bufferSlot]);
            if (++bufferSlot == bufferPoints)
                bufferSlot = 0;
            position += 1;
            return false;
        }
        return NextWrapAroundValue(value);
    }
    // The next values of the pass, up to `limit` of them, into `values`: the
    // values NoMoreWrapAround would give, in its order and with the same
    // effect on the reader. 0 when the pass has ended. A call reads from the
    // source or wraps to the first point only for its first value, so the
    // end of the pass is met at the same place as value by value.
    int32_t NextWrapAroundValues(float* values, int32_t limit);
    // Fills a cycle histogram from a matrix; sets binOverflow when a cell lies
    // outside the bins (it is dropped).
    bool LoadHistogram(cls_histogram& histogram, const RainflowMatrix& matrix, bool& binOverflow,
                       ProgressSink& progress = SilentProgress());

    SampleSource* source = nullptr;
    std::string filePath;
    std::string kind; // "TH" or "RF"
    std::string channelType = "SEQUENTIAL";
    std::string channelName;
    int32_t channelNumber = 1;
    int32_t dimensions = 2;
    float sampleRate = 1.0f;
    float maximum = 10000.0f;
    float minimum = -10000.0f;
    float constantFirst = 0;
    float constantSecond = 0;
    std::string axisLabel;
    std::string axisUnits;
    std::string testTitle;
    int32_t pointCount = 0;
    int32_t minimumIndex = 0;
    int32_t maximumIndex = 0;
    int32_t largestIndex = 0;
    int32_t firstPoint = 1;
    int32_t lastPoint = 0;
    int16_t layout = 0;
    std::string timeSliceText;
    int32_t rangeBins = 50;
    int32_t meanBins = 50;
    int32_t bufferPoints = 2500;
    double RunTime = 1e50;
    double AcqTime = 1e50;
    float duration = 0;
    float hoursPerPass = 0;
    int32_t position = 0;
    int32_t valuesToDeliver = 0;
    int32_t valuesDelivered = 0;
    int32_t bufferSlot = 0; // next value of the buffer; 0: read the next block
    float scale = 1.0f;
    float offset = 0.0f;

  private:
    bool NextWrapAroundValue(float& value);
    float Scaled(float stored) const { return scale * stored + offset; }
    // Whether a value of the block lies above `high` or below `low`: most
    // blocks of a long history hold no new extreme and need no search.
    bool MayHoldExtreme(const float* stored, int32_t count, float high, float low) const;
    std::vector<float> buffer_;
};

} // namespace fatigue
