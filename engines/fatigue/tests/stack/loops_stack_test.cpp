// The hysteresis loops that a strain-life run writes, read back from its
// result file: one burst per closed loop of the history, each of 2b + 1 points
// for a loop in range bin b, running from the lower tip up to the upper tip
// (point b) and back down to the lower tip.
#include <algorithm>
#include <cmath>

#include "stack_fixture.h"

namespace fatigue_stack {
namespace {

TEST_F(Stack, StrainLifeLoopsHave2bPlus1PointsPerBurst) {
    // Microstrain with extremes +-3000: 50 range bins of 120. The closed loops
    // (the wrap-around closes the largest one too) have ranges 1190, 1190,
    // 2100 and 6000: bins trunc(range / 120) + 1, the last clamped to 50.
    const std::vector<float> history = {3000, -500, 690, -500, 690, -3000, 1200, -900, 3000};
    std::vector<int32_t> bins;
    for (double range : {1190.0, 1190.0, 2100.0, 6000.0})
        bins.push_back(std::min(int32_t(range / (6000.0 / 50)) + 1, 50));

    writeHistory(path("history.quf"), history);
    KeloHandle a = analysis("StrainLife");
    useInput(a, addFile(path("history.quf")).at(0));
    const std::string output = path("result.quf");
    set(a, "Output", output);
    setBool(a, "OUTPUTLOOPS", true);
    set(a, "MeanMode", std::string("Morrow"));
    set(a, "NOTCH", std::string("Neuber"));
    setSteel(a);
    set(a, "SU", 900.0);
    set(a, "SY", 600.0);
    ASSERT_EQ(run(a), 1) << text(a, "ResultString");

    KeloHandle loops = 0;
    for (KeloHandle c : addFile(output))
        if (text(c, "ChanName") == "loops")
            loops = c;
    ASSERT_NE(loops, 0u) << "no loops channel in the result file";
    const int32_t bursts = number(loops, "NumBursts");
    ASSERT_EQ(bursts, int32_t(bins.size()));

    std::vector<int32_t> sizes;
    for (int32_t k = 0; k < bursts; ++k)
        sizes.push_back(number(loops, "BurstPoints", k));
    std::vector<int32_t> expected;
    for (int32_t b : bins)
        expected.push_back(2 * b + 1);
    std::vector<int32_t> sortedSizes = sizes;
    std::sort(sortedSizes.begin(), sortedSizes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedSizes, expected);

    // Every burst closes on its lower tip and reaches its upper tip halfway.
    const auto xy = points(loops);
    size_t total = 0;
    for (int32_t size : expected)
        total += size_t(size);
    ASSERT_EQ(xy.size(), total);
    size_t start = 0;
    for (int32_t size : sizes) {
        const size_t b = size_t(size / 2);
        const auto lower = xy[start], upper = xy[start + b], last = xy[start + 2 * b];
        EXPECT_NEAR(last.first, lower.first, 1e-6 + 1e-4 * std::fabs(lower.first));
        EXPECT_NEAR(last.second, lower.second, 1e-3 + 1e-4 * std::fabs(lower.second));
        EXPECT_GT(upper.first, lower.first);
        EXPECT_GT(upper.second, lower.second);
        start += size_t(size);
    }
}

} // namespace
} // namespace fatigue_stack
