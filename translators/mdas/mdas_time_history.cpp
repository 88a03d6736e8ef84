// Calibration of time histories and peak-valley files, and time histories
// read and written.
#include "mdas_file.h"

#include "byte_layouts.h"
#include "file_slots.h"
#include "listed_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mdas {

using byte_layouts::loadLittle16;
using byte_layouts::loadLittleFloat;
using byte_layouts::storeLittle16;
using byte_layouts::storeLittle32;
using byte_layouts::storeLittleFloat;
using framework::ChannelHeader;

namespace {

constexpr int32_t kScansPerBlock = 256;
constexpr const char* kTimeOfRun = "TIME OF RUN [12:00 1JAN90]";

// A text in a field of width bytes, blank-padded; a cut never splits a
// UTF-8 character.
std::string padded(std::string_view text, size_t width) {
    size_t size = std::min(text.size(), width);
    if (size < text.size())
        while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
            --size;
    std::string out(text.substr(0, size));
    out.resize(width, ' ');
    return out;
}

// "a", "a and b", "a; b and c".
std::string trimmedRight(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

void putText(std::vector<unsigned char>& id, int32_t offset, std::string_view text) {
    std::copy(text.begin(), text.end(), id.begin() + offset);
}

} // namespace

// ---- Calibration ----------------------------------------------------------------------------

bool iflist_type::readCalibration() {
    int32_t n = FileChannels;
    std::vector<unsigned char> arrays(size_t(10 * n));
    if (framework::FileRead(FileSlot, arrays.data(), int64_t(arrays.size())) !=
        int64_t(arrays.size())) {
        failWith("The calibration arrays of " + FileName + " cannot be read");
        return false;
    }
    for (int32_t c = 1; c <= n; ++c) {
        Calibration& cal = Calibrations[size_t(c - 1)];
        cal.ZeroCounts = loadLittle16(&arrays[size_t(2 * (c - 1))]);
        cal.CalCounts = loadLittle16(&arrays[size_t(2 * n + 2 * (c - 1))]);
        cal.CalValue = loadLittleFloat(&arrays[size_t(4 * n + 4 * (c - 1))]);
    }
    DataStart = framework::FilePos(FileSlot);
    removeUncalibrated();
    for (int32_t c = 1; c <= NumChannels(); ++c)
        if (!computeScale(channel(c)))
            return false;
    return true;
}

// Channels without a calibration value are not in use: they go, the others
// are renumbered. Their place in the file stays their PhysicalChannel.
void iflist_type::removeUncalibrated() {
    std::erase_if(Channels, [this](const std::unique_ptr<ChannelHeader>& c) {
        return Calibrations[size_t(c->PhysicalChannel - 1)].CalValue == 0.0f;
    });
    if (DataKind == kPV) {
        std::vector<std::unique_ptr<framework::FormatRecord>> records;
        for (size_t i = 0; i < Channels.size(); ++i) {
            records.push_back(std::move(FormatRecords[size_t(Channels[i]->PhysicalChannel - 1)]));
            Channels[i]->DataMode = int32_t(i + 1);
        }
        FormatRecords = std::move(records);
    }
    CurrentChannel = 0;
    CurrentChan = nullptr;
    if (NumChannels() > 0)
        SetCurrentLogicalChannel(1);
    CurrentFormatRecord = FormatRecords.empty() ? nullptr : FormatRecords[0].get();
}

bool iflist_type::computeScale(ChannelHeader& c) {
    const Calibration& cal = Calibrations[size_t(c.PhysicalChannel - 1)];
    if (Scaled) {
        c.Scale = (c.UserMax - c.UserMin) * 1.5625e-5f;
        if (cal.CalValue < 0)
            c.Scale = -c.Scale;
        c.Offset = (c.UserMax + c.UserMin) * 0.5f;
        return true;
    }
    // Equal counts give no scale: the calibration is unusable.
    if (cal.CalCounts == cal.ZeroCounts) {
        failWith("MDAS channel " + std::to_string(c.PhysicalChannel) +
                 ": the calibration counts equal the zero counts");
        return false;
    }
    c.Scale = cal.CalValue / float(cal.CalCounts - cal.ZeroCounts);
    c.Offset = -c.Scale * float(cal.ZeroCounts);
    return true;
}

// ---- Time histories -------------------------------------------------------------------------

bool iflist_type::ReadTHHeader() {
    if (!readCalibration())
        return false;
    // The ID file may claim more records than the data file holds (a run cut
    // short, or a damaged ID): the channels have the whole scans it holds.
    int64_t scans = (framework::FileSize(FileSlot) - DataStart) / (2 * int64_t(FileChannels));
    int32_t points = int32_t(std::clamp<int64_t>(RecordCount - int64_t(5), 0, scans));
    for (int32_t c = 1; c <= NumChannels(); ++c) {
        ChannelHeader& h = channel(c);
        h.DataModeType = DM_TYPE_TIMHIS;
        h.DataMode = 1;
        h.NumPoints = points;
        h.AbsMin = h.AbsMin * h.Scale + h.Offset;
        h.AbsMax = h.AbsMax * h.Scale + h.Offset;
    }
    MdasBlockRecord& r = *record(1);
    // A scan holds every channel of the file, the removed ones too.
    r.ScansPerBlock = kScansPerBlock;
    r.BytesPerScan = int16_t(2 * FileChannels);
    r.BlockBytes = kScansPerBlock * 2 * FileChannels;
    r.LoadedBlock = r.LoadedPoint = -1;
    r.Buffer.assign(size_t(r.BlockBytes), 0);
    return true;
}

bool iflist_type::loadBlock(MdasBlockRecord& r, int32_t block, int64_t position) {
    if (r.LoadedBlock == block)
        return true;
    if (!Writing && r.MissingBlock == block)
        return false;
    if (Writing && !flushBlock(r))
        return false;
    int64_t got = framework::FileReadAt(FileSlot, r.Buffer.data(), r.BlockBytes, position);
    // A block being written may lie past the end of the file so far; a time
    // history read may end in a short block; anything else must be whole.
    bool whole = got == r.BlockBytes;
    if (got < 0 || (!Writing && !whole && (DataKind != kTH || got == 0))) {
        // A read that found nothing left the buffer as it was: the loaded
        // block stays, so looking past the end does not cost a reload.
        if (got != 0)
            r.LoadedBlock = -1;
        r.MissingBlock = block;
        return false;
    }
    // What the file does not hold yet reads as zeros; only that part is
    // cleared, since a block of many channels is large.
    std::fill(r.Buffer.begin() + got, r.Buffer.end(), 0);
    r.LoadedBlock = block;
    r.ValidBytes = Writing ? r.BlockBytes : got;
    return true;
}

bool iflist_type::flushBlock(MdasBlockRecord& r) {
    if (!r.Dirty || r.LoadedBlock < 0)
        return true;
    r.Dirty = false;
    int64_t at = DataStart + int64_t(r.LoadedBlock) * r.BlockBytes;
    return framework::FileSeek(FileSlot, at) == at &&
           framework::FileWrite(FileSlot, r.Buffer.data(), r.BlockBytes) == r.BlockBytes;
}

int32_t iflist_type::PositionPointInChannel(int32_t point, int32_t mode) {
    MdasBlockRecord* r = currentRecord();
    if (r == nullptr)
        return 0;
    CurrentChan->CurrentPoint = point;
    switch (DataKind) {
    case kTH: {
        int32_t block = point / kScansPerBlock;
        return loadBlock(*r, block, DataStart + int64_t(block) * r->BlockBytes) ? 1 : 0;
    }
    case kPV:
        return positionPeakValley(point);
    case k1D:
    case k2D:
        // Each channel's histogram is one block; the loaded block says whose.
        return loadBlock(*r, CurrentChannel, CurrentChan->DataPosition) ? 1 : 0;
    case kMD:
        return 1;
    default:
        return 0;
    }
}

int32_t iflist_type::GetScaledValue(double* value) {
    if (DataKind == kPV)
        return getPeakValley(value);
    if (DataKind != kTH)
        return 0;
    ChannelHeader& c = *CurrentChan;
    int32_t point = c.CurrentPoint;
    if (point >= c.NumPoints || !PositionPointInChannel(point, 0))
        return 0;
    c.CurrentPoint = point + 1;
    const MdasBlockRecord& r = *currentRecord();
    size_t at = size_t((point % kScansPerBlock) * r.BytesPerScan + 2 * (c.PhysicalChannel - 1));
    if (int64_t(at) + 2 > r.ValidBytes)
        return 0; // the file ends before the point
    *value = double(loadLittle16(&r.Buffer[at])) * c.Scale + c.Offset;
    return 1;
}

// ---- Writing --------------------------------------------------------------------------------

bool iflist_type::WriteHeader() {
    int32_t n = NumChannels();
    if (n < 1)
        return false;
    DataKind = kTH;
    FileChannels = n;
    Id = newIdImage();
    NameParts parts = splitName(FileName);
    putText(Id, 0, "DNHM      ");
    ChannelHeader& first = channel(1);
    storeLittle32(&Id[14], uint32_t(first.NumPoints + 5));
    storeLittleFloat(&Id[22], first.SampleRate);
    storeLittleFloat(&Id[18],
                     first.SampleRate > 0 ? float(first.NumPoints) / first.SampleRate : 1.0f);
    storeLittle16(&Id[26], int16_t(n));
    Id[31] = 'S';
    putText(Id, 39, padded(TestTitle, 41));
    putText(Id, 80, kTimeOfRun);
    std::vector<std::string> cut;
    for (int32_t c = 1; c <= n; ++c) {
        ChannelHeader& h = channel(c);
        int32_t f = 4 * (c - 1);
        std::string name = padded(h.Labels[1], 8), units = padded(h.Units[1], 8);
        for (const auto& [text, kept] : {std::pair{h.Labels[1], name}, {h.Units[1], units}})
            if (text.size() > 8)
                cut.push_back(text + " became " + trimmedRight(kept));
        putText(Id, 128 + f, name.substr(0, 4));
        putText(Id, 256 + f, name.substr(4));
        putText(Id, 384 + f, units.substr(0, 4));
        putText(Id, 512 + f, units.substr(4));
        float min = h.UserSet ? h.UserMin : h.AbsMin, max = h.UserSet ? h.UserMax : h.AbsMax;
        storeLittleFloat(&Id[size_t(3840 + f)], min);
        storeLittleFloat(&Id[size_t(3968 + f)], max);
        h.Scale = (max - min) * 1.5625e-5f;
        h.Offset = (max + min) * 0.5f;
        Calibrations[size_t(c - 1)] = Calibration{0, 1000, 1.0f};
    }
    IdFile = parts.findIdFile();
    if (!writeIdFile())
        return false;
    // Said with the save: the channels read back under other names.
    if (!cut.empty())
        warn(FileName +
             " keeps channel names and units of at most 8 characters (an MDAS ID file "
             "holds no more): " +
             datamode::listedWithAnd(cut) + ".");
    CountRange.assign(size_t(n), {INT16_MAX, INT16_MIN});
    std::vector<unsigned char> arrays(size_t(10 * n), 0);
    for (int32_t c = 1; c <= n; ++c) {
        const Calibration& cal = Calibrations[size_t(c - 1)];
        storeLittle16(&arrays[size_t(2 * (c - 1))], cal.ZeroCounts);
        storeLittle16(&arrays[size_t(2 * n + 2 * (c - 1))], cal.CalCounts);
        storeLittleFloat(&arrays[size_t(4 * n + 4 * (c - 1))], cal.CalValue);
    }
    if (framework::FileWrite(FileSlot, arrays.data(), int64_t(arrays.size())) !=
        int64_t(arrays.size()))
        return false;
    DataStart = framework::FilePos(FileSlot);
    MdasBlockRecord& r = *record(1);
    r.ScansPerBlock = kScansPerBlock;
    r.BytesPerScan = int16_t(2 * n);
    r.BlockBytes = kScansPerBlock * 2 * n;
    r.LoadedBlock = r.LoadedPoint = -1;
    r.Dirty = false;
    r.Buffer.assign(size_t(r.BlockBytes), 0);
    return true;
}

bool iflist_type::writeIdFile() {
    int32_t slot = framework::FileCreate(IdFile);
    if (slot < 0) {
        failWith("Cannot write the MDAS ID file " + IdFile);
        return false;
    }
    // A short write spoils the file, and the close then says why.
    framework::FileWrite(slot, Id.data(), kIdBytes);
    std::string reason;
    if (!framework::FileClose(slot, &reason)) {
        failWith("Cannot write the MDAS ID file " + IdFile + ": " + reason);
        return false;
    }
    return true;
}

// The ID file says it holds each channel's absolute minimum and maximum
// counts: they are known once every value is written.
bool iflist_type::writeCountRange() {
    bool any = false;
    for (size_t c = 0; c < CountRange.size(); ++c) {
        auto [min, max] = CountRange[c];
        if (min > max)
            continue;
        any = true;
        storeLittle16(&Id[1408 + 2 * c], min);
        storeLittle16(&Id[1536 + 2 * c], max);
    }
    return !any || writeIdFile();
}

int32_t iflist_type::PutScaledValue(double value) {
    if (!Writing)
        return 0;
    if (HeaderPending) {
        if (HeaderFailed || !WriteHeader()) {
            HeaderFailed = true;
            return 0;
        }
        HeaderPending = false;
    }
    ChannelHeader& c = *CurrentChan;
    int32_t point = c.CurrentPoint;
    if (point >= c.NumPoints || CurrentChannel > FileChannels)
        return 0;
    MdasBlockRecord& r = *record(1);
    // Each block is staged and written at its own place, so that channels
    // written one after the other land where scan-by-scan writing puts them.
    int32_t block = point / kScansPerBlock;
    if (!loadBlock(r, block, DataStart + int64_t(block) * r.BlockBytes))
        return 0;
    double counts = c.Scale == 0.0f ? 0.0 : std::nearbyint((value - c.Offset) / c.Scale);
    // Out-of-range values clamp instead of wrapping to the other sign.
    counts = std::clamp(counts, -32768.0, 32767.0);
    size_t at = size_t((point % kScansPerBlock) * r.BytesPerScan + 2 * (CurrentChannel - 1));
    storeLittle16(&r.Buffer[at], int16_t(counts));
    auto& [least, most] = CountRange[size_t(CurrentChannel - 1)];
    least = std::min(least, int16_t(counts));
    most = std::max(most, int16_t(counts));
    r.Dirty = true;
    c.CurrentPoint = point + 1;
    if (CurrentChannel == NumChannels() &&
        (point % kScansPerBlock == kScansPerBlock - 1 || c.CurrentPoint == c.NumPoints))
        if (!flushBlock(r))
            return 0;
    return 1;
}

} // namespace mdas
