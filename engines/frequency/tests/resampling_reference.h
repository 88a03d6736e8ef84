// The resampling interpolator written out directly over the whole padded
// signal, for comparing the engine's streamed output sample for sample:
// output k takes the phase row nearest to the exact input position
// k * from / to (rounded in integers), convolved with the anti-alias taps,
// over the window that position starts.
#pragma once

#include "resampler.h"

#include <cstdint>
#include <vector>

namespace morvath_test {

inline std::vector<double> ResampledReference(const std::vector<double>& x, uint64_t from,
                                              uint64_t to) {
    morvath::PolyphaseResampler p(double(to) / double(from));
    if (!p.Design())
        return {};
    constexpr uint64_t kPhases = 4096;
    std::vector<std::vector<double>> taps(kPhases);
    for (uint32_t j = 0; j < kPhases; ++j) {
        const std::vector<double>& row = p.BankRow(j);
        if (!p.AntiAlias()) {
            taps[j] = row;
            continue;
        }
        const std::vector<double> a = p.AntiAlias()->Numerator();
        taps[j].assign(row.size() + a.size() - 1, 0.0);
        for (std::size_t i = 0; i < row.size(); ++i)
            for (std::size_t m = 0; m < a.size(); ++m)
                taps[j][i + m] += row[i] * a[m];
    }
    const std::size_t span = taps[0].size();
    std::vector<double> padded(span / 2 - 1, 0.0);
    padded.insert(padded.end(), x.begin(), x.end());
    padded.insert(padded.end(), span / 2, 0.0);
    std::vector<double> y;
    for (uint64_t k = 0;; ++k) {
        const uint64_t position = (2 * k * kPhases * from + to) / (2 * to);
        const uint64_t start = position / kPhases;
        if (start + span > padded.size())
            break;
        const std::vector<double>& g = taps[position % kPhases];
        double sum = 0.0;
        for (std::size_t i = 0; i < span; ++i)
            sum += g[i] * padded[start + span - 1 - i];
        y.push_back(sum);
    }
    return y;
}

} // namespace morvath_test
