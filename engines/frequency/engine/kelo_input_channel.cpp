#include "kelo_input_channel.h"

#include <climits>
#include <memory>

namespace morvath {

std::string ObjectText(KeloHandle object, const char* key) {
    char* text = nullptr;
    if (!keloObjectGetNewString(object, key, nullptr, -1, &text))
        return "";
    std::unique_ptr<char, void (*)(char*)> owned(text, keloObjectDeleteString);
    return text ? std::string(text) : std::string();
}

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

bool KeloInputChannel::GetUserMin(double& value) const {
    return DimensionDouble(1, "UserMin", value);
}
bool KeloInputChannel::GetUserMax(double& value) const {
    return DimensionDouble(1, "UserMax", value);
}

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

int32_t KeloInputChannel::BurstPoints(int32_t i) const {
    int32_t value = 0;
    return keloObjectGetLong(channel_, "BurstPoints", nullptr, i, &value) ? value : -1;
}

bool KeloInputChannel::SeekData(uint32_t point) {
    if (point > static_cast<uint32_t>(INT32_MAX))
        return false;
    return keloChannelDataSeek(channel_, static_cast<int32_t>(point), "POSITION_ABSOLUTE") != 0;
}

int32_t KeloInputChannel::ReadFloats(uint32_t n, float* buffer) {
    if (n == 0 || n > static_cast<uint32_t>(INT32_MAX))
        return 0;
    return keloChannelGetDataFloat(channel_, static_cast<int32_t>(n), buffer);
}

} // namespace morvath
