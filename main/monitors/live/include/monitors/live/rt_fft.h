// RTFFT: the newest 512 samples of one channel turned into a 512-point
// magnitude spectrum whenever enough new samples have arrived, and
// RTFFTCollection, up to 101 of them for the QuvFFT monitor. The transform is
// a fixed radix-2 one whose rounding is part of its result: it is compiled
// without contraction so every build gives the same bits.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "vbrt/variant.h"

namespace monitors {

class RTFFT : public vb::Object {
  public:
    static constexpr int32_t kPoints = 512;
    std::string className() const override { return "RTFFT"; }

    // The least number of new samples a spectrum needs, clamped to 1..512;
    // the clamped value is written back.
    bool UpdateSize(int32_t& newvalue);
    int32_t BlockSize() const { return blockSize_; }
    // In place on the work arrays.
    void FFT();
    // Appends to the new-sample store. The store keeps the newest 512: older
    // samples make way (and the result is false when any did).
    bool AddData(const double* x, int32_t size);
    // When the store holds a block: x[0..511] = the spectrum's magnitudes.
    bool GetData(double* x);
    int32_t NewSamples() const { return newCount_; }

    std::array<double, kPoints> Real{}, Imaginary{};

  private:
    std::array<double, kPoints> window_{}, store_{};
    int32_t newCount_ = 0;
    int32_t blockSize_ = 256;
};

class RTFFTCollection : public vb::Object {
  public:
    static constexpr int32_t kBuffers = 101;
    std::string className() const override { return "RTFFTCollection"; }

    bool UpdateSize(int32_t& newvalue, int32_t buff_num);
    bool AddData(const double* x, int32_t buff_num, int32_t size);
    bool GetData(double* x, int32_t buff_num);
    std::shared_ptr<RTFFT> Spectrum(int32_t buff_num) const;

  private:
    std::shared_ptr<RTFFT>& slot(int32_t buff_num);
    std::array<std::shared_ptr<RTFFT>, kBuffers> spectra_;
};

} // namespace monitors
