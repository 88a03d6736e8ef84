// The root of every calculator: a progress callback and the user's stop answer.
#pragma once

#include <cstdint>

namespace morvath {

// Called with the fraction done (0 to 1); nonzero = go on, 0 = stop.
using ProgressCallback = int32_t (*)(double fraction);

class ProgressReporter {
  public:
    virtual ~ProgressReporter() = default;
    virtual void SetProgressCallback(ProgressCallback callback) { callback_ = callback; }
    virtual void SetCallbackWord(int32_t word) { callbackWord_ = word; }
    virtual void ReportProgress(double fraction) {
        if (callback_)
            keepGoing_ = static_cast<uint8_t>(callback_(fraction) & 0xff);
    }
    virtual bool StopRequested() const { return keepGoing_ == 0; }
    virtual void Reset() {}

  private:
    ProgressCallback callback_ = nullptr;
    int32_t callbackWord_ = 0;
    uint8_t keepGoing_ = 1;
};

} // namespace morvath
