/*
 * Answers channel properties by asking the kernel at each call, and serves samples from a window
 * of floats held in memory. SeekData moves cursor_, ReadFloats copies from the window at cursor_,
 * and Fetch refills the window when cursor_ lies outside it. The three share a record of where the
 * kernel stands, so a kernel seek is made only when that position is unknown or differs from the
 * one wanted. Failed property reads give an empty text, zero, -1 or false, depending on the
 * method.
 */
#include "kelo_input_channel.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace morvath {

std::string ObjectText(KeloHandle object, const char* key) {
    char* text = nullptr;
    if (!keloObjectGetNewString(object, key, nullptr, -1, &text))
        return "";
    // Owns the kernel's string from here on, so it is released even if building the std::string
    // throws. The deleter is not called for a null pointer.
    std::unique_ptr<char, void (*)(char*)> owned(text, keloObjectDeleteString);
    return text ? std::string(text) : std::string();
}

// Two steps: the axis object is fetched by its index in "Dimensions", then its text is read. Index
// 0 is the x axis and 1 the value axis.
std::string KeloInputChannel::DimensionText(int32_t dimension, const char* key) const {
    KeloHandle axis = 0;
    if (!keloObjectGetObject(channel_, "Dimensions", nullptr, dimension, &axis) || axis == 0)
        return "";
    return ObjectText(axis, key);
}

bool KeloInputChannel::DimensionDouble(int32_t dimension, const char* key, double& value) const {
    KeloHandle axis = 0;
    if (!keloObjectGetObject(channel_, "Dimensions", nullptr, dimension, &axis) || axis == 0)
        return false;
    return keloObjectGetDouble(axis, key, nullptr, -1, &value) != 0;
}

std::string KeloInputChannel::GetName() const {
    return ObjectText(channel_, "ChanName");
}
std::string KeloInputChannel::GetLabel() const {
    return DimensionText(1, "AxisLabel");
}
std::string KeloInputChannel::GetUnits() const {
    return DimensionText(1, "AxisUnits");
}
std::string KeloInputChannel::GetXLabel() const {
    return DimensionText(0, "AxisLabel");
}
std::string KeloInputChannel::GetXUnits() const {
    return DimensionText(0, "AxisUnits");
}
std::string KeloInputChannel::GetTextProperty(const std::string& key) const {
    return ObjectText(channel_, key.c_str());
}

// An unreadable count gives 0, the same answer as an empty channel.
int32_t KeloInputChannel::GetNumPoints() const {
    int32_t value = 0;
    return keloObjectGetLong(channel_, "NumPoints", nullptr, -1, &value) ? value : 0;
}

double KeloInputChannel::GetSampleRate() const {
    double value = 0.0;
    return keloObjectGetDouble(channel_, "SampleRate", nullptr, -1, &value) ? value : 0.0;
}

double KeloInputChannel::GetBaseTime() const {
    double value = 0.0;
    return keloObjectGetDouble(channel_, "BaseTime", nullptr, -1, &value) ? value : 0.0;
}

// The bool tells a missing limit from a limit of 0.0.
bool KeloInputChannel::GetUserMin(double& value) const {
    return DimensionDouble(1, "UserMin", value);
}
bool KeloInputChannel::GetUserMax(double& value) const {
    return DimensionDouble(1, "UserMax", value);
}

// Gives -1 when the count cannot be read and 0 for a plain time history, so callers must test for
// a positive number.
int32_t KeloInputChannel::GetNumBursts() const {
    int32_t value = 0;
    if (!keloObjectGetLong(channel_, "NumBursts", nullptr, -1, &value))
        return -1;
    // A plain time history has no bursts, though the file layer may describe
    // its data as one burst; counted as a burst, it could not be read backwards.
    if (value == 1 && ObjectText(channel_, "DataModeType") == "TIMHIS")
        return 0;
    return value;
}

// The check uses the corrected count: a "TIMHIS" channel described as one burst has count 0, so
// even burst 0 starts at 0.0. A count of -1 refuses every index as well.
double KeloInputChannel::GetBurstStartTime(int32_t i) const {
    if (i < 0 || i >= GetNumBursts())
        return 0.0;
    double value = 0.0;
    return keloObjectGetDouble(channel_, "BurstBase", nullptr, i, &value) ? value : 0.0;
}

int32_t KeloInputChannel::GetBurstPreTriggerLength(int32_t i) const {
    int32_t value = 0;
    return keloObjectGetLong(channel_, "BurstPreTriggerLength", nullptr, i, &value) ? value : 0;
}

// Failure is -1 here, which keeps it apart from a burst of 0 points.
int32_t KeloInputChannel::BurstPoints(int32_t i) const {
    int32_t value = 0;
    return keloObjectGetLong(channel_, "BurstPoints", nullptr, i, &value) ? value : -1;
}

namespace {
// Points fetched at once when reading on from the kernel's last read.
constexpr uint32_t kReadAhead = 65536;
} // namespace

// When the kernel refuses the seek, cursor_ stays where it was, and clearing kernelKnown_ makes
// the next Fetch seek again.
bool KeloInputChannel::SeekData(uint32_t point) {
    if (point > static_cast<uint32_t>(INT32_MAX))
        return false;
    // A point in the window, or where the kernel stands, needs no kernel call.
    const uint32_t windowEnd = windowStart_ + static_cast<uint32_t>(window_.size());
    if ((point >= windowStart_ && point < windowEnd) || (kernelKnown_ && point == kernelAt_)) {
        cursor_ = point;
        return true;
    }
    if (keloChannelDataSeek(channel_, static_cast<int32_t>(point), "POSITION_ABSOLUTE") == 0) {
        kernelKnown_ = false;
        return false;
    }
    cursor_ = kernelAt_ = point;
    kernelKnown_ = true;
    readBefore_ = false;
    return true;
}

// Replaces the whole window. Reading blocks of 1024 from point 0, the first call fetches 1024
// points; the second finds the kernel at 1024, right at cursor_, and fetches 65536.
int32_t KeloInputChannel::Fetch(uint32_t n) {
    if (!kernelKnown_ || kernelAt_ != cursor_) {
        if (keloChannelDataSeek(channel_, static_cast<int32_t>(cursor_), "POSITION_ABSOLUTE") ==
            0) {
            kernelKnown_ = false;
            return 0;
        }
        kernelAt_ = cursor_;
        kernelKnown_ = true;
        readBefore_ = false;
    }
    // Reading on from the last read: a whole window. After a seek (the first
    // block, or blocks walked backwards): only what was asked.
    const uint32_t want = readBefore_ ? std::max(n, kReadAhead) : n;
    window_.resize(want);
    const int32_t got =
        keloChannelGetDataFloat(channel_, static_cast<int32_t>(want), window_.data());
    // A negative result counts as 0 and a larger one is cut to the request, so the window never
    // claims points beyond its buffer.
    const uint32_t count = got > 0 ? std::min(static_cast<uint32_t>(got), want) : 0;
    window_.resize(count);
    windowStart_ = cursor_;
    kernelAt_ = cursor_ + count;
    readBefore_ = true;
    return static_cast<int32_t>(count);
}

// May return fewer than n points: the loop goes on after a short fetch and ends only when a fetch
// brings nothing.
int32_t KeloInputChannel::ReadFloats(uint32_t n, float* buffer) {
    if (n == 0 || n > static_cast<uint32_t>(INT32_MAX))
        return 0;
    uint32_t done = 0;
    while (done < n) {
        const uint32_t windowEnd = windowStart_ + static_cast<uint32_t>(window_.size());
        if (cursor_ < windowStart_ || cursor_ >= windowEnd) {
            if (Fetch(n - done) <= 0)
                break;
            continue;
        }
        const uint32_t take = std::min(n - done, windowEnd - cursor_);
        std::copy_n(window_.begin() + (cursor_ - windowStart_), take, buffer + done);
        cursor_ += take;
        done += take;
    }
    return static_cast<int32_t>(done);
}

} // namespace morvath
