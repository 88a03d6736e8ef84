// The engine exports called as the program calls them: the staged kernel runs
// an analysis object's engine through keloObjectRunEngine. The kernel has no
// data files to read yet, so these cover what needs none: the parameter and
// channel checks, their messages, and the trigger pre-pass leaving the
// analysis object as it was.
#include <gtest/gtest.h>

#include <keloapi.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "entries.h"
#include "kelo_stack_gtest.h"

namespace {

struct EngineRun {
    int result;
    std::string messages;
};

// Runs the object's engine; the kernel prints its messages on standard error
// when the program has no callback window.
EngineRun runEngine(KeloHandle analysis) {
    ::testing::internal::CaptureStderr();
    int result = keloObjectCallSub(analysis, "keloObjectRunEngine");
    return {result, ::testing::internal::GetCapturedStderr()};
}

class Analysis {
  public:
    explicit Analysis(const char* type) {
        handle_ =
            keloObjectNew(kelo_stack::root(), (std::string("KELO::Analysis::") + type).c_str());
        EXPECT_NE(handle_, 0u) << type;
    }
    ~Analysis() {
        for (KeloHandle channel : channels_)
            keloObjectDelete(channel);
        keloObjectDelete(handle_);
    }
    KeloHandle get() const { return handle_; }

    // Adds an empty time history channel named name to "Channels".
    void addChannel(const std::string& name) {
        KeloHandle channel = keloChannelCreate(kelo_stack::root(), "TIMHIS", 2);
        ASSERT_NE(channel, 0u);
        ASSERT_TRUE(keloObjectSetCString(channel, "ChanName", nullptr, -1, name.c_str()));
        ASSERT_TRUE(keloObjectSetObject(handle_, "Channels", nullptr,
                                        static_cast<int32_t>(channels_.size()), channel));
        channels_.push_back(channel);
    }
    std::vector<std::string> channelNames() const {
        std::vector<std::string> names;
        int32_t count = 0;
        EXPECT_TRUE(keloObjectGetSize(handle_, "Channels", nullptr, -1, &count));
        for (int32_t i = 0; i < count; ++i) {
            KeloHandle channel = 0;
            char name[256] = "";
            EXPECT_TRUE(keloObjectGetObject(handle_, "Channels", nullptr, i, &channel));
            keloObjectGetString(channel, "ChanName", nullptr, -1, name, sizeof name);
            names.emplace_back(name);
        }
        return names;
    }
    int32_t getLong(const char* name) const {
        int32_t value = -99;
        EXPECT_TRUE(keloObjectGetLong(handle_, name, nullptr, -1, &value)) << name;
        return value;
    }
    std::string getString(const char* name) const {
        char text[4096] = "";
        EXPECT_TRUE(keloObjectGetString(handle_, name, nullptr, -1, text, sizeof text)) << name;
        return text;
    }

  private:
    KeloHandle handle_ = 0;
    std::vector<KeloHandle> channels_;
};

TEST(EngineEntries, NoInputChannelsIsReportedByEveryZandrelEngine) {
    for (const char* type : {"TimeHistory", "BurstHistory", "PeakValley", "PeakValleyMatrix",
                             "Rainflow", "TimeAtLevel"}) {
        Analysis analysis(type);
        EngineRun run = runEngine(analysis.get());
        EXPECT_EQ(run.result, 0) << type;
        EXPECT_NE(run.messages.find("There are no input channels to analyze!"), std::string::npos)
            << type << ": " << run.messages;
    }
}

TEST(EngineEntries, ParameterErrorsAreReportedAndFail) {
    struct Case {
        const char* type;
        int channels;
        std::vector<std::pair<const char*, const char*>> strings;
        std::vector<std::pair<const char*, int32_t>> longs;
        const char* message;
    };
    const std::vector<Case> cases{
        // No trigger type and none required: the time history has no trigger
        // channel to read, which is reported instead of read.
        {"TimeHistory",
         2,
         {},
         {{"TriggerRequired", 0}},
         "Property \"triggerChanObject\" is not valid!"},
        {"TimeHistory", 2, {{"TriggerType", "Level"}}, {}, "TriggerType Unknown"},
        {"TimeHistory",
         2,
         {{"TriggerType", "gate"}},
         {{"TriggerChannelIndex", 2}},
         "Trigger index \"2\" is invalid. The valid range is 0 to 1."},
        {"TimeHistory",
         1,
         {{"TriggerType", "Gate"}},
         {},
         "TimeHistory requires at least 2 channels!"},
        // Window lengths have no default: a missing one is an error.
        {"BurstHistory",
         2,
         {{"TriggerType", "FalseTrue"}},
         {},
         "Property \"PreTriggerLength\" is not valid!"},
        // "None" means no trigger only where none is required.
        {"TimeHistory", 2, {{"TriggerType", "None"}}, {}, "TriggerType Unknown"},
        {"PeakValley",
         2,
         {},
         {{"Slice", 1}, {"MasterChannelIndex", 2}},
         "MasterChannelIndex must be less than the number of input channels."},
    };
    for (const Case& c : cases) {
        Analysis analysis(c.type);
        for (int i = 0; i < c.channels; ++i)
            analysis.addChannel("C" + std::to_string(i));
        for (auto [name, value] : c.strings) {
            // The kernel takes only the trigger types it lists, but an analysis
            // file loads any text, so the engine must still check: list it first.
            if (std::string(name) == "TriggerType") {
                ASSERT_TRUE(keloObjectSetCString(analysis.get(), name, "Limits", -1, value));
            }
            ASSERT_TRUE(keloObjectSetCString(analysis.get(), name, nullptr, -1, value)) << name;
        }
        for (auto [name, value] : c.longs)
            ASSERT_TRUE(keloObjectSetLong(analysis.get(), name, nullptr, -1, value)) << name;
        EngineRun run = runEngine(analysis.get());
        EXPECT_EQ(run.result, 0) << c.message;
        EXPECT_NE(run.messages.find(c.message), std::string::npos)
            << "expected: " << c.message << "\ngot: " << run.messages;
    }
}

TEST(EngineEntries, BinLimitsAreRefused) {
    {
        Analysis analysis("Rainflow");
        analysis.addChannel("A");
        KeloHandle dims = 0;
        ASSERT_TRUE(keloObjectGetObject(analysis.get(), "Dimensions", nullptr, 0, &dims));
        ASSERT_TRUE(keloObjectSetCString(dims, "BinType", nullptr, -1, "UserDefined"));
        for (int32_t j = 0; j < 258; ++j)
            ASSERT_TRUE(keloObjectSetDouble(dims, "BinUppers", nullptr, j, j));
        EngineRun run = runEngine(analysis.get());
        EXPECT_EQ(run.result, 0);
        EXPECT_NE(run.messages.find("NumBins out of range"), std::string::npos) << run.messages;
    }
    {
        Analysis analysis("TimeAtLevel");
        for (int i = 0; i < 8; ++i)
            analysis.addChannel("C" + std::to_string(i));
        EngineRun run = runEngine(analysis.get());
        EXPECT_EQ(run.result, 0);
        EXPECT_NE(run.messages.find("Time at level takes at most 7 input channels (8 given)!"),
                  std::string::npos)
            << run.messages;
    }
    {
        Analysis analysis("TimeAtLevel");
        analysis.addChannel("A");
        analysis.addChannel("B");
        KeloHandle dims = keloObjectNew(kelo_stack::root(), "Analysis::HistDimension");
        ASSERT_TRUE(keloObjectSetObject(analysis.get(), "Dimensions", nullptr, 0, dims));
        keloObjectDelete(dims);
        EngineRun run = runEngine(analysis.get());
        EXPECT_EQ(run.result, 0);
        EXPECT_NE(run.messages.find(
                      "Number of dimensions \"1\" must equal number of input channels \"2\""),
                  std::string::npos)
            << run.messages;
    }
}

// A bin count outside 1 to 256 is stored as given (a script or a file may
// hold one); the run refuses it, naming the dimension, before any engine sizes
// a table by it. The engines themselves refuse it too, without allocating.
TEST(EngineEntries, BinCountsOutOfRangeAreStoredAndRefusedByTheRun) {
    struct Case {
        const char* type;
        int32_t (*engine)(KeloHandle);
        int channels;
        int32_t dimension; // the one given the bad count, from 0
    };
    const Case cases[] = {
        {"Rainflow", RainflowEngine, 1, 0},
        {"PeakValleyMatrix", PeakValleyMatrixEngine, 1, 0},
        {"TimeAtLevel", TimeAtLevelEngine, 1, 0},
        {"TimeAtLevel", TimeAtLevelEngine, 2, 1},
    };
    for (const Case& c : cases) {
        for (int32_t bins : {0, -3, 257, 300, 2147483647}) {
            SCOPED_TRACE(std::string(c.type) + " dimension " + std::to_string(c.dimension + 1) +
                         ", " + std::to_string(bins) + " bins");
            Analysis analysis(c.type);
            for (int i = 0; i < c.channels; ++i)
                analysis.addChannel("C" + std::to_string(i));
            if (std::string(c.type) == "TimeAtLevel") {
                for (int32_t d = 0; d < c.channels; ++d) {
                    KeloHandle made = keloObjectNew(kelo_stack::root(), "Analysis::HistDimension");
                    ASSERT_TRUE(
                        keloObjectSetObject(analysis.get(), "Dimensions", nullptr, d, made));
                    keloObjectDelete(made);
                }
            }
            KeloHandle dim = 0;
            ASSERT_TRUE(
                keloObjectGetObject(analysis.get(), "Dimensions", nullptr, c.dimension, &dim));
            ASSERT_TRUE(keloObjectSetLong(dim, "NumBins", nullptr, -1, bins)) << "stored as set";
            int32_t read = 0;
            ASSERT_TRUE(keloObjectGetLong(dim, "NumBins", nullptr, -1, &read));
            EXPECT_EQ(read, bins) << "reads back as set";

            EngineRun run = runEngine(analysis.get());
            EXPECT_EQ(run.result, 0);
            const std::string said = "NumBins of dimension " + std::to_string(c.dimension + 1) +
                                     " is " + std::to_string(bins) +
                                     "; it takes a whole number from 1 to 256.";
            EXPECT_NE(run.messages.find(said), std::string::npos) << run.messages;

            // The engine on its own, as if nothing had looked first.
            ::testing::internal::CaptureStderr();
            const int32_t direct = c.engine(analysis.get());
            const std::string engineSaid = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(direct, 0);
            EXPECT_NE(engineSaid.find("NumBins"), std::string::npos) << engineSaid;
        }
    }
}

TEST(EngineEntries, OverlappingEditSegmentsAreRefused) {
    Analysis analysis("ChannelEdit");
    analysis.addChannel("A");
    const double lower[] = {1, 2};
    const double upper[] = {3, 5};
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(keloObjectSetDouble(analysis.get(), "XLower", nullptr, i, lower[i]));
        ASSERT_TRUE(keloObjectSetDouble(analysis.get(), "XUpper", nullptr, i, upper[i]));
        ASSERT_TRUE(keloObjectSetCString(analysis.get(), "Operation", nullptr, i, "DELETE"));
    }
    EngineRun run = runEngine(analysis.get());
    EXPECT_EQ(run.result, 0);
    EXPECT_NE(run.messages.find("xLower overlaps with another region"), std::string::npos);
    EXPECT_NE(run.messages.find("xUpper overlaps with another region"), std::string::npos);
}

TEST(TriggerPrePass, LessThanTwoChannels) {
    Analysis analysis("Rainflow");
    analysis.addChannel("A");
    keloObjectSetBool(analysis.get(), "UseTrigger", nullptr, -1, 1);
    keloObjectSetCString(analysis.get(), "TriggerType", nullptr, -1, "Gate");
    EngineRun run = runEngine(analysis.get());
    EXPECT_EQ(run.result, 0);
    EXPECT_NE(run.messages.find("Less than 2 channels selected with trigger"), std::string::npos);
}

TEST(TriggerPrePass, LeavesTheAnalysisObjectAsItWas) {
    // Channels A, T, B with the trigger T at 1 and the master B at 2. The
    // pre-pass runs and then fails (the channels have no data file to read
    // back), which must leave every property it touched as it was and no
    // temporary file behind.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zandrel-prepass-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(
        keloObjectSetCString(kelo_stack::root(), "KELOTmpDir", nullptr, -1, folder.c_str()));

    Analysis analysis("PeakValley");
    analysis.addChannel("A");
    analysis.addChannel("T");
    analysis.addChannel("B");
    const std::string output = (folder / "result.quf").string();
    keloObjectSetCString(analysis.get(), "Output", nullptr, -1, output.c_str());
    keloObjectSetBool(analysis.get(), "UseTrigger", nullptr, -1, 1);
    keloObjectSetCString(analysis.get(), "TriggerType", nullptr, -1, "Gate");
    keloObjectSetLong(analysis.get(), "TriggerChannelIndex", nullptr, -1, 1);
    keloObjectSetLong(analysis.get(), "MasterChannelIndex", nullptr, -1, 2);

    EngineRun run = runEngine(analysis.get());
    EXPECT_EQ(run.result, 0) << run.messages;
    EXPECT_EQ(analysis.getString("Output"), output);
    EXPECT_EQ(analysis.channelNames(), (std::vector<std::string>{"A", "T", "B"}));
    EXPECT_EQ(analysis.getLong("TriggerChannelIndex"), 1);
    EXPECT_EQ(analysis.getLong("MasterChannelIndex"), 2);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path() != output)
            left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
    keloObjectSetCString(kelo_stack::root(), "KELOTmpDir", nullptr, -1, "");
    std::filesystem::remove_all(folder);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kelo_stack::KernelEnvironment);
    return RUN_ALL_TESTS();
}
