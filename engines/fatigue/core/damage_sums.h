// Miner summation of the S-N analyses over a cycle histogram: the damage of
// each bin goes into the damage histogram, which then holds each bin's share of
// the total damage in per cent.
#pragma once

#include "damage_model.h"
#include "histogram.h"

namespace fatigue {

// Damage of n cycles of life N: none for no damage (negative) or an
// unreachable life; a life of 0 (the curve's power underflowed far above its
// intercept) fails every cycle.
inline double BinDamage(double n, double N) {
    if (N < 0 || N > 1e30)
        return 0;
    if (N == 0)
        return n;
    return n / N;
}

// Turns the damage cells into percentages of `total`, keeps the largest as the
// damage histogram's maximum and sums the cycle counts into the cycle
// histogram's total. onlyDamaged: bins without damage are left out of the
// cycle statistics (the load-life rule).
void DamagePercentages(cls_histogram& cycles, cls_histogram& damage, double total,
                       bool onlyDamaged);

// Blocks to failure (-1 when nothing does damage). Bin values are nominal
// strains scaled by strainScale (1e-6 for microstrain input).
float SumStressLifeDamage(cls_damage& model, cls_histogram& cycles, cls_histogram& damage,
                          float strainScale, double damageSum);
float SumLoadLifeDamage(cls_damage& model, cls_histogram& cycles, cls_histogram& damage,
                        double damageSum);
struct WeldBlocks {
    float mean;
    double design;
};
// designBefore: the design blocks kept when nothing does damage.
WeldBlocks SumWeldLifeDamage(cls_damage& model, cls_histogram& cycles, cls_histogram& damage,
                             float strainScale, double damageSum, double designBefore);

} // namespace fatigue
