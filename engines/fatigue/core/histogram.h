// The two-dimensional bin array in which an analysis keeps cycle counts (whole
// numbers) or damage (floats): range bins by mean bins, both numbered from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fatigue {

class cls_histogram {
  public:
    enum Kind : int32_t { Counts = 0, Floats = 1 };

    void Create(Kind kind) { kind_ = kind; }
    void Allocate(int32_t rows, int32_t cols);
    void Clear();
    double Get(int32_t i, int32_t j) const;
    // Counts store the value rounded to the nearest whole number (ties to even).
    void Set(int32_t i, int32_t j, double value);
    // Inline: a counting pass adds to a cell for every cycle.
    void Add(int32_t i, int32_t j, double value) {
        if (i < 1 || j < 1 || i > rows_ || j > cols_)
            return;
        if (kind_ == Counts)
            counts_[Index(i, j)] += value == 1.0 ? 1 : RoundedCount(value);
        else
            floats_[Index(i, j)] += static_cast<float>(value);
    }

    int32_t Rows() const { return rows_; }
    int32_t Cols() const { return cols_; }
    int32_t CellCount() const { return rows_ * cols_; }
    Kind GetKind() const { return kind_; }

    // Value of range bin i and mean bin j (entries 1..rows and 1..cols).
    std::vector<float> rangeValues = std::vector<float>(1, 0.0f);
    std::vector<float> meanValues = std::vector<float>(1, 0.0f);
    double maximumCell = 0; // largest cell, kept by the damage summations
    double total = 0;       // sum of the cells, kept by the damage summations
    double binWidth = 0;

  private:
    static int32_t RoundedCount(double value);
    size_t Index(int32_t i, int32_t j) const {
        return static_cast<size_t>(i - 1) * cols_ + static_cast<size_t>(j - 1);
    }
    Kind kind_ = Counts;
    int32_t rows_ = 0;
    int32_t cols_ = 0;
    std::vector<int32_t> counts_;
    std::vector<float> floats_;
};

} // namespace fatigue
