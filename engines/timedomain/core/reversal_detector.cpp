#include "reversal_detector.h"

#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace timedomain {

namespace {

// Kept positions i0 .. i0 + 3 of one group of four, from its 4-bit mask: the
// positions are stored whole and the count moves by the number kept.
struct KeptPositions {
    int32_t offsets[16][4];
    int32_t counts[16];
};

constexpr KeptPositions keptPositions() {
    KeptPositions table{};
    for (int32_t mask = 0; mask < 16; ++mask) {
        int32_t n = 0;
        for (int32_t bit = 0; bit < 4; ++bit)
            if (mask & (1 << bit))
                table.offsets[mask][n++] = bit;
        table.counts[mask] = n;
    }
    return table;
}

constexpr KeptPositions kKept = keptPositions();

// The positions of a block that the state machine must see: a sample strictly
// between its two neighbours (x[i-1] < x[i] < x[i+1] or the reverse) can be
// left out, because whatever it would do (raise the peak, confirm a reversal)
// its farther neighbour does as well, with the same peak or valley. About half
// the samples of a noisy signal go, and the rest reverse in a regular pattern,
// so the branches of the state machine are mostly predicted. The first and
// last positions of a block are always kept: their other neighbour is in
// another block, and keeping them confirms each reversal in the same block as
// a sample-by-sample pass does. Plateaus and NaN are kept as well.
int32_t selectCandidates(const float* x, int32_t count, int32_t* out) {
    if (count <= 0)
        return 0;
    int32_t n = 0;
    out[n++] = 0;
    int32_t i = 1;
#if defined(__SSE2__)
    // Four positions at a time; out has room for count + 3 entries.
    for (; i + 4 < count; i += 4) {
        const __m128 before = _mm_loadu_ps(x + i - 1);
        const __m128 here = _mm_loadu_ps(x + i);
        const __m128 after = _mm_loadu_ps(x + i + 1);
        const __m128 rising = _mm_and_ps(_mm_cmpgt_ps(here, before), _mm_cmpgt_ps(after, here));
        const __m128 falling = _mm_and_ps(_mm_cmplt_ps(here, before), _mm_cmplt_ps(after, here));
        const int mask = ~_mm_movemask_ps(_mm_or_ps(rising, falling)) & 15;
        const __m128i offsets =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKept.offsets[mask]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n),
                         _mm_add_epi32(offsets, _mm_set1_epi32(i)));
        n += kKept.counts[mask];
    }
#endif
    for (; i + 1 < count; ++i) {
        const bool rising = (x[i] > x[i - 1]) & (x[i + 1] > x[i]);
        const bool falling = (x[i] < x[i - 1]) & (x[i + 1] < x[i]);
        // Written unconditionally: a branch here would be mispredicted at
        // about every second sample.
        out[n] = i;
        n += !(rising | falling);
    }
    if (count > 1)
        out[n++] = count - 1;
    return n;
}

} // namespace

inline void ReversalDetector::step(Tracker& t, double x, int32_t s, double hysteresis,
                                   std::vector<Reversal>& out) {
    switch (t.state) {
    case State::NoSample:
        t.valleyValue = t.peakValue = x;
        t.valleyScan = t.peakScan = s;
        t.state = State::Unknown;
        break;
    case State::Unknown:
        if (x > t.peakValue) {
            if (x - t.valleyValue > hysteresis) {
                out.push_back({t.valleyScan, t.valleyValue});
                t.state = State::Rising;
            }
            t.peakValue = x;
            t.peakScan = s;
        } else if (x < t.valleyValue) {
            if (t.peakValue - x > hysteresis) {
                out.push_back({t.peakScan, t.peakValue});
                t.state = State::Falling;
            }
            t.valleyValue = x;
            t.valleyScan = s;
        }
        break;
    case State::Rising: {
        // The first of equal maxima stays the peak.
        const double d = t.peakValue - x;
        if (d < 0) {
            t.peakValue = x;
            t.peakScan = s;
        } else if (d > hysteresis) {
            out.push_back({t.peakScan, t.peakValue});
            t.state = State::Falling;
            t.valleyValue = x;
            t.valleyScan = s;
        }
        break;
    }
    case State::Falling: {
        // The last of equal minima becomes the valley.
        const double d = x - t.valleyValue;
        if (d <= 0) {
            t.valleyValue = x;
            t.valleyScan = s;
        } else if (d > hysteresis) {
            out.push_back({t.valleyScan, t.valleyValue});
            t.state = State::Rising;
            t.peakValue = x;
            t.peakScan = s;
        }
        break;
    }
    }
}

void ReversalDetector::process(const float* values, int32_t count, double hysteresis,
                               bool lastBlock) {
    reversals_.clear();
    // At most one reversal per sample and one at the end: no growth in the loop.
    reversals_.reserve(static_cast<size_t>(count > 0 ? count : 0) + 1);
    Tracker t = tracker_;
    std::vector<Reversal>& out = reversals_;
    const int32_t scanBase = scanBase_;
    if (count > 0) {
        candidates_.resize(static_cast<size_t>(count) + 3);
        const int32_t n = selectCandidates(values, count, candidates_.data());
        const int32_t* candidates = candidates_.data();
        for (int32_t c = 0; c < n; ++c) {
            const int32_t i = candidates[c];
            step(t, values[i], scanBase + i, hysteresis, out);
        }
    }
    if (lastBlock && count > 0) {
        const double x = values[count - 1];
        if (t.state == State::Rising && std::fabs(t.valleyValue - x) > hysteresis)
            out.push_back({t.peakScan, t.peakValue});
        else if (t.state == State::Falling && std::fabs(t.peakValue - x) > hysteresis)
            out.push_back({t.valleyScan, t.valleyValue});
    }
    tracker_ = t;
    scanBase_ += count;
}

} // namespace timedomain
