/*
 * Builds one output channel at a time as a kernel object and sends its header and samples to the
 * file. CreateChannel must succeed before the setters, WriteHeader and the data calls, since they
 * all work on channel_. The real data calls and WriteComplexData widen a running minimum and
 * maximum, which FinishChannel stores on the value axis, so it belongs after the last block.
 * WriteHeader also sets the point count from which WriteDataBackward counts down. Most failures
 * are sent as a warning on the channel and returned as false.
 */
#include "kelo_output_writer.h"

#include "value_range.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace morvath {

// The range starts inverted, minimum above maximum, so the first number replaces both ends and
// FinishChannel can tell that none came. No file is touched before Open.
KeloOutputWriter::KeloOutputWriter(KeloHandle root, std::string fileName, bool append)
    : fileName_(std::move(fileName)), maxValue_(-DBL_MAX), minValue_(DBL_MAX), append_(append),
      root_(root) {}

KeloOutputWriter::~KeloOutputWriter() {
    Close();
}

// Returns false so that a failing step can warn and give up in one statement.
bool KeloOutputWriter::Warn(const char* text) {
    keloObjectWarn(channel_, text);
    return false;
}

bool KeloOutputWriter::Open() {
    // A missing file is no failure: the result is not tested.
    if (!append_)
        keloObjectDeleteFile(root_, fileName_.c_str());
    Close();
    return true;
}

// Setting channel_ to 0 lets Open, CreateChannel and the destructor call this again without
// freeing the object twice.
bool KeloOutputWriter::Close() {
    if (channel_ != 0)
        keloObjectDelete(channel_);
    channel_ = 0;
    return true;
}

bool KeloOutputWriter::CreateChannel(const std::string& dataModeType, bool complex) {
    Close();
    // Each channel records the range of its own values.
    ResetRange();
    headerPoints_ = 0;
    channel_ = keloChannelCreate(root_, dataModeType.c_str(), complex ? 3 : 2);
    // Without a channel there is no object to send a warning on, so this failure is silent.
    if (channel_ == 0)
        return false;
    if (!keloObjectSetCString(channel_, "ChanType", nullptr, -1, "SEQUENTIAL"))
        return Warn("output chantype failed");
    if (!keloObjectSetLong(channel_, "DataModeNum", nullptr, -1, 0))
        return Warn("output datamode failed");
    return true;
}

bool KeloOutputWriter::SetChanName(const std::string& name) {
    if (!keloObjectSetCString(channel_, "ChanName", nullptr, -1, name.c_str()))
        return Warn("chan name type failed");
    return true;
}

bool KeloOutputWriter::SetXScale(double start, double step) {
    if (!keloObjectSetDouble(channel_, "BaseTime", nullptr, -1, start))
        return Warn("datamode type failed");
    // The kernel is given a rate, the inverse of the step: 0.001 becomes 1000. A zero step would
    // divide by zero and is taken as 1.
    if (step == 0.0)
        step = 1.0;
    if (!keloObjectSetDouble(channel_, "SampleRate", nullptr, -1, 1.0 / step))
        return Warn("output sample rate failed");
    return true;
}

// Units go first, and the label is not tried if they fail. A missing axis is reported with the
// units warning.
bool KeloOutputWriter::SetAxisText(int32_t dimension, const std::string& label,
                                   const std::string& units, const char* unitsWarning,
                                   const char* labelWarning) {
    KeloHandle axis = 0;
    if (!keloObjectGetObject(channel_, "Dimensions", nullptr, dimension, &axis) || axis == 0)
        return Warn(unitsWarning);
    if (!keloObjectSetCString(axis, "AxisUnits", nullptr, -1, units.c_str()))
        return Warn(unitsWarning);
    if (!keloObjectSetCString(axis, "AxisLabel", nullptr, -1, label.c_str()))
        return Warn(labelWarning);
    return true;
}

bool KeloOutputWriter::SetXAxisText(const std::string& label, const std::string& units) {
    return SetAxisText(0, label, units, "output set x axis units failed",
                       "output set x axis label failed");
}

bool KeloOutputWriter::SetYAxisText(const std::string& label, const std::string& units) {
    return SetAxisText(1, label, units, "output set y axis units failed",
                       "output set y axis label failed");
}

bool KeloOutputWriter::SetKeyword(const std::string& key, const std::string& value) {
    KeloHandle keywords = 0;
    if (!keloObjectGetObject(channel_, "AllChannelKeywords", nullptr, -1, &keywords) ||
        keywords == 0)
        return Warn("Could not get keyword object");
    if (!keloObjectSetCString(keywords, key.c_str(), nullptr, -1, value.c_str()))
        return Warn("datamode type failed");
    return true;
}

// Without append_, the first header goes out as "WRITE" and later ones as "APPEND", so that
// further channels join the first. The flag drops even if the header fails.
bool KeloOutputWriter::WriteHeader(int32_t points) {
    // Appending, the first channel goes after those of the existing file.
    const char* mode = firstHeader_ && !append_ ? "WRITE" : "APPEND";
    firstHeader_ = false;
    // A failed header is only warned about; the data still follow.
    if (!keloChannelWriteHeader(channel_, fileName_.c_str(), mode))
        Warn("could not output header");
    // If this fails, headerPoints_ keeps the 0 from CreateChannel and WriteDataBackward refuses
    // every block.
    if (!keloObjectSetLong(channel_, "NumPoints", nullptr, -1, points))
        return Warn("kelo output write number of points");
    headerPoints_ = points;
    return true;
}

// Two separate tests, not an else: the first value must set both ends, so a channel holding only 5
// gets the range 5 to 5.
void KeloOutputWriter::UpdateRange(double value) {
    // NaN never enters the range.
    if (value > maxValue_)
        maxValue_ = value;
    if (value < minValue_)
        minValue_ = value;
}

void KeloOutputWriter::ResetRange() {
    maxValue_ = -DBL_MAX;
    minValue_ = DBL_MAX;
}

// The kernel counts in int32_t, so a larger count is refused before the cast. Fewer points taken
// than offered is a failure too.
bool KeloOutputWriter::WriteFloats(const float* values, std::size_t count) {
    if (count > static_cast<std::size_t>(INT32_MAX))
        return Warn("kelo output write data");
    const int32_t n = static_cast<int32_t>(count);
    if (keloChannelSetDataFloat(channel_, n, values) != n)
        return Warn("kelo output write data");
    return true;
}

bool KeloOutputWriter::WriteData(const std::vector<double>& values) {
    if (values.empty())
        return false;
    // The range is taken from the doubles, before they are narrowed to the floats that are stored.
    MergeRange(values.data(), values.size(), minValue_, maxValue_);
    const std::vector<float> stored(values.begin(), values.end());
    return WriteFloats(stored.data(), stored.size());
}

bool KeloOutputWriter::WriteFloatData(const float* values, std::size_t count) {
    if (count == 0)
        return false;
    MergeRange(values, count, minValue_, maxValue_);
    return WriteFloats(values, count);
}

// Fills the channel from its end. With 1000 points in the header, a block of 300 goes to points
// 700 to 999 and the next 300 to 400 to 699. Values inside a block stay in forward order. A block
// larger than what remains is refused, so the position cannot go below 0.
bool KeloOutputWriter::WriteDataBackward(const std::vector<double>& values) {
    if (values.empty() || static_cast<int64_t>(values.size()) > headerPoints_)
        return false;
    for (double v : values)
        UpdateRange(v);
    headerPoints_ -= static_cast<int32_t>(values.size());
    if (!keloChannelOutDataSeek(channel_, headerPoints_, "POSITION_ABSOLUTE"))
        return false;
    const std::vector<float> stored(values.begin(), values.end());
    return WriteFloats(stored.data(), stored.size());
}

// Only the real parts enter the range.
bool KeloOutputWriter::WriteComplexData(const std::vector<std::complex<double>>& values) {
    if (values.empty())
        return false;
    // Real and imaginary parts interleaved, 5000 points per kernel call.
    constexpr std::size_t kPointsPerCall = 5000;
    std::vector<float> buffer;
    buffer.reserve(2 * kPointsPerCall);
    for (std::size_t i = 0; i < values.size(); ++i) {
        UpdateRange(values[i].real());
        buffer.push_back(static_cast<float>(values[i].real()));
        buffer.push_back(static_cast<float>(values[i].imag()));
        // Sends a full buffer, or what is left at the last value: 12000 points go out as 5000,
        // 5000 and 2000. The kernel is told points, each being two floats.
        if (buffer.size() == 2 * kPointsPerCall || i + 1 == values.size()) {
            const int32_t points = static_cast<int32_t>(buffer.size() / 2);
            if (keloChannelSetDataFloat(channel_, points, buffer.data()) != points)
                return Warn("kelo output write data");
            buffer.clear();
        }
    }
    return true;
}

bool KeloOutputWriter::SetDimensionDouble(int32_t dimension, const char* key, double value,
                                          const char* warning) {
    KeloHandle axis = 0;
    if (!keloObjectGetObject(channel_, "Dimensions", nullptr, dimension, &axis) || axis == 0 ||
        !keloObjectSetDouble(axis, key, nullptr, -1, value))
        return Warn(warning);
    return true;
}

// Having nothing to record counts as success. If storing the minimum fails, the maximum is not
// tried.
bool KeloOutputWriter::FinishChannel() {
    // A channel without a finite value has no range to record.
    if (minValue_ > maxValue_)
        return true;
    return SetDimensionDouble(1, "MinValue", minValue_, "kelo output write min") &&
           SetDimensionDouble(1, "MaxValue", maxValue_, "kelo output write max");
}

// Stores the limits as given, apart from the tracked range; KeloInputChannel reads the same two
// keys.
bool KeloOutputWriter::WriteUserRange(double userMin, double userMax) {
    return SetDimensionDouble(1, "UserMin", userMin, "kelo output write user min") &&
           SetDimensionDouble(1, "UserMax", userMax, "kelo output write user max");
}

// Hands back the kernel's own result, with no warning on failure.
int32_t KeloOutputWriter::AddOutputBurst(double baseTime, int32_t points, int32_t preTrigger) {
    return keloChannelAddBurst(channel_, baseTime, points, preTrigger);
}

// Leaves headerPoints_ alone, so WriteDataBackward still continues from its own position.
bool KeloOutputWriter::SeekOutput(int32_t point) {
    return keloChannelOutDataSeek(channel_, point, "POSITION_ABSOLUTE") != 0;
}

// The second call takes no count of its own, so NumPoints has to be set on the channel first.
bool KeloOutputWriter::SetWrittenPoints(int32_t points) {
    if (!keloObjectSetLong(channel_, "NumPoints", nullptr, -1, points) ||
        !keloChannelWriteNumPoints(channel_))
        return Warn("kelo output write number of points");
    return true;
}

} // namespace morvath
