/*
 * Starts the kernel once for the whole test program and keeps one owned root handle under which
 * tests create their objects. The helpers evaluate Perl in that same interpreter, so they work
 * only between SetUp and TearDown.
 */
#include "kernel_fixture.h"

#include "bridge.h"

namespace keloapi_test {
namespace {
KeloHandle rootHandle = 0;
}

void KernelEnvironment::SetUp() {
    ASSERT_EQ(keloInit(1), 1) << "the staged kernel did not start";
    rootHandle = keloObjectNew(0, "KELO");
    ASSERT_NE(rootHandle, 0u);
}

void KernelEnvironment::TearDown() {
    // The handle is released while its interpreter still runs.
    keloObjectDelete(rootHandle);
    rootHandle = 0;
    keloDestroy();
}

KeloHandle KernelEnvironment::root() {
    return rootHandle;
}

long evalLong(const std::string& code) {
    int32_t value = 0;
    EXPECT_EQ(perl_eval_va(0, nullptr, code.c_str(), "OUT", "l", &value, nullptr), 1) << code;
    return value;
}

long liveObjects() {
    return evalLong("KELO::Object::LiveCount()");
}

} // namespace keloapi_test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new keloapi_test::KernelEnvironment);
    return RUN_ALL_TESTS();
}
