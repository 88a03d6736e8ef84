// The points of one trace, kept without widgets so that the reduction the
// plots draw from can be tested on its own.
//
// A trace keeps at most `capacity` points in a ring: appending is O(1)
// amortised, and once the ring is full each new point drops the oldest. The
// ring grows only as points arrive, doubling up to the capacity and never
// past it, so a large capacity costs nothing until it is filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace displays {

class TraceBuffer {
  public:
    static constexpr std::size_t kDefaultCapacity = 100000;

    explicit TraceBuffer(std::size_t capacity = kDefaultCapacity);

    std::size_t capacity() const { return capacity_; }
    // At least one point; a smaller capacity drops the oldest points.
    void setCapacity(std::size_t capacity);
    std::size_t size() const { return size_; }
    // The points the buffer has room for now, up to its capacity.
    std::size_t reserved() const { return x_.capacity(); }
    bool empty() const { return size_ == 0; }

    // A point with the colour it is drawn in (a Windows colour number).
    void append(double x, double y, uint32_t colour = 0);
    void clear();

    // Point i, counted from the oldest kept.
    double x(std::size_t i) const { return x_[slot(i)]; }
    double y(std::size_t i) const { return y_[slot(i)]; }
    uint32_t colour(std::size_t i) const { return colour_[slot(i)]; }
    void setColour(std::size_t i, uint32_t colour) { colour_[slot(i)] = colour; }

    // True while x never falls from one kept point to the next; the visible
    // slice can then be found by binary search.
    bool xAscending() const { return descents_ == 0; }
    // The points [first, last) that can reach the x range [xmin, xmax] on
    // screen: those inside it and one neighbour on each side (the lines to
    // the edges). All points when x is not ascending.
    std::pair<std::size_t, std::size_t> visibleRange(double xmin, double xmax) const;

  private:
    void grow();
    std::size_t slot(std::size_t i) const {
        const std::size_t s = head_ + i;
        return s < x_.size() ? s : s - x_.size();
    }

    std::vector<double> x_, y_;
    std::vector<uint32_t> colour_;
    std::size_t capacity_, head_ = 0, size_ = 0;
    // Number of kept neighbours (i, i + 1) with x(i + 1) < x(i).
    std::size_t descents_ = 0;
};

// One run of consecutive points that fall into the same pixel column (and
// share a colour): the values of its first, lowest, highest and last point.
// A run is drawn as one vertical stroke from low to high, joined to the runs
// before and after it by its first and last value, which covers the same
// pixels as the lines between all its points.
struct ColumnRun {
    int column = 0;
    double first = 0, low = 0, high = 0, last = 0;
    uint32_t colour = 0;
    std::size_t count = 0;
    // A point without a value (y NaN) came before it: samples were not
    // drawn there, so the run is not joined to the one before.
    bool gapBefore = false;
};

// The runs of points [first, last) of a trace on an x axis from xmin over
// xspan, drawn `width` pixel columns wide. Columns left of the plot count as
// column -1 and right of it as column `width`, so far points never overflow
// a pixel coordinate. `out` is cleared first and reused between repaints.
void ReduceToColumns(const TraceBuffer& trace, std::size_t first, std::size_t last, double xmin,
                     double xspan, int width, std::vector<ColumnRun>& out);

} // namespace displays
