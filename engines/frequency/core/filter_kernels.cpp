#include "filter_kernels.h"

#include "digital_filter.h"

#include <algorithm>
#include <cstring>
#include <utility>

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
                  double* history) {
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
        double value = y[i];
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
        y[i] = value;
    }
    for (std::size_t k = 0; k <= m; ++k)
        history[2 * k] = newest[k], history[2 * k + 1] = older[k];
}

template <std::size_t... Sizes>
bool SectionsDispatch(std::size_t count, const SecondOrderSection* s, double* y, std::size_t n,
                      double* history, std::index_sequence<Sizes...>) {
    return ((count == Sizes + 1 &&
             (SectionsLoop(std::integral_constant<std::size_t, Sizes + 1>(), s, y, n, history),
              true)) ||
            ...);
}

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
                 double* history) {
    // Ten sections hold a low- or high-pass of order 20 and band filters of
    // order 10 in registers.
    if (SectionsDispatch(sections.size(), sections.data(), y, n, history,
                         std::make_index_sequence<10>()))
        return;
    // Longer cascades run as chains of at most 16 sections, each over the
    // whole block: the same operations in the same order per section. A chain
    // starts from its input's history before the block, which the chain
    // before it has already moved on.
    constexpr std::size_t kChain = 16;
    const std::vector<double> before(history, history + 2 * (sections.size() + 1));
    for (std::size_t first = 0; first < sections.size(); first += kChain) {
        const std::size_t count = std::min(kChain, sections.size() - first);
        double chain[2 * (kChain + 1)];
        std::copy_n(before.begin() + std::ptrdiff_t(2 * first), 2 * (count + 1), chain);
        SectionsLoop(count, sections.data() + first, y, n, chain);
        std::copy_n(chain, 2 * (count + 1), history + 2 * first);
    }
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

} // namespace morvath
