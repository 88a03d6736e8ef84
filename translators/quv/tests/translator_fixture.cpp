/*
 * Runs one kernel session for the whole test program and gives each test a folder of its own,
 * sample files and helpers for text answers. main registers the environment that starts and stops
 * the session around all tests. Handles from openSample go into opened, which TearDown closes
 * before it removes the folder.
 */
#include "translator_fixture.h"

#include "sample_files.h"

#include <unistd.h>

namespace quvtest {

namespace {

datamode_test::KernelSession session;

class KernelEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_TRUE(session.start()) << "the Kelo kernel did not start"; }
    void TearDown() override { session.stop(); }
};

} // namespace

datamode_test::KernelSession& kernel() {
    return session;
}

TranslatorHandle openFile(const std::string& path) {
    return OpenDataFile(session.root(), path.c_str(), int32_t(path.size()), 0);
}

void Translator::SetUp() {
    // The process id and the test name keep test programs that run at the same time out of each
    // other's folders.
    folder = std::filesystem::temp_directory_path() /
             ("quv-translator-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    session.clearMessages();
}

void Translator::TearDown() {
    for (TranslatorHandle h : opened)
        CloseDataFile(h, 0);
    std::filesystem::remove_all(folder);
}

TranslatorHandle Translator::openSample(int32_t channel) {
    std::string file = path("mixed.quv");
    // Further opens within one test reuse the file, so several handles can share it.
    if (!std::filesystem::exists(file))
        writeMixedSample(file);
    TranslatorHandle h = openFile(file);
    EXPECT_GE(h, 0);
    if (h >= 0) {
        opened.push_back(h);
        EXPECT_EQ(SetCurrentLogicalChannel(h, channel), 1);
    }
    return h;
}

std::string Translator::text(int32_t (*get)(TranslatorHandle, char*, int32_t), TranslatorHandle h) {
    char buffer[256] = {};
    if (!get(h, buffer, sizeof buffer))
        return "<none>";
    return buffer;
}

std::string Translator::keyword(TranslatorHandle h, const char* name, bool file, int32_t size) {
    // Eight spare bytes follow the size passed on, so a write just past it changes a # and is
    // noticed.
    std::vector<char> buffer(size_t(size) + 8, '#');
    int32_t found = file ? GetKeyWordGeneral(h, name, buffer.data(), size)
                         : GetKeyWord(h, name, buffer.data(), size);
    if (!found)
        return "<none>";
    EXPECT_EQ(buffer[size_t(size)], '#') << "written past the buffer";
    // strnlen stops at size, so a value that fills the buffer without a terminator is still read
    // within bounds.
    return std::string(buffer.data(), strnlen(buffer.data(), size_t(size)));
}

} // namespace quvtest

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new quvtest::KernelEnvironment);
    return RUN_ALL_TESTS();
}
