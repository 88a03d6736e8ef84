/*
 * Reduces a stream of doubles to running totals from which the statistics are derived on request.
 * add cuts its input into blocks, addBlock reduces each one into a temporary Moments, and merge
 * folds that into the running state, so adding data and joining two accumulators share one set of
 * formulas. m2_, m3_ and m4_ are kept as undivided sums. The band has to be set before the values
 * it applies to are added, because blocks already reduced are not counted again.
 */
#include "moments.h"

#include <algorithm>
#include <cmath>

namespace kelo_analysis {

namespace {
// Small enough that the second pass finds the block in the first-level cache.
constexpr int64_t kBlock = 4096;
} // namespace

void Moments::setUserBand(double lower, double upper) {
    band_ = upper > lower;
    bandLower_ = lower;
    bandUpper_ = upper;
}

void Moments::add(const double* values, int64_t count, int64_t first) {
    for (int64_t at = 0; at < count; at += kBlock)
        addBlock(values + at, std::min(kBlock, count - at), first + at);
}

void Moments::addBlock(const double* x, int64_t n, int64_t first) {
    if (n <= 0)
        return;
    // Starting from x[0] relies on the return above for an empty block.
    double sum = 0, lo = x[0], hi = x[0];
#pragma omp simd reduction(+ : sum) reduction(min : lo) reduction(max : hi)
    for (int64_t i = 0; i < n; ++i) {
        sum += x[i];
        lo = std::min(lo, x[i]);
        hi = std::max(hi, x[i]);
    }
    Moments block;
    block.count_ = n;
    block.mean_ = sum / double(n);
    const double mean = block.mean_;
    double m2 = 0, m3 = 0, m4 = 0;
    int64_t outside = 0;
#pragma omp simd reduction(+ : m2, m3, m4)
    // The deviations need the finished block mean, hence a second loop over the same values.
    for (int64_t i = 0; i < n; ++i) {
        const double d = x[i] - mean;
        const double d2 = d * d;
        m2 += d2;
        m3 += d2 * d;
        m4 += d2 * d2;
    }
    if (band_) {
        const double lower = bandLower_, upper = bandUpper_;
#pragma omp simd reduction(+ : outside)
        // A value equal to a limit counts as inside, and so does NaN, since both comparisons are
        // then false.
        for (int64_t i = 0; i < n; ++i)
            outside += (x[i] < lower) | (x[i] > upper);
    }
    block.m2_ = m2;
    block.m3_ = m3;
    block.m4_ = m4;
    block.min_ = lo;
    block.max_ = hi;
    // The first occurrence is looked for only in a block that holds a new extreme.
    if (count_ == 0 || lo < min_)
        block.minIndex_ = first + (std::find(x, x + n, lo) - x);
    if (count_ == 0 || hi > max_)
        block.maxIndex_ = first + (std::find(x, x + n, hi) - x);
    block.overloads_ = outside;
    merge(block);
}

void Moments::merge(const Moments& b) {
    if (b.count_ == 0)
        return;
    if (count_ == 0) {
        // Assigning b takes over its band too, and a block from addBlock has none, so this
        // object's own band is put back afterwards.
        const bool band = band_;
        const double lower = bandLower_, upper = bandUpper_;
        *this = b;
        band_ = band;
        bandLower_ = lower;
        bandUpper_ = upper;
        return;
    }
    const double na = double(count_), nb = double(b.count_), n = na + nb;
    const double delta = b.mean_ - mean_;
    const double delta2 = delta * delta;
    // The new sums go to locals first, because the higher ones still need the old m2_ and m3_.
    // Merging {5} into {1, 3}: delta is 3, m2 becomes 2 + 0 + 9 * 2 * 1 / 3 = 8, and the mean 2 +
    // 3 / 3 = 3.
    const double m2 = m2_ + b.m2_ + delta2 * na * nb / n;
    const double m3 = m3_ + b.m3_ + delta2 * delta * na * nb * (na - nb) / (n * n) +
                      3 * delta * (na * b.m2_ - nb * m2_) / n;
    const double m4 = m4_ + b.m4_ +
                      delta2 * delta2 * na * nb * (na * na - na * nb + nb * nb) / (n * n * n) +
                      6 * delta2 * (na * na * b.m2_ + nb * nb * m2_) / (n * n) +
                      4 * delta * (na * b.m3_ - nb * m3_) / n;
    mean_ += delta * nb / n;
    m2_ = m2;
    m3_ = m3;
    m4_ = m4;
    // The strict comparison keeps the index already held on a tie, which is the first occurrence
    // as long as blocks arrive in stream order.
    if (b.min_ < min_) {
        min_ = b.min_;
        minIndex_ = b.minIndex_;
    }
    if (b.max_ > max_) {
        max_ = b.max_;
        maxIndex_ = b.maxIndex_;
    }
    overloads_ += b.overloads_;
    count_ += b.count_;
}

double Moments::variance() const {
    return count_ ? m2_ / double(count_) : 0;
}

double Moments::standardDeviation() const {
    return std::sqrt(variance());
}

double Moments::rms() const {
    return count_ ? std::sqrt(variance() + mean_ * mean_) : 0;
}

double Moments::skewness() const {
    if (count_ == 0 || m2_ <= 0)
        return 0;
    // Equals (m3 / n) / (m2 / n)^1.5 with the divisions by n gathered into one square root.
    return std::sqrt(double(count_)) * m3_ / std::pow(m2_, 1.5);
}

double Moments::kurtosis() const {
    if (count_ == 0 || m2_ <= 0)
        return 0;
    return double(count_) * m4_ / (m2_ * m2_);
}

double Moments::crestFactor() const {
    const double r = rms();
    return r > 0 ? std::max(std::fabs(minimum()), std::fabs(maximum())) / r : 0;
}

} // namespace kelo_analysis
