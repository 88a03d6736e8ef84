#include "backward_spool_writer.h"

#include <algorithm>

namespace morvath {

bool BackwardSpoolWriter::CreateChannel(const std::string& dataModeType, bool complex) {
    if (!inPlace_)
        values_->clear();
    end_ = placeholders_ = 0;
    backward_ = false;
    return target_.CreateChannel(dataModeType, complex);
}

bool BackwardSpoolWriter::WriteHeader(int32_t points) {
    const std::size_t size = points > 0 ? static_cast<std::size_t>(points) : 0;
    // In place the values are still the backward pass's input: they are
    // overwritten block by block, and zeroed at the end where no block came.
    if (inPlace_)
        values_->resize(size);
    else
        values_->assign(size, 0.0f);
    end_ = values_->size();
    return target_.WriteHeader(points);
}

bool BackwardSpoolWriter::WriteData(const std::vector<double>& values) {
    if (backward_)
        return target_.WriteData(values);
    if (values.empty() || placeholders_ + values.size() > values_->size())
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
                   values_->begin() + static_cast<std::ptrdiff_t>(end_),
                   [](double v) { return static_cast<float>(v); });
    return true;
}

bool BackwardSpoolWriter::FinishChannel() {
    std::vector<float>& values = *values_;
    std::fill(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(end_), 0.0f);
    // The values go in order, in blocks; the target records their range.
    constexpr std::size_t kBlock = 65536;
    for (std::size_t at = 0; at < values.size(); at += kBlock) {
        const std::size_t count = std::min(kBlock, values.size() - at);
        if (!target_.WriteFloatData(values.data() + at, count))
            return false;
    }
    values.clear();
    values.shrink_to_fit();
    return target_.FinishChannel();
}

} // namespace morvath
