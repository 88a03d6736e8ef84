/*
 * Keeps the live samples, limits and block data of channels, and the ordered list that holds the
 * channels. A channel may have a source; its streams and alarm state are then those of the channel
 * at the end of the source chain, so several entries can show one set of data. Each of the two
 * streams is a ring: setBufSize must come before AddXYPair or AddXYBlock, and readers ask by
 * 1-based sample number, which is folded onto a slot.
 */
#include "testcontrol/fc_chan.h"

#include <cmath>

#include "vbrt/error.h"
#include "vbrt/format.h"

namespace testcontrol {

namespace {

// Longer chains than this are a programming error, not a setup.
constexpr int kMaxSourceDepth = 64;

} // namespace

// Builds a mask from the digit count n of the larger magnitude. For -50 and 200, n is 3 and the
// mask "##0.0##"; for 0.5, n is 0 and it is "0.0#####"; from 100000 up there are no decimals.
std::string NumberFormatFor(double a, double b) {
    // When b is NaN, max returns the magnitude of a, so m alone would hide it; hence a and b are
    // each tested below.
    double m = std::max(std::fabs(a), std::fabs(b));
    // A setup can carry an infinite or NaN range: it has no digit count, so
    // it shows in the scientific mask, as the tiny ones do.
    if (!std::isfinite(std::fabs(a)) || !std::isfinite(std::fabs(b)) || m < 0.00001)
        return "0.00000e00";
    int n = int(std::floor(std::log10(m))) + 1;
    std::string mask = n <= 1 ? "0" : std::string(std::size_t(n - 1), '#') + "0";
    if (6 - n > 0)
        mask += ".0" + std::string(std::size_t(6 - n - 1), '#');
    return mask;
}

// ---- FCChan ----

FCChan& FCChan::sourceOwner() {
    FCChan* c = this;
    for (int depth = 0; c->source_; ++depth) {
        if (depth >= kMaxSourceDepth)
            vb::raise(vb::errInvalidProcedureCall);
        c = c->source_.get();
    }
    return *c;
}

// Walks the new chain before storing it, so one that leads back to this channel, or is too long,
// raises and leaves the old source in place. Channels already pointing here are not counted; the
// limit in sourceOwner covers those.
void FCChan::setSourceChan(std::shared_ptr<FCChan> source) {
    int depth = 0;
    for (FCChan* c = source.get(); c; c = c->source_.get())
        if (c == this || ++depth > kMaxSourceDepth)
            vb::raise(vb::errInvalidProcedureCall);
    source_ = std::move(source);
}

inline FCChan::Stream& FCChan::stream(int16_t mode) {
    if (mode != 0 && mode != 1)
        vb::raise(vb::errSubscriptOutOfRange);
    return streams_[std::size_t(mode)];
}

inline const FCChan::Stream& FCChan::stream(int16_t mode) const {
    return const_cast<FCChan*>(this)->stream(mode);
}

float FCChan::LowerLimit() const {
    return source_ ? owner().lowerLimit_ : lowerLimit_;
}

float FCChan::UpperLimit() const {
    return source_ ? owner().upperLimit_ : upperLimit_;
}

void FCChan::AddXYPair(int16_t mode, double y, std::optional<double> x, std::optional<double> ymin,
                       std::optional<double> ymax) {
    FCChan& o = owner();
    Stream& s = o.stream(mode);
    if (o.bufSize_ < 1)
        vb::raise(vb::errInvalidProcedureCall); // no slots until a size is given
    // With bufSize_ 4 the fifth sample (count 4) goes to slot 0 and overwrites the first.
    s.writePosition = s.count % o.bufSize_;
    if (s.ring.empty())
        s.ring.assign(std::size_t(o.bufSize_),
                      LiveSample{}); // the first sample since the size was set
    if (!x) {
        if (o.SampleRate == 0)
            vb::raise(vb::errDivisionByZero);
        x = s.writePosition / o.SampleRate * 1000;
    }
    double low = ymin.value_or(y), high = ymax.value_or(y);
    if (s.count == 0) {
        o.absMin_ = float(low);
        o.absMax_ = float(high);
    }
    o.absMin_ = std::min(o.absMin_, float(low));
    o.absMax_ = std::max(o.absMax_, float(high));
    // State 2 marks a sample outside the limits, 1 a sample inside them after an earlier alarm.
    // With limits 0 to 10 and a cleared latch, the values 5, 12, 5 get 0, 2, 1; a value equal to a
    // limit is inside.
    int16_t state = s.alarmLatch;
    if (float(high) > o.upperLimit_ || float(low) < o.lowerLimit_) {
        state = 2;
        s.alarmLatch = 1;
    }
    s.ring[std::size_t(s.writePosition)] = {*x, y, low, high, state};
    ++s.count;
}

// Block form of AddXYPair. Row k starts at values + k * stride and holds the value, followed by
// its minimum and maximum when withMinMax is set; x holds one entry per row.
void FCChan::AddXYBlock(int16_t mode, int32_t count, const double* x, const float* values,
                        std::ptrdiff_t stride, bool withMinMax) {
    FCChan& o = owner();
    Stream& s = o.stream(mode);
    if (o.bufSize_ < 1)
        vb::raise(vb::errInvalidProcedureCall);
    if (count <= 0)
        return;
    if (s.ring.empty())
        s.ring.assign(std::size_t(o.bufSize_), LiveSample{});
    const std::size_t size = std::size_t(o.bufSize_);
    if (s.count == 0) {
        o.absMin_ = withMinMax ? values[1] : values[0];
        o.absMax_ = withMinMax ? values[2] : values[0];
    }
    float absMin = o.absMin_, absMax = o.absMax_;
    const float lower = o.lowerLimit_, upper = o.upperLimit_;
    int16_t latch = s.alarmLatch;
    // The remembered slot saves a division, but holds only while count is what the last block
    // left. Once AddXYPair, setCurrentCount or a reset has changed count, the slot is worked out
    // anew.
    std::size_t at =
        s.nextCount == s.count && s.nextAt < size ? s.nextAt : std::size_t(s.count) % size;
    // The ring is written in runs up to its end, so each run is one plain loop.
    for (int32_t done = 0; done < count;) {
        // With 8 slots, at 6 and 5 samples, the first run fills slots 6 and 7 and the second 0 to
        // 2.
        const int32_t run = int32_t(std::min<std::size_t>(std::size_t(count - done), size - at));
        LiveSample* slot = s.ring.data() + at;
        const float* v = values + std::ptrdiff_t(done) * stride;
        const double* t = x + done;
        for (int32_t k = 0; k < run; ++k, v += stride) {
            const float y = v[0];
            const float low = withMinMax ? v[1] : y, high = withMinMax ? v[2] : y;
            absMin = std::min(absMin, low);
            absMax = std::max(absMax, high);
            int16_t state = latch;
            if (high > upper || low < lower) {
                state = 2;
                latch = 1;
            }
            slot[k] = {t[k], y, low, high, state};
        }
        s.count += run;
        done += run;
        at += std::size_t(run);
        if (at == size)
            at = 0;
    }
    s.writePosition = int32_t(at == 0 ? size - 1 : at - 1);
    s.nextCount = s.count;
    s.nextAt = at;
    // A live stream adds a few samples to every channel in turn; the slots
    // the next call writes are fetched now, so that write finds them cached.
    const LiveSample* ahead = s.ring.data() + at;
    for (std::size_t k = 0; k < std::min<std::size_t>(size - at, 8); k += 2)
        __builtin_prefetch(ahead + k, 1);
    s.alarmLatch = latch;
    o.absMin_ = absMin;
    o.absMax_ = absMax;
}

// Index 0 leaves sample untouched and answers false. The index is not compared with count: with 4
// slots, number 1 reads what number 5 has since overwritten. Before the first write a default
// sample is returned.
bool FCChan::ReadLive(int16_t mode, int32_t index, LiveSample& sample) const {
    const FCChan& o = owner();
    if (index == 0)
        return false;
    if (o.bufSize_ < 1 || index < 0)
        vb::raise(vb::errSubscriptOutOfRange);
    const Stream& s = o.stream(mode);
    std::size_t at = std::size_t((index - 1) % o.bufSize_);
    sample = at < s.ring.size() ? s.ring[at] : LiveSample{};
    return true;
}

// Gives the samples in order without copying, in two pieces when they cross the ring's end: with 8
// slots, 7 to 10 gives slots 6-7 and 0-1. A range longer than the ring gives empty spans. The
// spans point into the ring, so setBufSize invalidates them.
std::array<std::span<const LiveSample>, 2> FCChan::LiveRuns(int16_t mode, int32_t first,
                                                            int32_t last) const {
    const FCChan& o = owner();
    const Stream& s = o.stream(mode);
    if (first < 1 || last < first || o.bufSize_ < 1 || last - first >= o.bufSize_ ||
        s.ring.size() != std::size_t(o.bufSize_))
        return {};
    const std::size_t size = s.ring.size(), from = std::size_t((first - 1) % o.bufSize_);
    const std::size_t count = std::size_t(last - first + 1);
    const LiveSample* rows = s.ring.data();
    if (from + count <= size)
        return {std::span<const LiveSample>(rows + from, count), {}};
    return {std::span<const LiveSample>(rows + from, size - from),
            std::span<const LiveSample>(rows, count - (size - from))};
}

bool FCChan::GetXYPair(int16_t mode, int32_t index, double& x, double& y, double& ymin,
                       double& ymax, int16_t& retState) {
    FCChan& o = owner();
    // Set before the read, so index 0 or a raised error leaves the dashes, not the previous value,
    // for FormattedY. The text sits on the owner, shared by channels with the same source.
    o.formattedY_ = "---- ";
    LiveSample slot;
    if (!ReadLive(mode, index, slot))
        return false;
    x = slot.x;
    y = slot.y;
    ymin = slot.ymin;
    ymax = slot.ymax;
    retState = slot.state;
    o.formattedY_ = vb::Format(vb::Variant(y), o.mask_);
    return true;
}

std::string FCChan::FormattedY() const {
    return owner().formattedY_;
}

int32_t FCChan::CurrentCount(int16_t mode) const {
    return owner().stream(mode).count;
}

void FCChan::setCurrentCount(int16_t mode, int32_t value) {
    owner().stream(mode).count = value;
}

int32_t FCChan::BufSize() const {
    return owner().bufSize_;
}

void FCChan::setBufSize(int32_t size) {
    if (size < 1)
        vb::raise(vb::errInvalidProcedureCall);
    FCChan& o = owner();
    o.bufSize_ = size;
    // Fresh, all-zero slots; made when the stream takes its first sample, so
    // the thousands of channels of a setup that never stream cost nothing.
    for (Stream& s : o.streams_) {
        s.ring = {};
        // Marks the remembered slot as stale, since it was worked out for the old size.
        s.nextCount = -1;
    }
}

bool FCChan::StreamSelected(int16_t mode) const {
    return owner().stream(mode).selected;
}

void FCChan::setStreamSelected(int16_t mode, bool value) {
    owner().stream(mode).selected = value;
}

bool FCChan::Checked() const {
    return owner().checked_;
}

void FCChan::setChecked(bool value) {
    owner().checked_ = value;
}

int16_t FCChan::AlarmLatch(int16_t mode) const {
    return owner().stream(mode).alarmLatch;
}

void FCChan::resetMask() {
    mask_ = NumberFormatFor(FSMin, FSMax);
}

// Clears the plain fields on this channel and along its source chain, then the streams at the end.
// The samples stay in the ring, but count 0 makes the next write start at slot 0.
void FCChan::ResetLiveData() {
    XMax = Quv_XMax = Quv_YMax = 0;
    if (source_) {
        source_->ResetLiveData();
        return;
    }
    resetMask();
    for (Stream& s : streams_)
        s.alarmLatch = 0, s.writePosition = 0, s.count = 0;
}

// Unlike ResetLiveData this keeps the alarm latch, so samples after an earlier alarm still get
// state 1.
void FCChan::ResetCounts() {
    for (Stream& s : streams_)
        s.writePosition = 0, s.count = 0;
    resetMask();
}

void FCChan::Copy(FCChan& target) const {
    target.ChanName = ChanName;
    target.Units = Units;
    target.FSMin = FSMin;
    target.FSMax = FSMax;
    target.lowerLimit_ = LowerLimit();
    target.upperLimit_ = UpperLimit();
    target.HdwType = HdwType;
    target.NodeName = NodeName;
    target.NodeIndex = NodeIndex;
    target.NodeType = NodeType;
    target.DMType = DMType;
    target.SampleRate = SampleRate;
    target.TrigIndex = TrigIndex;
}

int32_t FCChan::QuvChannel() const {
    return owner().quvChannel_;
}
void FCChan::setQuvChannel(int32_t handle) {
    owner().quvChannel_ = handle;
}
int32_t FCChan::QuvSpigot() const {
    return owner().quvSpigot_;
}
void FCChan::setQuvSpigot(int32_t handle) {
    owner().quvSpigot_ = handle;
}

// Equal lengths are settled here, which is why Quv_GetXY checks its 0-based index against x alone.
// A refused block leaves the old one in place.
void FCChan::PushQuvBuffer(QuvBlock block) {
    if (block.x.empty() || block.x.size() != block.y.size())
        vb::raise(vb::errInvalidProcedureCall);
    owner().quv_ = std::move(block);
}

void FCChan::Quv_GetXY(int32_t index, double& x, double& y) const {
    const QuvBlock& q = owner().quv_;
    if (index < 0 || std::size_t(index) >= q.x.size())
        vb::raise(vb::errSubscriptOutOfRange);
    x = q.x[std::size_t(index)];
    y = q.y[std::size_t(index)];
}

void FCChan::PopQuvBuffer(std::vector<double>& x, std::vector<double>& y) const {
    x = owner().quv_.x;
    y = owner().quv_.y;
}

int32_t FCChan::QuvNumScans() const {
    return int32_t(owner().quv_.x.size());
}

// ---- FCChansCollection ----

std::shared_ptr<FCChan> FCChansCollection::Add(std::shared_ptr<FCChan> source) {
    auto c = std::make_shared<FCChan>();
    if (source) {
        // Linked before the push, so a chain that is too long raises with the list unchanged.
        c->setSourceChan(source);
        source->Copy(*c);
    }
    items_.push_back(c);
    current_ = c;
    return c;
}

std::shared_ptr<FCChan> FCChansCollection::Item(int32_t index) const {
    if (index < 1 || index > Count())
        vb::raise(vb::errSubscriptOutOfRange);
    return items_[std::size_t(index - 1)];
}

void FCChansCollection::Remove(int32_t index) {
    // Called for its range check alone; a bad index raises before anything is erased.
    Item(index);
    items_.erase(items_.begin() + (index - 1));
    current_.reset();
}

void FCChansCollection::Clear() {
    while (!items_.empty())
        items_.pop_back();
    current_.reset();
}

// A bad index or direction, or a step past either end, is ignored rather than raised. current_
// stays with its channel, not with the position.
void FCChansCollection::Move(int32_t index, int32_t direction) {
    if (Count() < 2 || index < 1 || index > Count() || (direction != -1 && direction != 1))
        return;
    int32_t other = index + direction;
    if (other < 1 || other > Count())
        return;
    std::swap(items_[std::size_t(index - 1)], items_[std::size_t(other - 1)]);
}

} // namespace testcontrol
