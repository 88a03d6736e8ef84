#include "e2e_fixture.h"

#include <unistd.h>

#include <random>

namespace timedomain_e2e {
namespace {

KeloHandle rootHandle = 0;

class KernelEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_EQ(keloInit(1), 1) << "the staged kernel did not start";
        rootHandle = keloObjectNew(0, "KELO");
        ASSERT_NE(rootHandle, 0u);
    }
    void TearDown() override {
        keloObjectDelete(rootHandle);
        keloDestroy();
    }
};

} // namespace

KeloHandle root() {
    return rootHandle;
}

void EndToEnd::SetUp() {
    folder_ = std::filesystem::temp_directory_path() /
              ("zandrel-e2e-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    // The trigger pre-pass writes its temporary file here.
    ASSERT_EQ(keloObjectSetCString(root(), "KELOTmpDir", nullptr, -1, folder_.c_str()), 1);
}

void EndToEnd::TearDown() {
    // Analyses and bin layouts go before the lists whose channels they hold.
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it)
        keloObjectDelete(*it);
    EXPECT_EQ(keloObjectCallSub(root(), "CloseOutputFiles"), 1);
    keloObjectSetCString(root(), "KELOTmpDir", nullptr, -1, "");
    std::filesystem::remove_all(folder_);
}

std::vector<KeloHandle> EndToEnd::inputs(const std::vector<InputChannel>& channels) {
    const std::string file = path("input" + std::to_string(++files_) + ".quf");
    const char* mode = "WRITE";
    for (const InputChannel& c : channels) {
        KeloHandle channel = keloChannelCreate(root(), "TIMHIS", 2);
        EXPECT_NE(channel, 0u);
        EXPECT_EQ(keloObjectSetCString(channel, "ChanName", nullptr, -1, c.name.c_str()), 1);
        EXPECT_EQ(keloObjectSetDouble(channel, "SampleRate", nullptr, -1, c.sampleRate), 1);
        EXPECT_EQ(keloObjectSetCString(dimension(channel, 1), "AxisUnits", nullptr, -1, "MPa"), 1);
        EXPECT_EQ(keloChannelWriteHeader(channel, file.c_str(), mode), 1);
        mode = "APPEND";
        const auto n = static_cast<int32_t>(c.values.size());
        if (n > 0) {
            EXPECT_EQ(keloChannelSetDataFloat(channel, n, c.values.data()), n);
        }
        keloObjectDelete(channel);
    }
    return addFile(file);
}

std::vector<KeloHandle> EndToEnd::addFile(const std::string& file) {
    KeloHandle list = keloObjectNew(root(), "KELO::ChannelsList");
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

KeloHandle EndToEnd::analysis(const char* type, const std::vector<KeloHandle>& channels,
                              const std::string& output) {
    KeloHandle a = keloObjectNew(root(), (std::string("KELO::Analysis::") + type).c_str());
    EXPECT_NE(a, 0u) << type;
    owned_.push_back(a);
    for (size_t i = 0; i < channels.size(); ++i)
        EXPECT_EQ(keloObjectSetObject(a, "Channels", nullptr, static_cast<int32_t>(i), channels[i]),
                  1);
    EXPECT_EQ(keloObjectSetCString(a, "Output", nullptr, -1, output.c_str()), 1);
    return a;
}

EngineRun EndToEnd::run(KeloHandle analysis) {
    // Without a callback window the kernel prints the engine's messages on
    // standard error.
    ::testing::internal::CaptureStderr();
    const int result = keloObjectCallSub(analysis, "keloObjectRunEngine");
    return {result, ::testing::internal::GetCapturedStderr()};
}

std::vector<float> EndToEnd::values(KeloHandle channel) {
    std::vector<float> all;
    if (keloChannelDataSeek(channel, 0, "POSITION_ABSOLUTE") != 1)
        return all;
    std::vector<float> block(4096);
    for (int32_t got; (got = keloChannelGetDataFloat(channel, static_cast<int32_t>(block.size()),
                                                     block.data())) > 0;)
        all.insert(all.end(), block.begin(), block.begin() + got);
    return all;
}

std::string EndToEnd::text(KeloHandle object, const char* name, int32_t index) {
    char buffer[1024] = "";
    EXPECT_EQ(keloObjectGetString(object, name, nullptr, index, buffer, sizeof buffer), 1) << name;
    return buffer;
}

int32_t EndToEnd::number(KeloHandle object, const char* name, int32_t index) {
    int32_t value = -12345;
    EXPECT_EQ(keloObjectGetLong(object, name, nullptr, index, &value), 1) << name;
    return value;
}

double EndToEnd::real(KeloHandle object, const char* name, int32_t index) {
    double value = -12345;
    EXPECT_EQ(keloObjectGetDouble(object, name, nullptr, index, &value), 1) << name;
    return value;
}

KeloHandle EndToEnd::dimension(KeloHandle channel, int32_t d) {
    KeloHandle dim = 0;
    EXPECT_EQ(keloObjectGetObject(channel, "Dimensions", nullptr, d, &dim), 1);
    return dim;
}

BinCounts EndToEnd::bins(KeloHandle channel, int32_t numIndices) {
    BinCounts counts;
    double value = 0;
    std::vector<int32_t> address(numIndices);
    // A guard in place of trusting the end marker: a histogram has far fewer slots.
    for (int guard = 0; guard < 1'000'000 && keloChannelGetNextBinValue(
                                                 channel, &value, address.data(), numIndices) == 1;
         ++guard)
        counts[address] += value;
    return counts;
}

KeloHandle EndToEnd::linearBins(double lower, double upper, int32_t numBins) {
    KeloHandle d = keloObjectNew(root(), "Analysis::HistDimension");
    owned_.push_back(d);
    EXPECT_EQ(keloObjectSetCString(d, "BinType", nullptr, -1, "Linear"), 1);
    EXPECT_EQ(keloObjectSetDouble(d, "LowerBound", nullptr, -1, lower), 1);
    EXPECT_EQ(keloObjectSetDouble(d, "UpperBound", nullptr, -1, upper), 1);
    EXPECT_EQ(keloObjectSetLong(d, "NumBins", nullptr, -1, numBins), 1);
    return d;
}

KeloHandle EndToEnd::userBins(const std::vector<double>& uppers) {
    KeloHandle d = keloObjectNew(root(), "Analysis::HistDimension");
    owned_.push_back(d);
    EXPECT_EQ(keloObjectSetCString(d, "BinType", nullptr, -1, "UserDefined"), 1);
    for (size_t j = 0; j < uppers.size(); ++j)
        EXPECT_EQ(keloObjectSetDouble(d, "BinUppers", nullptr, static_cast<int32_t>(j), uppers[j]),
                  1);
    return d;
}

std::vector<float> randomWalk(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> step(0, 1);
    std::vector<float> values(n);
    float x = 0;
    for (auto& v : values)
        v = x += step(random);
    return values;
}

std::vector<double> reversalsOf(const std::vector<float>& x) {
    std::vector<double> r{x.front()};
    for (size_t i = 1; i + 1 < x.size(); ++i)
        if ((x[i] - x[i - 1]) * (x[i + 1] - x[i]) < 0)
            r.push_back(x[i]);
    r.push_back(x.back());
    return r;
}

} // namespace timedomain_e2e

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new timedomain_e2e::KernelEnvironment);
    return RUN_ALL_TESTS();
}
