/*
 * Stores a trace's points in a ring of bounded capacity and thins them to one run per pixel column
 * for drawing. Three parallel vectors hold x, y and colour; they grow by appending until full,
 * after which head_ marks the oldest point's slot. Points are addressed by age, 0 being the
 * oldest. A running count of the places where x falls back lets visibleRange search by halves when
 * the points are in order, and ReduceToColumns then takes such an index range.
 */
#include "displays/trace_buffer.h"

#include <algorithm>
#include <cmath>

namespace displays {

TraceBuffer::TraceBuffer(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void TraceBuffer::setCapacity(std::size_t capacity) {
    capacity = std::max<std::size_t>(capacity, 1);
    // The ring appends by push_back until it holds `capacity` points, so a
    // full or shrinking ring is laid out again, oldest first, newest kept.
    if (capacity < size_ || (head_ != 0 && capacity != capacity_)) {
        const std::size_t keep = std::min(capacity, size_);
        std::vector<double> x(keep), y(keep);
        std::vector<uint32_t> colour(keep);
        for (std::size_t i = 0; i < keep; ++i) {
            // Skips the oldest points: keeping 4 of 10 copies points 6 to 9.
            const std::size_t from = size_ - keep + i;
            x[i] = this->x(from);
            y[i] = this->y(from);
            colour[i] = this->colour(from);
        }
        x_.swap(x);
        y_.swap(y);
        colour_.swap(colour);
        head_ = 0;
        size_ = keep;
        descents_ = 0;
        for (std::size_t i = 1; i < size_; ++i)
            descents_ += x_[i] < x_[i - 1];
    }
    capacity_ = capacity;
}

void TraceBuffer::grow() {
    // Doubling, but never past the capacity: a push_back of its own would
    // double an 8192-point ring to 16384 for a capacity of 9000, and every
    // trace of a monitor crosses such a step in the same drawing pass.
    constexpr std::size_t kFirstPoints = 64;
    const std::size_t points = std::min(capacity_, std::max(kFirstPoints, 2 * x_.size()));
    x_.reserve(points);
    y_.reserve(points);
    colour_.reserve(points);
}

void TraceBuffer::append(double x, double y, uint32_t colour) {
    if (x_.size() < capacity_) {
        if (size_ > 0 && x < this->x(size_ - 1))
            ++descents_;
        if (x_.size() == x_.capacity())
            grow();
        x_.push_back(x);
        y_.push_back(y);
        colour_.push_back(colour);
        ++size_;
        return;
    }
    // Full: the newest point takes the oldest one's slot.
    if (size_ >= 2) {
        // Overwriting removes the pair of the two oldest points and adds one of the newest and the
        // new point. Both are compared before the slot is written, while the old values are still
        // there.
        if (this->x(1) < this->x(0))
            --descents_;
        if (x < this->x(size_ - 1))
            ++descents_;
    }
    x_[head_] = x;
    y_[head_] = y;
    colour_[head_] = colour;
    head_ = head_ + 1 == x_.size() ? 0 : head_ + 1;
}

// The vectors keep their memory, so filling the ring again needs no new allocation up to its
// former size.
void TraceBuffer::clear() {
    x_.clear();
    y_.clear();
    colour_.clear();
    head_ = size_ = descents_ = 0;
}

std::pair<std::size_t, std::size_t> TraceBuffer::visibleRange(double xmin, double xmax) const {
    if (!xAscending() || size_ == 0)
        return {0, size_};
    const auto search = [this](auto before) {
        std::size_t lo = 0, hi = size_;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (before(x(mid)))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    const std::size_t inside = search([xmin](double v) { return v < xmin; });
    const std::size_t beyond = search([xmax](double v) { return v <= xmax; });
    // The range is half open and takes one point more on each side, so lines that cross the view's
    // edges are kept. For x values 0 to 9 and a view from 3 to 5 it is {2, 7}.
    return {inside > 0 ? inside - 1 : 0, std::min(beyond + 1, size_)};
}

void ReduceToColumns(const TraceBuffer& trace, std::size_t first, std::size_t last, double xmin,
                     double xspan, int width, std::vector<ColumnRun>& out) {
    out.clear();
    if (width <= 0 || first >= last)
        return;
    // Without a span the scale is 0, which puts finite x values in column 0.
    const double scale = xspan > 0 ? width / xspan : 0;
    ColumnRun run;
    bool open = false, gap = false;
    for (std::size_t i = first; i < last; ++i) {
        const double x = trace.x(i), y = trace.y(i);
        if (std::isnan(x) || std::isnan(y)) {
            if (open)
                out.push_back(run);
            open = false;
            // The mark goes to the next run, telling that it does not join the one before; leading
            // NaN points leave no mark.
            gap = !out.empty();
            continue;
        }
        const double at = (x - xmin) * scale;
        // Points off the view share column -1 or `width`, which also keeps huge values out of the
        // int conversion. With width 100 over a span of 10, an x 2.55 past xmin lands in column
        // 25.
        const int column = at < 0 ? -1 : at >= width ? width : int(at);
        const uint32_t colour = trace.colour(i);
        // A colour change starts a new run even within one column. Values 3, 9, 1, 5 in one run
        // leave low 1, high 9, last 5 and count 4.
        if (open && column == run.column && colour == run.colour) {
            run.low = std::min(run.low, y);
            run.high = std::max(run.high, y);
            run.last = y;
            ++run.count;
            continue;
        }
        if (open)
            out.push_back(run);
        run = {column, y, y, y, y, colour, 1, gap};
        open = true;
        gap = false;
    }
    if (open)
        out.push_back(run);
}

} // namespace displays
