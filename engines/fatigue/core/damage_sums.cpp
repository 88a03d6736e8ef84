/*
 * Sums Miner damage over the occupied cells of a cycle histogram and returns damageSum divided by
 * that sum as blocks to failure. Each summation stores raw damage per cell first, and
 * DamagePercentages then rescales the cells, which needs the finished total. With damageSum 1 and
 * a total of 0.004 the result is 250 blocks.
 */
#include "damage_sums.h"

namespace fatigue {

// Total must be above zero; the callers return early otherwise. Cells of 0.001 and 0.003 with
// total 0.004 become 25 and 75. The largest cycle count is raised but not reset here, so it should
// be zero on entry, as CountCycles leaves it.
void DamagePercentages(cls_histogram& cycles, cls_histogram& damage, double total,
                       bool onlyDamaged) {
    damage.maximumCell = 0;
    cycles.total = 0;
    for (int32_t i = 1; i <= cycles.Rows(); ++i)
        for (int32_t j = 1; j <= cycles.Cols(); ++j) {
            double cell = damage.Get(i, j);
            if (onlyDamaged && !(cell > 0))
                continue;
            double share = cell / total * 100;
            damage.Set(i, j, share);
            if (share > damage.maximumCell)
                damage.maximumCell = share;
            double count = cycles.Get(i, j);
            cycles.total += count;
            if (count > cycles.maximumCell)
                cycles.maximumCell = count;
        }
}

float SumStressLifeDamage(cls_damage& model, cls_histogram& cycles, cls_histogram& damage,
                          float strainScale, double damageSum) {
    double D = 0;
    for (int32_t i = 1; i <= cycles.Rows(); ++i)
        for (int32_t j = 1; j <= cycles.Cols(); ++j) {
            double n = cycles.Get(i, j);
            if (n <= 0)
                continue;
            // Half the range is the amplitude: 2000 microstrain with scale 1e-6 gives 0.001.
            float a = cycles.rangeValues[i] * 0.5f * strainScale;
            float m = cycles.meanValues[j] * strainScale;
            double d = BinDamage(n, model.StressLife_CyclesToFailure(a, m));
            D += d;
            damage.Set(i, j, d);
        }
    // Returning here also leaves the cycle statistics as they were.
    if (D <= 0)
        return -1.0f;
    DamagePercentages(cycles, damage, D, false);
    return static_cast<float>(damageSum / D);
}

float SumLoadLifeDamage(cls_damage& model, cls_histogram& cycles, cls_histogram& damage,
                        double damageSum) {
    double D = 0;
    for (int32_t i = 1; i <= cycles.Rows(); ++i)
        for (int32_t j = 1; j <= cycles.Cols(); ++j) {
            double n = cycles.Get(i, j);
            if (n <= 0)
                continue;
            double d = BinDamage(n, model.LoadLife_CyclesToFailure(cycles.rangeValues[i] * 0.5));
            D += d;
            damage.Set(i, j, d);
        }
    if (D <= 0)
        return -1.0f;
    // Passing true keeps bins without damage out of cycles.total and cycles.maximumCell.
    DamagePercentages(cycles, damage, D, true);
    return static_cast<float>(damageSum / D);
}

WeldBlocks SumWeldLifeDamage(cls_damage& model, cls_histogram& cycles, cls_histogram& damage,
                             float strainScale, double damageSum, double designBefore) {
    double D = 0, designTotal = 0;
    for (int32_t i = 1; i <= cycles.Rows(); ++i)
        for (int32_t j = 1; j <= cycles.Cols(); ++j) {
            double n = cycles.Get(i, j);
            if (n <= 0)
                continue;
            // The weld curves take the full range, not the amplitude.
            float r = cycles.rangeValues[i] * strainScale;
            double d = BinDamage(n, model.BS5400_CyclesToFailure(r));
            // Design damage is summed but not stored, so the percentages refer to the mean curve.
            designTotal += BinDamage(n, model.BS5400_CyclesToFailureSD(r));
            D += d;
            damage.Set(i, j, d);
        }
    if (D <= 0)
        return {-1.0f, designBefore};
    DamagePercentages(cycles, damage, D, false);
    // The design curve lies below the mean curve, so it cannot be free of
    // damage while the mean curve is not; guard the division all the same.
    double design = designTotal > 0 ? damageSum / designTotal : -1.0;
    return {static_cast<float>(damageSum / D), design};
}

} // namespace fatigue
