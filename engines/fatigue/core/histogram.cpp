/*
 * Keeps the cells row by row in one of two vectors, chosen by the kind. Create has to come before
 * Allocate, which sizes just the vector of the current kind.
 */
#include "histogram.h"

#include <algorithm>
#include <cmath>

namespace fatigue {

void cls_histogram::Allocate(int32_t rows, int32_t cols) {
    rows_ = rows > 0 ? rows : 0;
    cols_ = cols > 0 ? cols : 0;
    size_t cells = static_cast<size_t>(rows_) * cols_;
    counts_.clear();
    floats_.clear();
    if (kind_ == Counts)
        counts_.assign(cells, 0);
    else
        floats_.assign(cells, 0.0f);
    // One extra entry lets bin numbers from 1 serve as indices.
    rangeValues.assign(rows_ + 1, 0.0f);
    meanValues.assign(cols_ + 1, 0.0f);
    Clear();
}

void cls_histogram::Clear() {
    std::fill(counts_.begin(), counts_.end(), 0);
    std::fill(floats_.begin(), floats_.end(), 0.0f);
    maximumCell = 0;
    total = 0;
}

double cls_histogram::Get(int32_t i, int32_t j) const {
    // Bins outside the array read as 0, and Set drops writes to them.
    if (i < 1 || j < 1 || i > rows_ || j > cols_)
        return 0.0;
    return kind_ == Counts ? counts_[Index(i, j)] : floats_[Index(i, j)];
}

void cls_histogram::Set(int32_t i, int32_t j, double value) {
    if (i < 1 || j < 1 || i > rows_ || j > cols_)
        return;
    // Under the default rounding mode 2.5 is stored as 2 and 3.5 as 4.
    if (kind_ == Counts)
        counts_[Index(i, j)] = static_cast<int32_t>(std::nearbyint(value));
    else
        floats_[Index(i, j)] = static_cast<float>(value);
}

int32_t cls_histogram::RoundedCount(double value) {
    return static_cast<int32_t>(std::nearbyint(value));
}

} // namespace fatigue
