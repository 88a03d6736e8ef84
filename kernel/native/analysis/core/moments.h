// Running moments of a stream of values, fed a block at a time: count, mean,
// central sums of powers 2 to 4, the extremes with the index of their first
// occurrence, and the values outside a user band. Blocks are reduced in two
// passes over cached values and merged exactly, so long channels keep full
// double precision without a second pass over the data.
#pragma once

#include <cstdint>
#include <limits>

namespace kelo_analysis {

class Moments {
  public:
    // The band [lower, upper] outside which values count as overloads; no band
    // when upper <= lower.
    void setUserBand(double lower, double upper);
    // values[0] has the index first of the whole stream.
    void add(const double* values, int64_t count, int64_t first);
    void merge(const Moments& other);

    int64_t count() const { return count_; }
    double mean() const { return count_ ? mean_ : 0; }
    // Population moments (divided by the count), as numpy's var and SciPy's
    // skew and kurtosis with their defaults; kurtosis is Pearson's (3 for a
    // normal distribution).
    double variance() const;
    double standardDeviation() const;
    double rms() const;
    double skewness() const;
    double kurtosis() const;
    // max(|min|, |max|) / RMS; 0 when the RMS is 0.
    double crestFactor() const;
    double minimum() const { return count_ ? min_ : 0; }
    double maximum() const { return count_ ? max_ : 0; }
    int64_t minimumIndex() const { return minIndex_; }
    int64_t maximumIndex() const { return maxIndex_; }
    int64_t overloads() const { return overloads_; }

  private:
    void addBlock(const double* values, int64_t count, int64_t first);

    int64_t count_ = 0;
    double mean_ = 0, m2_ = 0, m3_ = 0, m4_ = 0;
    double min_ = std::numeric_limits<double>::infinity();
    double max_ = -std::numeric_limits<double>::infinity();
    int64_t minIndex_ = 0, maxIndex_ = 0;
    double bandLower_ = 0, bandUpper_ = 0;
    bool band_ = false;
    int64_t overloads_ = 0;
};

} // namespace kelo_analysis
