#include "reversal_detector.h"

#include <cmath>

namespace timedomain {

void ReversalDetector::process(const float* values, int32_t count, double hysteresis,
                               bool lastBlock) {
    reversals_.clear();
    for (int32_t i = 0; i < count; ++i) {
        const double x = values[i];
        const int32_t s = scanBase_ + i;
        switch (state_) {
        case State::NoSample:
            valleyValue_ = peakValue_ = x;
            valleyScan_ = peakScan_ = s;
            state_ = State::Unknown;
            break;
        case State::Unknown:
            if (x > peakValue_) {
                if (x - valleyValue_ > hysteresis) {
                    reversals_.push_back({valleyScan_, valleyValue_});
                    state_ = State::Rising;
                }
                peakValue_ = x;
                peakScan_ = s;
            } else if (x < valleyValue_) {
                if (peakValue_ - x > hysteresis) {
                    reversals_.push_back({peakScan_, peakValue_});
                    state_ = State::Falling;
                }
                valleyValue_ = x;
                valleyScan_ = s;
            }
            break;
        case State::Rising: {
            // The first of equal maxima stays the peak.
            const double d = peakValue_ - x;
            if (d < 0) {
                peakValue_ = x;
                peakScan_ = s;
            } else if (d > hysteresis) {
                reversals_.push_back({peakScan_, peakValue_});
                state_ = State::Falling;
                valleyValue_ = x;
                valleyScan_ = s;
            }
            break;
        }
        case State::Falling: {
            // The last of equal minima becomes the valley.
            const double d = x - valleyValue_;
            if (d <= 0) {
                valleyValue_ = x;
                valleyScan_ = s;
            } else if (d > hysteresis) {
                reversals_.push_back({valleyScan_, valleyValue_});
                state_ = State::Rising;
                peakValue_ = x;
                peakScan_ = s;
            }
            break;
        }
        }
    }
    if (lastBlock && count > 0) {
        const double x = values[count - 1];
        if (state_ == State::Rising && std::fabs(valleyValue_ - x) > hysteresis)
            reversals_.push_back({peakScan_, peakValue_});
        else if (state_ == State::Falling && std::fabs(peakValue_ - x) > hysteresis)
            reversals_.push_back({valleyScan_, valleyValue_});
    }
    scanBase_ += count;
}

} // namespace timedomain
