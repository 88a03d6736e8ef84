// Writing sequential channels: one line per point, the data mode's channels
// side by side. Callers put a data mode's channels in turns of a block each,
// or each channel whole before the next: every value is staged in a scratch
// file, and a line is written once each channel of its data mode has its
// value. Data modes are written in order, each whole before the next begins.
#include "ascii_file.h"

#include "text/numbers.h"
#include "tzwin32/replacing_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

namespace ascii {

namespace {

// Lines formatted from the staged values at a time.
constexpr int64_t kLinesPerBlock = 4096;

int32_t valuesPerPoint(const framework::ChannelHeader& chan) {
    return std::max(chan.NumDims - 1, 1);
}

} // namespace

void iflist_type::assignWrittenDataModes() {
    if (HeaderStyle != kKeywordStyle)
        return;
    int32_t mode = 0, given = 0;
    for (int32_t i = 1; i <= NumChannels(); ++i) {
        framework::ChannelHeader& chan = channel(i);
        bool sequences = chan.ChannelType == DM_CHANNEL_SEQUENCE && i > 1 &&
                         channel(i - 1).ChannelType == DM_CHANNEL_SEQUENCE;
        // A line holds values of one time: channels of another rate or length
        // get a data mode of their own.
        bool joins = i > 1 && chan.DataMode == given &&
                     (!sequences || (chan.SampleRate == channel(i - 1).SampleRate &&
                                     chan.NumPoints == channel(i - 1).NumPoints));
        given = chan.DataMode;
        mode += joins ? 0 : 1;
        chan.DataMode = mode;
    }
}

framework::StagedValues* iflist_type::stagingOf(int32_t n) {
    if (Staged.size() < size_t(NumChannels()))
        Staged.resize(size_t(NumChannels()));
    framework::StagedValues& staged = Staged[size_t(n - 1)];
    std::string folder = std::filesystem::path(FileName).parent_path().string();
    errno = 0;
    if (!staged.isOpen() && !staged.open(folder)) {
        // What the system said: a full disk, or no descriptor left.
        fail("Cannot write " + FileName + ": " +
             tzwin32::describeWriteFailure(errno != 0 ? errno : ENOSPC, FileName));
        return nullptr;
    }
    return &staged;
}

int32_t iflist_type::PutScaledValue(double value) {
    return putValues(&value, 1, 0) == 1 ? 1 : 0;
}

template <typename T> int32_t iflist_type::putBuffer(const T* values, int32_t count, int32_t bits) {
    if (count <= 0)
        return 0;
    // count is the number of values given: NumDims - 1 per point.
    int32_t perPoint = CurrentChan ? valuesPerPoint(*CurrentChan) : 1;
    std::vector<double> wide(values, values + count / perPoint * perPoint);
    return putValues(wide.data(), int32_t(wide.size()), bits);
}

int32_t iflist_type::Put4ByteScaledBuffer(const float* values, int32_t count) {
    return putBuffer(values, count, 32);
}

int32_t iflist_type::Put8ByteScaledBuffer(const double* values, int32_t count) {
    return putBuffer(values, count, 64);
}

int32_t iflist_type::putValues(const double* values, int32_t count, int32_t bits) {
    if (!Writing)
        return 0;
    if (HeaderPending) {
        // A failed header is reported where it failed: the values are written anyway.
        WriteHeader();
        HeaderPending = false;
    }
    framework::ChannelHeader& chan = *CurrentChan;
    writePendingMatrix(chan.DataMode);
    AsciiFormatRecord* rec = currentRecord();
    if (count <= 0 || rec == nullptr || chan.ChannelType == DM_CHANNEL_HISTOGRAM)
        return 0;
    // A time-stamp channel keeps its kind; a single value keeps the channel's.
    if (bits != 0 && !(bits == 64 && chan.ChannelBits == 1))
        chan.ChannelBits = bits;
    framework::StagedValues* staged = stagingOf(CurrentChannel);
    if (staged == nullptr)
        return 0;
    if (partialValues_.size() < size_t(NumChannels()))
        partialValues_.resize(size_t(NumChannels()), 0);
    int32_t& partial = partialValues_[size_t(CurrentChannel - 1)];
    int32_t perPoint = valuesPerPoint(chan);
    if (!staged->write(int64_t(chan.CurrentPoint) * perPoint + partial, values, count)) {
        fail("Cannot write the values of " + FileName + ": " +
             tzwin32::describeWriteFailure(errno, FileName));
        return 0;
    }
    int64_t total = int64_t(partial) + count;
    chan.CurrentPoint += int32_t(total / perPoint);
    partial = int32_t(total % perPoint);
    if (chan.DataMode < writingMode_) {
        fail("Cannot write " + FileName + ": values of data mode " + std::to_string(chan.DataMode) +
             " came after those of data mode " + std::to_string(writingMode_));
        return 0;
    }
    if (!finishDataModes(chan.DataMode) || !writeLines(chan.DataMode, false))
        return 0;
    return outputFailed_ ? 0 : count;
}

bool iflist_type::finishDataModes(int32_t upTo) {
    for (; writingMode_ < upTo; ++writingMode_)
        if (!writeLines(writingMode_, true))
            return false;
    return true;
}

bool iflist_type::writeLines(int32_t m, bool whole) {
    AsciiFormatRecord* rec = record(m);
    if (rec == nullptr || rec->histogram || rec->FirstChannel < 1)
        return true;
    // The lines every channel has a value for; a data mode written whole has
    // as many as its longest channel (the header gives each channel's own count).
    int64_t lines = whole ? 0 : INT64_MAX;
    for (int32_t c = rec->FirstChannel; c <= rec->LastChannel; ++c) {
        const framework::StagedValues* s = staged(c);
        int64_t points = s ? s->points() / valuesPerPoint(channel(c)) : 0;
        lines = whole ? std::max(lines, points) : std::min(lines, points);
    }
    if (m >= 2 && !rec->Started && (lines > rec->LinesWritten || whole)) {
        if (!writeDataModeStart(m))
            return false;
        rec->Started = true;
    }
    const framework::ChannelHeader& first = channel(rec->FirstChannel);
    const int64_t before = rec->LinesWritten;
    const NumberFormat& format = options().Format;
    std::vector<std::vector<double>> block(size_t(rec->LastChannel - rec->FirstChannel + 1));
    std::string& line = rec->LineBuffer;
    while (rec->LinesWritten < lines) {
        int64_t from = rec->LinesWritten, n = std::min(kLinesPerBlock, lines - from);
        for (int32_t c = rec->FirstChannel; c <= rec->LastChannel; ++c) {
            std::vector<double>& values = block[size_t(c - rec->FirstChannel)];
            int32_t perPoint = valuesPerPoint(channel(c));
            // Past a shorter channel's end its fields hold 0, which no reader takes
            // for a value: the header ends the channel before them.
            values.assign(size_t(n * perPoint), 0.0);
            if (const framework::StagedValues* s = staged(c);
                s != nullptr && s->read(from * perPoint, values.data(), n * perPoint) < 0)
                return failStagedRead();
        }
        for (int64_t k = 0; k < n; ++k) {
            int32_t items = 0;
            for (int32_t c = rec->FirstChannel; c <= rec->LastChannel; ++c) {
                const framework::ChannelHeader& chan = channel(c);
                const std::vector<double>& values = block[size_t(c - rec->FirstChannel)];
                int32_t perPoint = valuesPerPoint(chan);
                for (int32_t i = 0; i < perPoint; ++i) {
                    double v = values[size_t(k * perPoint + i)];
                    std::string text;
                    if (chan.ChannelBits == 1) {
                        if (i != 1)
                            continue;
                        text = UtcText(values[size_t(k * perPoint)], v);
                    } else {
                        text = NumberText(chan.ChannelBits == 32 ? double(float(v)) : v, format);
                    }
                    AppendItem(line, ++items, text, Separator);
                }
            }
            if (!WriteLine(line))
                return false;
        }
        rec->LinesWritten = from + n;
    }
    if (HeaderStyle == kOvixStyle && before < first.NumPoints && lines >= first.NumPoints &&
        !WriteLine("FINISH="))
        return false;
    return !outputFailed_;
}

} // namespace ascii
