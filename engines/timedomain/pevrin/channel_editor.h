// Pevrin's editor: copies every input channel into the output file and, inside
// the segments the analysis object lists, deletes samples, sets them, scales
// and offsets them, draws a straight line over them, or inserts the data of
// the clipboard channel.
#pragma once

#include <keloapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "channel_edit.h"
#include "kelo_handles.h"

namespace timedomain {

class ChannelEditor {
  public:
    explicit ChannelEditor(KeloHandle analysis);
    ChannelEditor(const ChannelEditor&) = delete;
    ChannelEditor& operator=(const ChannelEditor&) = delete;

    bool healthy() const { return state_ == 1; }
    bool run();

  private:
    bool error(const std::string& text);
    bool propertyError(const char* name);
    bool readSegment(int32_t i, int32_t segmentCount);
    bool checkInputs();
    bool writeHeaders();
    void editChannel(int32_t q);
    bool readOne(KeloHandle channel, int32_t scan, float& value);
    void writeData(KeloHandle output, int32_t count, const float* data);
    void insertClipboard(KeloHandle output);

    int32_t state_ = 1;
    KeloHandle analysis_;
    KeloHandle root_ = 0;
    KeloHandle clipboard_ = 0; // borrowed
    std::string outputFile_;
    std::vector<KeloHandle> inputs_; // borrowed
    std::vector<OwnedHandle> outputs_;
    std::vector<EditSegment> segments_;
};

} // namespace timedomain
