// The input checks every Zandrel engine makes before it reads a sample, with
// the channels as the program hands them over (read from files), and the
// peak-valley engine's slice mode run to its end.
#include "e2e_fixture.h"

#include <string>

namespace timedomain_e2e {
namespace {

class Refusals : public EndToEnd {
  protected:
    // A burst history of two bursts, read back from its own file.
    KeloHandle burstChannel() {
        const std::string file = path("bursts.quf");
        KeloHandle c = keloChannelCreate(root(), "BRSHIS", 2);
        EXPECT_NE(c, 0u);
        EXPECT_EQ(keloObjectSetCString(c, "ChanName", nullptr, -1, "Bursts"), 1);
        EXPECT_EQ(keloObjectSetDouble(c, "SampleRate", nullptr, -1, 10.0), 1);
        EXPECT_EQ(keloChannelWriteHeader(c, file.c_str(), "WRITE"), 1);
        const float values[] = {0, 5, 3, 8, 2, 9};
        for (int32_t b = 0; b < 2; ++b) {
            EXPECT_NE(keloChannelAddBurst(c, 10.0 * b, 3, 0), 0);
            EXPECT_EQ(keloChannelSetDataFloat(c, 3, values + 3 * b), 3);
        }
        keloObjectDelete(c);
        const std::vector<KeloHandle> listed = addFile(file);
        EXPECT_EQ(listed.size(), 1u);
        return listed.empty() ? 0 : listed[0];
    }
    // A two-dimensional complex spectrum ("TENSOR", three dimensions).
    KeloHandle tensorChannel() {
        const std::string file = path("tensor.quf");
        KeloHandle c = keloChannelCreate(root(), "TENSOR", 3);
        EXPECT_NE(c, 0u);
        EXPECT_EQ(keloObjectSetCString(c, "ChanName", nullptr, -1, "Spectrum"), 1);
        EXPECT_EQ(keloChannelWriteHeader(c, file.c_str(), "WRITE"), 1);
        const double pairs[] = {1, 0, 0.5, 0.5, 0, 1};
        EXPECT_EQ(keloChannelSetDataDouble(c, 3, pairs), 3);
        keloObjectDelete(c);
        const std::vector<KeloHandle> listed = addFile(file);
        EXPECT_EQ(listed.size(), 1u);
        return listed.empty() ? 0 : listed[0];
    }
};

// Each check an engine makes of its inputs, with its message, before any
// output is written.
TEST_F(Refusals, InputChecksOfEveryEngine) {
    auto a = inputs({{"A", {0, 5, 3, 8, 2}}, {"B", {1, 2, 3, 4}}, {"C", {1, 2, 3, 4, 5}, 20}});
    auto same = inputs({{"D", {1, 2, 3, 4, 5}}, {"E", {2, 3, 4, 5, 6}}});
    // A rainflow histogram: a channel that is not a time history.
    KeloHandle counted = analysis("Rainflow", {a[0]}, path("rf.quf"));
    ASSERT_EQ(run(counted).result, 1);
    const KeloHandle histogram = addFile(path("rf.quf")).at(0);
    ASSERT_NE(text(histogram, "ChanType"), "SEQUENTIAL");
    const KeloHandle tensor = tensorChannel();
    const KeloHandle bursts = burstChannel();

    const std::string points = "All channels must have the same number of points!";
    const std::string rate = "All channels must have the same sample rate!";
    const std::string sequential = "Input channels must be sequential!";
    const std::string tensors = "Input channels must not be tensors!";
    const std::string burstsText = "Input channels have bursts!";
    const struct Case {
        const char* type;
        std::vector<KeloHandle> channels;
        bool slice;
        const std::string& message;
    } cases[] = {
        {"TimeHistory", {a[0], a[1]}, false, points},
        {"TimeHistory", {a[0], a[2]}, false, rate},
        {"TimeHistory", {histogram}, false, sequential},
        {"TimeHistory", {tensor}, false, tensors},
        {"TimeHistory", {bursts, bursts}, false, burstsText},
        {"BurstHistory", {a[0], a[1]}, false, points},
        {"BurstHistory", {a[0], a[2]}, false, rate},
        {"BurstHistory", {histogram}, false, sequential},
        {"BurstHistory", {tensor}, false, tensors},
        {"BurstHistory", {bursts, bursts}, false, burstsText},
        {"PeakValley", {histogram}, false, sequential},
        {"PeakValley", {tensor}, false, tensors},
        {"PeakValley", {a[0], a[1]}, true, points},
        {"PeakValley", {a[0], a[2]}, true, rate},
        {"PeakValleyMatrix", {histogram}, false, sequential},
        {"PeakValleyMatrix", {tensor}, false, tensors},
        {"Rainflow", {histogram}, false, sequential},
        {"Rainflow", {tensor}, false, tensors},
        {"TimeAtLevel", {same[0], a[1]}, false, points},
        {"TimeAtLevel", {a[0], a[2]}, false, rate},
        {"TimeAtLevel", {histogram}, false, sequential},
        {"TimeAtLevel", {tensor}, false, tensors},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + ": " + c.message);
        const std::string out = path("out.quf");
        KeloHandle h = analysis(c.type, c.channels, out);
        // The histories need their trigger before they look at the inputs.
        const std::string type = c.type;
        if (type == "TimeHistory") {
            ASSERT_EQ(keloObjectSetCString(h, "TriggerType", nullptr, -1, "Gate"), 1);
        }
        if (type == "BurstHistory") {
            ASSERT_EQ(keloObjectSetCString(h, "TriggerType", nullptr, -1, "WhenTrue"), 1);
            ASSERT_EQ(keloObjectSetDouble(h, "PreTriggerLength", nullptr, -1, 0.0), 1);
            ASSERT_EQ(keloObjectSetDouble(h, "PostTriggerLength", nullptr, -1, 0.1), 1);
        }
        if (type == "TimeAtLevel") {
            for (std::size_t i = 0; i < c.channels.size(); ++i)
                ASSERT_EQ(
                    keloObjectSetObject(h, "Dimensions", nullptr, int32_t(i), linearBins(0, 10, 2)),
                    1);
        }
        if (c.slice) {
            ASSERT_EQ(keloObjectSetLong(h, "Slice", nullptr, -1, 1), 1);
        }
        const EngineRun r = run(h);
        EXPECT_EQ(r.result, 0);
        EXPECT_NE(r.messages.find("Message=" + c.message + "\n"), std::string::npos) << r.messages;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // The same channels pass where they agree.
    KeloHandle fine = analysis("TimeAtLevel", same, path("tal.quf"));
    for (int32_t i = 0; i < 2; ++i)
        ASSERT_EQ(keloObjectSetObject(fine, "Dimensions", nullptr, i, linearBins(0, 10, 2)), 1);
    EXPECT_EQ(run(fine).result, 1);
}

// An analysis whose root object is gone has no context to run in: every
// engine says so instead of reading through a missing handle.
TEST_F(Refusals, AnalysisWithoutItsRootObject) {
    auto in = inputs({{"A", {0, 5, 3, 8, 2}}});
    for (const char* type : {"TimeHistory", "BurstHistory", "PeakValley", "PeakValleyMatrix",
                             "Rainflow", "TimeAtLevel", "ChannelEdit"}) {
        SCOPED_TRACE(type);
        KeloHandle other = keloObjectNew(root(), "KELO");
        ASSERT_NE(other, 0u);
        KeloHandle a = keloObjectNew(other, (std::string("KELO::Analysis::") + type).c_str());
        ASSERT_NE(a, 0u);
        ASSERT_EQ(keloObjectSetObject(a, "Channels", nullptr, 0, in[0]), 1);
        ASSERT_EQ(keloObjectSetCString(a, "Output", nullptr, -1, path("out.quf").c_str()), 1);
        keloObjectDelete(other);
        ::testing::internal::CaptureStdout();
        const EngineRun r = run(a);
        ::testing::internal::GetCapturedStdout();
        keloObjectDelete(a);
        EXPECT_EQ(r.result, 0);
        EXPECT_NE(r.messages.find("Message=Property \"KeloContext\" is not valid!\n"),
                  std::string::npos)
            << r.messages;
        EXPECT_FALSE(std::filesystem::exists(path("out.quf")));
    }
}

// Slice mode: the reversals of the master channel pick the samples of every
// channel, in one pass.
TEST_F(Refusals, PeakValleySliceTakesEveryChannelAtTheMastersReversals) {
    auto in = inputs({{"A", {0, 5, 3, 8, 2}}, {"B", {4, 1, 6, 6, 0}}});
    const struct {
        int32_t master;
        double hysteresis;
        std::vector<float> a, b;
    } cases[] = {
        // A at 2.5: scans 0, 3 and 4.
        {0, 2.5, {0, 8, 2}, {4, 6, 0}},
        // B at 1: scans 0, 1, 2 (the first of equal maxima) and 4.
        {1, 1.0, {0, 5, 3, 2}, {4, 1, 6, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.master);
        const std::string out = path("slice" + std::to_string(c.master) + ".quf");
        KeloHandle h = analysis("PeakValley", in, out);
        ASSERT_EQ(keloObjectSetLong(h, "Slice", nullptr, -1, 1), 1);
        ASSERT_EQ(keloObjectSetLong(h, "MasterChannelIndex", nullptr, -1, c.master), 1);
        ASSERT_EQ(keloObjectSetDouble(h, "Hysteresis", nullptr, -1, c.hysteresis), 1);
        const EngineRun r = run(h);
        ASSERT_EQ(r.result, 1) << r.messages;
        const std::vector<KeloHandle> result = addFile(out);
        ASSERT_EQ(result.size(), 2u);
        EXPECT_EQ(text(result[0], "DataModeType"), "PEKVAL");
        EXPECT_EQ(values(result[0]), c.a);
        EXPECT_EQ(values(result[1]), c.b);
    }
}

} // namespace
} // namespace timedomain_e2e
