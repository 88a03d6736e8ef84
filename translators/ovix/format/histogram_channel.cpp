// Channels of time-at-level, rainflow and peak-valley-matrix groups: the
// cells of one histogram per run, with bin edges from the group's axes; for
// rainflow groups also the stored residual, closed into cycles.
#include "channel.h"
#include "numbers.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace ovix {

namespace {

// 8 leading bytes and 256 one-byte bin indices.
constexpr size_t kResidualBlock = 264;

// prepare() has to succeed before counts or points are asked for, since it sets the data position,
// the cell count and the residual. After that the object keeps three separate cursors, for cells,
// residual points and closed cycles, which positionPoint sets together.
class HistogramChannel : public Channel {
  public:
    HistogramChannel(OvixFile& file, Group& group, int run, Kind kind)
        : Channel(file, group, run, kind) {
        channelNumber_ = group.axes.empty() ? 0 : group.axes[0].channel;
        // The read mode lives in the group, so building a channel resets it for whoever shares
        // that group. 0 gives stored counts plus closed cycles, 1 stored counts alone, 2 closed
        // cycles alone. Time at level ignores it.
        if (kind != Kind::TimeAtLevel)
            group.readMode = 0;
    }

    bool prepare() override;
    int32_t numberOfPoints() override {
        return isTimeAtLevel() ? int32_t(cells_) : int32_t(residual_.size());
    }
    bool positionPoint(int32_t point) override {
        if (point < 0)
            return false;
        // The point is not checked against the end; the next residual or cell read finds that out.
        // Closed cycles restart from the first whatever the point is.
        nextCell_ = point;
        residualAt_ = size_t(point);
        closedAt_ = 0;
        return true;
    }
    bool scaledValue(double& value) override;
    std::string dataModeType() const override {
        return isTimeAtLevel() ? "TIMLEV" : kind_ == Kind::Rainflow ? "RANFLW" : "PVMATR";
    }
    int32_t channelType() const override {
        if (isTimeAtLevel())
            return 2;
        // Same condition as in prepare() for reading the residual, so type 3 goes with a channel
        // that has one.
        return kind_ == Kind::Rainflow && file_.formatVersion() >= 300 ? 3 : 2;
    }
    int32_t dimensions() const override {
        // The extra dimension is the count itself, so a cell is addressed by dimensions() - 1
        // indices.
        if (isTimeAtLevel())
            return int32_t(group_.axes.size()) + 1;
        return group_.matrixForm == 1 ? 2 : 3;
    }
    std::string units(int32_t dimension) const override;
    std::string labels(int32_t dimension) const override;
    int32_t binsInDimension(int32_t dimension) override;
    bool binPosition(int32_t bin, int32_t dimension, int32_t mode, float& position) override;
    bool binValue(const int32_t* indices, int32_t n, float& value) override;
    bool nextBinValue(int32_t* indices, int32_t n, float& value) override;
    std::string name() const override;
    std::string hardwareText() const override { return axisTexts(true); }
    std::string calibrationText() const override { return axisTexts(false); }
    std::string groupParameterText() const override;
    std::string histogramTypeKeyword() const override;
    const TransducerChannel* channelOfDimension(int n) const override {
        if (isTimeAtLevel())
            return n >= 1 && n <= int(group_.axes.size())
                       ? file_.transducer(group_.axes[size_t(n - 1)].channel)
                       : nullptr;
        return n == 1 ? file_.transducer(channelNumber_) : nullptr;
    }

  private:
    bool isTimeAtLevel() const { return kind_ == Kind::TimeAtLevel; }
    // The axis of dimension d (1 = the last axis) of a time-at-level group.
    const Axis* axisOfDimension(int32_t d) const {
        int axes = int(group_.axes.size());
        // With two axes, dimension 1 is axes[1] and dimension 2 is axes[0]. Dimension 3, the
        // count, gives null, which units and labels rely on.
        return d >= 1 && d <= axes ? &group_.axes[size_t(axes - d)] : nullptr;
    }
    double binValueOf(const Axis& axis, int32_t k) const;
    double rangeEdge(int32_t k) const;
    // Row width of the two-index rainflow forms.
    int64_t rowWidth() const {
        // The two extra cells are the outer bins, 0 and bins + 1.
        return group_.matrixForm == 2 ? group_.axes[1].bins + 2 : group_.axes[0].bins + 2;
    }
    bool readCount(int64_t cell, double& value) const;
    // A cell stands in closed_ once per cycle, so the count is the number of cycles to add. The
    // list stays short: the ring has at most 257 points and each closed cycle removes two.
    int32_t closedCyclesIn(int64_t cell) const {
        return int32_t(std::count(closed_.begin(), closed_.end(), cell));
    }
    void splitCell(int64_t cell, int32_t* indices, int32_t n) const;
    bool readResidual();
    void closeOutLoops(const std::vector<int>& ring);
    std::string axisTexts(bool hardware) const;

    // Position of cell 0 in the form seekPosition takes; it still contains file_.base(), which
    // prepare() subtracts before comparing with the file size.
    int64_t dataPosition_ = 0;
    // Includes the two outer bins of each axis.
    int64_t cells_ = 0;
    // Next cell that nextBinValue reads, empty cells included.
    int64_t nextCell_ = 0;
    std::vector<int> residual_; // bin indices of the residual, oldest first
    size_t residualAt_ = 0;
    std::vector<int64_t> closed_; // cells of the cycles the residual closes
    size_t closedAt_ = 0;
};

// Checks run from the descriptions to the data, so that sizes are only computed from a valid count
// width and matrix form, and the residual is only read once the cell count that places it is
// known.
bool HistogramChannel::prepare() {
    auto refuse = [&](const std::string& why) {
        file_.report("data group " + std::to_string(group_.number) + ": " + why);
        return false;
    };
    RunData& data = *group_.runs[size_t(run_)];
    // Later methods use the transducer of an axis without a null test, so this check has to stay
    // ahead of them.
    for (const Axis& axis : group_.axes)
        if (!file_.transducer(axis.channel))
            return refuse("axis channel " + std::to_string(axis.channel) +
                          " is not described in the file");
    if (group_.countWidth < 1 || group_.countWidth > 8)
        return refuse("count width " + std::to_string(group_.countWidth) + " outside 1..8");
    cells_ = 1;
    if (isTimeAtLevel()) {
        for (const Axis& axis : group_.axes) {
            cells_ *= int64_t(axis.bins) + 2;
            // Tested after each factor, so that many axes cannot multiply up to an overflow before
            // the refusal. Axes of 10, 10 and 8 bins give 12 * 12 * 10 = 1440 cells.
            if (cells_ > (int64_t(1) << 31))
                return refuse("histogram too large");
        }
    } else {
        if (group_.matrixForm < 1 || group_.matrixForm > 3)
            return refuse("matrix form " + std::to_string(group_.matrixForm) + " outside 1..3");
        int64_t b1 = group_.axes[0].bins + 2, b2 = group_.axes[1].bins + 2;
        // Form 1 is a single row of ranges, form 2 has a row per range and a column per mean, form
        // 3 is a square of from and to bins.
        cells_ = group_.matrixForm == 1 ? b1 : group_.matrixForm == 2 ? b1 * b2 : b1 * b1;
    }
    // Dividing the limit by the count width bounds the size in bytes, not just the number of
    // cells. The lower test catches a negative bin count that makes the product zero or less.
    if (cells_ <= 0 || cells_ > (int64_t(1) << 31) / group_.countWidth)
        return refuse("histogram too large");
    dataPosition_ = data.firstPosition - file_.limitsOffset() + 8;
    int64_t end = dataPosition_ - file_.base() + cells_ * group_.countWidth +
                  (isTimeAtLevel() ? 0 : int64_t(kResidualBlock));
    // For a live unit size() is only the largest offset it may serve, so running past the end
    // shows up there as a failed read.
    if (!file_.isLive() && end > file_.source()->size())
        return refuse("histogram counts run past the end of the file");
    // In the other cases residual_ and closed_ stay empty: there are no points, and the closed
    // cycles add nothing to the counts.
    if (kind_ == Kind::Rainflow && file_.formatVersion() >= 300)
        return readResidual();
    return true;
}

// The block follows directly after the last cell. Its entries are rotated so that the oldest comes
// first, checked against the axis, and then used twice: as the points of the channel and as the
// input for closing cycles.
bool HistogramChannel::readResidual() {
    uint8_t block[kResidualBlock];
    if (!file_.seekPosition(dataPosition_ + cells_ * group_.countWidth) ||
        file_.source()->read(block, kResidualBlock) != kResidualBlock) {
        file_.report("Not Read File at residual of data group " + std::to_string(group_.number));
        return false;
    }
    // The unit keeps the last index and the start 0-based; the ring holds 256.
    int count = block[1] + 1, start = block[2] + 1;
    if (start > count) {
        file_.report("data group " + std::to_string(group_.number) + ": residual ring start " +
                     std::to_string(start) + " outside its " + std::to_string(count) + " points");
        return false;
    }
    const uint8_t* entries = block + 8;
    std::vector<int> ring;
    // The second loop goes up to and including start, so the oldest point also ends the ring. With
    // 4 points and start 3 the order is 3, 4, 1, 2, 3.
    for (int i = start; i <= count; ++i)
        ring.push_back(entries[i - 1]);
    for (int i = 1; i <= start; ++i)
        ring.push_back(entries[i - 1]);
    // The outer bins 0 and bins + 1 are valid. Anything higher would address a cell outside its
    // row.
    for (int bin : ring)
        if (bin > group_.axes[0].bins + 1) {
            file_.report("data group " + std::to_string(group_.number) + ": residual bin " +
                         std::to_string(bin) + " outside the axis");
            return false;
        }
    // The repeated oldest point is left out here, but the closing below needs it.
    residual_.assign(ring.begin(), ring.begin() + count);
    closeOutLoops(ring);
    return true;
}

// Appends to closed_ one cell per cycle found, using the same cell numbering as the stored counts
// so that both can be added.
void HistogramChannel::closeOutLoops(const std::vector<int>& ring) {
    // Turning points only: a point that goes on in the same direction
    // replaces the one before it.
    std::vector<int> turns;
    int direction = 0;
    for (int point : ring) {
        // Equal points at the start are skipped until two different ones set the direction. The
        // input 2, 2, 5, 7, 4 leaves the turns 2, 7, 4.
        if (turns.size() < 2) {
            if (!turns.empty() && point == turns.back())
                continue;
            turns.push_back(point);
            if (turns.size() == 2)
                direction = turns[1] > turns[0] ? 1 : -1;
            continue;
        }
        int step = point > turns.back() ? 1 : point < turns.back() ? -1 : 0;
        if (step == 0 || step == direction) {
            turns.back() = point;
        } else {
            turns.push_back(point);
            direction = step;
        }
    }
    // A range closes when the next one is at least as large; the oldest point
    // of the residual is never part of a closed cycle.
    std::vector<int> stack;
    for (int point : turns) {
        stack.push_back(point);
        while (stack.size() >= 4) {
            // Example: with turns 1, 6, 3, 5, 1 the 5 closes nothing, as its range 2 is below the
            // 3 before it. The last 1 has range 4, which closes 3 to 5; both are removed and 1, 6,
            // 1 remains.
            size_t n = stack.size();
            int a = stack[n - 3], b = stack[n - 2], c = stack[n - 1];
            if (std::abs(c - b) < std::abs(b - a))
                break;
            int64_t cell = 0;
            // For a cycle from 3 to 5 and a row width of 12, form 1 gives cell 2, form 2 gives 4 +
            // 12 * 2 = 28 and form 3 gives 12 * 3 + 5 = 41. The mean is rounded down to a whole
            // bin.
            switch (group_.matrixForm) {
            case 1:
                cell = std::abs(b - a);
                break;
            case 2:
                cell = (a + b) / 2 + rowWidth() * std::abs(b - a);
                break;
            default:
                cell = rowWidth() * a + b;
                break;
            }
            if (cell >= 0 && cell < cells_)
                closed_.push_back(cell);
            // Removes a and b but keeps c, which may close the next older range as well; hence the
            // loop.
            stack.erase(stack.end() - 3, stack.end() - 1);
        }
    }
}

// Seeks for each cell, so callers may mix it freely with other reads of the shared source.
bool HistogramChannel::readCount(int64_t cell, double& value) const {
    uint8_t bytes[8] = {};
    int64_t at = dataPosition_ + cell * group_.countWidth;
    if (!file_.seekPosition(at) ||
        file_.source()->read(bytes, group_.countWidth) != size_t(group_.countWidth)) {
        file_.report("Not Read File at " + std::to_string(at));
        return false;
    }
    // Counts are stored with the lowest byte first: the two bytes 0x10, 0x27 give 0x2710 = 10000.
    uint64_t count = 0;
    for (int i = group_.countWidth - 1; i >= 0; --i)
        count = (count << 8) | bytes[i];
    value = double(count);
    return true;
}

// Time at level has no point values and answers 0 on each call without an end, so the caller has
// to stop at numberOfPoints(). The others walk the residual and turn each bin into its lower edge:
// bin 3 of 10 on 0 to 100 gives 20, and the outer bins give the user limits.
bool HistogramChannel::scaledValue(double& value) {
    if (isTimeAtLevel()) {
        value = 0.0;
        return true;
    }
    if (residualAt_ >= residual_.size())
        return false;
    const TransducerChannel* c = file_.transducer(channelNumber_);
    int bin = residual_[residualAt_++];
    int bins = group_.axes[0].bins;
    if (bin == 0)
        value = c->userMin;
    else if (bin > bins)
        value = c->userMax;
    else
        value = c->userMin + (bin - 1) * (c->userMax - c->userMin) / bins;
    return true;
}

std::string HistogramChannel::units(int32_t dimension) const {
    if (isTimeAtLevel()) {
        const Axis* axis = axisOfDimension(dimension);
        const TransducerChannel* c = axis ? file_.transducer(axis->channel) : nullptr;
        return c ? c->units : "Counts";
    }
    // The last dimension is the count; those before it are ranges, means or levels, all in the
    // unit of the one channel.
    if (dimension >= dimensions())
        return "Counts";
    return file_.transducer(channelNumber_)->units;
}

std::string HistogramChannel::labels(int32_t dimension) const {
    if (isTimeAtLevel()) {
        const Axis* axis = axisOfDimension(dimension);
        const TransducerChannel* c = axis ? file_.transducer(axis->channel) : nullptr;
        return c ? " Chan#" + std::to_string(c->number) + " - " + c->description : "Time";
    }
    if (dimension >= dimensions())
        return "Cycles";
    std::string prefix;
    if (group_.matrixForm == 2)
        prefix = dimension == 1 ? "Range - " : "Mean - ";
    else if (group_.matrixForm == 3)
        prefix = dimension == 1 ? "From - " : "To - ";
    return prefix + file_.transducer(channelNumber_)->description;
}

// The answer leaves out the two outer bins, so valid indices run from 0 to the answer plus 1. An
// invalid dimension is reported and gets a fixed number.
int32_t HistogramChannel::binsInDimension(int32_t d) {
    if (isTimeAtLevel()) {
        const Axis* axis = axisOfDimension(d);
        if (!axis) {
            file_.report("GetBinsInDim-InvalidDim " + std::to_string(d));
            return 99;
        }
        return axis->bins;
    }
    switch (group_.matrixForm) {
    case 1:
        if (d <= 1)
            return group_.axes[0].bins;
        file_.report("Dim < 1");
        return 10;
    case 2:
        if (d <= 2)
            return group_.axes[d == 2 ? 1 : 0].bins;
        file_.report("Dim < 2 r/m");
        return 10;
    default:
        if (d <= 2)
            return group_.axes[0].bins;
        file_.report("Dim < 2 t/f");
        return 10;
    }
}

// Lower edge of bin k on the channel's scale. With even spacing, 10 bins on 0 to 100 put bin 3 at
// 20, and bin 11 at the upper limit.
double HistogramChannel::binValueOf(const Axis& axis, int32_t k) const {
    const TransducerChannel* c = file_.transducer(axis.channel);
    if (k <= 0)
        return c->userMin;
    // Comes before the upper limit test, so for an axis with listed edges the end of the last bin
    // is also taken from the list as long as the list reaches that far.
    if (axis.edgeKind == 2 && k <= kEdgesPerAxis)
        return axis.edges[size_t(k)];
    // The test for no bins also protects the division below.
    if (k >= axis.bins + 1 || axis.bins == 0)
        return c->userMax;
    return c->userMin + (k - 1) * (c->userMax - c->userMin) / axis.bins;
}

// Lower edge of range bin k. Ranges are differences, so they start at 0 and not at userMin: for
// limits -100 to 100 and 10 even bins, bin 4 starts at 60. Where the list of edges ends, the full
// span is used.
double HistogramChannel::rangeEdge(int32_t k) const {
    const Axis& axis = group_.axes[0];
    const TransducerChannel* c = file_.transducer(axis.channel);
    double span = c->userMax - c->userMin;
    if (k < 1)
        return 0.0;
    if (k <= axis.bins) {
        if (axis.edgeKind == 1)
            return (k - 1) * span / axis.bins;
        return k <= kEdgesPerAxis ? axis.edges[size_t(k)] : span;
    }
    return span;
}

// First picks the edge function that fits the dimension, then applies the mode to it. An unknown
// dimension is reported and still answers true, with a fixed position.
bool HistogramChannel::binPosition(int32_t bin, int32_t d, int32_t mode, float& position) {
    std::function<double(int32_t)> edge;
    if (isTimeAtLevel()) {
        const Axis* axis = axisOfDimension(d);
        if (!axis) {
            file_.report("GetBinsPos-InvalidDim " + std::to_string(d));
            position = 199.0f;
            return true;
        }
        edge = [this, axis](int32_t k) { return binValueOf(*axis, k); };
    } else {
        int form = group_.matrixForm;
        if ((form == 1 && d <= 1) || (form == 2 && d == 1))
            edge = [this](int32_t k) { return rangeEdge(k); };
        else if (form == 2 && d == 2)
            edge = [this](int32_t k) { return binValueOf(group_.axes[1], k); };
        else if (form == 3 && (d == 1 || d == 2))
            edge = [this](int32_t k) { return binValueOf(group_.axes[0], k); };
        else {
            file_.report("Dim inval, r/m " + std::to_string(d));
            position = 1.0f;
            return true;
        }
    }
    // The upper edge of a bin is the lower edge of the next. For a bin from 20 to 30, mode 0 gives
    // 20, mode 1 gives 25 and other modes give 30.
    double value = mode == 0   ? edge(bin)
                   : mode == 1 ? (edge(bin) + edge(bin + 1)) / 2
                               : edge(bin + 1);
    position = float(value);
    return true;
}

// Reverse of the cell computation in binValue; the two must change together. At most n indices are
// written, even if the cell has more.
void HistogramChannel::splitCell(int64_t cell, int32_t* indices, int32_t n) const {
    int32_t dims = dimensions() - 1;
    std::vector<int32_t> split(size_t(dims), 0);
    if (isTimeAtLevel()) {
        // Dimension 1 varies fastest. With widths 10 and 12 for dimensions 1 and 2, cell 37 splits
        // into 7 and 3, and 7 + 3 * 10 leads back to 37.
        for (int32_t d = 1; d <= dims; ++d) {
            int64_t width = axisOfDimension(d)->bins + 2;
            split[size_t(d - 1)] = int32_t(cell % width);
            cell /= width;
        }
    } else if (dims == 1) {
        split[0] = int32_t(cell);
    } else {
        split[0] = int32_t(cell / rowWidth());
        split[1] = int32_t(cell % rowWidth());
    }
    for (int32_t i = 0; i < n && i < dims; ++i)
        indices[i] = split[size_t(i)];
}

// Needs at least one index per dimension below the count; further ones are ignored. False stands
// for bad indices, an unknown mode and a failed read alike.
bool HistogramChannel::binValue(const int32_t* indices, int32_t n, float& value) {
    int32_t dims = dimensions() - 1;
    if (indices == nullptr || n < dims)
        return false;
    int64_t cell = 0;
    if (isTimeAtLevel()) {
        int64_t stride = 1;
        for (int32_t d = 1; d <= dims; ++d) {
            int64_t width = axisOfDimension(d)->bins + 2;
            // Each index is tested by itself, because one that is too large would otherwise land
            // in a valid cell of the next row.
            if (indices[d - 1] < 0 || indices[d - 1] >= width)
                return false;
            cell += indices[d - 1] * stride;
            stride *= width;
        }
    } else if (dims == 1) {
        cell = indices[0];
    } else {
        // Index 0 needs no test of its own: a negative or too large row puts the cell outside 0 to
        // cells_ - 1, which is tested below.
        if (indices[1] < 0 || indices[1] >= rowWidth())
            return false;
        cell = rowWidth() * indices[0] + indices[1];
    }
    if (cell < 0 || cell >= cells_)
        return false;
    double count = 0;
    int mode = isTimeAtLevel() ? 1 : group_.readMode;
    switch (mode) {
    case 0:
        if (!readCount(cell, count))
            return false;
        count += closedCyclesIn(cell);
        break;
    case 1:
        if (!readCount(cell, count))
            return false;
        break;
    case 2:
        // Tells only whether a cycle closed in this cell, without reading the file.
        count = closedCyclesIn(cell) > 0 ? 1.0 : 0.0;
        break;
    default:
        return false;
    }
    value = float(count);
    return true;
}

// Gives the next filled cell and its indices, and moves the cursor on; positionPoint(0) starts
// again from the front.
bool HistogramChannel::nextBinValue(int32_t* indices, int32_t n, float& value) {
    int mode = isTimeAtLevel() ? 1 : group_.readMode;
    if (mode == 2) {
        if (closedAt_ >= closed_.size())
            return false;
        // One cycle per call, in the order of closing, so a cell with two closed cycles comes up
        // twice with value 1.
        splitCell(closed_[closedAt_++], indices, n);
        value = 1.0f;
        return true;
    }
    if (mode != 0 && mode != 1)
        return false;
    while (nextCell_ < cells_) {
        int64_t cell = nextCell_++;
        double count = 0;
        // A failed read ends the walk with the same false as the last cell; the message from
        // readCount tells them apart.
        if (!readCount(cell, count))
            return false;
        // Added before the test for empty cells, so a cell filled only by closed cycles is still
        // delivered.
        if (mode == 0)
            count += closedCyclesIn(cell);
        if (count > 0) {
            splitCell(cell, indices, n);
            value = float(count);
            return true;
        }
    }
    return false;
}

// Stored names are used only if present, "NoName" standing for none; the matrix kinds need both
// the group's and the channel's. The marker goes at the end of a stored name but in front of a
// generated one.
std::string HistogramChannel::name() const {
    const TransducerChannel* first = file_.transducer(channelNumber_);
    if (isTimeAtLevel()) {
        if (group_.name != "NoName") {
            std::string text = group_.name;
            for (const Axis& axis : group_.axes)
                text += "." + file_.transducer(axis.channel)->name;
            return text + marker();
        }
        std::vector<const TransducerChannel*> channels;
        for (const Axis& axis : group_.axes)
            channels.push_back(file_.transducer(axis.channel));
        return generatedName(channels);
    }
    if (group_.name != "NoName" && first->name != "NoName")
        return group_.name + "." + first->name + marker();
    return generatedName({first});
}

std::string HistogramChannel::axisTexts(bool hardware) const {
    std::string text;
    // The matrix kinds describe one channel, so its text is given once even if the group has a
    // second axis.
    size_t axes = isTimeAtLevel() ? group_.axes.size() : 1;
    for (size_t i = 0; i < axes; ++i) {
        const TransducerChannel* c = file_.transducer(group_.axes[i].channel);
        if (c)
            text += (hardware ? c->hardwareText : c->calibrationText) + " ";
    }
    return text;
}

std::string HistogramChannel::groupParameterText() const {
    if (!isTimeAtLevel())
        return "Channel=" + std::to_string(channelNumber_) +
               " Hyst=" + fixed(group_.hysteresis, 9, 4);
    std::string text = group_.axes.size() == 1 ? "Channel= " : "Channels= ";
    for (const Axis& axis : group_.axes)
        text += std::to_string(axis.channel) + " ";
    return text;
}

std::string HistogramChannel::histogramTypeKeyword() const {
    if (isTimeAtLevel())
        return "TAL";
    // In the order of matrix forms 1 to 3: a rainflow group of form 2 gives "RF_RangeMean".
    const char* forms[] = {"RangeOnly", "RangeMean", "ToFrom"};
    int form = group_.matrixForm == 1 ? 0 : group_.matrixForm == 2 ? 1 : 2;
    return std::string(kind_ == Kind::Rainflow ? "RF_" : "PVM_") + forms[form];
}

} // namespace

// Any type other than 3 and 5 becomes a matrix channel, so the caller must pass histogram groups
// only. The result is not usable until its prepare() has returned true.
std::unique_ptr<Channel> makeHistogramChannel(OvixFile& file, Group& group, int run) {
    Kind kind = group.type == 3   ? Kind::TimeAtLevel
                : group.type == 5 ? Kind::Rainflow
                                  : Kind::Matrix;
    return std::make_unique<HistogramChannel>(file, group, run, kind);
}

} // namespace ovix
