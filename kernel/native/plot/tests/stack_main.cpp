/*
 * Runs the linked Google Test cases inside one shared KernelEnvironment.
 */
#include "kelo_stack_gtest.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kelo_stack::KernelEnvironment);
    return RUN_ALL_TESTS();
}
