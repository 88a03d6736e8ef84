/*
 * Backs the tests with calls into the kernel's C interface and checks their return values with
 * GoogleTest macros. SetUp fetches the root object and makes a folder for the test. A test then
 * typically writes a history there, reads it back through addFile, configures an analysis and runs
 * it. Handles that must outlive the call that made them collect in owned_, which TearDown empties
 * before it closes the output files and removes the folder.
 */
#include "stack_fixture.h"

#include <unistd.h>

#include "kelo_stack_gtest.h"

namespace fatigue_stack {

using kelo_stack::expect;

void Stack::SetUp() {
    root = kelo_stack::root();
    ASSERT_NE(root, 0u);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id and test name together keep apart the folders of test processes that run at the
    // same time.
    folder = std::filesystem::temp_directory_path() /
             ("fatigue-stack-" + std::to_string(::getpid()) + "-" + test->name());
    std::filesystem::create_directories(folder);
}

void Stack::TearDown() {
    // Newest first, so an analysis made after addFile goes before the list whose channels it was
    // given.
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it)
        keloObjectDelete(*it);
    owned_.clear();
    EXPECT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
    // With an error code remove_all reports a failed removal here instead of throwing, so
    // leftovers in the temporary folder do not fail a test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A failed ASSERT returns from this function only; the calling test carries on.
void Stack::writeHistory(const std::string& file, const std::vector<float>& values,
                         const std::string& units, double sampleRate) {
    KeloHandle c = kelo_stack::newHistory("history", sampleRate, expect);
    ASSERT_NE(c, 0u);
    KeloHandle dimension = 0;
    ASSERT_EQ(keloObjectGetObject(c, "Dimensions", nullptr, 1, &dimension), 1);
    set(dimension, "AxisUnits", units);
    set(dimension, "AxisLabel", std::string("Strain"));
    ASSERT_EQ(keloChannelWriteHeader(c, file.c_str(), "WRITE"), 1);
    ASSERT_EQ(keloChannelSetDataFloat(c, int32_t(values.size()), values.data()),
              int32_t(values.size()));
    keloObjectDelete(c);
}

std::vector<KeloHandle> Stack::addFile(const std::string& file) {
    KeloHandle list = 0;
    std::vector<KeloHandle> channels = kelo_stack::addFile(file, list, expect);
    // Only the list is registered for deletion. The channels are borrowed from it, so a test can
    // use them until TearDown and must not delete them.
    owned_.push_back(list);
    return channels;
}

KeloHandle Stack::analysis(const std::string& type) {
    KeloHandle a = kelo_stack::newAnalysis("KELO::Analysis::" + type, {}, nullptr, expect);
    owned_.push_back(a);
    return a;
}

void Stack::useInput(KeloHandle a, KeloHandle channel) {
    EXPECT_EQ(keloObjectSetObject(a, "Channels", nullptr, 0, channel), 1);
}

int32_t Stack::run(KeloHandle a) {
    return kelo_stack::runEngine(a);
}

void Stack::set(KeloHandle h, const char* name, double value) {
    EXPECT_EQ(keloObjectSetDouble(h, name, nullptr, -1, value), 1) << name;
}
void Stack::set(KeloHandle h, const char* name, const std::string& value) {
    EXPECT_EQ(keloObjectSetCString(h, name, nullptr, -1, value.c_str()), 1) << name;
}
void Stack::setSteel(KeloHandle h) {
    // The first element fixes the list's type as pairs of const char* and double; the braced ones
    // after it are converted to that.
    for (auto [name, value] : {std::pair{"E", 200000.0},
                               {"KP", 1258.0},
                               {"NP", 0.208},
                               {"SFP", 948.0},
                               {"B", -0.092},
                               {"EFP", 0.26},
                               {"C", -0.445}})
        set(h, name, value);
}

void Stack::setBool(KeloHandle h, const char* name, bool value) {
    EXPECT_EQ(keloObjectSetBool(h, name, nullptr, -1, value ? 1 : 0), 1) << name;
}

std::string Stack::text(KeloHandle h, const char* name, int32_t index) {
    return kelo_stack::text(h, name, index, expect);
}
double Stack::real(KeloHandle h, const char* name, int32_t index) {
    return kelo_stack::real(h, name, index, expect);
}
int32_t Stack::number(KeloHandle h, const char* name, int32_t index) {
    return kelo_stack::number(h, name, index, expect);
}

std::string Stack::keyword(KeloHandle channel, const char* key) {
    return kelo_stack::keyword(channel, key, expect);
}

std::vector<std::pair<float, float>> Stack::points(KeloHandle channel) {
    int32_t n = number(channel, "NumPoints");
    // Two floats per point, x before y: 3 points need 6 floats, and point 1 sits in raw[2] and
    // raw[3]. The read below counts points, not floats.
    std::vector<float> raw(size_t(n) * 2);
    EXPECT_EQ(keloChannelDataSeek(channel, 0, "POSITION_ABSOLUTE"), 1);
    EXPECT_EQ(keloChannelGetDataFloat(channel, n, raw.data()), n);
    std::vector<std::pair<float, float>> out;
    for (int32_t k = 0; k < n; ++k)
        out.emplace_back(raw[2 * k], raw[2 * k + 1]);
    return out;
}

} // namespace fatigue_stack

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kelo_stack::KernelEnvironment);
    // The environment has to be registered before this call, which sets it up ahead of the first
    // test. GoogleTest owns the object and deletes it.
    return RUN_ALL_TESTS();
}
