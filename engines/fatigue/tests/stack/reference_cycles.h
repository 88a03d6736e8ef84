// Expectations computed here, apart from the engine: the cycles of a history
// repeated without end, and the bins a fatigue analysis puts them in.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace fatigue_stack {

struct Cycle {
    double range;
    double mean;
};

// The history is rotated to start at its largest magnitude and closed by that
// value again, so every cycle closes; counted by the three-point rule.
inline std::vector<Cycle> RepeatedHistoryCycles(const std::vector<double>& history) {
    size_t start = 0;
    for (size_t k = 1; k < history.size(); ++k)
        if (std::fabs(history[k]) > std::fabs(history[start]))
            start = k;
    std::vector<double> rotated(history.begin() + long(start), history.end());
    rotated.insert(rotated.end(), history.begin(), history.begin() + long(start));
    rotated.push_back(history[start]);

    std::vector<double> reversals;
    for (double v : rotated) {
        if (!reversals.empty() && v == reversals.back())
            continue;
        if (reversals.size() >= 2 &&
            (v - reversals.back()) * (reversals.back() - reversals[reversals.size() - 2]) > 0)
            reversals.back() = v; // still moving the same way
        else
            reversals.push_back(v);
    }
    std::vector<Cycle> cycles;
    std::vector<double> stack;
    for (double v : reversals) {
        stack.push_back(v);
        while (stack.size() >= 3) {
            size_t n = stack.size();
            double x = std::fabs(stack[n - 1] - stack[n - 2]);
            double y = std::fabs(stack[n - 2] - stack[n - 3]);
            if (x < y)
                break;
            cycles.push_back({y, (stack[n - 2] + stack[n - 3]) / 2});
            stack.erase(stack.begin() + long(n) - 3, stack.begin() + long(n) - 1);
        }
    }
    return cycles;
}

// Equal bins over the history's extremes, each cycle valued at the top of its
// bin: `bins` range bins of width (max - min) / bins from 0, and as many mean
// bins from the minimum.
struct Binning {
    double minimum, width;
    int bins;
    int index(double offset) const {
        int k = int(std::trunc(offset / width)) + 1;
        return std::clamp(k, 1, bins);
    }
    double rangeValue(double range) const { return width * index(range); }
    double meanValue(double mean) const { return width * index(mean - minimum) + minimum; }
    // How far a value lies from the nearest bin edge, in bin widths (0 .. 0.5).
    double clearance(double offset) const {
        double f = offset / width - std::floor(offset / width);
        return std::min(f, 1 - f);
    }
};

inline Binning BinsOf(const std::vector<double>& history, int bins = 50) {
    auto [lo, hi] = std::minmax_element(history.begin(), history.end());
    return {*lo, (*hi - *lo) / bins, bins};
}

} // namespace fatigue_stack
