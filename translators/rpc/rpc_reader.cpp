// Reading RPC III files: the header checked against the file it heads, then
// the samples a group at a time.
#include "rpc_file.h"

#include "file_slots.h"
#include "keloapi_binding.h"
#include "listed_text.h"
#include "rpc_keywords.h"
#include "told_once.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rpc {

using namespace framework;

// What the header says about the layout of the samples.
struct iflist_type::HeaderFacts {
    int64_t headerBlocks = 0, params = 0;
    // Header records read: the first three, then NUM_PARAMS more at most.
    int64_t recordsRead = 0;
    float sampleRate = 1.0f;
    int64_t framePoints = 0, groupPoints = 0, frames = 0;
    bool floatSamples = false;
    // The DATA_TYPE record's value; empty without one.
    std::string dataType;
    // Per channel (from 0): a SCALE record was read.
    std::vector<char> scaled;
};

namespace {

// A keyword of one channel: ".CHAN_" and its number. PART.CHAN_ and
// PART.NCHAN_ number a partition, not a channel.
bool isChannelKey(int32_t number) {
    return number != kPart && number != kPartN &&
           std::strstr(kKeywords[size_t(number)], ".CHAN_") != nullptr;
}

bool isCountKey(int32_t number) {
    return number == kPtsPerFrame || number == kChannels || number == kPtsPerGroup ||
           number == kFrames;
}

// True when a header slot holds text or nothing: no sample data.
bool isTextSlot(const unsigned char* slot) {
    for (int32_t i = 0; i < kRecordBytes; ++i)
        if (slot[i] != 0 && slot[i] != '\t' && (slot[i] < 0x20 || slot[i] > 0x7E))
            return false;
    return true;
}

} // namespace

void iflist_type::refuse(const std::string& why) {
    fail("Cannot read " + FileName + " as an RPC III file: " + why);
}

int32_t iflist_type::OpenDataFile(KeloHandle caller, const std::string& name) {
    if (general_type::OpenDataFile(caller, name) == -1)
        return -1;
    OutputType = kInteger;
    HeaderFacts facts;
    if (!readHeader(facts) || !checkHeaderEnd(facts) || !layOutChannels(facts))
        return -1;
    Writing = false;
    return 1;
}

bool iflist_type::readHeader(HeaderFacts& facts) {
    unsigned char bytes[kRecordBytes];
    auto recordAt = [&](int64_t index, KeyRecord& r) {
        if (FileReadAt(FileSlot, bytes, kRecordBytes, index * kRecordBytes) != kRecordBytes)
            return false;
        r = parseRecord(bytes);
        return true;
    };
    KeyRecord r;
    if (!recordAt(0, r) || r.number != kFormat) {
        refuse("it has no FORMAT record first");
        return false;
    }
    if (!acceptedFormat(r.value)) {
        refuse("its FORMAT " + r.value + " is none of BINARY, BINARY_IEEE_LITTLE_END and ASCII");
        return false;
    }
    AssignKeyWordGeneral("RPC_FORMAT", r.value);
    for (auto [number, target] :
         {std::pair{kHeaderBlocks, &facts.headerBlocks}, {kNumParams, &facts.params}}) {
        std::optional<double> v;
        if (!recordAt(number - 1, r) || r.number != number || !(v = readNumber(r.value)) ||
            (count(*v) & 0xFFFF) == 0) {
            refuse(std::string("it has no valid ") + kKeywords[size_t(number)] +
                   " record in its place");
            return false;
        }
        *target = count(*v) & 0xFFFF;
        AssignKeyWordGeneral(keywordName(number), r.value);
    }
    DataStart = facts.headerBlocks * kBlockBytes;
    const int64_t size = FileSize(FileSlot);
    if (DataStart > size) {
        refuse("its NUM_HEADER_BLOCKS (" + std::to_string(facts.headerBlocks) +
               ") makes a header of " + std::to_string(DataStart) + " bytes, but the file holds " +
               std::to_string(size) + " (the header ends early)");
        return false;
    }
    // NUM_PARAMS counts the header's records with the first three or (as
    // some writers have it) after them: either way they lie in the header.
    const int64_t slots = facts.headerBlocks * (kBlockBytes / kRecordBytes);
    if (facts.params > slots) {
        refuse("its NUM_PARAMS (" + std::to_string(facts.params) +
               ") counts more records than its " + std::to_string(facts.headerBlocks) +
               " header blocks (NUM_HEADER_BLOCKS) hold");
        return false;
    }
    facts.recordsRead = std::min(3 + facts.params, slots);
    double lastEngAt10V = 0;
    // The first channel's record met before CHANNELS: its channel is not
    // made yet, so the record would be lost.
    std::string beforeChannels;
    for (int64_t i = 3; i < facts.recordsRead; ++i) {
        if (!recordAt(i, r)) {
            refuse("its header ends early");
            return false;
        }
        if (r.number == 0)
            continue;
        ChannelHeader* c = nullptr;
        if (r.channel != 0) {
            if (NumChannels() == 0 && beforeChannels.empty() && isChannelKey(r.number))
                beforeChannels = r.keyword;
            if (r.channel < 1 || r.channel > NumChannels())
                continue;
            CurrentChannel = r.channel;
            CurrentChan = c = &channel(r.channel);
            AssignKeyWord(keywordName(r.number), r.value);
        } else {
            AssignKeyWordGeneral(keywordName(r.number), r.value);
        }
        std::optional<double> v = readNumber(r.value);
        bool numeric = r.number == kDeltaT || isCountKey(r.number) || (r.number == kScale && c);
        if (numeric && !v) {
            refuse("its " + r.keyword + " is not a number (\"" + r.value + "\")");
            return false;
        }
        if (isCountKey(r.number) && (*v < 0 || count(*v) != std::nearbyint(*v))) {
            refuse("its " + r.keyword + " is not a count (" + r.value + ")");
            return false;
        }
        switch (r.number) {
        case kFileType:
            if (!equalsIgnoringCase(trimmed(r.value), "TIME_HISTORY")) {
                refuse("only time histories are read, not " + r.value);
                return false;
            }
            break;
        case kDeltaT:
            if (*v > 0)
                facts.sampleRate = float(1.0 / *v);
            break;
        case kPtsPerFrame:
            facts.framePoints = count(*v);
            break;
        case kChannels: {
            if (!beforeChannels.empty()) {
                refuse("its CHANNELS record comes after the channel records it counts (" +
                       beforeChannels + " is before it)");
                return false;
            }
            int64_t n = count(*v);
            if (n < 1 || n > kMaxChannels) {
                refuse("its CHANNELS (" + r.value + ") is no channel count of 1 to " +
                       std::to_string(kMaxChannels));
                return false;
            }
            if (NumChannels() == 0) {
                for (int32_t k = 1; k <= int32_t(n); ++k)
                    NewChannel(k);
                facts.scaled.assign(size_t(n), 0);
            }
            break;
        }
        case kPtsPerGroup:
            facts.groupPoints = count(*v);
            break;
        case kFrames:
            // The whole count, not its low 16 bits: long runs hold more than
            // 65,535 frames.
            facts.frames = count(*v);
            break;
        case kScale:
            if (c) {
                c->Scale = float(*v);
                c->UserMax = float(*v * kIntFullScale);
                c->UserMin = -c->UserMax;
                c->UserSet = true;
                facts.scaled[size_t(r.channel - 1)] = 1;
            }
            break;
        case kDesc:
            if (c) {
                // A line end or blanks around a name are no part of it.
                c->Labels[1] = cutText(std::string(trimmed(r.value)), 255);
                c->ChanName = c->Labels[1];
            }
            break;
        case kUnits:
            if (c)
                c->Units[1] = cutText(std::string(trimmed(r.value)), 40);
            break;
        case kDataType:
            facts.dataType = trimmed(r.value);
            facts.floatSamples = equalsIgnoringCase(facts.dataType, kFloatDataType);
            break;
        case kEngAt10V:
            if (c) {
                if (v)
                    lastEngAt10V = *v;
                AssignKeyWord("RPC_POLARITY_CHAN_", lastEngAt10V == 0  ? " "
                                                    : lastEngAt10V > 0 ? "positive"
                                                                       : "NEGATIVE");
            }
            break;
        default:
            break;
        }
    }
    return true;
}

// The header's blocks after the records read hold no more records and no
// samples, and the samples do not begin with a record: else NUM_PARAMS or
// NUM_HEADER_BLOCKS is wrong, and the values would be read from the wrong bytes.
bool iflist_type::checkHeaderEnd(const HeaderFacts& facts) {
    const int64_t rest = DataStart - facts.recordsRead * kRecordBytes;
    std::vector<unsigned char> bytes(size_t(rest) + kRecordBytes, 0);
    const int64_t got =
        FileReadAt(FileSlot, bytes.data(), int64_t(bytes.size()), facts.recordsRead * kRecordBytes);
    for (int64_t at = 0; at + kRecordBytes <= rest; at += kRecordBytes) {
        KeyRecord r = parseRecord(bytes.data() + at);
        if (r.number != 0) {
            refuse("its NUM_PARAMS (" + std::to_string(facts.params) +
                   ") leaves out header records it holds (" + r.keyword + ")");
            return false;
        }
        if (!isTextSlot(bytes.data() + at)) {
            refuse("its NUM_HEADER_BLOCKS (" + std::to_string(facts.headerBlocks) +
                   ") reaches into the samples");
            return false;
        }
    }
    if (got >= rest + kRecordBytes && parseRecord(bytes.data() + rest).number != 0) {
        refuse("its NUM_HEADER_BLOCKS (" + std::to_string(facts.headerBlocks) +
               ") ends the header before its records end");
        return false;
    }
    return true;
}

bool iflist_type::layOutChannels(const HeaderFacts& facts) {
    const int32_t channels = NumChannels();
    if (channels == 0) {
        refuse("its header gives no CHANNELS");
        return false;
    }
    for (int32_t n = 1; n <= channels; ++n)
        if (!facts.scaled[size_t(n - 1)]) {
            refuse("its CHANNELS (" + std::to_string(channels) + ") counts a channel " +
                   std::to_string(n) + " that has no SCALE.CHAN_" + std::to_string(n));
            return false;
        }
    if (facts.groupPoints <= 0 || facts.groupPoints > (1 << 24)) {
        refuse("its header gives no valid group size (PTS_PER_GROUP)");
        return false;
    }
    // A group holds whole frames; else the points counted in frames do not
    // fall where the groups place them.
    if (facts.framePoints > 0 && facts.groupPoints % facts.framePoints != 0) {
        refuse("its PTS_PER_GROUP (" + std::to_string(facts.groupPoints) +
               ") is not a whole multiple of its PTS_PER_FRAME (" +
               std::to_string(facts.framePoints) + ")");
        return false;
    }
    const int64_t claimed = facts.frames * facts.framePoints;
    const int64_t groups = (claimed + facts.groupPoints - 1) / facts.groupPoints;
    // The bytes of samples the header accounts for with samples of width bytes.
    auto expectedBytes = [&](int32_t width) {
        const int64_t setBytes = facts.groupPoints * width * channels;
        // Saturated: a header may claim far more than any file holds.
        return groups > INT64_MAX / setBytes ? INT64_MAX : groups * setBytes;
    };
    const int64_t held = FileSize(FileSlot) - DataStart;
    // Less than one channel's group more than the header accounts for is padding.
    auto sizedFor = [&](int32_t width) {
        const int64_t expected = expectedBytes(width);
        return held >= expected && held - expected < facts.groupPoints * width;
    };
    const int32_t width = facts.floatSamples ? 4 : 2;
    // Read as floats, 16-bit samples are nonsense values, and half of them.
    if (facts.floatSamples && !sizedFor(4) && sizedFor(2)) {
        refuse("its DATA_TYPE (" + facts.dataType + ") makes its samples 32-bit but its " +
               std::to_string(held) + " bytes of samples are the size of 16-bit ones");
        return false;
    }
    const int64_t groupBytes = facts.groupPoints * width;
    const int64_t setBytes = groupBytes * channels;
    const int64_t expected = expectedBytes(width);
    // More is samples the header does not place, so it would place the others
    // wrongly too.
    if (held - expected >= groupBytes) {
        refuse("it holds " + std::to_string(held) + " bytes of samples, more than its CHANNELS (" +
               std::to_string(channels) + "), FRAMES (" + std::to_string(facts.frames) +
               "), PTS_PER_FRAME and PTS_PER_GROUP account for (" + std::to_string(expected) + ")");
        return false;
    }
    for (int32_t n = 1; n <= channels; ++n) {
        int64_t points = claimed;
        if (held < expected) {
            // Whole groups of every channel, then this channel's part of the last one.
            int64_t part =
                std::clamp<int64_t>(held % setBytes - (n - 1) * groupBytes, 0, groupBytes);
            points = std::min(claimed, held / setBytes * facts.groupPoints + part / width);
        }
        // A channel counts its points in 32 bits: a longer one could not be
        // read to its end, and what is read of it would pass for the whole.
        if (points > INT32_MAX) {
            refuse("it holds " + std::to_string(points) + " points in channel " +
                   std::to_string(n) + " (FRAMES " + std::to_string(facts.frames) +
                   " of PTS_PER_FRAME " + std::to_string(facts.framePoints) +
                   ") and a channel holds at most " + std::to_string(INT32_MAX));
            return false;
        }
        ChannelHeader& c = channel(n);
        c.SampleRate = facts.sampleRate;
        c.NumPoints = int32_t(points);
        // Float samples are the values themselves.
        if (facts.floatSamples)
            c.Scale = 1.0f;
        RpcChannelRecord& rec = record(n);
        rec.GroupPoints = int32_t(facts.groupPoints);
        rec.ValueWidth = width;
        rec.GroupBytes = int32_t(groupBytes);
        rec.Buffer.assign(size_t(rec.GroupBytes), 0);
        rec.LoadedGroup = -1;
    }
    // Told as a failure to open is told, whatever messages the user chose to
    // see: the channels are read short.
    if (held < expected) {
        // Channels that hold as many points are named together.
        std::vector<std::string> shortOnes;
        for (int32_t n = 1; n <= channels;) {
            const int32_t points = channel(n).NumPoints;
            int32_t last = n;
            while (last < channels && channel(last + 1).NumPoints == points)
                ++last;
            const std::string span =
                std::to_string(n) + (last == n + 1 ? " and " : " to ") + std::to_string(last);
            if (points < claimed)
                shortOnes.push_back((last == n ? "channel " + std::to_string(n) + " holds "
                                               : "channels " + span + " hold ") +
                                    std::to_string(points));
            n = last + 1;
        }
        const std::string listed = datamode::listedWithAnd(shortOnes);
        const std::string text = FileName + " is shorter than its RPC III header says (" +
                                 std::to_string(held) + " bytes of samples and not " +
                                 std::to_string(expected) + "): " + listed + " of the " +
                                 std::to_string(claimed) +
                                 " points per channel that the header gives. They are read "
                                 "as far as they go";
        if (datamode::firstTelling(text, FileName))
            reportError(CallerRef, text);
    }
    return true;
}

int32_t iflist_type::PositionPointInChannel(int32_t point, int32_t mode) {
    if (point < 0)
        return 0;
    if (Writing) {
        CurrentChan->CurrentPoint = point;
        return 1;
    }
    RpcChannelRecord& rec = record(CurrentChannel);
    int32_t group = point / rec.GroupPoints;
    int64_t got =
        FileReadAt(FileSlot, rec.Buffer.data(), rec.GroupBytes, groupOffset(CurrentChannel, group));
    // A group wholly past the end of the file has no values: a header that
    // counts billions of frames must not make a small file read as billions of zeros.
    if (got <= 0)
        return 0;
    // A group cut by the end of the file reads as zeros past it.
    std::fill(rec.Buffer.begin() + got, rec.Buffer.end(), 0);
    rec.LoadedGroup = group;
    CurrentChan->CurrentPoint = point;
    return 1;
}

int32_t iflist_type::GetScaledValue(double* value) {
    if (Writing)
        return 0;
    RpcChannelRecord& rec = record(CurrentChannel);
    int32_t point = CurrentChan->CurrentPoint;
    // Past the last point there is nothing to read (and no next point to count).
    if (point >= CurrentChan->NumPoints)
        return 0;
    int32_t k = point % rec.GroupPoints;
    if ((k == 0 || rec.LoadedGroup != point / rec.GroupPoints) && !PositionPointInChannel(point, 0))
        return 0;
    const unsigned char* at = rec.Buffer.data() + size_t(k) * size_t(rec.ValueWidth);
    if (rec.ValueWidth == 4) {
        float f;
        std::memcpy(&f, at, 4);
        *value = f;
    } else {
        int16_t s = int16_t(at[0] | at[1] << 8);
        *value = double(s) * double(CurrentChan->Scale);
    }
    CurrentChan->CurrentPoint = point + 1;
    return 1;
}

} // namespace rpc
