#include "reversal_detector.h"

#include <algorithm>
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

// The positions of a stretch of samples that the state machine must see: a
// sample strictly between its two neighbours (x[i-1] < x[i] < x[i+1] or the
// reverse) can be left out, because whatever it would do (raise the peak,
// confirm a reversal) its farther neighbour does as well, with the same peak
// or valley. About half the samples of a noisy signal go, and the rest reverse
// in a regular pattern, so the branches of the state machine are mostly
// predicted. The first and last positions of a stretch are always kept: their
// other neighbour lies outside it (in another block, or in a stretch taken
// another way), and keeping them confirms each reversal in the same block as a
// sample-by-sample pass does. Plateaus and NaN are kept as well.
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

int32_t ReversalDetector::followTurns(Tracker& t, const float* x, int32_t i, int32_t count,
                                      int32_t scanBase, int32_t* turning, Reversal*& out) {
#if defined(__SSE2__)
    // Without hysteresis, once a direction is known and the candidate is the
    // sample before i, each sample either moves the candidate on or confirms
    // it: every strict change of direction is a reversal, confirmed by the
    // very next sample. Eight samples at a time while neighbours are strictly
    // ordered (no plateau, no NaN, where the tie rules or a standstill would
    // apply): lane k turns when the step into sample i - 1 + k and the step
    // out of it go different ways. The turning positions are stored whole,
    // four at a time, as the candidates are.
    const bool rising = t.state == State::Rising;
    if (i < 1 || !(rising || t.state == State::Falling) ||
        (rising ? t.peakScan : t.valleyScan) != scanBase + i - 1)
        return i;
    uint32_t up = rising ? 0x80 : 0; // bit 7: the step into sample j - 1 went up
    int32_t n = 0;
    int32_t j = i;
    for (; j + 8 < count; j += 8) {
        const __m128 before0 = _mm_loadu_ps(x + j - 1), after0 = _mm_loadu_ps(x + j);
        const __m128 before1 = _mm_loadu_ps(x + j + 3), after1 = _mm_loadu_ps(x + j + 4);
        const auto rises =
            static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpgt_ps(after0, before0)) |
                                  _mm_movemask_ps(_mm_cmpgt_ps(after1, before1)) << 4);
        const auto falls =
            static_cast<uint32_t>(_mm_movemask_ps(_mm_cmplt_ps(after0, before0)) |
                                  _mm_movemask_ps(_mm_cmplt_ps(after1, before1)) << 4);
        if ((rises | falls) != 0xff)
            break;
        const uint32_t turns = rises ^ (rises << 1 | up >> 7);
        for (int32_t half = 0; half < 2; ++half) {
            const uint32_t mask = turns >> (4 * half) & 15;
            const __m128i offsets =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKept.offsets[mask]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(turning + n),
                             _mm_add_epi32(offsets, _mm_set1_epi32(j - 1 + 4 * half)));
            n += kKept.counts[mask];
        }
        up = rises;
    }
    if (j == i)
        return i;
    for (int32_t k = 0; k < n; ++k)
        *out++ = {scanBase + turning[k], x[turning[k]]};
    // The tracker as the samples up to j - 1 left it: the candidate is the
    // last sample, the other extreme the last reversal confirmed (when none
    // was, the direction and that extreme are unchanged).
    const bool risingNow = up >> 7 & 1;
    t.state = risingNow ? State::Rising : State::Falling;
    (risingNow ? t.peakValue : t.valleyValue) = x[j - 1];
    (risingNow ? t.peakScan : t.valleyScan) = scanBase + j - 1;
    if (n > 0) {
        (risingNow ? t.valleyValue : t.peakValue) = out[-1].value;
        (risingNow ? t.valleyScan : t.peakScan) = out[-1].scan;
    }
    return j;
#else
    (void)t, (void)x, (void)count, (void)scanBase, (void)turning, (void)out;
    return i;
#endif
}

inline void ReversalDetector::step(Tracker& t, double x, int32_t s, double hysteresis,
                                   Reversal*& out) {
    switch (t.state) {
    case State::NoSample:
        t.valleyValue = t.peakValue = x;
        t.valleyScan = t.peakScan = s;
        t.state = State::Unknown;
        break;
    case State::Unknown:
        if (x > t.peakValue) {
            if (x - t.valleyValue > hysteresis) {
                *out++ = {t.valleyScan, t.valleyValue};
                t.state = State::Rising;
            }
            t.peakValue = x;
            t.peakScan = s;
        } else if (x < t.valleyValue) {
            if (t.peakValue - x > hysteresis) {
                *out++ = {t.peakScan, t.peakValue};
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
            *out++ = {t.peakScan, t.peakValue};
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
            *out++ = {t.valleyScan, t.valleyValue};
            t.state = State::Rising;
            t.peakValue = x;
            t.peakScan = s;
        }
        break;
    }
    }
}

void ReversalDetector::stepCandidates(Tracker& t, const float* values, int32_t from, int32_t to,
                                      int32_t scanBase, double hysteresis, int32_t* candidates,
                                      Reversal*& out) {
    // Locals, so that they stay in registers while reversals are stored.
    Tracker local = t;
    Reversal* written = out;
    const int32_t n = selectCandidates(values + from, to - from, candidates);
    for (int32_t c = 0; c < n; ++c) {
        const int32_t i = from + candidates[c];
        step(local, values[i], scanBase + i, hysteresis, written);
    }
    t = local;
    out = written;
}

void ReversalDetector::process(const float* values, int32_t count, double hysteresis,
                               bool lastBlock) {
    // At most one reversal per sample and one at the end, written in place.
    const size_t room = static_cast<size_t>(count > 0 ? count : 0) + 1;
    if (reversals_.size() < room)
        reversals_.resize(room);
    Tracker t = tracker_;
    Reversal* out = reversals_.data();
    const int32_t scanBase = scanBase_;
    if (count > 0 && hysteresis == 0) {
        // Runs of plain turns go in groups; where a group cannot be taken so,
        // the samples up to the next try go the general way.
        constexpr int32_t kStretch = 256;
        candidates_.resize(static_cast<size_t>(count) + 8);
        for (int32_t i = 0; i < count;) {
            i = followTurns(t, values, i, count, scanBase, candidates_.data(), out);
            const int32_t end = std::min(i + kStretch, count);
            stepCandidates(t, values, i, end, scanBase, hysteresis, candidates_.data(), out);
            i = end;
        }
    } else if (count > 0) {
        candidates_.resize(static_cast<size_t>(count) + 3);
        stepCandidates(t, values, 0, count, scanBase, hysteresis, candidates_.data(), out);
    }
    if (lastBlock && count > 0) {
        const double x = values[count - 1];
        if (t.state == State::Rising && std::fabs(t.valleyValue - x) > hysteresis)
            *out++ = {t.peakScan, t.peakValue};
        else if (t.state == State::Falling && std::fabs(t.peakValue - x) > hysteresis)
            *out++ = {t.valleyScan, t.valleyValue};
    }
    reversalCount_ = static_cast<size_t>(out - reversals_.data());
    tracker_ = t;
    scanBase_ += count;
}

} // namespace timedomain
