// A rational transfer function b(z)/a(z) with the running state that filters a
// long signal block by block, and the polynomial routines the designs share.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include <tzmath/linalg.h>

namespace morvath {

using Complex = std::complex<double>;
using ComplexVector = std::vector<Complex>;

// One stage of a cascade: (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2);
// a first-order stage has b2 = a2 = 0.
struct SecondOrderSection {
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    bool firstOrder = false;
    std::vector<double> Numerator() const;
    std::vector<double> Denominator() const;
};

class DigitalFilter {
  public:
    // passType: 0 LowPass, 1 HighPass, 2 BandPass, 3 BandStop, 4 none.
    DigitalFilter(int32_t passType, uint32_t order, double cutoff1, double cutoff2);
    DigitalFilter(const DigitalFilter& other);
    DigitalFilter& operator=(const DigitalFilter& other);
    virtual ~DigitalFilter() = default;

    virtual bool Design() = 0;
    virtual bool IsStable() const = 0;
    // Filter the next block of the signal; an empty block changes nothing.
    virtual std::vector<double> FilterBlock(const std::vector<double>& x);
    // The next block of the signal given last sample first, answered in the
    // order given: FilterBlock of x reversed, reversed, without the reversals.
    virtual std::vector<double> FilterBlockReversed(const std::vector<double>& x);
    // The tail of the signal after its last block (none for a recursive filter).
    virtual std::vector<double> Flush();
    // Zero state; the coefficients stay.
    virtual void Reset();

    double Step(double x);

    uint32_t Order() const { return order_; }
    int32_t PassType() const { return passType_; }
    double Cutoff1() const { return cutoff1_; }
    double Cutoff2() const { return cutoff2_; }
    std::vector<double> Denominator() const { return a_; }
    std::vector<double> Numerator() const { return b_; }
    // The cascade the filter runs when it has one (empty otherwise): a[] and
    // b[] are then its product, kept for the coefficient lists only, since
    // high orders at low cutoffs lose their accuracy in one polynomial.
    const std::vector<SecondOrderSection>& Sections() const { return sections_; }
    // The response at n frequencies k/(2n) of the sampling rate: of the
    // cascade when there is one, else of b(z)/a(z).
    ComplexVector Response(uint32_t n) const;

  protected:
    void Prepare();
    bool NeedsPrepare() const { return needsPrepare_; }
    bool Flushed() const { return flushed_; }
    void SetFlushed() { flushed_ = true; }
    // Replaces the coefficients by a cascade and its product.
    void SetSections(std::vector<SecondOrderSection> sections);
    // Swaps band cutoffs into order and checks the range; false when invalid.
    bool CheckCutoffs();

    uint32_t order_;
    std::vector<double> a_;
    std::vector<double> b_;
    double cutoff1_;
    double cutoff2_;
    int32_t passType_;

  private:
    std::vector<SecondOrderSection> sections_;
    // The cascade's state: the last two inputs, then the last two outputs of
    // each section (which are the next section's inputs), newest first.
    std::vector<double> sectionHistory_;
    std::vector<double> inputHistory_;
    std::vector<double> outputHistory_;
    // Runs the filter over the block that inputs_ holds after the taps' past
    // inputs, into outputs_.
    void RunBlock(std::size_t n);
    // Loads the block after the kept inputs (last sample first when reversed)
    // and filters it into outputs_ (a filter without a cascade).
    void RunBlock(const std::vector<double>& x, bool reversed);

    // Scratch of the block filtering, kept to avoid allocations per block.
    std::vector<double> inputs_;
    std::vector<double> outputs_;
    bool flushed_ = false;
    bool needsPrepare_ = true;
};

// The response of b(z)/a(z) at n frequencies k/(2n) of the sampling rate,
// k = 0 .. n-1; empty when a or b is empty or n is 0.
ComplexVector FrequencyResponse(const std::vector<double>& a, const std::vector<double>& b,
                                uint32_t n);
// Roots of c[0] z^m + ... + c[m] (eigenvalues of the companion matrix).
ComplexVector Roots(const std::vector<double>& c);
// Every root strictly inside the unit circle.
bool IsStablePolynomial(const std::vector<double>& a);
double PolyVal(const std::vector<double>& c, double x);
Complex PolyValComplex(const std::vector<double>& c, Complex z);
// Coefficients of the monic polynomial with roots r (highest power first).
ComplexVector PolyFromRoots(const ComplexVector& r);
ComplexVector CharacteristicPolynomial(const tzmath::ComplexMatrix& m);

} // namespace morvath
