/*
 * Counts samples by the combination of bins their channels fall in, in one flat table. Axes built
 * from the bin parameters must pass the slot limit first, because the counter's constructor sizes
 * its table from their product without checking it again. From then on the strides stay fixed, so
 * counting a block and looking up a combination reach the same slot.
 */
#include "time_at_level.h"

namespace timedomain {

BinAxis levelAxis(const LevelBins& bins) {
    if (bins.userDefined)
        return BinAxis::userDefined(bins.binUppers, bins.lowerBound);
    return BinAxis::linear(bins.lowerBound, bins.upperBound, bins.numBins, bins.lowerBound);
}

std::optional<int64_t> levelSlotCount(const std::vector<BinAxis>& axes) {
    int64_t slots = 1;
    for (const BinAxis& axis : axes) {
        slots *= axis.slotCount(); // at most 258 per axis: no overflow before the check
        if (slots > kMaxLevelSlots)
            return std::nullopt;
    }
    return slots;
}

TimeAtLevelCounter::TimeAtLevelCounter(std::vector<BinAxis> axes) : axes_(std::move(axes)) {
    int64_t stride = 1;
    for (const BinAxis& axis : axes_) {
        // Axes with 6 and 4 slots get strides 1 and 6, so indices 2 and 3 land in slot 2 + 3 * 6 =
        // 20 of 24.
        strides_.push_back(stride);
        stride *= axis.slotCount();
    }
    counts_.assign(static_cast<size_t>(stride), 0);
}

void TimeAtLevelCounter::add(const std::vector<const float*>& rows, int32_t count) {
    if (axes_.size() == 1) {
        // The usual single channel: its slot is the flat slot.
        axes_[0].countValues(rows[0], count, counts_.data());
        return;
    }
    for (int32_t p = 0; p < count; ++p) {
        int64_t slot = 0;
        for (size_t q = 0; q < axes_.size(); ++q)
            slot += axes_[q].index(rows[q][p]) * strides_[q];
        ++counts_[static_cast<size_t>(slot)];
    }
}

int64_t TimeAtLevelCounter::flatSlot(const std::vector<int32_t>& indices) const {
    int64_t slot = 0;
    for (size_t q = 0; q < axes_.size(); ++q)
        slot += indices[q] * strides_[q];
    return slot;
}

} // namespace timedomain
