/*
 * Filters a signal block by block, through a cascade of sections when there is one and otherwise
 * through the polynomial pair b_ and a_. Step, FilterBlock and FilterBlockReversed share the
 * histories, so blocks must come in signal order, and Reset belongs between two signals. Prepare
 * fits the histories to the coefficients before the first sample. The free functions find roots,
 * rebuild polynomials from them and compute a frequency response as the ratio of two transforms.
 */
#include "digital_filter.h"

#include "filter_kernels.h"
#include "integer_math.h"

#include <tzmath/fft.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>
#include <utility>

namespace morvath {

DigitalFilter::DigitalFilter(int32_t passType, uint32_t order, double cutoff1, double cutoff2)
    : order_(order), a_(order + 1, 0.0), b_(order + 1, 0.0), cutoff1_(cutoff1), cutoff2_(cutoff2),
      passType_(passType) {}

// A first-order stage leaves out its zero third coefficient, which would otherwise raise the
// degree of the product in SetSections.
std::vector<double> SecondOrderSection::Numerator() const {
    return firstOrder ? std::vector<double>{b0, b1} : std::vector<double>{b0, b1, b2};
}

std::vector<double> SecondOrderSection::Denominator() const {
    return firstOrder ? std::vector<double>{1.0, a1} : std::vector<double>{1.0, a1, a2};
}

namespace {

// The product of two polynomials is the convolution of their coefficients: [1, 2] and [1, 3] give
// [1, 5, 6].
std::vector<double> Multiply(const std::vector<double>& p, const std::vector<double>& q) {
    std::vector<double> r(p.size() + q.size() - 1, 0.0);
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t j = 0; j < q.size(); ++j)
            r[i + j] += p[i] * q[j];
    return r;
}

} // namespace

// Copies the coefficients but not the running state: the new filter starts with empty histories,
// which its first block sizes.
DigitalFilter::DigitalFilter(const DigitalFilter& other)
    : order_(other.order_), a_(other.a_), b_(other.b_), cutoff1_(other.cutoff1_),
      cutoff2_(other.cutoff2_), passType_(other.passType_), sections_(other.sections_) {}

DigitalFilter& DigitalFilter::operator=(const DigitalFilter& other) {
    if (this != &other) {
        order_ = other.order_;
        a_ = other.a_;
        b_ = other.b_;
        cutoff1_ = other.cutoff1_;
        cutoff2_ = other.cutoff2_;
        passType_ = other.passType_;
        sections_ = other.sections_;
        needsPrepare_ = true;
        flushed_ = false;
    }
    return *this;
}

// Sizing waits until the first sample because a design may change the coefficient counts after
// construction. Three sections, for example, need 2 * (3 + 1) = 8 values. Growing a history adds
// zeros, which stand for silence before the signal.
void DigitalFilter::Prepare() {
    if (!needsPrepare_)
        return;
    inputHistory_.resize(b_.size(), 0.0);
    outputHistory_.resize(a_.empty() ? 0 : a_.size() - 1, 0.0);
    sectionHistory_.resize(sections_.empty() ? 0 : 2 * (sections_.size() + 1), 0.0);
    needsPrepare_ = false;
    flushed_ = false;
}

double DigitalFilter::Step(double x) {
    Prepare();
    if (!sections_.empty()) {
        // The block loop on one sample: the same operations either way.
        RunSections(sections_, &x, 1, sectionHistory_.data());
        return x;
    }
    if (!inputHistory_.empty()) {
        // Shifts the inputs one place towards the old end, dropping the oldest; going backward
        // keeps the overlapping ranges from overwriting values not yet moved.
        std::move_backward(inputHistory_.begin(), inputHistory_.end() - 1, inputHistory_.end());
        inputHistory_[0] = x;
    }
    double y = std::inner_product(b_.begin(), b_.end(), inputHistory_.begin(), 0.0);
    // The same sums in the same order as FilterBlock, so that a sample gives
    // the same value either way; this also moves y into the output history.
    Feedback(a_, &y, 1, outputHistory_.data());
    return y;
}

void DigitalFilter::RunBlock(std::size_t n) {
    const std::size_t taps = b_.size();
    outputs_.resize(n);
    if (taps > 0) {
        FeedForward(b_, inputs_.data() + (taps - 1), outputs_.data(), n);
        // Keeps the newest taps inputs, newest first. With 3 taps and 4 new samples, inputs_ holds
        // 2 + 4 values and the history takes indices 5, 4 and 3. A block shorter than the taps
        // works too, since the past inputs stand in front of it.
        for (std::size_t k = 0; k < taps; ++k)
            inputHistory_[k] = inputs_[taps - 1 + n - 1 - k];
    } else {
        std::fill(outputs_.begin(), outputs_.end(), 0.0);
    }
    // Works in place: the feed-forward sums go in and the outputs come back, while outputHistory_
    // carries the feedback over to the next block.
    Feedback(a_, outputs_.data(), n, outputHistory_.data());
}

void DigitalFilter::RunBlock(const std::vector<double>& x, bool reversed) {
    Prepare();
    // Past inputs, oldest first, then the block: every output's feed-forward
    // part is then a dot product over consecutive samples.
    const std::size_t taps = b_.size();
    const std::size_t past = taps > 0 ? taps - 1 : 0;
    inputs_.resize(past + x.size());
    // The history runs newest first and the buffer oldest first, hence the mirrored index. The
    // last history entry is left out, as it is too old for the next output.
    for (std::size_t k = 0; k < past; ++k)
        inputs_[past - 1 - k] = inputHistory_[k];
    auto block = inputs_.begin() + static_cast<std::ptrdiff_t>(past);
    if (reversed)
        std::reverse_copy(x.begin(), x.end(), block);
    else
        std::copy(x.begin(), x.end(), block);
    RunBlock(x.size());
}

std::vector<double> DigitalFilter::FilterBlock(const std::vector<double>& x) {
    if (x.empty())
        return {};
    if (!sections_.empty()) {
        Prepare();
        // The cascade overwrites its buffer, so it runs on a copy of the input.
        std::vector<double> y = x;
        RunSections(sections_, y.data(), y.size(), sectionHistory_.data());
        return y;
    }
    RunBlock(x, false);
    return std::vector<double>(outputs_.begin(), outputs_.end());
}

std::vector<double> DigitalFilter::FilterBlockReversed(const std::vector<double>& x) {
    if (x.empty())
        return {};
    if (!sections_.empty()) {
        // The cascade walks the block from its end: no reversed copies.
        Prepare();
        std::vector<double> y = x;
        // Starts at the last sample with a step of -1, so the outputs land at the places of their
        // inputs.
        RunSections(sections_, y.data() + (y.size() - 1), y.size(), sectionHistory_.data(), -1);
        return y;
    }
    RunBlock(x, true);
    // The outputs were computed last sample first; reading them backward lines them up with x
    // again.
    return std::vector<double>(outputs_.rbegin(), outputs_.rend());
}

std::vector<double> DigitalFilter::Flush() {
    flushed_ = true;
    return {};
}

void DigitalFilter::Reset() {
    // The next Prepare then refits the lengths and also takes back the flushed mark.
    needsPrepare_ = true;
    std::fill(inputHistory_.begin(), inputHistory_.end(), 0.0);
    std::fill(outputHistory_.begin(), outputHistory_.end(), 0.0);
    std::fill(sectionHistory_.begin(), sectionHistory_.end(), 0.0);
}

void DigitalFilter::SetSections(std::vector<SecondOrderSection> sections) {
    // Both products start from the constant 1, so an empty cascade leaves the pass-through pair.
    std::vector<double> a{1.0}, b{1.0};
    for (const SecondOrderSection& s : sections) {
        a = Multiply(a, s.Denominator());
        b = Multiply(b, s.Numerator());
    }
    a_ = std::move(a);
    b_ = std::move(b);
    sections_ = std::move(sections);
    // The old state belongs to the replaced sections; once emptied, it is refilled with zeros by
    // Prepare.
    sectionHistory_.clear();
    needsPrepare_ = true;
}

ComplexVector DigitalFilter::Response(uint32_t n) const {
    if (sections_.empty())
        return FrequencyResponse(a_, b_, n);
    // Multiplies the responses of the stages instead of using the product polynomial, which loses
    // accuracy at high orders.
    ComplexVector h(n, Complex(1.0, 0.0));
    for (const SecondOrderSection& s : sections_) {
        const ComplexVector part = FrequencyResponse(s.Denominator(), s.Numerator(), n);
        for (uint32_t k = 0; k < n && k < part.size(); ++k)
            h[k] *= part[k];
    }
    return h;
}

bool DigitalFilter::CheckCutoffs() {
    if (passType_ == 2 || passType_ == 3) {
        if (cutoff1_ > cutoff2_)
            std::swap(cutoff1_, cutoff2_);
        // Equal cutoffs would make a band of no width. Below 1 neighbouring doubles are at most
        // this far apart, so the sum does differ.
        if (cutoff1_ == cutoff2_)
            cutoff2_ += DBL_EPSILON;
        return 0.0 < cutoff1_ && cutoff2_ < 1.0;
    }
    // A low-pass or high-pass has one edge, so cutoff2_ is not checked.
    return 0.0 < cutoff1_ && cutoff1_ < 1.0;
}

ComplexVector FrequencyResponse(const std::vector<double>& a, const std::vector<double>& b,
                                uint32_t n) {
    if (a.empty() || b.empty() || n == 0)
        return {};
    const std::size_t longest = std::max(a.size(), b.size());
    // The FFT length must hold both vectors and be a multiple of 2n, so that
    // its bins include the n wanted frequencies.
    uint64_t size = 2ull * n;
    uint64_t stride = 1;
    if (size < longest) {
        // For n = 4 and 10 coefficients, 2n = 8 is too short: the common multiple 20 gives a size
        // of 40 and a stride of 5, and bins 0, 5, 10 and 15 of 40 are the wanted k/8.
        const uint64_t e = LeastCommonMultiple(n, static_cast<uint32_t>(longest));
        size = 2 * e;
        stride = e / n;
    }
    ComplexVector pa(size), pb(size);
    std::copy(a.begin(), a.end(), pa.begin());
    std::copy(b.begin(), b.end(), pb.begin());
    tzmath::ComplexFft fft(size);
    const ComplexVector fa = fft.fourier(pa);
    const ComplexVector fb = fft.fourier(pb);
    ComplexVector h(n);
    for (uint32_t k = 0; k < n; ++k)
        h[k] = fb[k * stride] / fa[k * stride];
    return h;
}

ComplexVector Roots(const std::vector<double>& c) {
    if (c.size() < 2)
        return {};
    const Eigen::Index m = static_cast<Eigen::Index>(c.size() - 1);
    // The first row holds the negated coefficients over c[0], which must not be 0, with ones below
    // the diagonal: [1, -3, 2] gives the rows (3, -2) and (1, 0), whose eigenvalues are 1 and 2.
    tzmath::ComplexMatrix companion = tzmath::ComplexMatrix::Zero(m, m);
    for (Eigen::Index j = 0; j < m; ++j)
        companion(0, j) = -c[j + 1] / c[0];
    for (Eigen::Index i = 0; i + 1 < m; ++i)
        companion(i + 1, i) = 1.0;
    return tzmath::eigenValues(companion);
}

bool IsStablePolynomial(const std::vector<double>& a) {
    // A constant has no roots, so it stays at 0 and counts as stable; a root of modulus 1 does not
    // pass.
    double largest = 0.0;
    for (const Complex& r : Roots(a))
        largest = std::max(largest, std::abs(r));
    return largest < 1.0;
}

double PolyVal(const std::vector<double>& c, double x) {
    double sum = 0.0;
    const std::size_t m = c.empty() ? 0 : c.size() - 1;
    for (std::size_t i = 0; i < c.size(); ++i)
        sum += c[i] * std::pow(x, static_cast<double>(m - i));
    return sum;
}

Complex PolyValComplex(const std::vector<double>& c, Complex z) {
    Complex sum = 0.0;
    const std::size_t m = c.empty() ? 0 : c.size() - 1;
    for (std::size_t i = 0; i < c.size(); ++i)
        sum += c[i] * std::pow(z, static_cast<double>(m - i));
    return sum;
}

ComplexVector PolyFromRoots(const ComplexVector& r) {
    ComplexVector c(r.size() + 1, Complex(0.0, 0.0));
    c[0] = 1.0;
    // Multiplies by one factor (z - r[i]) per pass. The inner loop runs downward so that c[j - 1]
    // is still the value of the previous pass. Roots 1 and 2 give [1, -1, 0] and then [1, -3, 2].
    for (std::size_t i = 0; i < r.size(); ++i)
        for (std::size_t j = i + 1; j >= 1; --j)
            c[j] -= r[i] * c[j - 1];
    return c;
}

ComplexVector CharacteristicPolynomial(const tzmath::ComplexMatrix& m) {
    // The one entry is its own eigenvalue, so no solver is needed.
    if (m.rows() == 1)
        return {Complex(1.0, 0.0), -m(0, 0)};
    return PolyFromRoots(tzmath::eigenValues(m));
}

} // namespace morvath
