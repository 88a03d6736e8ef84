// A channel appended to a file that is no longer being written (written
// earlier, or closed in this run) joins the channels already there, in every
// format that writes files; the file is replaced only once it is whole.
#include <cmath>
#include <map>

#include "kelo_stack.h"
#include "output_fixture.h"

namespace output_files {
namespace {

std::vector<float> ramp(float start, float step, std::size_t n) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = start + step * float(i);
    return v;
}

class Append : public OutputFiles {
  protected:
    // Writes one channel with the mode given and lets the kernel finish the file.
    bool writeChannel(const std::string& file, const char* name, const std::vector<float>& values,
                      const char* mode) {
        KeloHandle c = kelo_stack::newHistory(name, 50, [](bool, const std::string&) {});
        bool ok = keloChannelWriteHeader(c, file.c_str(), mode) == 1 &&
                  kelo_stack::writeFloats(c, values, 1000);
        keloObjectDelete(c);
        closeOutputFiles();
        return ok;
    }
};

TEST_F(Append, AChannelJoinsAFileClosedEarlierInEveryFormat) {
    // WAV keeps one length for all channels; RPC whole frames of 1024 points.
    const std::size_t n = 2048;
    const std::vector<float> first = ramp(-10, 0.01f, n), second = ramp(5, -0.003f, n);
    for (const char* extension : {".quf", ".txt", ".wav", ".mat", ".rsp"}) {
        SCOPED_TRACE(extension);
        const std::string file = path(std::string("both") + extension);
        ASSERT_TRUE(writeChannel(file, "First", first, "WRITE"));
        ASSERT_TRUE(writeChannel(file, "Second", second, "APPEND"));
        std::vector<KeloHandle> channels = addFile(file);
        ASSERT_EQ(channels.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            const std::vector<float>& want = k == 0 ? first : second;
            std::vector<double> have = values(channels[k]);
            ASSERT_EQ(have.size(), want.size()) << "channel " << k + 1;
            // WAV gives its samples back as they are stored: the first channel
            // is copied as it was read, the second has full scale at its own
            // largest magnitude.
            double largest = 0;
            for (float v : want)
                largest = std::max(largest, double(std::fabs(v)));
            const double scale = std::string(extension) == ".wav" ? largest / 32767 : 1.0;
            const double tolerance =
                std::string(extension) == ".wav" || std::string(extension) == ".rsp" ? 10.0 / 32000
                                                                                     : 1e-5;
            for (std::size_t i = 0; i < want.size(); i += 7)
                ASSERT_NEAR(have[i] * scale, want[i], tolerance) << "channel " << k + 1 << " " << i;
        }
        // Nothing of the work is left beside the file.
        int entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            entries += entry.path().filename().string().rfind(".append", 0) == 0;
        EXPECT_EQ(entries, 0);
    }
}

// Every nonzero bin of a histogram channel, by its two indices.
std::map<std::pair<int32_t, int32_t>, double> binsOf(KeloHandle channel) {
    std::map<std::pair<int32_t, int32_t>, double> bins;
    double value = 0;
    int32_t at[1] = {0};
    for (int guard = 0; guard < 100000 && keloChannelGetNextBinValue(channel, &value, at, 1) == 1;
         ++guard)
        bins[{at[0], 0}] += value;
    return bins;
}

// A rainflow matrix with its residue and a channel of bursts are copied whole.
TEST_F(Append, HistogramsResiduesAndBurstsAreCopiedWhole) {
    std::vector<float> signal(3000);
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = float(30 * std::sin(double(i) * 0.05) + 10 * std::sin(double(i) * 0.31));
    auto in = inputs({{"Load", signal, 100}});
    const std::string file = path("mixed.quf");
    KeloHandle rainflow = analysis("Rainflow", {in[0]}, file);
    set(rainflow, "MatrixType", "RangeOnly");
    KeloHandle axis = 0;
    ASSERT_EQ(keloObjectGetObject(rainflow, "Dimensions", nullptr, 0, &axis), 1);
    set(axis, "LowerBound", 0.0);
    set(axis, "UpperBound", 100.0);
    set(axis, "NumBins", int32_t(20));
    EngineRun r = run(rainflow);
    ASSERT_EQ(r.result, 1) << r.messages;
    closeOutputFiles();
    std::vector<KeloHandle> before = addFile(file);
    ASSERT_EQ(before.size(), 1u);
    const auto bins = binsOf(before[0]);
    const std::vector<double> residue = values(before[0]);
    ASSERT_FALSE(bins.empty());

    // Two bursts, appended as a program's script would write them.
    KeloHandle bursts = kelo_stack::newHistory("Bursts", 100, [](bool, const std::string&) {});
    ASSERT_EQ(keloChannelWriteHeader(bursts, file.c_str(), "APPEND"), 1);
    ASSERT_NE(keloChannelAddBurst(bursts, 1.0, 100, 10), 0);
    EXPECT_TRUE(kelo_stack::writeFloats(bursts, ramp(0, 1, 100), 64));
    ASSERT_NE(keloChannelAddBurst(bursts, 7.5, 50, 0), 0);
    EXPECT_TRUE(kelo_stack::writeFloats(bursts, ramp(-1, -1, 50), 64));
    keloObjectDelete(bursts);
    closeOutputFiles();

    KeloHandle c = analysis("Filter", {in[0]}, file);
    set(c, "Order", int32_t(2));
    set(c, "Cutoff1", 0.3);
    set(c, "Append", int32_t(1));
    r = run(c);
    ASSERT_EQ(r.result, 1) << r.messages;
    closeOutputFiles();

    std::vector<KeloHandle> after = addFile(file);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(binsOf(after[0]), bins);
    EXPECT_EQ(values(after[0]), residue);
    ASSERT_EQ(number(after[1], "NumBursts"), 2);
    EXPECT_EQ(number(after[1], "BurstPoints", 1), 50);
    // The file keeps burst bases in single precision.
    EXPECT_FLOAT_EQ(real(after[1], "BurstBase", 1), 7.5);
    EXPECT_EQ(number(after[1], "BurstPreTriggerLength", 0), 10);
    std::vector<double> expected;
    for (float v : ramp(0, 1, 100))
        expected.push_back(v);
    for (float v : ramp(-1, -1, 50))
        expected.push_back(v);
    EXPECT_EQ(values(after[1]), expected);
    EXPECT_EQ(number(after[2], "NumPoints"), 3000);
}

// A Tolva file holds one channel: the values of a second are refused, and
// the file keeps its own channel as it was.
TEST_F(Append, AFormatOfOneChannelRefusesTheValuesOfASecond) {
    const std::string file = path("one.dac");
    const std::vector<float> first = ramp(0, 1, 100);
    ASSERT_TRUE(writeChannel(file, "First", first, "WRITE"));
    // The kernel's refusal reaches the writer as a failed block.
    EXPECT_FALSE(writeChannel(file, "Second", ramp(0, 2, 100), "APPEND"));
    std::vector<KeloHandle> channels = addFile(file);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(values(channels[0]), std::vector<double>(first.begin(), first.end()));
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        EXPECT_NE(entry.path().filename().string().rfind(".append", 0), 0u) << entry.path();
}

TEST_F(Append, AnAnalysisAddsItsResultToAnExistingOutputFile) {
    auto in = inputs({{"Load", ramp(0, 0.5f, 4000), 100}});
    const std::string file = path("results.txt");
    KeloHandle a = analysis("Filter", in, file);
    set(a, "Order", int32_t(2));
    set(a, "Cutoff1", 0.3);
    EngineRun r = run(a);
    ASSERT_EQ(r.result, 1) << r.messages;
    closeOutputFiles();
    KeloHandle b = analysis("Filter", in, file);
    set(b, "Order", int32_t(4));
    set(b, "Cutoff1", 0.1);
    set(b, "Append", int32_t(1));
    r = run(b);
    ASSERT_EQ(r.result, 1) << r.messages;
    closeOutputFiles();
    std::vector<KeloHandle> channels = addFile(file);
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(number(channels[0], "NumPoints"), 4000);
    EXPECT_EQ(values(channels[0]).size(), 4000u);
    EXPECT_EQ(number(channels[1], "NumPoints"), 4000);
    EXPECT_EQ(values(channels[1]).size(), 4000u);
}

} // namespace
} // namespace output_files

namespace output_files {
namespace {

// The ASCII header is written at the first value and again at the close; one
// larger than the writer's output buffer is still replaced whole.
TEST_F(OutputFiles, AnAsciiHeaderLargerThanTheOutputBufferIsWrittenAgainWhole) {
    const std::string file = path("large.txt");
    KeloHandle c = kelo_stack::newHistory("Wide", 10, [](bool, const std::string&) {});
    KeloHandle keywords = 0;
    ASSERT_EQ(keloObjectGetObject(c, "AllChannelKeywords", nullptr, -1, &keywords), 1);
    const std::string value(3000, 'k');
    for (int k = 0; k < 500; ++k)
        set(keywords, ("Key" + std::to_string(k)).c_str(), value.c_str());
    ASSERT_EQ(keloChannelWriteHeader(c, file.c_str(), "WRITE"), 1);
    std::vector<float> ramp(5000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i);
    ASSERT_TRUE(kelo_stack::writeFloats(c, ramp, 1000));
    // Known only now: the header changes at the close.
    set(dimension(c, 1), "MaxValue", 4999.0);
    set(dimension(c, 1), "MinValue", 0.0);
    keloObjectDelete(c);
    closeOutputFiles();
    std::vector<KeloHandle> back = addFile(file);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(values(back[0]), std::vector<double>(ramp.begin(), ramp.end()));
    EXPECT_EQ(real(dimension(back[0], 1), "MaxValue"), 4999.0);
    // Every keyword comes back, though their list is longer than one buffer.
    EXPECT_EQ(kelo_stack::keyword(back[0], "Key0", kelo_stack::ignore), value);
    EXPECT_EQ(kelo_stack::keyword(back[0], "Key499", kelo_stack::ignore), value);
}

} // namespace
} // namespace output_files
