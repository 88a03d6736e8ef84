/*
 * Keeps one channel's samples and descriptions in memory, filled through an output-writer
 * interface and read back through the time-history interface. CreateChannel empties the history,
 * WriteHeader reserves room, and WriteData stores samples at writeAt_, which SeekOutput can move
 * back. Reading goes through SeekData and ReadFloats with its own position readAt_, so writing
 * does not move the reader.
 */
#include "held_time_history.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>

namespace morvath {

// The writer holds a reference to this very object, which is why the history cannot be copied. It
// only stores the reference here, as values_ and the other members after it are not yet
// constructed.
HeldTimeHistory::HeldTimeHistory() : writer_(*this) {}

// Without a user range the caller's value is left untouched.
bool HeldTimeHistory::GetUserMin(double& value) const {
    if (hasUserRange_)
        value = userMin_;
    return hasUserRange_;
}

bool HeldTimeHistory::GetUserMax(double& value) const {
    if (hasUserRange_)
        value = userMax_;
    return hasUserRange_;
}

double HeldTimeHistory::GetBurstStartTime(int32_t i) const {
    return i >= 0 && i < GetNumBursts() ? bursts_[static_cast<std::size_t>(i)].start : 0.0;
}

int32_t HeldTimeHistory::GetBurstPreTriggerLength(int32_t i) const {
    return i >= 0 && i < GetNumBursts() ? bursts_[static_cast<std::size_t>(i)].preTrigger : 0;
}

// An index outside the bursts gives -1, which cannot be confused with a burst of 0 points.
int32_t HeldTimeHistory::BurstPoints(int32_t i) const {
    return i >= 0 && i < GetNumBursts() ? bursts_[static_cast<std::size_t>(i)].points : -1;
}

// The end itself is a valid position; a read from there gives 0 samples.
bool HeldTimeHistory::SeekData(uint32_t point) {
    if (point > values_.size())
        return false;
    readAt_ = point;
    return true;
}

// Reads what is left when n is more: with 10 samples and readAt_ at 8, a request for 4 copies 2
// and returns 2. readAt_ must not lie past the end, since the subtraction is unsigned.
int32_t HeldTimeHistory::ReadFloats(uint32_t n, float* buffer) {
    const std::size_t count = std::min<std::size_t>(n, values_.size() - readAt_);
    std::copy_n(values_.begin() + static_cast<std::ptrdiff_t>(readAt_), count, buffer);
    readAt_ += count;
    return static_cast<int32_t>(count);
}

// Complex data is refused before anything is cleared, so the old contents survive that failure.
// Clearing values_ keeps its capacity, so a later channel can reuse the memory.
bool HeldTimeHistory::HistoryWriter::CreateChannel(const std::string&, bool complex) {
    if (complex)
        return false;
    HeldTimeHistory& h = history_;
    h.values_.clear();
    h.writeAt_ = h.readAt_ = 0;
    h.sampleRate_ = h.baseTime_ = 0.0;
    h.xLabel_.clear();
    h.xUnits_.clear();
    h.hasUserRange_ = false;
    h.bursts_.clear();
    h.SetName("");
    h.SetLabel("");
    h.SetUnits("");
    return true;
}

bool HeldTimeHistory::HistoryWriter::SetChanName(const std::string& name) {
    history_.SetName(name);
    return true;
}

bool HeldTimeHistory::HistoryWriter::SetXScale(double start, double step) {
    // As the output writer records it: a step of 0 is taken as 1.
    history_.baseTime_ = start;
    history_.sampleRate_ = 1.0 / (step == 0.0 ? 1.0 : step);
    return true;
}

bool HeldTimeHistory::HistoryWriter::SetXAxisText(const std::string& label,
                                                  const std::string& units) {
    history_.xLabel_ = label;
    history_.xUnits_ = units;
    return true;
}

bool HeldTimeHistory::HistoryWriter::SetYAxisText(const std::string& label,
                                                  const std::string& units) {
    history_.SetLabel(label);
    history_.SetUnits(units);
    return true;
}

// Only reserves room: the history's point count grows with WriteData, not here.
bool HeldTimeHistory::HistoryWriter::WriteHeader(int32_t points) {
    if (points < 0)
        return false;
    std::vector<float>& v = history_.values_;
    v.reserve(static_cast<std::size_t>(points));
    // A long history is held in huge pages where the system allows them: a
    // first touch per 2 MB instead of per 4 KB.
    const auto begin = (reinterpret_cast<uintptr_t>(v.data()) + 4095) & ~uintptr_t(4095);
    // The start is rounded up and the end down, so the advice covers only whole pages inside the
    // buffer: addresses 4100 to 20000 become 8192 to 16384. It must come after reserve and before
    // the samples are first written. The result is ignored because refused advice leaves the
    // memory usable as it is.
    const auto end = (reinterpret_cast<uintptr_t>(v.data() + v.capacity())) & ~uintptr_t(4095);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    return true;
}

bool HeldTimeHistory::HistoryWriter::WriteData(const std::vector<double>& values) {
    if (values.empty())
        return false;
    std::vector<float>& v = history_.values_;
    const std::size_t at = history_.writeAt_;
    // GetNumPoints returns an int32_t, so the history may not grow beyond that range.
    if (at + values.size() > static_cast<std::size_t>(INT32_MAX))
        return false;
    // Stored as the data file stores them: the backward pass reads floats.
    const auto toFloat = [](double x) { return static_cast<float>(x); };
    if (at == v.size()) {
        // Converted as they are appended: the new room is written once.
        v.insert(v.end(), values.begin(), values.end());
    } else {
        // After a seek back, existing samples are overwritten and the vector grows only for the
        // excess: 20 values at position 90 of 100 make it 110 long.
        if (v.size() < at + values.size())
            v.resize(at + values.size());
        std::transform(values.begin(), values.end(), v.begin() + static_cast<std::ptrdiff_t>(at),
                       toFloat);
    }
    history_.writeAt_ = at + values.size();
    return true;
}

bool HeldTimeHistory::HistoryWriter::WriteUserRange(double userMin, double userMax) {
    history_.hasUserRange_ = true;
    history_.userMin_ = userMin;
    history_.userMax_ = userMax;
    return true;
}

// Bursts are kept in the order added, which is the index the burst getters use.
int32_t HeldTimeHistory::HistoryWriter::AddOutputBurst(double baseTime, int32_t points,
                                                       int32_t preTrigger) {
    history_.bursts_.push_back({baseTime, points, preTrigger});
    return 1;
}

bool HeldTimeHistory::HistoryWriter::SeekOutput(int32_t point) {
    if (point < 0 || static_cast<std::size_t>(point) > history_.values_.size())
        return false;
    history_.writeAt_ = static_cast<std::size_t>(point);
    return true;
}

// Cuts the history or extends it with zeros. The write position is pulled back to the new end so
// that the next WriteData leaves no gap.
bool HeldTimeHistory::HistoryWriter::SetWrittenPoints(int32_t points) {
    if (points < 0)
        return false;
    history_.values_.resize(static_cast<std::size_t>(points));
    history_.writeAt_ = std::min(history_.writeAt_, history_.values_.size());
    return true;
}

} // namespace morvath
