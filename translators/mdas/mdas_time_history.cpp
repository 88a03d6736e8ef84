// Calibration of time histories and peak-valley files, and time histories
// read and written.
#include "mdas_file.h"

#include "byte_layouts.h"
#include "file_slots.h"
#include "listed_text.h"
#include "tzwin32/replacing_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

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
// Where an ID file written here keeps the stamp of its data file: "TZ" and
// four hexadecimal digits in bytes the layout leaves blank.
constexpr int32_t kStampAt = 106;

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

// The stamp of an ID image; 0 when it carries none (one of another program).
uint16_t stampIn(const unsigned char* bytes) {
    if (bytes[0] != 'T' || bytes[1] != 'Z')
        return 0;
    unsigned value = 0;
    for (int i = 2; i < 6; ++i) {
        const char c = char(bytes[i]);
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            return 0;
        value = value * 16 + unsigned(digit);
    }
    return uint16_t(value);
}

// The stamp of a save's pair: the first after those of the files it
// replaces and none of theirs, so that no old data file passes for the new
// one's, while saves of the same channels to new names write the same bytes.
uint16_t newStamp(const std::vector<uint16_t>& taken) {
    uint16_t stamp = taken.empty() ? 0 : *std::max_element(taken.begin(), taken.end());
    do
        stamp = stamp == 0xFFFF ? 1 : uint16_t(stamp + 1);
    while (std::find(taken.begin(), taken.end(), stamp) != taken.end());
    return stamp;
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
    PairStamp = uint16_t(loadLittle16(&arrays[size_t(8 * n)]));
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

namespace {

// Bytes of a file at a position; fewer when it is shorter or not there.
int64_t bytesAt(const std::string& path, void* bytes, int64_t count, int64_t position) {
    int32_t slot = framework::FileOpenRead(path);
    if (slot < 0)
        return 0;
    const int64_t read = framework::FileReadAt(slot, bytes, count, position);
    framework::FileClose(slot);
    return read;
}

} // namespace

std::vector<uint16_t> iflist_type::stampsOf(const std::string& dataFile) {
    std::vector<uint16_t> stamps;
    const std::string read = idFileOf(dataFile), written = idFileToWrite(dataFile);
    for (const std::string& id : {read, written}) {
        unsigned char bytes[6] = {};
        if (bytesAt(id, bytes, 6, kStampAt) == 6)
            stamps.push_back(stampIn(bytes));
    }
    // The data file's own, after the arrays of as many channels as its ID
    // file gives.
    unsigned char channels[2] = {}, word[2] = {};
    if (bytesAt(read, channels, 2, 26) == 2) {
        const int32_t n = loadLittle16(channels);
        if (n > 0 && bytesAt(dataFile, word, 2, 8 * int64_t(n)) == 2)
            stamps.push_back(uint16_t(loadLittle16(word)));
    }
    return stamps;
}

// A data file and an ID file that are not one recording's: the ID file of a
// save beside the data file of another (a save killed between renaming the
// two), or files put together by hand. Their values would be neither.
bool iflist_type::belongTogether() {
    auto refuse = [&](const std::string& why) {
        failWith("The MDAS data file " + FileName + " and its ID file " + IdFile +
                 " do not belong together: " + why);
        return false;
    };
    const uint16_t stamp = stampIn(&Id[size_t(kStampAt)]);
    // A pair of another program pairs by nothing but its names: a logger may
    // round its data file up to a sector, so bytes past the last block are
    // left unread there, and the scans the ID file counts are read.
    if (stamp == 0)
        return true;
    if (stamp != PairStamp)
        return refuse("the ID file was written with another data file (a save that stopped "
                      "between putting the two in place leaves this)");
    // Our own saves write whole blocks and nothing after them: a data file
    // longer than its last block holds scans the ID file does not count.
    const int64_t points = std::max<int64_t>(RecordCount - 5, 0);
    const int64_t room = DataStart + (points + kScansPerBlock - 1) / kScansPerBlock *
                                         kScansPerBlock * 2 * int64_t(FileChannels);
    const int64_t size = framework::FileSize(FileSlot);
    if (size > room)
        return refuse("the ID file gives " + std::to_string(FileChannels) + " channels of " +
                      std::to_string(points) + " points, at most " + std::to_string(room) +
                      " bytes, and the data file holds " + std::to_string(size) + " bytes");
    return true;
}

bool iflist_type::ReadTHHeader() {
    if (!readCalibration() || !belongTogether())
        return false;
    // A data file that holds fewer scans than its ID file gives is no pair
    // (an ID file of another save, a data file cut short): read, it would
    // pass off zeros, or a part, as the recording.
    const int64_t scans = (framework::FileSize(FileSlot) - DataStart) / (2 * int64_t(FileChannels));
    const int64_t given = std::max<int64_t>(RecordCount - 5, 0);
    if (scans < given) {
        failWith("The MDAS data file " + FileName + " and its ID file " + IdFile +
                 " do not belong together: the ID file gives " + std::to_string(given) +
                 " scans of " + std::to_string(FileChannels) + " channels and the data file holds " +
                 std::to_string(std::max<int64_t>(scans, 0)) +
                 " (a save that stopped between putting the two in place, or a data file cut "
                 "short, leaves this)");
        return false;
    }
    const int32_t points = int32_t(std::min<int64_t>(given, INT32_MAX));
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
    if (r.MissingBlock == block)
        return false;
    int64_t got = framework::FileReadAt(FileSlot, r.Buffer.data(), r.BlockBytes, position);
    // A time history read may end in a short block; anything else must be
    // whole.
    bool whole = got == r.BlockBytes;
    if (got < 0 || (!whole && (DataKind != kTH || got == 0))) {
        // A read that found nothing left the buffer as it was: the loaded
        // block stays, so looking past the end does not cost a reload.
        if (got != 0)
            r.LoadedBlock = -1;
        r.MissingBlock = block;
        return false;
    }
    // What the file does not hold reads as zeros; only that part is
    // cleared, since a block of many channels is large.
    std::fill(r.Buffer.begin() + got, r.Buffer.end(), 0);
    r.LoadedBlock = block;
    r.ValidBytes = got;
    return true;
}

int32_t iflist_type::PositionPointInChannel(int32_t point, int32_t mode) {
    // Written values are kept until the close: a point of them is anywhere.
    if (Writing && CurrentChan != nullptr && point >= 0) {
        CurrentChan->CurrentPoint = point;
        return 1;
    }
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
    if (Writing) {
        // A value written so far, as it was put.
        const framework::StagedValues* s = CurrentChan ? staged(CurrentChannel) : nullptr;
        if (s == nullptr || s->read(CurrentChan->CurrentPoint, value, 1) != 1)
            return 0;
        ++CurrentChan->CurrentPoint;
        return 1;
    }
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

int64_t iflist_type::scanCount() {
    int64_t scans = 0;
    for (int32_t c = 1; c <= NumChannels(); ++c)
        scans = std::max<int64_t>(scans, channel(c).NumPoints);
    return scans;
}

// At the first value: the ID files are named and made now, so that a name
// they cannot have fails the first value. What they hold is written at the
// close (composeHeader), once every channel and value is known.
bool iflist_type::WriteHeader() {
    if (NumChannels() < 1)
        return false;
    DataKind = kTH;
    // Named from the file's place, written beside the file being written.
    const std::string place = placeOf(FileName);
    const std::filesystem::path here = std::filesystem::path(FileName).parent_path();
    auto beside = [&](const std::string& id) {
        return (here / std::filesystem::path(id).filename()).string();
    };
    std::vector<std::string> ids{beside(idFileToWrite(place))};
    for (const std::string& old : idFilesReplaced(place))
        ids.push_back(beside(old));
    IdFile = ids.front();
    PairStamp = newStamp(stampsOf(place));
    IdWriters.clear();
    for (const std::string& id : ids) {
        IdWriters.push_back(std::make_unique<tzwin32::ReplacingFile>(id));
        if (!IdWriters.back()->ok()) {
            failWith("Cannot write the MDAS ID file " + id + ": " + IdWriters.back()->reason());
            IdWriters.clear();
            return false;
        }
    }
    return true;
}

// The ID image and the calibration arrays at the head of the data file, for
// the channels the file has at its close.
bool iflist_type::composeHeader() {
    const int32_t n = NumChannels();
    FileChannels = n;
    Id = newIdImage();
    putText(Id, 0, "DNHM      ");
    // As many scans as the longest channel has (a writer that streams its
    // result, as an analysis does, may declare fewer points at the header
    // than it then writes): the shorter ones end in zeros, and the save
    // says so.
    ChannelHeader& first = channel(1);
    const int64_t scans = scanCount();
    storeLittle32(&Id[14], uint32_t(scans + 5));
    storeLittleFloat(&Id[22], first.SampleRate);
    storeLittleFloat(&Id[18], first.SampleRate > 0 ? float(scans) / first.SampleRate : 1.0f);
    std::vector<std::string> shorter;
    for (int32_t c = 1; c <= n; ++c)
        if (channel(c).NumPoints < scans)
            shorter.push_back((channel(c).Labels[1].empty() ? channel(c).ChanName : channel(c).Labels[1]) +
                              " (" + std::to_string(channel(c).NumPoints) + ")");
    if (!shorter.empty())
        warn(FileName + ": an MDAS file holds channels of one length; " +
             datamode::listedWithAnd(shorter) + " end" + (shorter.size() == 1 ? "s" : "") +
             " in zeros up to " + std::to_string(scans) + " points");
    storeLittle16(&Id[26], int16_t(n));
    Id[31] = 'S';
    putText(Id, 39, padded(TestTitle, 41));
    putText(Id, 80, kTimeOfRun);
    char stamp[8];
    std::snprintf(stamp, sizeof stamp, "TZ%04X", unsigned(PairStamp));
    putText(Id, kStampAt, stamp);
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
        Calibrations[size_t(c - 1)] = Calibration{0, 1000, 1.0f};
    }
    // Said with the save: the channels read back under other names.
    if (!cut.empty())
        warn(FileName +
             " keeps channel names (an MDAS file names a channel by its axis label) and "
             "units of at most 8 characters (an MDAS ID file holds no more): " +
             datamode::listedWithAnd(cut) + ".");
    CountRange.assign(size_t(n), {INT16_MAX, INT16_MIN});
    std::vector<unsigned char> arrays(size_t(10 * n), 0);
    for (int32_t c = 1; c <= n; ++c) {
        const Calibration& cal = Calibrations[size_t(c - 1)];
        storeLittle16(&arrays[size_t(2 * (c - 1))], cal.ZeroCounts);
        storeLittle16(&arrays[size_t(2 * n + 2 * (c - 1))], cal.CalCounts);
        storeLittleFloat(&arrays[size_t(4 * n + 4 * (c - 1))], cal.CalValue);
    }
    // The first word of the unused array holds the stamp of the pair.
    storeLittle16(&arrays[size_t(8 * n)], int16_t(PairStamp));
    if (framework::FileSeek(FileSlot, 0) != 0 ||
        framework::FileWrite(FileSlot, arrays.data(), int64_t(arrays.size())) !=
            int64_t(arrays.size()))
        return false;
    DataStart = framework::FilePos(FileSlot);
    return true;
}

// Each channel's engineering range, and so its scale: the user's range where
// one is set, else the range of the values written. Values are kept until
// the close: an analysis learns the range of its result only by writing it,
// and a scale set before (the header's default of -1 to 1) would clip it.
void iflist_type::scaleChannels() {
    const int64_t scans = scanCount();
    for (int32_t c = 1; c <= FileChannels; ++c) {
        ChannelHeader& h = channel(c);
        double least = h.AbsMin, greatest = h.AbsMax;
        if (const framework::StagedValues* s = staged(c); s != nullptr && !h.UserSet)
            s->range(least, greatest);
        // A shorter channel ends in zeros: its scale holds 0.
        if (h.NumPoints < scans && !h.UserSet) {
            least = std::min(least, 0.0);
            greatest = std::max(greatest, 0.0);
        }
        const float min = h.UserSet ? h.UserMin : float(least);
        const float max = h.UserSet ? h.UserMax : float(greatest);
        const int32_t f = 4 * (c - 1);
        storeLittleFloat(&Id[size_t(3840 + f)], min);
        storeLittleFloat(&Id[size_t(3968 + f)], max);
        // As the reader computes it from the two floats of the ID file.
        h.Scale = (max - min) * 1.5625e-5f;
        h.Offset = (max + min) * 0.5f;
    }
}

// The scans of the data file from the values kept, counts on each channel's
// scale, in whole blocks of 256 scans (the last one ends in zero scans). The
// number of values beyond a user range goes to `clipped`.
bool iflist_type::writeScans(int64_t& clipped) {
    const int32_t n = FileChannels;
    const int64_t scans = scanCount();
    const int64_t blocks = (scans + kScansPerBlock - 1) / kScansPerBlock;
    // Several blocks at a time: a long result is read back in few calls.
    constexpr int64_t kBlocksAtOnce = 16;
    std::vector<unsigned char> bytes;
    std::vector<double> values;
    if (framework::FileSeek(FileSlot, DataStart) != DataStart)
        return false;
    for (int64_t first = 0; first < blocks; first += kBlocksAtOnce) {
        const int64_t count = std::min(kBlocksAtOnce, blocks - first) * kScansPerBlock;
        const int64_t start = first * kScansPerBlock;
        bytes.assign(size_t(count * 2 * n), 0);
        values.resize(size_t(count));
        for (int32_t c = 1; c <= n; ++c) {
            std::fill(values.begin(), values.end(), 0.0);
            const framework::StagedValues* s = staged(c);
            const int64_t wanted = std::min(count, std::max<int64_t>(scans - start, 0));
            if (s != nullptr && s->read(start, values.data(), wanted) < 0)
                return failStagedRead();
            const ChannelHeader& h = channel(c);
            // The channel's count is its last word (a writer may have put
            // values past it before it knew it).
            const int64_t points = s == nullptr ? 0 : std::min<int64_t>(s->points(), h.NumPoints);
            const int64_t held = std::clamp<int64_t>(points - start, 0, wanted);
            auto& [least, most] = CountRange[size_t(c - 1)];
            for (int64_t i = 0; i < count; ++i) {
                // Past its points a shorter channel holds zeros (the count
                // of 0); the block past the last scan is zero counts.
                const double value = i < held ? values[size_t(i)] : 0.0;
                double counts = 0;
                if (i < wanted && h.Scale != 0.0f && !std::isnan(value))
                    counts = std::nearbyint((value - h.Offset) / h.Scale);
                if (counts < -32768.0 || counts > 32767.0) {
                    clipped += i < held ? 1 : 0;
                    counts = std::clamp(counts, -32768.0, 32767.0);
                }
                storeLittle16(&bytes[size_t((i * n + c - 1) * 2)], int16_t(counts));
                if (i < held) {
                    least = std::min(least, int16_t(counts));
                    most = std::max(most, int16_t(counts));
                }
            }
        }
        if (framework::FileWrite(FileSlot, bytes.data(), int64_t(bytes.size())) !=
            int64_t(bytes.size()))
            return false;
    }
    return true;
}

// The ID file says it holds each channel's absolute minimum and maximum
// counts: they are known once every value is written.
void iflist_type::storeCountRange() {
    for (size_t c = 0; c < CountRange.size(); ++c) {
        auto [min, max] = CountRange[c];
        if (min > max)
            continue;
        storeLittle16(&Id[1408 + 2 * c], min);
        storeLittle16(&Id[1536 + 2 * c], max);
    }
}

// The files reach the disk before any takes its name, so that a failure
// there keeps the old recording whole; then the ID files take their names,
// and the data file last. Killed between, a program leaves the new ID file
// beside the old data file, a pair the reader refuses by their stamps.
void iflist_type::finishWriting() {
    std::vector<std::unique_ptr<tzwin32::ReplacingFile>> ids = std::move(IdWriters);
    int64_t clipped = 0;
    const bool composed = composeHeader();
    if (composed)
        scaleChannels();
    const bool flushed = composed && writeScans(clipped);
    if (flushed && clipped > 0)
        warn(FileName + ": " + std::to_string(clipped) +
             " values lay beyond their channel's user range and were limited to it");
    storeCountRange();
    std::string reason;
    auto drop = [&](const std::string& text) {
        failWith(text);
        ids.clear(); // their temporaries go
        framework::FileDiscard(FileSlot);
        FileSlot = -1;
    };
    if (!framework::FileFlush(FileSlot, &reason) || !flushed)
        return drop("Cannot write " + FileName + ": " +
                    (reason.empty() ? "its last values could not be written" : reason));
    const std::string_view image(reinterpret_cast<const char*>(Id.data()), Id.size());
    for (const auto& id : ids)
        if (!id->write(image) || !id->close())
            return drop("Cannot write the MDAS ID file " + id->target().string() + ": " +
                        id->reason());
    for (const auto& id : ids)
        if (!id->commit())
            return drop("Cannot write the MDAS ID file " + id->target().string() + ": " +
                        id->reason());
    if (!framework::FileClose(FileSlot, &reason))
        failWith("Cannot write " + FileName + ": " + reason + ". Its ID file " + IdFile +
                 " is already the new one: the old recording no longer reads");
    FileSlot = -1;
}

// How many of `count` values from the current point the channel takes: the
// header is written at the first value; none past the declared points.
int32_t iflist_type::room(int32_t count) {
    if (!Writing || CurrentChan == nullptr || count <= 0)
        return 0;
    // A channel added after values leaves the ID files as they were made.
    if (HeaderPending) {
        if (HeaderFailed || (IdWriters.empty() && !WriteHeader())) {
            HeaderFailed = true;
            return 0;
        }
        HeaderPending = false;
    }
    const ChannelHeader& c = *CurrentChan;
    if (c.CurrentPoint < 0 || c.CurrentPoint >= c.NumPoints)
        return 0;
    return int32_t(std::min<int64_t>(count, int64_t(c.NumPoints) - c.CurrentPoint));
}

// The values are kept as they are until the close, in any order of channels
// and points; their counts are written then, on the range they span.
int32_t iflist_type::PutScaledValue(double value) {
    return room(1) == 1 ? stageValues(&value, 1) : 0;
}

int32_t iflist_type::Put4ByteScaledBuffer(const float* buffer, int32_t count) {
    return stageValues(buffer, room(count));
}

int32_t iflist_type::Put8ByteScaledBuffer(const double* buffer, int32_t count) {
    return stageValues(buffer, room(count));
}

} // namespace mdas
