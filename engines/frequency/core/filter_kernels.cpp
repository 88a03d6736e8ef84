#include "filter_kernels.h"

#include "digital_filter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace morvath {

namespace {

// Two doubles of the baseline x86-64 vector unit (and their equivalent
// elsewhere): the same IEEE operations per lane as scalar code.
typedef double Pair __attribute__((vector_size(16)));

Pair Load(const double* p) {
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store(double* p, Pair v) {
    std::memcpy(p, &v, sizeof v);
}

double TapSum(const double* b, std::size_t taps, const double* x) {
    double sum = 0.0;
    for (std::size_t k = 0; k < taps; ++k)
        sum += b[k] * x[-static_cast<std::ptrdiff_t>(k)];
    return sum;
}

// Four outputs at a time in registers, one pass over the samples.
template <std::size_t Taps>
void FeedForwardFixed(const double* b, const double* x, double* y, std::size_t n) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Pair low = {0.0, 0.0}, high = {0.0, 0.0};
#pragma GCC unroll 32
        for (std::size_t k = 0; k < Taps; ++k) {
            const Pair c = {b[k], b[k]};
            low += c * Load(x + i - k);
            high += c * Load(x + i + 2 - k);
        }
        Store(y + i, low);
        Store(y + i + 2, high);
    }
    for (; i < n; ++i)
        y[i] = TapSum(b, Taps, x + i);
}

#if defined(__x86_64__)
// The same sums with four doubles a register where the processor has them.
// Without fused multiply-adds, each lane does exactly the scalar operations:
// the values do not depend on the machine.
template <std::size_t Taps>
__attribute__((target("avx"))) void FeedForwardFixedWide(const double* b, const double* x,
                                                         double* y, std::size_t n) {
    typedef double Quad __attribute__((vector_size(32)));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        Quad low = {0.0, 0.0, 0.0, 0.0}, high = {0.0, 0.0, 0.0, 0.0};
#pragma GCC unroll 32
        for (std::size_t k = 0; k < Taps; ++k) {
            const Quad c = {b[k], b[k], b[k], b[k]};
            Quad first, second;
            std::memcpy(&first, x + i - k, sizeof first);
            std::memcpy(&second, x + i + 4 - k, sizeof second);
            low += c * first;
            high += c * second;
        }
        std::memcpy(y + i, &low, sizeof low);
        std::memcpy(y + i + 4, &high, sizeof high);
    }
    for (; i < n; ++i)
        y[i] = TapSum(b, Taps, x + i);
}

bool HasWideVectors() {
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}
#endif

void FeedForwardGeneral(const double* b, std::size_t taps, const double* x, double* y,
                        std::size_t n) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Pair low = {0.0, 0.0}, high = {0.0, 0.0};
        for (std::size_t k = 0; k < taps; ++k) {
            const Pair c = {b[k], b[k]};
            low += c * Load(x + i - k);
            high += c * Load(x + i + 2 - k);
        }
        Store(y + i, low);
        Store(y + i + 2, high);
    }
    for (; i < n; ++i)
        y[i] = TapSum(b, taps, x + i);
}

// The last N outputs live in registers.
template <std::size_t N>
void FeedbackFixed(const double* a, double* y, std::size_t n, double* history) {
    double h[N], c[N + 1];
    for (std::size_t k = 0; k < N; ++k)
        h[k] = history[k];
    for (std::size_t k = 0; k <= N; ++k)
        c[k] = a[k];
    const bool divide = c[0] != 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        double older = 0.0;
#pragma GCC unroll 32
        for (std::size_t k = N; k >= 2; --k)
            older += c[k] * h[k - 1];
        double out = (y[i] - older) - c[1] * h[0];
        if (divide)
            out /= c[0];
#pragma GCC unroll 32
        for (std::size_t k = N - 1; k >= 1; --k)
            h[k] = h[k - 1];
        h[0] = out;
        y[i] = out;
    }
    for (std::size_t k = 0; k < N; ++k)
        history[k] = h[k];
}

void FeedbackGeneral(const double* a, std::size_t order, double* y, std::size_t n,
                     double* history) {
    // Past outputs, oldest first, then the block's.
    std::vector<double> out(order + n);
    for (std::size_t k = 0; k < order; ++k)
        out[order - 1 - k] = history[k];
    const bool divide = a[0] != 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        double* now = out.data() + order + i;
        double older = 0.0;
        for (std::ptrdiff_t k = static_cast<std::ptrdiff_t>(order); k >= 2; --k)
            older += a[k] * now[-k];
        double value = (y[i] - older) - a[1] * now[-1];
        if (divide)
            value /= a[0];
        *now = value;
        y[i] = value;
    }
    for (std::size_t k = 0; k < order; ++k)
        history[k] = out[order + n - 1 - k];
}

template <std::size_t Taps>
void FeedForwardFixedAny(bool wide, const double* b, const double* x, double* y, std::size_t n) {
#if defined(__x86_64__)
    if (wide && HasWideVectors()) {
        FeedForwardFixedWide<Taps>(b, x, y, n);
        return;
    }
#endif
    FeedForwardFixed<Taps>(b, x, y, n);
}

template <std::size_t... Sizes>
bool FeedForwardDispatch(bool wide, std::size_t taps, const double* b, const double* x, double* y,
                         std::size_t n, std::index_sequence<Sizes...>) {
    return ((taps == Sizes + 1 && (FeedForwardFixedAny<Sizes + 1>(wide, b, x, y, n), true)) || ...);
}

template <std::size_t... Sizes>
bool FeedbackDispatch(std::size_t order, const double* a, double* y, std::size_t n, double* history,
                      std::index_sequence<Sizes...>) {
    return ((order == Sizes + 1 && (FeedbackFixed<Sizes + 1>(a, y, n, history), true)) || ...);
}

// The cascade one sample at a time through every section: each section's
// recursion waits only on its own last output, so the sections of successive
// samples overlap in the processor. Count is the number of sections, fixed at
// compile time (the history then lives in registers) or given at run time.
template <class Count>
void SectionsLoop(Count count, const SecondOrderSection* s, double* y, std::size_t n,
                  std::ptrdiff_t step, double* history) {
    const std::size_t m = count;
    constexpr std::size_t kMost = 16;
    double b0[kMost], b1[kMost], b2[kMost], a1[kMost], a2[kMost];
    double newest[kMost + 1], older[kMost + 1];
    for (std::size_t k = 0; k < m; ++k) {
        b0[k] = s[k].b0, b1[k] = s[k].b1, b2[k] = s[k].b2;
        a1[k] = s[k].a1, a2[k] = s[k].a2;
    }
    for (std::size_t k = 0; k <= m; ++k)
        newest[k] = history[2 * k], older[k] = history[2 * k + 1];
    for (std::size_t i = 0; i < n; ++i) {
        double& sample = y[std::ptrdiff_t(i) * step];
        double value = sample;
        double in1 = newest[0], in2 = older[0];
        older[0] = in1;
        newest[0] = value;
#pragma GCC unroll 16
        for (std::size_t k = 0; k < m; ++k) {
            const double out1 = newest[k + 1], out2 = older[k + 1];
            const double out =
                ((b0[k] * value + b1[k] * in1 + b2[k] * in2) - a2[k] * out2) - a1[k] * out1;
            in1 = out1;
            in2 = out2;
            older[k + 1] = out1;
            newest[k + 1] = out;
            value = out;
        }
        sample = value;
    }
    for (std::size_t k = 0; k <= m; ++k)
        history[2 * k] = newest[k], history[2 * k + 1] = older[k];
}

template <std::size_t... Sizes>
bool SectionsDispatch(std::size_t count, const SecondOrderSection* s, double* y, std::size_t n,
                      std::ptrdiff_t step, double* history, std::index_sequence<Sizes...>) {
    return ((count == Sizes + 1 && (SectionsLoop(std::integral_constant<std::size_t, Sizes + 1>(),
                                                 s, y, n, step, history),
                                    true)) ||
            ...);
}

// Runs a long cascade as chains of at most `longest` sections, each chain over
// the whole block before the next: the same operations in the same order per
// section. A chain starts from its input's history before the block, which
// the chain before it has already moved on. Chains are made as even as they
// can be.
template <class RunChain>
void RunChains(std::size_t longest, const std::vector<SecondOrderSection>& sections, double* y,
               std::size_t n, double* history, RunChain runChain) {
    const std::size_t m = sections.size();
    const std::size_t chains = (m + longest - 1) / longest;
    double input[2] = {history[0], history[1]};
    for (std::size_t c = 0, first = 0; c < chains; ++c) {
        const std::size_t count = m / chains + (c < m % chains ? 1 : 0);
        double chain[2 * (16 + 1)];
        chain[0] = input[0];
        chain[1] = input[1];
        std::copy_n(history + 2 * first + 2, 2 * count, chain + 2);
        input[0] = history[2 * (first + count)];
        input[1] = history[2 * (first + count) + 1];
        runChain(count, sections.data() + first, chain);
        std::copy_n(chain, 2 * (count + 1), history + 2 * first);
        first += count;
    }
}

#if defined(__x86_64__)
// A chain of two to four sections skewed across the lanes of one four-double
// register: at step t, lane k runs section k on sample t - kSkew * k. Each
// lane does exactly the scalar operations of SectionsLoop (no fused
// multiply-adds), so the values are the same bits; the four sections just do
// them side by side. Lane k takes as input what lane k - 1 gave kSkew steps
// before, so one sample's trip up the chain overlaps several steps and a step
// waits only on each section's own last output.
constexpr std::size_t kSkew = 4;

// [first, v0, v1, v2]: each lane takes the output of the lane below.
__attribute__((target("avx"))) inline __m256d Rise(__m256d v, double first) {
    const __m256d low = _mm256_permute2f128_pd(_mm256_set_pd(0.0, 0.0, 0.0, first), v, 0x20);
    return _mm256_shuffle_pd(low, v, 0b0100);
}

template <std::size_t Lane>
__attribute__((target("avx"))) inline void StoreLane(double* p, __m256d v) {
    if constexpr (Lane == 0)
        _mm_store_sd(p, _mm256_castpd256_pd128(v));
    else if constexpr (Lane == 1)
        _mm_storeh_pd(p, _mm256_castpd256_pd128(v));
    else if constexpr (Lane == 2)
        _mm_store_sd(p, _mm256_extractf128_pd(v, 1));
    else
        _mm_storeh_pd(p, _mm256_extractf128_pd(v, 1));
}

struct LaneCoefficients {
    __m256d b0, b1, b2, a1, a2;
};

// The section of SectionsLoop on four lanes: the same operations in the same
// order.
__attribute__((target("avx"))) inline __m256d SectionOutputs(const LaneCoefficients& c, __m256d in,
                                                             __m256d in1, __m256d in2, __m256d out1,
                                                             __m256d out2) {
    return ((c.b0 * in + c.b1 * in1 + c.b2 * in2) - c.a2 * out2) - c.a1 * out1;
}

struct SkewedState {
    LaneCoefficients c;
    __m256d in1, in2, out1, out2; // each lane's section state
    __m256d ring[kSkew];          // raw outputs of the last kSkew steps, newest first
};

// One of the first and last kSkew * (M - 1) steps, where some lanes have no
// sample yet or no more: those keep their state.
template <std::size_t M>
__attribute__((target("avx"))) inline void SkewedEdgeStep(SkewedState& s, double* y, std::size_t n,
                                                          std::ptrdiff_t step, std::size_t t) {
    const double tt = double(t);
    const __m256d start = _mm256_set_pd(3.0 * kSkew, 2.0 * kSkew, 1.0 * kSkew, 0.0);
    const __m256d active =
        _mm256_and_pd(_mm256_cmp_pd(_mm256_set1_pd(tt), start, _CMP_GE_OQ),
                      _mm256_cmp_pd(_mm256_set1_pd(tt),
                                    _mm256_add_pd(start, _mm256_set1_pd(double(n))), _CMP_LT_OQ));
    const __m256d v = Rise(s.ring[kSkew - 1], t < n ? y[std::ptrdiff_t(t) * step] : 0.0);
    const __m256d out = SectionOutputs(s.c, v, s.in1, s.in2, s.out1, s.out2);
    s.in2 = _mm256_blendv_pd(s.in2, s.in1, active);
    s.in1 = _mm256_blendv_pd(s.in1, v, active);
    s.out2 = _mm256_blendv_pd(s.out2, s.out1, active);
    s.out1 = _mm256_blendv_pd(s.out1, out, active);
    for (std::size_t j = kSkew - 1; j > 0; --j)
        s.ring[j] = s.ring[j - 1];
    s.ring[0] = out;
    const std::size_t lag = kSkew * (M - 1);
    if (t >= lag && t - lag < n)
        StoreLane<M - 1>(y + std::ptrdiff_t(t - lag) * step, out);
}

template <std::size_t M>
__attribute__((target("avx"))) void SectionsSkewed(const SecondOrderSection* sections, double* y,
                                                   std::size_t n, std::ptrdiff_t step,
                                                   double* history) {
    static_assert(M >= 2 && M <= 4 && kSkew == 4);
    alignas(32) double c[5][4] = {}, h[4][4] = {};
    for (std::size_t k = 0; k < M; ++k) {
        c[0][k] = sections[k].b0, c[1][k] = sections[k].b1, c[2][k] = sections[k].b2;
        c[3][k] = sections[k].a1, c[4][k] = sections[k].a2;
        h[0][k] = history[2 * k], h[1][k] = history[2 * k + 1];
        h[2][k] = history[2 * k + 2], h[3][k] = history[2 * k + 3];
    }
    SkewedState s;
    s.c.b0 = _mm256_load_pd(c[0]), s.c.b1 = _mm256_load_pd(c[1]), s.c.b2 = _mm256_load_pd(c[2]);
    s.c.a1 = _mm256_load_pd(c[3]), s.c.a2 = _mm256_load_pd(c[4]);
    s.in1 = _mm256_load_pd(h[0]), s.in2 = _mm256_load_pd(h[1]);
    s.out1 = _mm256_load_pd(h[2]), s.out2 = _mm256_load_pd(h[3]);
    for (__m256d& r : s.ring)
        r = _mm256_setzero_pd();

    const std::size_t lag = kSkew * (M - 1);
    std::size_t t = 0;
    for (; t < std::min(n, lag); ++t)
        SkewedEdgeStep<M>(s, y, n, step, t);
    if (t < n) {
        // Every lane busy: no blending. Each lane's last two outputs are the
        // ring's newest two, so the ring keeps only the older ones (lane
        // M - 1's ring entries are never read).
        const LaneCoefficients coefficients = s.c;
        __m256d in1 = s.in1, in2 = s.in2, out1 = s.out1, out2 = s.out2;
        __m256d r3 = s.ring[2], r4 = s.ring[3];
        for (; t < n; ++t) {
            const __m256d v = Rise(r4, y[std::ptrdiff_t(t) * step]);
            const __m256d out = SectionOutputs(coefficients, v, in1, in2, out1, out2);
            in2 = in1;
            in1 = v;
            r4 = r3;
            r3 = out2;
            out2 = out1;
            out1 = out;
            StoreLane<M - 1>(y + std::ptrdiff_t(t - lag) * step, out);
        }
        s.in1 = in1, s.in2 = in2, s.out1 = out1, s.out2 = out2;
        s.ring[0] = out1, s.ring[1] = out2, s.ring[2] = r3, s.ring[3] = r4;
    }
    for (; t < n + lag; ++t)
        SkewedEdgeStep<M>(s, y, n, step, t);

    _mm256_store_pd(h[0], s.in1), _mm256_store_pd(h[1], s.in2);
    _mm256_store_pd(h[2], s.out1), _mm256_store_pd(h[3], s.out2);
    for (std::size_t k = 0; k < M; ++k)
        history[2 * k] = h[0][k], history[2 * k + 1] = h[1][k];
    history[2 * M] = h[2][M - 1], history[2 * M + 1] = h[3][M - 1];
}

// Below this many samples the skewed chains' first and last steps cost more
// than they save.
constexpr std::size_t kSkewedLeast = 64;

bool RunSectionsSkewed(const std::vector<SecondOrderSection>& sections, double* y, std::size_t n,
                       std::ptrdiff_t step, double* history) {
    if (n < kSkewedLeast || sections.size() < 2 || !HasWideVectors())
        return false;
    RunChains(4, sections, y, n, history,
              [&](std::size_t count, const SecondOrderSection* s, double* chain) {
                  if (count == 2)
                      SectionsSkewed<2>(s, y, n, step, chain);
                  else if (count == 3)
                      SectionsSkewed<3>(s, y, n, step, chain);
                  else
                      SectionsSkewed<4>(s, y, n, step, chain);
              });
    return true;
}
#endif

// A group of inner products in the order InnerProducts gives (see there).
// Quad is four doubles: one register where the processor has them, two
// otherwise, with the same operations per lane either way.
typedef double Quad __attribute__((vector_size(32)));

// Through a reference: a Quad returned by value would change the calling
// convention between the wide and the narrow builds of the same code.
__attribute__((always_inline)) inline void LoadQuad(Quad& v, const double* p) {
    std::memcpy(&v, p, sizeof v);
}

double ShortInnerProduct(const double* g, const double* x, std::size_t length) {
    double sum = g[0] * x[0];
    for (std::size_t i = 1; i < length; ++i)
        sum += g[i] * x[i];
    return sum;
}

template <std::size_t Group>
__attribute__((always_inline)) inline void
InnerProductGroup(const double* const* taps, const double* x, const uint64_t* starts,
                  std::size_t length, double* out) {
    const double* g[Group];
    const double* v[Group];
    Quad sum[Group];
#pragma GCC unroll 4
    for (std::size_t j = 0; j < Group; ++j) {
        g[j] = taps[j];
        v[j] = x + starts[j];
        Quad a, b;
        LoadQuad(a, g[j]);
        LoadQuad(b, v[j]);
        sum[j] = a * b;
    }
    std::size_t i = 4;
    for (; i + 4 <= length; i += 4)
#pragma GCC unroll 4
        for (std::size_t j = 0; j < Group; ++j) {
            Quad a, b;
            LoadQuad(a, g[j] + i);
            LoadQuad(b, v[j] + i);
            sum[j] += a * b;
        }
#pragma GCC unroll 4
    for (std::size_t j = 0; j < Group; ++j) {
        Pair folded = Pair{sum[j][0], sum[j][1]} + Pair{sum[j][2], sum[j][3]};
        std::size_t k = i;
        if (k + 2 <= length) {
            folded += Load(g[j] + k) * Load(v[j] + k);
            k += 2;
        }
        double total = folded[0] + folded[1];
        if (k < length)
            total += g[j][k] * v[j][k];
        out[j] = total;
    }
}

// Four outputs at a time: their sums are independent, so the processor
// overlaps them instead of waiting on one sum's additions.
template <std::size_t Group>
void InnerProductsLoop(const double* const* taps, const double* x, const uint64_t* starts,
                       std::size_t length, double* out, std::size_t count) {
    std::size_t j = 0;
    for (; j + Group <= count; j += Group)
        InnerProductGroup<Group>(taps + j, x, starts + j, length, out + j);
    for (; j < count; ++j)
        InnerProductGroup<1>(taps + j, x, starts + j, length, out + j);
}

#if defined(__x86_64__)
__attribute__((target("avx"))) void InnerProductsWide(const double* const* taps, const double* x,
                                                      const uint64_t* starts, std::size_t length,
                                                      double* out, std::size_t count) {
    InnerProductsLoop<4>(taps, x, starts, length, out, count);
}
#endif

// Orders up to 20 cover Butterworth band filters up to order 10 (the largest
// the design tables hold) with unrolled loops; larger ones take the general loop.
constexpr std::size_t kUnrolled = 21;

} // namespace

void FeedForward(const std::vector<double>& b, const double* x, double* y, std::size_t n) {
    if (!FeedForwardDispatch(true, b.size(), b.data(), x, y, n,
                             std::make_index_sequence<kUnrolled>()))
        FeedForwardGeneral(b.data(), b.size(), x, y, n);
}

void FeedForwardNarrow(const std::vector<double>& b, const double* x, double* y, std::size_t n) {
    if (!FeedForwardDispatch(false, b.size(), b.data(), x, y, n,
                             std::make_index_sequence<kUnrolled>()))
        FeedForwardGeneral(b.data(), b.size(), x, y, n);
}

void RunSections(const std::vector<SecondOrderSection>& sections, double* y, std::size_t n,
                 double* history, std::ptrdiff_t step) {
#if defined(__x86_64__)
    if (RunSectionsSkewed(sections, y, n, step, history))
        return;
#endif
    RunSectionsNarrow(sections, y, n, history, step);
}

void RunSectionsNarrow(const std::vector<SecondOrderSection>& sections, double* y, std::size_t n,
                       double* history, std::ptrdiff_t step) {
    // Ten sections hold a low- or high-pass of order 20 and band filters of
    // order 10 in registers.
    if (SectionsDispatch(sections.size(), sections.data(), y, n, step, history,
                         std::make_index_sequence<10>()))
        return;
    RunChains(16, sections, y, n, history,
              [&](std::size_t count, const SecondOrderSection* s, double* chain) {
                  SectionsLoop(count, s, y, n, step, chain);
              });
}

void Feedback(const std::vector<double>& a, double* y, std::size_t n, double* history) {
    const std::size_t order = a.empty() ? 0 : a.size() - 1;
    if (order == 0) {
        if (!a.empty() && a[0] != 1.0)
            for (std::size_t i = 0; i < n; ++i)
                y[i] /= a[0];
        return;
    }
    if (!FeedbackDispatch(order, a.data(), y, n, history,
                          std::make_index_sequence<kUnrolled - 1>()))
        FeedbackGeneral(a.data(), order, y, n, history);
}

void InnerProducts(const double* const* taps, const double* x, const uint64_t* starts,
                   std::size_t length, double* out, std::size_t count) {
#if defined(__x86_64__)
    if (length >= 4 && HasWideVectors()) {
        InnerProductsWide(taps, x, starts, length, out, count);
        return;
    }
#endif
    InnerProductsNarrow(taps, x, starts, length, out, count);
}

void InnerProductsNarrow(const double* const* taps, const double* x, const uint64_t* starts,
                         std::size_t length, double* out, std::size_t count) {
    if (length == 0) {
        std::fill_n(out, count, 0.0);
        return;
    }
    if (length < 4) {
        for (std::size_t j = 0; j < count; ++j)
            out[j] = ShortInnerProduct(taps[j], x + starts[j], length);
        return;
    }
    InnerProductsLoop<2>(taps, x, starts, length, out, count);
}

} // namespace morvath
