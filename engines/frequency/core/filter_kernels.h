// The two loops of running b(z)/a(z) over a block of samples, apart from the
// filter's state keeping so that the usual orders get loops unrolled at
// compile time. Both give the same values for every order: only the speed
// differs between the fixed and the general loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvath {

struct SecondOrderSection;

// y[i] = b[0] * x[i] + b[1] * x[i - 1] + ..., summed in that order from 0.0.
// x points at the block's first sample, with b.size() - 1 past inputs before it.
void FeedForward(const std::vector<double>& b, const double* x, double* y, std::size_t n);
// The same with two-double registers only, as machines without wider ones run it.
void FeedForwardNarrow(const std::vector<double>& b, const double* x, double* y, std::size_t n);

// On entry y holds the feed-forward part; on return the outputs
// y[i] = ((y[i] - (a[N] * y[i - N] + ... + a[2] * y[i - 2])) - a[1] * y[i - 1]) / a[0]
// with N = a.size() - 1 (the newest output enters last, so that one output
// waits for the previous one only by a multiply and a subtraction).
// history holds the last N outputs before the block, newest first, and is
// updated to those after it. a[0] == 1.0 skips the division (exact).
void Feedback(const std::vector<double>& a, double* y, std::size_t n, double* history);

// Runs y[0], y[step], ..., y[(n - 1) * step] in place through the cascade
// (step -1 walks a block from its last sample), each section as
// out = ((b0 * in + b1 * in1 + b2 * in2) - a2 * out2) - a1 * out1 (the newest
// output enters last). history: the last two inputs, then each section's last
// two outputs, newest first; updated to those after the block.
void RunSections(const std::vector<SecondOrderSection>& sections, double* y, std::size_t n,
                 double* history, std::ptrdiff_t step = 1);
// The same one sample at a time through the sections, as machines without
// four-double registers (and short blocks) run it.
void RunSectionsNarrow(const std::vector<SecondOrderSection>& sections, double* y, std::size_t n,
                       double* history, std::ptrdiff_t step = 1);

// out[j] = the inner product of taps[j][0 .. length-1] with
// x[starts[j] .. starts[j] + length - 1], for j < count, each summed in one
// fixed order whatever the machine: four running sums over the index mod 4,
// each started by its first product; then (s0 + s2, s1 + s3), plus the next
// two products when four or more remain, added together; then the last
// product when length is odd. Lengths below 4 sum from the first product on.
void InnerProducts(const double* const* taps, const double* x, const uint64_t* starts,
                   std::size_t length, double* out, std::size_t count);
// The same with two-double registers only, as machines without wider ones run it.
void InnerProductsNarrow(const double* const* taps, const double* x, const uint64_t* starts,
                         std::size_t length, double* out, std::size_t count);

} // namespace morvath
