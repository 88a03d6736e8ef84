/*
 * Runs the translator's tests in one program, with a kernel session, root handle and scratch
 * folder that main's registered environment sets up before the first test.
 */
#include "kernel_round_trip.h"
#include "test_support.h"

namespace matlab_test {

datamode_test::KernelSession kernel;
KeloHandle root = 0;
fs::path scratch;

namespace {

class KernelEnvironment : public datamode_test::KernelEnvironment {
  public:
    KernelEnvironment()
        : datamode_test::KernelEnvironment(kernel, root, scratch, "matlab-XXXXXX") {}
    void SetUp() override {
        datamode_test::KernelEnvironment::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is checked
        // before root is used.
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_EQ(keloObjectSetCString(root, "AppDataDir", nullptr, -1, scratch.c_str()), 1);
    }
};

} // namespace

} // namespace matlab_test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new matlab_test::KernelEnvironment);
    return RUN_ALL_TESTS();
}
