#include "backward_spool_writer.h"

#include <algorithm>

namespace morvath {

bool BackwardSpoolWriter::CreateChannel(const std::string& dataModeType, bool complex) {
    points_ = end_ = placeholders_ = 0;
    backward_ = false;
    return target_.CreateChannel(dataModeType, complex);
}

bool BackwardSpoolWriter::WriteHeader(int32_t points) {
    const std::size_t size = points > 0 ? static_cast<std::size_t>(points) : 0;
    // The blocks land on the spool's points: a channel longer than the
    // spool would put them where no forward value is.
    if (size > spool_.Points())
        return false;
    points_ = end_ = size;
    return target_.WriteHeader(points);
}

bool BackwardSpoolWriter::WriteData(const std::vector<double>& values) {
    if (backward_)
        return target_.WriteData(values);
    if (values.empty() || placeholders_ + values.size() > points_)
        return false;
    placeholders_ += values.size();
    return true;
}

bool BackwardSpoolWriter::WriteDataBackward(const std::vector<double>& values) {
    if (values.empty() || values.size() > end_)
        return false;
    backward_ = true;
    end_ -= values.size();
    return spool_.Put(end_, values.data(), values.size());
}

bool BackwardSpoolWriter::FinishChannel() {
    if (!spool_.Flush())
        return false;
    // The values go in order, in blocks, straight from the spool's block;
    // the target records their range.
    const std::size_t block = std::min<std::size_t>(65536, spool_.BlockPoints());
    std::vector<float> unreached;
    for (std::size_t at = 0; at < points_; at += block) {
        const std::size_t count = std::min(block, points_ - at);
        const float* values = nullptr;
        if (at < end_) {
            // Points before end_ no block reached: zeros.
            const std::size_t zeros = std::min(count, end_ - at);
            unreached.assign(count, 0.0f);
            if (!spool_.Get(at + zeros, unreached.data() + zeros, count - zeros))
                return false;
            values = unreached.data();
        } else if (!(values = spool_.View(at, count))) {
            return false;
        }
        if (!target_.WriteFloatData(values, count))
            return false;
        // What went to the file is not read again: its room is freed as the
        // output grows.
        if ((at + count) % spool_.BlockPoints() == 0)
            spool_.Release(at + count);
    }
    return target_.FinishChannel();
}

} // namespace morvath
