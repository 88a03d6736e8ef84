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
    converted_.resize(values.size());
    std::transform(values.begin(), values.end(), converted_.begin(),
                   [](double v) { return static_cast<float>(v); });
    return spool_.Put(end_, converted_.data(), converted_.size());
}

bool BackwardSpoolWriter::FinishChannel() {
    if (!spool_.Flush())
        return false;
    // The values go in order, in blocks; the target records their range.
    constexpr std::size_t kBlock = 65536;
    std::vector<float> block(kBlock);
    for (std::size_t at = 0; at < points_; at += kBlock) {
        const std::size_t count = std::min(kBlock, points_ - at);
        // Points before end_ no block reached.
        const std::size_t zeros = at < end_ ? std::min(count, end_ - at) : 0;
        std::fill_n(block.begin(), zeros, 0.0f);
        if (!spool_.Get(at + zeros, block.data() + zeros, count - zeros) ||
            !target_.WriteFloatData(block.data(), count))
            return false;
        // What went to the file is not read again: its room is freed as the
        // output grows.
        if ((at + count) % SpooledTimeHistory::kBlockPoints == 0)
            spool_.Release(at + count);
    }
    return target_.FinishChannel();
}

} // namespace morvath
