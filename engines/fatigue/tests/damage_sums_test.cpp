/*
 * Checks how damage adds up over a cycle matrix for the stress, load, weld and strain models, and
 * how the table of largest loops decides what to keep. The matrix tests share one small histogram
 * whose sums can be done by hand; each sum writes into its histograms, so a new SmallMatrix is
 * made for each call. The strain-life test runs the whole chain instead, from history values
 * through loop counting to blocks. Blocks are repeats of the whole history until failure, with -1
 * for infinite life.
 */
#include "cycle_counting.h"
#include "damage_sums.h"
#include "strain_life_pass.h"
#include "vector_source.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fatigue {
namespace {

// A 3 x 2 cycle matrix of stresses (E = 1): ranges 200, 400, 600, means 0, 100.
struct SmallMatrix {
    SmallMatrix() {
        cycles.Create(cls_histogram::Counts);
        damage.Create(cls_histogram::Floats);
        cycles.Allocate(3, 2);
        damage.Allocate(3, 2);
        // Entry 0 is a filler, as bins are numbered from 1.
        cycles.rangeValues = {0, 200, 400, 600};
        cycles.meanValues = {0, 0, 100};
        cycles.Set(1, 1, 1000);
        cycles.Set(2, 1, 100);
        cycles.Set(3, 2, 10);
    }
    cls_histogram cycles, damage;
};

TEST(MinerSums, StressLifeOverASmallMatrix) {
    SmallMatrix m;
    cls_damage model;
    model.model = cls_damage::NoMeanStress;
    model.SLI = 1000;
    model.SLS = -0.1;
    model.SU = 800;
    model.E = 1;
    // The smallest amplitude, 100, has a life of just 1e10 cycles, so this limit still leaves it
    // in the sum.
    model.Nfl = 1e10;
    model.fatigueLimitMode = 1;
    model.StressLife_Initialize(300, 100);
    float blocks = SumStressLifeDamage(model, m.cycles, m.damage, 1.0f, 1.0);
    // This is amplitude = 1000 * N^-0.1 solved for N. The lives are 1e10, about 9.77e6 and about
    // 169,000 cycles, so D is about 6.94e-5 and a block can be repeated some 14,400 times.
    auto life = [](double amplitude) { return std::pow(amplitude / 1000, -10.0); };
    double D = 1000 / life(100) + 100 / life(200) + 10 / life(300);
    EXPECT_NEAR(blocks, 1 / D, 1e-5 / D);
    // The damage cell holds its share of D in percent, about 85 here.
    EXPECT_NEAR(m.damage.Get(3, 2), 10 / life(300) / D * 100, 1e-3);
    EXPECT_EQ(m.cycles.total, 1110);
    // Goodman: the bin with mean 100 does more damage.
    SmallMatrix g;
    // Only the mean-stress rule changes; the other constants and the earlier initialization stay
    // in use.
    model.model = cls_damage::Goodman;
    float goodman = SumStressLifeDamage(model, g.cycles, g.damage, 1.0f, 1.0);
    EXPECT_LT(goodman, blocks);
    // A DamageSum of 0.5 halves the blocks.
    SmallMatrix h;
    model.model = cls_damage::NoMeanStress;
    EXPECT_NEAR(SumStressLifeDamage(model, h.cycles, h.damage, 1.0f, 0.5), blocks / 2,
                1e-6 * blocks);
}

TEST(MinerSums, NothingDamagingGivesInfiniteLife) {
    SmallMatrix m;
    cls_damage model;
    model.model = cls_damage::NoMeanStress;
    model.SLI = 1e6;
    model.SLS = -0.1;
    model.E = 1;
    // The limit at 1e3 cycles is about 501,000, far above the largest amplitude of 300, so no bin
    // does damage.
    model.Nfl = 1e3;
    model.fatigueLimitMode = 1;
    model.StressLife_Initialize(10, 0);
    EXPECT_EQ(SumStressLifeDamage(model, m.cycles, m.damage, 1.0f, 1.0), -1.0f);
}

TEST(MinerSums, LoadLifeCountsOnlyDamagingBins) {
    SmallMatrix m;
    cls_damage model;
    model.model = cls_damage::LoadLife;
    model.LLI = 1000;
    model.LLS = -0.1;
    model.Nfl = 1e8;
    model.LoadLife_Initialize(300);
    // Amplitude 100 lies below the limit 1000 * 1e8^-0.1 = 158.5.
    float blocks = SumLoadLifeDamage(model, m.cycles, m.damage, 1.0);
    // Only amplitudes 200 and 300 contribute, and the mean of 100 in the last bin plays no part.
    double D = 100 / std::pow(0.2, -10.0) + 10 / std::pow(0.3, -10.0);
    EXPECT_NEAR(blocks, 1 / D, 1e-5 / D);
    EXPECT_EQ(m.damage.Get(1, 1), 0);
    // The 1000 cycles below the limit are left out of the total, which the stress-life sum above
    // does count.
    EXPECT_EQ(m.cycles.total, 110);
}

TEST(MinerSums, WeldDesignOverMeanIsDeltaToTheD) {
    SmallMatrix m;
    cls_damage model;
    model.model = cls_damage::BS5400;
    model.S1 = 3000;
    model.m = 3;
    model.Delta = 0.617;
    model.d = 2;
    model.SU = 1000;
    model.E = 1;
    model.BS5400_Initialize(600);
    // Both lives scale by the same factor in every bin, so the ratio is 0.617^2, about 0.381,
    // whatever the counts are.
    WeldBlocks blocks = SumWeldLifeDamage(model, m.cycles, m.damage, 1.0f, 1.0, 0);
    // Every range here lives below 1e7 cycles on both curves.
    EXPECT_NEAR(blocks.design / blocks.mean, 0.617 * 0.617, 1e-5);
}

// Strain life over a real pass: a constant-amplitude history through the
// counting of loops gives the life of its one cycle, times its count.
TEST(StrainLifePass, ConstantAmplitudeBlocksAreTheCycleLife) {
    cls_ssresponse response;
    response.rule = cls_stressstrain::Neuber;
    response.E = 200000;
    response.nu = 0.33;
    response.KP = 1200;
    response.NP = 0.2;
    response.KF = 2;
    std::vector<float> values;
    // An odd number of values starts and ends the history at -1500, which makes ten full cycles.
    for (int k = 0; k < 21; ++k)
        values.push_back(k % 2 ? 1500.0f : -1500.0f); // microstrain
    VectorSource source(values);
    cls_datachan reader;
    reader.OpenHistory(&source, int32_t(values.size()), 2);
    // The extremes feed the response, and the response must have its arrays before the pass uses
    // it, so this order matters.
    reader.Find_Largest_Data();
    response.Initialize(reader.minimum, reader.maximum);
    response.CreateStressStrainArrays(50);
    cls_damage model;
    model.model = cls_damage::Morrow;
    model.SFP = 930;
    model.B = -0.106;
    model.EFP = 0.26;
    model.C = -0.47;
    model.E = 200000;
    cls_histogram cycles, damage;
    cycles.Create(cls_histogram::Counts);
    damage.Create(cls_histogram::Floats);
    cycles.Allocate(50, 50);
    damage.Allocate(50, 50);
    StrainLifePass pass(response, model, cycles, damage);
    // Set before counting, because the loops are recorded while they are counted.
    pass.recordLoops = true;
    ASSERT_TRUE(pass.CountLoops(reader));
    float blocks = pass.SumLoopDamage(1.0);
    float a = (response.notchStrainMaximum - response.notchStrainMinimum) * 0.5f;
    float life = model.CyclesToFailure(a, response.notchStressMinimum, response.notchStressMaximum);
    // The 2 percent leaves room for the sorting of loops into 50 bins.
    EXPECT_NEAR(blocks * 10 / life, 1.0, 0.02); // ten closed cycles per pass
    ASSERT_FALSE(pass.loops.Entries().empty());
    EXPECT_EQ(pass.loops.Entries()[0].bin, 50);
}

TEST(LoopTable, KeepsTheLargestLoops) {
    // With three slots, bins 5, 2 and 7 fill the table, and later loops must displace the smallest
    // entry.
    LoopTable table(3);
    table.Record(5, 1, 0);
    table.Record(2, 1, 0);
    table.Record(7, 1, 0);
    table.Record(4, 0, 0); // replaces bin 2
    table.Record(4, 2, 0); // replaces bin 4 with mean 0
    table.Record(1, 9, 0); // too small
    std::vector<int32_t> bins;
    // Bin and mean are packed into one number, so 42 is bin 4 with mean 2. The expected order
    // shows that a new entry takes over the slot of the one it replaces.
    for (const LoopEntry& e : table.Entries())
        bins.push_back(e.bin * 10 + int32_t(e.meanStress));
    EXPECT_EQ(bins, (std::vector<int32_t>{51, 42, 71}));
}

} // namespace
} // namespace fatigue
