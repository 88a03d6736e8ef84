#include "test_support.h"

#include <unistd.h>

namespace matlab_test {

datamode_test::KernelSession kernel;
KeloHandle root = 0;
fs::path scratch;

namespace {

class KernelEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_TRUE(kernel.start());
        root = kernel.root();
        std::string pattern = (fs::temp_directory_path() / "matlab-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        ASSERT_EQ(keloObjectSetCString(root, "AppDataDir", nullptr, -1, scratch.c_str()), 1);
    }
    void TearDown() override {
        kernel.stop();
        std::error_code error;
        fs::remove_all(scratch, error);
    }
};

} // namespace

} // namespace matlab_test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new matlab_test::KernelEnvironment);
    return RUN_ALL_TESTS();
}
