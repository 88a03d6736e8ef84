#include "output_fixture.h"

#include <unistd.h>

#include <fstream>

#include "kelo_stack_gtest.h"

namespace output_files {

using kelo_stack::expect;

void OutputFiles::SetUp() {
    folder_ = std::filesystem::temp_directory_path() /
              ("output-files-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // Temporary files of the engines and the kernel go here.
    ASSERT_EQ(keloObjectSetCString(kelo_stack::root(), "KELOTmpDir", nullptr, -1, folder_.c_str()),
              1);
}

void OutputFiles::TearDown() {
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it)
        keloObjectDelete(*it);
    closeOutputFiles();
    keloObjectSetCString(kelo_stack::root(), "KELOTmpDir", nullptr, -1, "");
    std::filesystem::remove_all(folder_);
}

void OutputFiles::closeOutputFiles() {
    EXPECT_EQ(keloObjectCallSub(kelo_stack::root(), "CloseOutputFiles"), 1);
}

std::vector<KeloHandle> OutputFiles::inputs(const std::vector<Input>& channels) {
    const std::string file = path("input" + std::to_string(++files_) + ".quf");
    const char* mode = "WRITE";
    for (const Input& c : channels) {
        KeloHandle channel = kelo_stack::newHistory(c.name, c.sampleRate, expect);
        EXPECT_EQ(keloObjectSetCString(dimension(channel, 1), "AxisUnits", nullptr, -1, "MPa"), 1);
        EXPECT_EQ(keloChannelWriteHeader(channel, file.c_str(), mode), 1);
        mode = "APPEND";
        EXPECT_TRUE(kelo_stack::writeFloats(channel, c.values, 65536));
        keloObjectDelete(channel);
    }
    return addFile(file);
}

std::vector<KeloHandle> OutputFiles::addFile(const std::string& file) {
    KeloHandle list = 0;
    std::vector<KeloHandle> channels = kelo_stack::addFile(file, list, expect);
    owned_.push_back(list);
    return channels;
}

KeloHandle OutputFiles::analysis(const std::string& type, const std::vector<KeloHandle>& channels,
                                 const std::string& output) {
    KeloHandle a =
        kelo_stack::newAnalysis("KELO::Analysis::" + type, channels, output.c_str(), expect);
    owned_.push_back(a);
    return a;
}

EngineRun OutputFiles::run(KeloHandle analysis) {
    // Without a callback window the kernel prints messages on standard error.
    ::testing::internal::CaptureStderr();
    const int result = kelo_stack::runEngine(analysis);
    return {result, ::testing::internal::GetCapturedStderr()};
}

std::vector<double> OutputFiles::values(KeloHandle channel) {
    const int32_t dims = number(channel, "NumDims");
    const int32_t per = dims > 1 ? dims - 1 : 1;
    std::vector<double> all;
    std::vector<double> block(4096 * std::size_t(per));
    if (keloChannelDataSeek(channel, 0, "POSITION_ABSOLUTE") != 1)
        return all;
    for (int32_t got; (got = keloChannelGetDataDouble(channel, 4096, block.data())) > 0;)
        all.insert(all.end(), block.begin(), block.begin() + std::ptrdiff_t(got) * per);
    return all;
}

std::string OutputFiles::text(KeloHandle object, const char* name, int32_t index) {
    return kelo_stack::text(object, name, index, expect);
}

int32_t OutputFiles::number(KeloHandle object, const char* name, int32_t index) {
    return kelo_stack::number(object, name, index, expect);
}

double OutputFiles::real(KeloHandle object, const char* name, int32_t index) {
    return kelo_stack::real(object, name, index, expect);
}

KeloHandle OutputFiles::dimension(KeloHandle channel, int32_t d) {
    return kelo_stack::dimension(channel, d, expect);
}

void OutputFiles::set(KeloHandle object, const char* name, double value, int32_t index) {
    EXPECT_EQ(keloObjectSetDouble(object, name, nullptr, index, value), 1) << name;
}

void OutputFiles::set(KeloHandle object, const char* name, const char* value, int32_t index) {
    EXPECT_EQ(keloObjectSetCString(object, name, nullptr, index, value), 1) << name;
}

void OutputFiles::set(KeloHandle object, const char* name, int32_t value, int32_t index) {
    EXPECT_EQ(keloObjectSetLong(object, name, nullptr, index, value), 1) << name;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

uint32_t u32(const std::vector<uint8_t>& b, std::size_t at) {
    return at + 4 > b.size() ? 0
                             : uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 |
                                   uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t u16(const std::vector<uint8_t>& b, std::size_t at) {
    return at + 2 > b.size() ? 0 : uint16_t(b[at] | b[at + 1] << 8);
}

} // namespace output_files

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kelo_stack::KernelEnvironment);
    return RUN_ALL_TESTS();
}
