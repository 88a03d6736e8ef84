// Writing RPC III files: the values are staged until the close, then the
// header and every group of every channel are written in their places.
#include "rpc_file.h"

#include "file_slots.h"
#include "rpc_keywords.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace rpc {

using namespace framework;

namespace {

// Frames of 1024 points: the last one is filled with zeros.
int64_t framesOf(int64_t points) {
    return (points + kWriteFramePoints - 1) / kWriteFramePoints;
}

} // namespace

bool iflist_type::writeGroup(int32_t n, int32_t group) {
    RpcChannelRecord& rec = record(n);
    int64_t at = groupOffset(n, group);
    return FileSeek(FileSlot, at) == at &&
           FileWrite(FileSlot, rec.Buffer.data(), rec.GroupBytes) == rec.GroupBytes;
}

int32_t iflist_type::PutScaledValue(double value) {
    return stageValues(&value, 1);
}

int32_t iflist_type::Put4ByteScaledBuffer(const float* buffer, int32_t count) {
    return stageValues(buffer, count);
}

int32_t iflist_type::Put8ByteScaledBuffer(const double* buffer, int32_t count) {
    return stageValues(buffer, count);
}

void iflist_type::finishWriting() {
    int32_t channels = NumChannels();
    int64_t points = stagedPoints();
    if (!WriteHeader(points)) {
        fail("Cannot write the header of " + FileName);
        return;
    }
    warnOfOneRateAndLength(points);
    // Every channel gets every group the header's frames reach, zeros past
    // its own values: a reader finds each group where the header puts it.
    int64_t frames = framesOf(points);
    int64_t groups = (frames * kWriteFramePoints + kWriteGroupPoints - 1) / kWriteGroupPoints;
    std::vector<double> values(kWriteGroupPoints);
    for (int32_t n = 1; n <= channels; ++n) {
        const framework::StagedValues* put = staged(n);
        RpcChannelRecord& rec = record(n);
        double scale = double(channel(n).Scale);
        for (int64_t g = 0; g < groups; ++g) {
            std::fill(rec.Buffer.begin(), rec.Buffer.end(), 0);
            int64_t got =
                put ? put->read(g * kWriteGroupPoints, values.data(), kWriteGroupPoints) : 0;
            if (got < 0) {
                failStagedRead();
                return;
            }
            for (int64_t k = 0; k < got; ++k) {
                unsigned char* at = rec.Buffer.data() + size_t(k) * size_t(rec.ValueWidth);
                if (OutputType == kFloat) {
                    float f = float(values[size_t(k)]);
                    std::memcpy(at, &f, 4);
                } else {
                    double v = std::nearbyint(values[size_t(k)] / scale);
                    // The scale covers every value staged; NaN has no sample.
                    int16_t sample = std::isnan(v) ? 0 : int16_t(std::clamp(v, -32768.0, 32767.0));
                    at[0] = (unsigned char)(uint16_t(sample) & 0xFF);
                    at[1] = (unsigned char)(uint16_t(sample) >> 8);
                }
            }
            if (!writeGroup(n, int32_t(g))) {
                fail("Cannot write the values of " + FileName);
                return;
            }
        }
    }
}

void iflist_type::warnOfOneRateAndLength(int64_t points) const {
    // The file is written under a temporary name: the user knows it by its own.
    const std::string name = std::filesystem::path(FileName).filename().string();
    bool rates = false, lengths = false;
    for (int32_t n = 1; n <= NumChannels(); ++n) {
        rates = rates || Channels[size_t(n - 1)]->SampleRate != Channels[0]->SampleRate;
        lengths = lengths || (staged(n) ? staged(n)->points() : 0) != points;
    }
    if (rates) {
        char rate[32];
        char* end = std::to_chars(rate, rate + sizeof rate, double(Channels[0]->SampleRate)).ptr;
        warn(name + ": an RPC III file holds one sample rate; every channel is written at " +
             std::string(rate, end) + " samples a second, the rate of the first");
    }
    if (lengths)
        warn(name +
             ": an RPC III file holds channels of one length; the shorter ones end in "
             "zeros up to " +
             std::to_string(points) + " points");
}

bool iflist_type::WriteKey(int32_t index, const std::string& value, int32_t channel) {
    unsigned char bytes[kRecordBytes] = {};
    std::string keyword = kKeywords[size_t(index)];
    if (channel > 0)
        keyword += std::to_string(channel).substr(0, 4);
    std::memcpy(bytes, keyword.data(), std::min<size_t>(keyword.size(), 31));
    std::memcpy(bytes + 32, value.data(), std::min<size_t>(value.size(), 95));
    return FileWrite(FileSlot, bytes, kRecordBytes) == kRecordBytes;
}

bool iflist_type::WriteHeader(int64_t points) {
    int32_t channels = NumChannels();
    float rate = channels > 0 ? channel(1).SampleRate : 1.0f;
    int64_t frames = framesOf(points);
    std::vector<int64_t> engAt10V(size_t(channels) + 1, 0);
    for (int32_t n = 1; n <= channels; ++n) {
        ChannelHeader& c = channel(n);
        c.DataMode = n;
        RpcChannelRecord& rec = record(n);
        rec.GroupPoints = kWriteGroupPoints;
        rec.ValueWidth = OutputType == kFloat ? 4 : 2;
        rec.GroupBytes = rec.ValueWidth * kWriteGroupPoints;
        rec.Buffer.assign(size_t(rec.GroupBytes), 0);
        if (const KeywordEntry* e = c.Keywords.find("DM_EngAtP10VAO"))
            if (std::optional<double> v = readNumber(e->Value))
                engAt10V[size_t(n)] = count(*v);
        c.Scale = 1.0f;
        if (OutputType == kInteger) {
            // The range of the values written counts too: a range that is not
            // known, or too narrow, would round the values away or clip them.
            double peak = staged(n) ? staged(n)->largestMagnitude() : 0;
            if (c.AbsKnown)
                peak = std::max({peak, double(std::fabs(c.AbsMax)), double(std::fabs(c.AbsMin))});
            if (c.UserSet)
                peak = std::max({peak, double(std::fabs(c.UserMax)), double(std::fabs(c.UserMin))});
            if (peak > 0 && std::isfinite(peak))
                c.Scale = float(peak / kIntFullScale);
        }
    }
    // NUM_PARAMS counts the records written, FORMAT, NUM_HEADER_BLOCKS and
    // NUM_PARAMS among them, as other readers count them.
    int64_t params = 7 * int64_t(channels) + 21 + (OutputType == kFloat ? 1 : 0);
    int64_t blocks = (params + 3) / 4;
    DataStart = blocks * kBlockBytes;
    std::vector<unsigned char> zeros(size_t(DataStart), 0);
    bool ok = FileSeek(FileSlot, 0) == 0 &&
              FileWrite(FileSlot, zeros.data(), int64_t(zeros.size())) == DataStart &&
              FileSeek(FileSlot, 0) == 0;
    auto key = [&](int32_t index, const std::string& value, int32_t n) {
        ok = ok && WriteKey(index, value, n);
    };
    auto text = [](int64_t v) { return std::to_string(v); };
    // The format documents and other tools spell it in capitals.
    key(kFormat, "BINARY", 0);
    key(kHeaderBlocks, text(blocks), 0);
    key(kNumParams, text(params), 0);
    key(kFileType, "TIME_HISTORY", 0);
    key(kTimeType, "RESPONSE", 0);
    key(kDeltaT, realText(rate > 0 ? 1.0 / double(rate) : 1.0), 0);
    key(kPtsPerFrame, text(kWriteFramePoints), 0);
    key(kChannels, text(channels), 0);
    key(kPtsPerGroup, text(kWriteGroupPoints), 0);
    key(kBypassFilter, "0", 0);
    key(kFrames, text(frames), 0);
    key(kHalfFrames, "0", 0);
    key(kRepeats, "0", 0);
    for (int32_t n = 1; n <= channels; ++n) {
        key(kScale, realText(channel(n).Scale), n);
        key(kUpperLimit, realText(1), n);
        key(kLowerLimit, realText(-1), n);
        key(kMap, text(n), n);
        key(kEngAt10V, realText(double(engAt10V[size_t(n)])), n);
    }
    key(kPartitions, "1", 0);
    key(kPart, "1", 1);
    key(kPartN, text(channels), 1);
    for (int32_t n = 1; n <= channels; ++n) {
        // Readers take DESC for the channel's name, so the name goes there;
        // the label only stands in for a channel without one.
        const ChannelHeader& c = channel(n);
        key(kDesc, c.ChanName.empty() ? c.Labels[1] : c.ChanName, n);
        key(kUnits, c.Units[1], n);
    }
    key(kDate, "00/00/00", 0);
    key(kOperation, "Running", 0);
    key(kConfig, "aaa", 0);
    key(kParent, "test.dat", 1);
    key(kIntFullScaleKey, text(kIntFullScale), 0);
    // Without it a reader takes the samples for 16-bit integers.
    if (OutputType == kFloat)
        key(kDataType, kFloatDataType, 0);
    return ok && FileSeek(FileSlot, DataStart) == DataStart;
}

} // namespace rpc
