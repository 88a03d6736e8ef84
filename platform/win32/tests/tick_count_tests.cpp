#include "tzwin32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(TickCount, AdvancesMonotonicallyInMilliseconds) {
    // Differences are taken modulo 2^32, as callers do, so a wrap during the
    // test is no failure; a step back would show as a huge difference.
    uint32_t start = GetTickCount();
    uint32_t previous = start;
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        uint32_t now = GetTickCount();
        EXPECT_LT(now - previous, 1000u);
        previous = now;
    }
    // 100 ms slept; each reading is cut to whole milliseconds.
    uint32_t elapsed = previous - start;
    EXPECT_GE(elapsed, 99u);
    EXPECT_LT(elapsed, 10000u);
}

} // namespace
