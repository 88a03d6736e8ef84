// The input channel of a fatigue analysis read through keloapi: the channel's
// properties into the core reader, its first data column as a sample source,
// and a rainflow-matrix channel as a list of cells.
#pragma once

#include "input_history.h"
#include "keloapi.h"

#include <vector>

namespace fatigue {

class ChannelSource : public SampleSource {
  public:
    void Attach(KeloHandle channel, int32_t dimensions);
    bool Seek(int32_t point) override;
    int32_t Read(int32_t count, float* values) override;

  private:
    KeloHandle channel_ = 0;
    int32_t columns_ = 1;
    std::vector<float> raw_;
};

// OpenInput of the reader: a null channel gives the constant-amplitude cycle.
// Reports why a histogram channel is refused.
bool OpenInput(cls_datachan& reader, ChannelSource& source, KeloHandle channel);

// The nonzero cells and bin limits of the reader's rainflow-matrix channel.
bool ReadRainflowMatrix(KeloHandle channel, const cls_datachan& reader, RainflowMatrix& matrix);

} // namespace fatigue
