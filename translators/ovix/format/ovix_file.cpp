/*
 * Answers lookups on a loaded test setup and turns its data groups into logical channels.
 * makeChannels checks the groups and works out their scan lengths in a first pass, then builds
 * channels run by run in a second, so a group that fails a check stops the load before a channel
 * exists. The lookups give null for a number outside their range or an empty slot, and callers
 * must test for it.
 */
#include "ovix_file.h"

#include "channel.h"
#include "numbers.h"
#include "scan_reader.h"

namespace ovix {

// Defined here because destroying the reader needs the complete ScanReader, which the header only
// declares.
RunData::RunData() = default;
RunData::~RunData() = default;

OvixFile::OvixFile(Reporter reporter, NamingSettings naming)
    : reporter_(std::move(reporter)), naming_(naming) {}

OvixFile::~OvixFile() = default;

void OvixFile::closeSource() {
    source_.reset();
}

// False also when no source is open, so readers need no separate test after closeSource().
bool OvixFile::seekPosition(int64_t position) const {
    return source_ && source_->seek(position - base_);
}

// An unknown rate code has a base rate of 0 and so gives 0 here too, which sortBursts refuses.
double OvixFile::sampleRateReal(uint16_t divisor) const {
    if (divisor == 0)
        return 0.0;
    return roundToReal6(roundToReal6(baseRateOfCode(header_.rateCode)) / divisor);
}

// Slot n holds channel n, so the array has one more entry than the highest number; groups, in
// contrast, are stored from index 0 and numbered from 1.
const TransducerChannel* OvixFile::transducer(int number) const {
    return number >= 0 && number <= kMaxChannelNumber ? transducers_[size_t(number)].get()
                                                      : nullptr;
}

const RunLimits* OvixFile::limits(int run) const {
    return run >= 1 && run <= kMaxRuns ? limits_[size_t(run)].get() : nullptr;
}

Group* OvixFile::group(int number) const {
    return number >= 1 && number <= int(groups_.size()) ? groups_[size_t(number - 1)].get()
                                                        : nullptr;
}

Channel* OvixFile::channel(int index) const {
    return index >= 0 && index < int(channels_.size()) ? channels_[size_t(index)].get() : nullptr;
}

bool OvixFile::makeChannels() {
    if (header_.rateCode < 1 || header_.rateCode > kHighestRateCode) {
        report("OvixTranslator - invalid sample-rate code " + std::to_string(header_.rateCode));
        return false;
    }
    uint32_t compressedOffset = hasPrefix_ ? readU32(prefix_.data() + 21) : 0;
    for (auto& g : groups_) {
        bool readable = g->type >= 1 && g->type <= 6 && g->inUse;
        // The shift is added in place, so a second call on the same setup would move the positions
        // twice.
        if (g->compressed)
            for (auto& run : g->runs)
                if (run)
                    run->firstPosition += compressedOffset;
        if (!readable)
            continue;
        if (!g->runs[1] || g->runs[1]->firstPosition < 100) {
            report("invalid header: data group " + std::to_string(g->number));
            return false;
        }
        if (g->rateDivisor == 0) {
            report("invalid header: data group " + std::to_string(g->number) +
                   " has a rate divisor of 0");
            return false;
        }
        // Scans are packed without padding: a u16, a float and a Real6 channel give 2 + 4 + 6 = 12
        // bytes. The readers size their buffers from this sum, so it must be complete before the
        // channels are made.
        g->scanLength = 0;
        for (uint16_t number : g->channels) {
            const TransducerChannel* c = transducer(number);
            if (c == nullptr) {
                report("data group " + std::to_string(g->number) + " lists channel " +
                       std::to_string(number) + ", which the file does not describe");
                return false;
            }
            g->scanLength += sampleSize(c->dataType);
        }
    }
    // Channel indexes follow this nesting: run first, then group, then place in the group's
    // channel list.
    for (int run = 1; run <= runCount_; ++run) {
        for (auto& g : groups_) {
            // A run without a data header for a group has no channels of it.
            if (!g->inUse || !g->runs[size_t(run)])
                continue;
            std::vector<std::unique_ptr<Channel>> made;
            switch (g->type) {
            case 1:
            case 2:
            case 4:
                for (size_t i = 0; i < g->channels.size(); ++i)
                    made.push_back(makeSequenceChannel(*this, *g, run, i));
                break;
            case 3:
            case 5:
            case 6:
                made.push_back(makeHistogramChannel(*this, *g, run));
                break;
            default:
                break;
            }
            for (auto& c : made) {
                if (!c->prepare())
                    return false;
                channels_.push_back(std::move(c));
            }
        }
    }
    return true;
}

} // namespace ovix
