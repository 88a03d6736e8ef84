// A sample source over values held in memory, for the tests.
#pragma once

#include "input_history.h"

#include <algorithm>
#include <vector>

namespace fatigue {

class VectorSource : public SampleSource {
  public:
    explicit VectorSource(std::vector<float> values) : values_(std::move(values)) {}
    bool Seek(int32_t point) override {
        next_ = point;
        // The position just past the last value is accepted; a Read from there returns 0 points.
        return point >= 0 && point <= static_cast<int32_t>(values_.size());
    }
    int32_t Read(int32_t count, float* out) override {
        // With five values and next_ at 3, a request for 4 points is cut to the 2 left, and the
        // following Read returns 0.
        int32_t n = std::max(0, std::min<int32_t>(count, int32_t(values_.size()) - next_));
        std::copy_n(values_.begin() + next_, n, out);
        next_ += n;
        return n;
    }

  private:
    std::vector<float> values_;
    int32_t next_ = 0;
};

} // namespace fatigue
