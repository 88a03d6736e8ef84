#include <gtest/gtest.h>

#include <vector>

#include "block_feed.h"
#include "rainflow.h"
#include "relative_damage.h"

namespace timedomain {
namespace {

// The cycles a counter closes reach the damage sum as they are counted:
// 0 10 2 8 0 closes (2, 8) and leaves 0 10 0 as residue, two half cycles of 10.
TEST(RelativeDamage, SumsTheCountersCyclesAndHalfTheResidue) {
    CycleMatrix matrix(MatrixType::RangeOnly, test::linearBins(0, 10, 10));
    RainflowCounter counter(matrix);
    DamageSum sum(3);
    counter.setCycleSink([](void* c, const CyclePair* cycles,
                            size_t n) { static_cast<DamageSum*>(c)->addCycles(cycles, n); },
                         &sum);
    struct R {
        double value;
    };
    counter.pushReversals(std::vector<R>{{0}, {10}, {2}, {8}, {0}});
    EXPECT_EQ(matrix.total(), 1);
    sum.addResidue(counter.residue());
    EXPECT_DOUBLE_EQ(sum.damage(), 6.0 * 6 * 6 + 2 * 0.5 * 10 * 10 * 10);
    EXPECT_DOUBLE_EQ(sum.cycles(), 2.0);
}

TEST(RelativeDamage, TableByColumnsOrByRowsAgainstTheFirstChannel) {
    std::vector<ChannelDamage> channels = {{"A", "a.quf", 100, 4, 10}, {"B", "b.quf", 400, 8, 20}};
    EXPECT_EQ(RelativeDamageTable(channels, false),
              "Channel\tFile\tCycles\tDamage\tTime (s)\tDamage Rate\tRelative Damage\t"
              "Relative Fatigue Life\r\n"
              "A\ta.quf\t4\t100\t10\t10\t1\t1\r\n"
              "B\tb.quf\t8\t400\t20\t20\t2\t0.5\r\n");
    const std::string rows = RelativeDamageTable(channels, true);
    EXPECT_EQ(rows.substr(0, rows.find("\r\n")), "Channel\tA\tB");
    EXPECT_NE(rows.find("\r\nRelative Fatigue Life\t1\t0.5\r\n"), std::string::npos) << rows;
    // A channel without time or a reference without damage has no rate to compare.
    channels[0].damage = 0;
    channels[1].seconds = 0;
    EXPECT_NE(RelativeDamageTable(channels, false).find("B\tb.quf\t8\t400\t0\tNA\tNA\tNA\r\n"),
              std::string::npos);
}

} // namespace
} // namespace timedomain
