// Time at level: in which combination of value bins the channels lie at the
// same sample. Channel 0 varies fastest in the flat slot numbering.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bins.h"

namespace timedomain {

// keloChannelSetBinValue takes at most 7 indices.
inline constexpr int32_t kMaxLevelChannels = 7;
// The count table's size in bytes is kept in 32 bits.
inline constexpr int64_t kMaxLevelSlots = INT32_MAX / static_cast<int64_t>(sizeof(int32_t));

// Bin parameters of one channel, bounds already whole numbers.
struct LevelBins {
    bool userDefined = false;
    int32_t lowerBound = 0;
    int32_t upperBound = 0;
    int32_t numBins = 0;
    std::vector<double> binUppers; // u0..uN when userDefined
};

// The axis of a channel: edges start at the whole-number lower bound.
BinAxis levelAxis(const LevelBins& bins);

// Product of (N + 2) over the channels in 64 bits, or nullopt past kMaxLevelSlots.
std::optional<int64_t> levelSlotCount(const std::vector<BinAxis>& axes);

class TimeAtLevelCounter {
  public:
    // The axes must have passed levelSlotCount.
    explicit TimeAtLevelCounter(std::vector<BinAxis> axes);

    const std::vector<BinAxis>& axes() const { return axes_; }
    int64_t slotCount() const { return static_cast<int64_t>(counts_.size()); }

    // rows[q] holds channel q's values; counts positions 0..count-1.
    void add(const std::vector<const float*>& rows, int32_t count);

    int64_t flatSlot(const std::vector<int32_t>& indices) const;
    int32_t count(int64_t slot) const { return counts_[static_cast<size_t>(slot)]; }

    // Visits each nonzero slot in flat order with its index vector; stops when
    // visit returns false, and then returns false.
    template <typename Visit> bool forEachNonzero(Visit visit) const {
        std::vector<int32_t> indices(axes_.size(), 0);
        for (size_t slot = 0; slot < counts_.size(); ++slot) {
            if (counts_[slot] != 0 && !visit(indices, counts_[slot]))
                return false;
            for (size_t q = 0; q < indices.size(); ++q) {
                if (++indices[q] < axes_[q].slotCount())
                    break;
                indices[q] = 0;
            }
        }
        return true;
    }

  private:
    std::vector<BinAxis> axes_;
    std::vector<int64_t> strides_;
    std::vector<int32_t> counts_;
};

} // namespace timedomain
