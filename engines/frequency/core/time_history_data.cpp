/*
 * Turns a derived class's seek and read calls into block reads that go forwards, to a position or
 * backwards. ReadNext and ReadPrevious share position_, which is set on first use and then carried
 * from call to call; ClampCount shortens forward blocks at burst ends.
 */
#include "time_history_data.h"

#include <cfloat>

namespace morvath {

double TimeHistoryData::GetBurstEndTime(int32_t i) const {
    const double start = GetBurstStartTime(i);
    if (start == DBL_MAX)
        return start;
    // 500 points at a rate of 250 put the end 2 seconds after the start.
    return start + BurstPoints(i) / GetSampleRate();
}

int32_t TimeHistoryData::GetBurstLength(int32_t i) const {
    if (i < 0 || i >= GetNumBursts())
        return 0;
    return BurstPoints(i);
}

bool TimeHistoryData::HasBursts() {
    // Read once: the burst layout of a channel does not change during a run.
    if (!hasBursts_)
        hasBursts_ = GetNumBursts() > 0;
    return *hasBursts_;
}

bool TimeHistoryData::SeekTo(uint32_t point) {
    if (!SeekData(point))
        return false;
    position_ = point;
    return true;
}

// Bursts lie end to end from point 0: with lengths 100 and 50, point 120 is in burst 1 and point
// 150 gives -1.
int32_t TimeHistoryData::BurstIndexOf(uint32_t point) const {
    const int32_t count = GetNumBursts();
    int64_t start = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t length = GetBurstLength(i);
        if (start <= point && point < start + length)
            return i;
        start += length;
    }
    return -1;
}

uint32_t TimeHistoryData::ClampCount(uint32_t point, uint32_t n) {
    if (!HasBursts())
        return n;
    const int32_t c = BurstIndexOf(point);
    if (c < 0)
        return 0;
    int64_t before = 0;
    for (int32_t i = 0; i < c; ++i)
        before += BurstPoints(i);
    const int64_t offset = point - before;
    // With the same bursts, 30 points from 90 would end in burst 1, so n is cut to the 10 left in
    // burst 0.
    if (BurstIndexOf(point + n) != c) {
        const int64_t rest = BurstPoints(c) - offset;
        n = rest > 0 ? static_cast<uint32_t>(rest) : 0;
    }
    return n;
}

std::vector<double> TimeHistoryData::ReadBlock(uint32_t m, bool advance) {
    if (readBuffer_.size() < m)
        readBuffer_.resize(m);
    const int32_t c = ReadFloats(m, readBuffer_.data());
    if (c <= 0)
        return {};
    // Never trusts a reported count above m, which would run past the part of the buffer that was
    // asked for.
    const uint32_t got = static_cast<uint32_t>(c) < m ? static_cast<uint32_t>(c) : m;
    if (advance)
        position_ += got;
    return std::vector<double>(readBuffer_.begin(), readBuffer_.begin() + got);
}

std::vector<double> TimeHistoryData::ReadNext(uint32_t n) {
    if (!positioned_) {
        if (!SeekTo(0))
            return {};
        positioned_ = true;
    }
    const uint32_t m = ClampCount(position_, n);
    if (m == 0)
        return {};
    if (HasBursts() && m < n && burstEndPolicy_ != 0)
        return {};
    return ReadBlock(m, true);
}

bool TimeHistoryData::AtBurstEnd() {
    if (!HasBursts() || !positioned_ || position_ == 0)
        return false;
    // Past the last burst BurstIndexOf answers -1, which differs too.
    return BurstIndexOf(position_ - 1) != BurstIndexOf(position_);
}

std::vector<double> TimeHistoryData::ReadAt(uint32_t position, uint32_t n) {
    if (!SeekTo(position))
        return {};
    positioned_ = true;
    return ReadNext(n);
}

// The cursor rests on the start of the block just returned, hence the read without advance. Ten
// points in blocks of 4 come as 6 to 9, 2 to 5, then 0 and 1, then an empty block.
std::vector<double> TimeHistoryData::ReadPrevious(uint32_t n) {
    if (!positioned_) {
        startPosition_ = 0;
        const int32_t points = GetNumPoints();
        const uint32_t count = points > 0 ? static_cast<uint32_t>(points) : 0;
        const uint32_t end = startPosition_ + count;
        if (n <= count)
            position_ = end - n;
        if (!SeekTo(position_))
            return {};
        positioned_ = true;
    } else {
        if (startPosition_ >= position_)
            return {};
        if (position_ - startPosition_ > n) {
            position_ -= n;
        } else {
            n = position_ - startPosition_;
            position_ = startPosition_;
        }
        if (!SeekTo(position_))
            return {};
    }
    const uint32_t m = ClampCount(startPosition_, n);
    if (m == 0)
        return {};
    if (HasBursts())
        return {};
    return ReadBlock(m, false);
}

} // namespace morvath
