/*
 * Turns blocks of samples into 512-point magnitude spectra over a sliding window, one spectrum
 * object per buffer number. AddData collects unread samples in store_. Once blockSize_ of them are
 * there, GetData appends them to the tail of window_, transforms the result in Real and Imaginary
 * and empties the store.
 */
#include "monitors/live/rt_fft.h"

#include <algorithm>
#include <cmath>

namespace monitors {

bool RTFFT::UpdateSize(int32_t& newvalue) {
    // The clamped size goes back through newvalue. A block of 0 would let GetData run without new
    // samples, and one above kPoints could never fill.
    newvalue = std::clamp(newvalue, int32_t(1), kPoints);
    blockSize_ = newvalue;
    return true;
}

void RTFFT::FFT() {
    constexpr int32_t n = kPoints;
    // The transform's own value of pi: its spectra are defined with it.
    constexpr double pi = 3.14159265;
    double* re = Real.data();
    double* im = Imaginary.data();
    int32_t j = n / 2;
    // Bit-reversal reordering: j is i with its nine bits mirrored, so 1 trades with 256 and 2 with
    // 128. Testing i < j keeps a pair from being swapped back. The loop must end at n - 2:
    // stepping on from j = 511 would never leave the while.
    for (int32_t i = 1; i <= n - 2; ++i) {
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        int32_t k = n / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
    for (int32_t stage = 1; stage <= 9; ++stage) {
        const int32_t le = 1 << stage, le2 = le / 2;
        double ur = 1, ui = 0;
        const double sr = std::cos(pi / le2), si = -std::sin(pi / le2);
        for (int32_t jj = 1; jj <= le2; ++jj) {
            for (int32_t i = jj - 1; i <= n - 1; i += le) {
                const int32_t ip = i + le2;
                const double tr = re[ip] * ur - im[ip] * ui;
                const double ti = re[ip] * ui + im[ip] * ur;
                re[ip] = re[i] - tr;
                im[ip] = im[i] - ti;
                re[i] = re[i] + tr;
                im[i] = im[i] + ti;
            }
            const double t = ur;
            ur = t * sr - ui * si;
            ui = t * si + ui * sr;
        }
    }
}

bool RTFFT::AddData(const double* x, int32_t size) {
    if (size <= 0)
        return true;
    bool all = true;
    if (size >= kPoints) {
        // Only the block's newest 512 can be in the next spectrum.
        all = newCount_ == 0 && size == kPoints;
        std::copy(x + (size - kPoints), x + size, store_.begin());
        newCount_ = kPoints;
        return all;
    }
    // With 500 stored and 20 arriving, excess is 8: the oldest 8 go, 492 move down and the 20 fill
    // the store.
    const int32_t excess = newCount_ + size - kPoints;
    if (excess > 0) {
        std::copy(store_.begin() + excess, store_.begin() + newCount_, store_.begin());
        newCount_ -= excess;
        all = false;
    }
    std::copy(x, x + size, store_.begin() + newCount_);
    newCount_ += size;
    return all;
}

bool RTFFT::GetData(double* x) {
    if (newCount_ < blockSize_)
        return false;
    const int32_t fresh = newCount_;
    const int32_t kept = kPoints - fresh;
    std::copy(window_.begin() + fresh, window_.end(), Real.begin());
    std::copy(store_.begin(), store_.begin() + fresh, Real.begin() + kept);
    Imaginary.fill(0);
    // Saved before FFT() overwrites Real, because the next call takes its older samples from
    // window_.
    window_ = Real;
    FFT();
    for (int32_t i = 0; i < kPoints; ++i)
        x[i] = std::sqrt(Imaginary[std::size_t(i)] * Imaginary[std::size_t(i)] +
                         Real[std::size_t(i)] * Real[std::size_t(i)]);
    newCount_ = 0;
    return true;
}

std::shared_ptr<RTFFT>& RTFFTCollection::slot(int32_t buff_num) {
    auto& s = spectra_[std::size_t(buff_num)];
    if (!s)
        s = std::make_shared<RTFFT>();
    return s;
}

bool RTFFTCollection::UpdateSize(int32_t& newvalue, int32_t buff_num) {
    if (buff_num < 0 || buff_num >= kBuffers)
        return false;
    return slot(buff_num)->UpdateSize(newvalue);
}

bool RTFFTCollection::AddData(const double* x, int32_t buff_num, int32_t size) {
    if (buff_num < 0 || buff_num >= kBuffers || size <= 0)
        return false;
    return slot(buff_num)->AddData(x, size);
}

bool RTFFTCollection::GetData(double* x, int32_t buff_num) {
    // Reading does not create a spectrum: a buffer number not yet used gives false.
    if (buff_num < 0 || buff_num >= kBuffers || !spectra_[std::size_t(buff_num)])
        return false;
    return spectra_[std::size_t(buff_num)]->GetData(x);
}

std::shared_ptr<RTFFT> RTFFTCollection::Spectrum(int32_t buff_num) const {
    return buff_num < 0 || buff_num >= kBuffers ? nullptr : spectra_[std::size_t(buff_num)];
}

} // namespace monitors
