// The GoogleTest side of kelo_stack: failed steps become test failures, and
// one kernel serves the whole test program.
#pragma once

#include <gtest/gtest.h>

#include "kelo_stack.h"

namespace kelo_stack {

// A failed step is a non-fatal failure of the running test, named by its call.
inline void expect(bool passed, const std::string& call) {
    EXPECT_TRUE(passed) << call;
}

class KernelEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_TRUE(startKernel()) << "the staged kernel did not start"; }
    void TearDown() override { stopKernel(); }
};

} // namespace kelo_stack
