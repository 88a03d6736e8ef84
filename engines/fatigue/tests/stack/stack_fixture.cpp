#include "stack_fixture.h"

#include <unistd.h>

namespace fatigue_stack {
namespace {
KeloHandle rootHandle = 0;
}

void KernelEnvironment::SetUp() {
    ASSERT_EQ(keloInit(1), 1) << "the staged kernel did not start";
    rootHandle = keloObjectNew(0, "KELO");
    ASSERT_NE(rootHandle, 0u);
}

void KernelEnvironment::TearDown() {
    keloObjectDelete(rootHandle);
    rootHandle = 0;
    keloDestroy();
}

KeloHandle KernelEnvironment::root() {
    return rootHandle;
}

void Stack::SetUp() {
    root = KernelEnvironment::root();
    ASSERT_NE(root, 0u);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = std::filesystem::temp_directory_path() /
             ("fatigue-stack-" + std::to_string(::getpid()) + "-" + test->name());
    std::filesystem::create_directories(folder);
}

void Stack::TearDown() {
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it)
        keloObjectDelete(*it);
    owned_.clear();
    EXPECT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void Stack::writeHistory(const std::string& file, const std::vector<float>& values,
                         const std::string& units, double sampleRate) {
    KeloHandle c = keloChannelCreate(root, "TIMHIS", 2);
    ASSERT_NE(c, 0u);
    set(c, "ChanName", std::string("history"));
    set(c, "SampleRate", sampleRate);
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
    KeloHandle list = keloObjectNew(root, "KELO::ChannelsList");
    owned_.push_back(list);
    EXPECT_EQ(keloObjectSetCString(list, "FileToAdd", nullptr, -1, file.c_str()), 1);
    EXPECT_EQ(keloObjectCallSub(list, "AddFile"), 1) << file;
    int32_t count = 0;
    EXPECT_EQ(keloObjectGetSize(list, "Channels", nullptr, -1, &count), 1);
    std::vector<KeloHandle> channels;
    for (int32_t i = 0; i < count; ++i) {
        KeloHandle c = 0;
        EXPECT_EQ(keloObjectGetObject(list, "Channels", nullptr, i, &c), 1);
        channels.push_back(c);
    }
    return channels;
}

KeloHandle Stack::analysis(const std::string& type) {
    KeloHandle a = keloObjectNew(root, ("KELO::Analysis::" + type).c_str());
    EXPECT_NE(a, 0u) << type;
    owned_.push_back(a);
    return a;
}

void Stack::useInput(KeloHandle a, KeloHandle channel) {
    EXPECT_EQ(keloObjectSetObject(a, "Channels", nullptr, 0, channel), 1);
}

int32_t Stack::run(KeloHandle a) {
    return keloObjectCallSub(a, "keloObjectRunEngine");
}

void Stack::set(KeloHandle h, const char* name, double value) {
    EXPECT_EQ(keloObjectSetDouble(h, name, nullptr, -1, value), 1) << name;
}
void Stack::set(KeloHandle h, const char* name, const std::string& value) {
    EXPECT_EQ(keloObjectSetCString(h, name, nullptr, -1, value.c_str()), 1) << name;
}
void Stack::setBool(KeloHandle h, const char* name, bool value) {
    EXPECT_EQ(keloObjectSetBool(h, name, nullptr, -1, value ? 1 : 0), 1) << name;
}

std::string Stack::text(KeloHandle h, const char* name, int32_t index) {
    char* value = nullptr;
    EXPECT_EQ(keloObjectGetNewString(h, name, nullptr, index, &value), 1) << name;
    std::string out = value ? value : "";
    keloObjectDeleteString(value);
    return out;
}
double Stack::real(KeloHandle h, const char* name, int32_t index) {
    double value = -12345;
    EXPECT_EQ(keloObjectGetDouble(h, name, nullptr, index, &value), 1) << name;
    return value;
}
int32_t Stack::number(KeloHandle h, const char* name, int32_t index) {
    int32_t value = -12345;
    EXPECT_EQ(keloObjectGetLong(h, name, nullptr, index, &value), 1) << name;
    return value;
}

std::string Stack::keyword(KeloHandle channel, const char* key) {
    KeloHandle keywords = 0;
    EXPECT_EQ(keloObjectGetObject(channel, "AllChannelKeywords", nullptr, -1, &keywords), 1);
    return text(keywords, key);
}

std::vector<std::pair<float, float>> Stack::points(KeloHandle channel) {
    int32_t n = number(channel, "NumPoints");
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
    ::testing::AddGlobalTestEnvironment(new fatigue_stack::KernelEnvironment);
    return RUN_ALL_TESTS();
}
