/*
 * Turns a load history or a rainflow matrix into blocks to failure at a notch. CountLoops runs the
 * history through the rainflow counter while the notch response follows each half cycle; it fills
 * cycles_ with counts by range and mean, and damage_ with counts by range and notch mean stress.
 * SumLoopDamage then overwrites those counts with damage, so each run of it needs a fresh
 * CountLoops. SumMatrixDamage starts from counts already in cycles_, where the order of the loads
 * is lost, and therefore estimates the mean stress from two notch paths.
 */
#include "strain_life_pass.h"
#include "cycle_counting.h"
#include "damage_sums.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace fatigue {

// smallest_ points at the entry to give up next. It is updated while the table fills and found
// again by a scan after a replacement; a loop equal to the smallest does not displace it. The
// limit must be at least 1, since a full table reads entries_[smallest_].
void LoopTable::Record(int32_t bin, float meanStress, float meanStrain) {
    if (static_cast<int32_t>(entries_.size()) < limit_) {
        entries_.push_back({bin, meanStress, meanStrain});
        const LoopEntry& small = entries_[smallest_];
        if (bin < small.bin || (bin == small.bin && meanStress < small.meanStress))
            smallest_ = entries_.size() - 1;
        return;
    }
    LoopEntry& small = entries_[smallest_];
    if (bin > small.bin || (bin == small.bin && meanStress > small.meanStress)) {
        small = {bin, meanStress, meanStrain};
        int32_t bestBin = INT_MAX;
        float bestStress = 1e30f;
        for (size_t k = 0; k < entries_.size(); ++k)
            if (entries_[k].bin < bestBin ||
                (entries_[k].bin == bestBin && entries_[k].meanStress < bestStress)) {
                bestBin = entries_[k].bin;
                bestStress = entries_[k].meanStress;
                smallest_ = k;
            }
    }
}

// Takes the means that response_ holds at the time of the call, so CountLoops evaluates the closed
// loop first.
void StrainLifePass::RecordLoop(int32_t bin) {
    if (!recordLoops)
        return;
    loopsPresent = true;
    loops.Record(bin, response_.loopMeanStress, response_.loopMeanStrain);
}

bool StrainLifePass::CountLoops(cls_datachan& reader, ProgressSink& progress) {
    progress.Text("rainflow counting");
    const int32_t rows = cycles_.Rows();
    const int32_t cols = cycles_.Cols();
    const float minimum = reader.minimum;
    // The whole span is divided: from -100 to 900 with 50 rows a bin is 20 wide, and rangeValues
    // holds the upper edges, 20 to 1000.
    const double rangeWidth = (static_cast<double>(reader.maximum) - minimum) / rows;
    const double meanWidth = (static_cast<double>(reader.maximum) - minimum) / cols;
    for (cls_histogram* h : {&cycles_, &damage_})
        for (int32_t i = 1; i <= rows; ++i)
            h->rangeValues[i] = static_cast<float>(rangeWidth * i);
    for (int32_t j = 1; j <= cols; ++j)
        cycles_.meanValues[j] = static_cast<float>(meanWidth * j + minimum);
    cycles_.binWidth = rangeWidth;
    cycles_.maximumCell = 0;
    // The notch stress span divided among the columns; SumLoopDamage needs the same width to turn
    // a column back into a stress.
    meanStressWidth = 2.0 * response_.notchStressAmplitude / cols;

    reader.InitWrapAround(reader.largestIndex);
    cls_RF counter;
    counter.gate = static_cast<float>(rangeWidth);
    counter.InitRF(rows);
    const EqualBins rangeBins(rangeWidth, rows), meanBins(meanWidth, cols);
    const EqualBins stressBins(meanStressWidth, cols);
    RunRainflowPass(reader, counter, progress, [&](const cls_RF& c) {
        // Only the open and closed states carry a range; the counter's other
        // states pass by without a bin.
        if (c.state == cls_RF::Open_PV || c.state == cls_RF::Open_VP) {
            // Stores the corner reached at this depth; the closed states later read such corners
            // back as loop ends.
            response_.GetStressStrainState(c.state, rangeBins.Bin(c.range), c.depth);
        } else if (c.CycleClosed()) {
            int32_t bin = rangeBins.Bin(c.range);
            int32_t meanBin = meanBins.Bin(static_cast<double>(c.mean) - minimum);
            cycles_.Add(bin, meanBin, 1.0);
            response_.GetStressStrainState(c.state, bin, c.depth);
            response_.loopMeanStress = (response_.loopHighStress + response_.loopLowStress) / 2;
            // A loop centred below the lowest notch stress still counts, in
            // the first stress bin.
            int32_t stressBin =
                stressBins.NearestBin(response_.loopMeanStress - response_.notchStressMinimum);
            damage_.Add(bin, stressBin, 1.0);
            RecordLoop(bin);
        }
    });
    return true;
}

float StrainLifePass::SumLoopDamage(double damageSum, ProgressSink& progress) {
    progress.Text("summing damage");
    double D = 0;
    for (int32_t i = 1; i <= damage_.Rows(); ++i)
        for (int32_t j = 1; j <= damage_.Cols(); ++j) {
            double n = damage_.Get(i, j);
            if (n <= 0)
                continue;
            // Column j stands for a mean (j - 1) widths above the lowest notch stress: with a
            // width of 10 and a minimum of -200, column 6 gives -150.
            double meanStress = (j - 1) * meanStressWidth + response_.notchStressMinimum;
            // State 0 loads the amplitudes of range bin i and leaves the stored corners alone.
            response_.GetStressStrainState(0, i, 0);
            double ea = response_.loopStrainAmplitude, sa = response_.loopStressAmplitude;
            double d = BinDamage(n, model_.CyclesToFailure(ea, meanStress - sa, meanStress + sa));
            D += d;
            damage_.Set(i, j, d);
        }
    if (!(D > 0))
        return -1.0f;
    cycles_.maximumCell = 0;
    DamagePercentages(cycles_, damage_, D, false);
    // D is the damage of one block: 0.002 against a damageSum of 1 gives 500 blocks.
    return static_cast<float>(damageSum / D);
}

float StrainLifePass::NotchStressOfBin(int32_t bin) const {
    bin = std::clamp(bin, 0, response_.binCount);
    return response_.binNotchStress.empty() ? 0.0f : response_.binNotchStress[bin];
}

StrainLifePass::MatrixBlocks StrainLifePass::SumMatrixDamage(const cls_datachan& reader,
                                                             double damageSum) {
    loops.Reset();
    double D1 = 0, D2 = 0;
    // A rise of k steps is an amplitude of k half steps, which is the spacing of the notch arrays
    // when they have as many bins as the matrix has rows. That is why the bin stress is doubled
    // below.
    const double step = 2.0 * response_.nominalStrainAmplitude / cycles_.Rows();
    auto binOf = [&](double strain) {
        if (!(step > 0))
            return 1;
        double k = std::trunc(strain / step) + 1;
        // A strain of exactly k steps falls in bin k + 1, so the full range would run one past the
        // last bin without the clamp.
        return static_cast<int32_t>(std::clamp(k, 0.0, double(response_.binCount)));
    };
    for (int32_t i = 1; i <= cycles_.Rows(); ++i)
        for (int32_t j = 1; j <= cycles_.Cols(); ++j) {
            double n = cycles_.Get(i, j);
            if (n <= 0)
                continue;
            response_.GetStressStrainState(0, i, 0);
            const double sa = response_.loopStressAmplitude, ea = response_.loopStrainAmplitude;
            const float h = 0.5f * cycles_.rangeValues[i];
            const float m = cycles_.meanValues[j];
            // Peak estimate: the cycle hangs from the notch path that rises
            // from the lowest notch stress.
            int32_t k = binOf(response_.InchPerInch(m + h - reader.minimum));
            double high = response_.notchStressMinimum + 2 * NotchStressOfBin(k);
            double low = high - 2 * sa;
            double N1 = model_.CyclesToFailure(ea, low, high);
            // Valley estimate: it stands on the path that falls from the highest.
            k = binOf(response_.InchPerInch(reader.maximum - (m - h)));
            low = response_.notchStressMaximum - 2 * NotchStressOfBin(k);
            high = low + 2 * sa;
            double N2 = model_.CyclesToFailure(ea, low, high);
            RecordLoop(i);
            double d1 = BinDamage(n, N1), d2 = BinDamage(n, N2);
            D1 += d1;
            D2 += d2;
            // Only the peak estimate reaches the damage matrix; the valley estimate yields just
            // its block count.
            damage_.Set(i, j, d1);
        }
    MatrixBlocks result{-1.0f, -1.0f};
    if (D1 > 0) {
        cycles_.maximumCell = 0;
        DamagePercentages(cycles_, damage_, D1, false);
        result.peak = static_cast<float>(damageSum / D1);
    }
    if (D2 > 0)
        result.valley = static_cast<float>(damageSum / D2);
    return result;
}

} // namespace fatigue
