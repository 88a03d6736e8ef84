#include "backward_spool_writer.h"

#include <algorithm>

namespace morvath {

bool BackwardSpoolWriter::CreateChannel(const std::string& dataModeType, bool complex) {
    values_.clear();
    end_ = placeholders_ = 0;
    backward_ = false;
    return target_.CreateChannel(dataModeType, complex);
}

bool BackwardSpoolWriter::WriteHeader(int32_t points) {
    values_.assign(points > 0 ? static_cast<std::size_t>(points) : 0, 0.0f);
    end_ = values_.size();
    return target_.WriteHeader(points);
}

bool BackwardSpoolWriter::WriteData(const std::vector<double>& values) {
    if (backward_)
        return target_.WriteData(values);
    if (values.empty() || placeholders_ + values.size() > values_.size())
        return false;
    placeholders_ += values.size();
    return true;
}

bool BackwardSpoolWriter::WriteDataBackward(const std::vector<double>& values) {
    if (values.empty() || values.size() > end_)
        return false;
    backward_ = true;
    end_ -= values.size();
    std::transform(values.begin(), values.end(),
                   values_.begin() + static_cast<std::ptrdiff_t>(end_),
                   [](double v) { return static_cast<float>(v); });
    return true;
}

bool BackwardSpoolWriter::FinishChannel() {
    // The values go in order, in blocks; the target records their range.
    constexpr std::size_t kBlock = 65536;
    std::vector<double> block;
    for (std::size_t at = 0; at < values_.size(); at += kBlock) {
        const std::size_t count = std::min(kBlock, values_.size() - at);
        block.assign(values_.begin() + static_cast<std::ptrdiff_t>(at),
                     values_.begin() + static_cast<std::ptrdiff_t>(at + count));
        if (!target_.WriteData(block))
            return false;
    }
    values_.clear();
    values_.shrink_to_fit();
    return target_.FinishChannel();
}

} // namespace morvath
