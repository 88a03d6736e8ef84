/*
 * Clips outlying samples of a Single array in place or averages them, and registers these
 * operations as members of an automation class. Both channel filters get their view of the array
 * from samples(), so a bad count or array raises before a sample changes. LoessChannel judges each
 * sample against a line from LocalLinearFit, which weights its window through TricubeWeight and
 * ClampedPower. The registered wrappers convert the arguments by position, call the functions and
 * copy the counters back.
 */
#include "objects/sample_filters.h"

#include <cmath>
#include <vector>

#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace objects::filters {

namespace {

// The samples 0..count-1 of a Single array, checked before anything changes.
std::span<float> samples(vb::Array& a, int32_t count) {
    // The count is tested first, so the cast to size_t below cannot turn a negative number into a
    // huge length.
    if (count < 1)
        vb::raise(vb::errInvalidProcedureCall);
    // Element 0 must exist and the last index must reach count - 1. The sum is done in 64 bits
    // because ubound() + 1 could overflow 32.
    if (a.dimensions() != 1 || a.lbound() > 0 || int64_t(a.ubound()) + 1 < count)
        vb::raise(vb::errSubscriptOutOfRange);
    // The view starts at element 0, not at the lower bound: with bounds -5 to 100 it skips five
    // elements. Writing through it changes the array itself.
    return a.values<float>().subspan(std::size_t(-a.lbound()), std::size_t(count));
}

} // namespace

void ClipChannel(vb::Array& y, int32_t numPoints, float upper, float lower, int32_t& numupper,
                 int32_t& numlower) {
    numupper = numlower = 0;
    for (float& v : samples(y, numPoints)) {
        // Both tests are strict, so a sample equal to a limit is left alone and not counted. A NaN
        // fails both and stays.
        if (v > upper) {
            v = upper;
            ++numupper;
        } else if (v < lower) {
            v = lower;
            ++numlower;
        }
    }
}

float ClampedPower(float p, float q) {
    if (p <= 0)
        return 0;
    // The power is computed as exp(q * ln p), which needs a positive p; the test above therefore
    // gives 0 for a base of 0, even when q is 0.
    float e = float(double(q) * std::log(double(p)));
    if (e < -30)
        return 0;
    // Large exponents get a fixed 1e30, which a float can hold, so the result does not run to
    // infinity.
    if (e > 70)
        return 1e30f;
    return float(std::exp(double(e)));
}

float TricubeWeight(float u) {
    float a = std::fabs(u);
    if (a >= 1)
        return 0;
    // At u = 0.5 the inner power is 0.125 and the weight is 0.875 cubed, about 0.67. At u = 0 the
    // inner power is 0 and the weight is 1.
    return ClampedPower(1 - ClampedPower(a, 3), 3);
}

double LocalLinearFit(std::span<const float> w, int32_t q, int32_t r) {
    // The line is fitted to the values less their mean and the mean added back:
    // the same line, but constant data fit exactly instead of to within the
    // rounding of single-precision sums, so a zero band keeps them.
    double mean = 0;
    for (int32_t j = 0; j < q; ++j)
        mean += w[std::size_t(j)];
    const float shift = float(mean / q);
    int32_t dmax = 0;
    // Distances are scaled by the farthest point, which itself gets weight 0. At least two
    // positions must keep some weight or d below is zero: q = 3 with r = 1 leaves one, while q = 5
    // with r = 2 leaves three.
    for (int32_t j = 0; j < q; ++j)
        dmax = std::max(dmax, std::abs(j - r));
    float s0 = 0, sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (int32_t j = 0; j < q; ++j) {
        float weight = TricubeWeight(float(double(std::abs(j - r)) / double(dmax)));
        float x = float(j + 1);
        // 181 squared is 32761, just under the int16_t limit of 32767; 182 squared is 33124, so a
        // larger window needs a wider type here.
        int16_t square = int16_t((j + 1) * (j + 1)); // fits: the window is at most 181
        s0 += weight;
        sx += weight * x;
        sxx += weight * float(square);
        float y = w[std::size_t(j)] - shift;
        sy += weight * y;
        sxy += weight * x * y;
    }
    float d = s0 * sxx - sx * sx;
    float slope = (sxy * s0 - sy * sx) / d;
    float intercept = (sy * sxx - sxy * sx) / d;
    // The x values run from 1, so the point at index r is evaluated at r + 1.
    return double(r + 1) * double(slope) + double(intercept) + double(shift);
}

void LoessChannel(vb::Array& y, int32_t numPoints, int32_t windowSize, float upper, float lower,
                  float sdthresh, float sigma, int32_t& numupper, int32_t& numlower) {
    if (windowSize < minWindowSize || windowSize > maxWindowSize)
        vb::raise(vb::errInvalidProcedureCall);
    std::span<float> values = samples(y, numPoints);
    if (windowSize > numPoints)
        vb::raise(vb::errInvalidProcedureCall);
    numupper = numlower = 0;
    // Windows come from this copy, so no replacement feeds a later fit.
    const std::vector<float> copy(values.begin(), values.end());
    const int32_t n = numPoints, q = windowSize, half = q / 2;
    for (int32_t i = 0; i < n; ++i) {
        // The window is centred where it can be and pushed inward at both ends, with r as the
        // sample's place in it. For n = 10 and q = 5, sample 1 gives start 0 and r 1, sample 5
        // gives start 3 and r 2, and sample 9 gives start 5 and r 4.
        int32_t start = i < half ? 0 : i - half;
        int32_t r = i < half ? i : half;
        if (i >= n - half) {
            start = n - q;
            r = q + i - n;
        }
        std::span<const float> window(copy.data() + start, std::size_t(q));
        double s = 0, sq = 0;
        for (float v : window) {
            s += v;
            sq += double(v) * double(v);
        }
        double variance = (double(q) * sq - s * s) / (double(q) * double(q - 1));
        // Rounding can make the variance of nearly equal values slightly negative; its root would
        // be NaN and both band tests would then fail.
        double sd = std::sqrt(std::max(variance, 0.0));
        // The floor keeps a nearly flat window from having a band so narrow that tiny deviations
        // count as outliers.
        if (float(sd) < sdthresh)
            sd = sdthresh;
        double band = double(sigma) * sd;
        double fit = LocalLinearFit(window, q, r);
        double v = values[std::size_t(i)];
        if (v > fit + band) {
            // An outlier takes the caller's limit, not the fitted value or the edge of the band.
            v = upper;
            ++numupper;
        } else if (v < fit - band) {
            v = lower;
            ++numlower;
        }
        values[std::size_t(i)] = float(v);
    }
}

float Avg(const vb::Array& x, int32_t num) {
    // At most 32767 samples can be averaged, whatever the size of the array.
    int16_t count = vb::CInt(num); // the count is a 16-bit integer
    if (count < 1)
        vb::raise(vb::errInvalidProcedureCall);
    if (x.dimensions() != 1 || x.lbound() > 0 || int64_t(x.ubound()) + 1 < count)
        vb::raise(vb::errSubscriptOutOfRange);
    auto values = x.values<float>().subspan(std::size_t(-x.lbound()), std::size_t(count));
    double sum = 0;
    for (float v : values)
        sum += v;
    return float(sum / count);
}

void addSampleFilterMembers(automation::ClassInfo& host) {
    using automation::Arguments;
    using automation::Member;
    using vb::VarType;
    auto single = [](std::string name) {
        return automation::Parameter{std::move(name), VarType::Single};
    };
    auto out = [](std::string name) {
        return automation::Parameter{std::move(name), VarType::Long, false, true};
    };
    automation::Parameter samples{"y", VarType::Single, false, true};

    Member clip;
    clip.name = "ClipChannel";
    clip.parameters = {samples,         {"NumPoints", VarType::Long},
                       single("upper"), single("lower"),
                       out("numupper"), out("numlower")};
    // The indices follow the order of the parameter list above, so the two must change together.
    // The counters are stored after the call returns, so an error leaves the host's arguments 4
    // and 5 as they were.
    clip.call = [](vb::Object&, Arguments& a) {
        int32_t up = 0, low = 0;
        ClipChannel(a[0].array(), a.asLong(1), a.asSingle(2), a.asSingle(3), up, low);
        a[4] = up;
        a[5] = low;
        return vb::Variant();
    };
    Member loess;
    loess.name = "LoessChannel";
    loess.parameters = {samples,
                        {"NumPoints", VarType::Long},
                        {"WindowSize", VarType::Long},
                        single("upper"),
                        single("lower"),
                        single("sdthresh"),
                        single("sigma"),
                        out("numupper"),
                        out("numlower")};
    loess.call = [](vb::Object&, Arguments& a) {
        int32_t up = 0, low = 0;
        LoessChannel(a[0].array(), a.asLong(1), a.asLong(2), a.asSingle(3), a.asSingle(4),
                     a.asSingle(5), a.asSingle(6), up, low);
        a[7] = up;
        a[8] = low;
        return vb::Variant();
    };
    Member avg;
    avg.name = "Avg";
    avg.parameters = {{"x", VarType::Single}, {"num", VarType::Long}};
    avg.type = VarType::Single;
    avg.call = [](vb::Object&, Arguments& a) {
        return vb::Variant(Avg(a[0].array(), a.asLong(1)));
    };
    host.members.push_back(std::move(clip));
    host.members.push_back(std::move(loess));
    host.members.push_back(std::move(avg));
}

} // namespace objects::filters
