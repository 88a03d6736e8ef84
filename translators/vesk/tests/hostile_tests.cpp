// Damaged and hostile files: every operation answers (a value or its failure
// value with a message) and none crashes, hangs or reads past a buffer. The
// mutation loop runs under the sanitizers in the sanitizer build.
#include "golden_files.h"
#include "quf_builder.h"
#include "test_support.h"

#include <cstdlib>
#include <random>

namespace quftest {
namespace {

using namespace qufbuild;

// Drives every reading operation over every channel of an open file.
void exercise(quf::QufFile& f) {
    int32_t channels = f.GetNumberOfChannels();
    // Channel 0 and, in files of up to eight channels, the number after the last are tried on
    // purpose. The cap keeps a damaged channel count from stretching the run. Results are ignored,
    // so the calls below also run when selecting the channel failed.
    for (int32_t n = 0; n <= std::min(channels, 8) + 1; ++n) {
        f.SetCurrentLogicalChannel(n);
        char text[64];
        int32_t ints[8] = {};
        float a = 0, b = 0;
        double d = 0;
        f.GetChannelName(text, sizeof text);
        f.GetCurrentDataModeType(text, sizeof text);
        f.GetChannelType();
        f.GetCurrentDataMode();
        f.GetTestDateTime(ints);
        int32_t dims = f.GetNoOfDimensions();
        // Dimensions 0 and 8 are both out of range: a channel that claims zero or eight dimensions
        // is refused.
        for (int32_t dim = 0; dim <= 8; ++dim) {
            f.GetUnits(dim, text, sizeof text);
            f.GetLabels(dim, text, sizeof text);
            f.GetBinsInDimension(dim);
            for (int32_t bin : {-1, 0, 1, 2, 1000000})
                for (int32_t kind = 0; kind < 3; ++kind)
                    f.GetBinPosition(bin, dim, kind, &a);
        }
        f.GetNumberOfPoints();
        f.GetSampleRate(&a);
        f.GetBaseTime(&a);
        f.GetAbsoluteMaxMin(&a, &b);
        f.GetUserDefinedMaxMin(&a, &b);
        f.GetOffsetAndScale(&a, &b);
        f.GetChannelBits();
        f.GetCurrentRunAndPhysicalChannel(&ints[0], &ints[1]);
        f.GetKeyWord("DM_ALLChannelKeywords", text, sizeof text);
        f.GetKeyWord("DM_HistType", text, sizeof text);
        f.GetKeyWord("DM_DataType", text, sizeof text);
        f.GetKeyWord("DM_MaxValue.Dim2", text, sizeof text);
        f.GetKeyWord("Anything", text, sizeof text);
        // 700 is more than the 600 points of plainChannel, so a read from its start has to cross
        // from one data record to the next and run out of values.
        std::vector<float> values(700);
        std::vector<double> doubles(64);
        // In plainChannel 511 is the last point of the first record and 512 the first of the
        // second; 100000 and -1 lie outside the channel.
        for (int32_t point : {0, 1, 511, 512, 100000, -1}) {
            f.PositionPointInChannel(point, 0);
            f.Get4ByteScaledBuffer(values.data(), 700);
            f.Get8ByteScaledBuffer(doubles.data(), 64);
            f.GetScaledValue(&d);
            f.GetUnscaledValue(&ints[0]);
            f.IsDiscontinuity();
        }
        // Reads on from the start until nothing comes back. The limit of 200 rounds ends the loop
        // even if a damaged chain keeps delivering.
        if (f.PositionPointInChannel(0, 0))
            for (int i = 0; i < 200 && f.Get4ByteScaledBuffer(values.data(), 700) > 0; ++i) {
            }
        int32_t bins[7] = {};
        for (int32_t mode : {0, 1, 2}) {
            f.SetHistogramReadMode(mode);
            f.GetBinValue(&a, bins, 7);
            bins[0] = 1;
            f.GetBinValue(&a, bins, 7);
            // Restarts the walk for this mode. GetNextBinValue writes into bins, so the next mode
            // begins with the indices this walk left behind.
            f.PositionPointInChannel(0, 0);
            for (int i = 0; i < 50 && f.GetNextBinValue(&a, bins, 7); ++i) {
            }
        }
        f.StackOverflow();
        int32_t bursts = f.GetNumBursts();
        // Asks for burst 0 and, with up to four bursts, for the one after the last.
        for (int32_t i = 0; i <= std::min(bursts, 4) + 1; ++i) {
            f.GetBurstBase(i, &d);
            f.GetBurstPoints(i);
            f.GetBurstPreTriggerLength(i);
        }
        f.EvaluateAbsoluteMaxMin();
        int32_t pairs = f.OpenFastPlot(0.0f, 1000.0f, 50);
        // A pair takes two floats, so 50 pairs need 100. The upper bound keeps a wild answer from
        // a damaged file from turning into a huge allocation.
        if (pairs > 0 && pairs <= 4096) {
            std::vector<float> plot(size_t(2 * pairs));
            f.GetScaledFastPlotBuffer(plot.data(), 2 * pairs);
        }
        // Runs even when opening the plot failed or its pairs were not fetched, so closing without
        // a plot is exercised as well.
        f.CloseFastPlot();
        (void)dims;
    }
    char text[64];
    f.GetKeyWordGeneral("DM_ALLFileKeywords", text, sizeof text);
    f.GetKeyWordGeneral("DM_Operator", text, sizeof text);
    f.GetKeyWordGeneral("DF_SetupFile\\IdenInfo\\Title", text, sizeof text);
    f.GetChannelNumFromChannelName("Chan");
}

// Runs one damaged image at a time through the reader. Survival means that the calls return and
// the bytes on disk stay the same; whether the file opens at all is left to the reader, and the
// messages go back to the caller for closer checks.
class Hostile : public ::testing::Test {
  protected:
    // Opens the image, drives everything, and checks the file was not changed.
    Messages survive(const Image& image, const std::string& what) {
        SCOPED_TRACE(what);
        std::filesystem::path path = dir / "hostile.quf";
        image.write(path);
        Quf q;
        // A refused file skips exercise() but is still closed and compared, since refusing must
        // not change it either.
        if (q->open(path.string()))
            exercise(*q.file);
        q->close(0);
        EXPECT_EQ(readFile(path), image.bytes) << "reading changed the file";
        return q.messages;
    }
    TempDir dir;
};

// An undamaged channel of 600 points in two chained records, 512 and 88.
// DamagedFieldsAreReportedNotFollowed patches it at fixed offsets and expects a file of 3320
// bytes, so a change to its dimensions or records has to be carried over there.
SingleChannel plainChannel() {
    SingleChannel c;
    c.list.mode = c.header.mode = 7;
    c.list.name = "Chan";
    c.header.dims = {Dim{600, 0, 0.5f}, Dim{}};
    DataRecord r1, r2;
    r1.count = 512;
    r1.values = floats(std::vector<float>(512, 1.5f));
    r2.first = 512;
    r2.count = 88;
    r2.values = floats(std::vector<float>(88, -2.0f));
    c.records = {r1, r2};
    return c;
}

TEST_F(Hostile, DamagedFieldsAreReportedNotFollowed) {
    // Absolute offsets in the image plainChannel builds: channel record, channel header, first
    // dimension (584) and first data record (768). The cases below add a field's offset within its
    // record, so data + 60 is byte 828.
    const uint32_t chan = 184, header = 480, dim1 = 480 + 104, data = 480 + 288;
    struct Case {
        const char* what;
        uint32_t at;
        uint32_t value;
        const char* message; // expected among the messages, or null
    } cases[] = {
        {"first channel beyond the end", 88, 0x7FFFFFF0,
         "is cut short: it ends at byte 3320 but its channel list goes on at byte 2147483632"},
        {"channel list points to itself", chan + 8, chan, "loops"},
        {"wrong position word", chan, 999, "position check"},
        {"header offset beyond the end", chan + 104, 0xFFFFFFF0,
         "channel 1 (Chan) has a record at byte 4294967280 that goes past it"},
        {"zero dimensions", header + 56, 0x00200000, "no. of Dimensions"},
        {"eight dimensions", header + 56, 0x00200008, "no. of Dimensions"},
        {"unknown data type", header + 56, 0x01230002, "Data Type set in the Channel"},
        {"huge point count", dim1, 0xFFFFFFFF, nullptr},
        {"data chain loops", data + 8, data, nullptr},
        {"record count beyond its length", data + 60, 0x10000000, "Could not read data"},
        {"first point beyond the total", data + 56, 5000, "First Point in Read Pre Data"},
        {"data record outside the file", chan + 108, 0xFFFFFF00, nullptr},
        {"keyword head beyond the end", chan + 112, 0x7FFFFFFF, nullptr},
        {"stack record beyond the end", chan + 124, 0x7FFFFFFF, nullptr},
        {"mode becomes rainflow", chan + 52, 0x00040002, nullptr},
        {"mode becomes burst", header + 52, 0x00020003, nullptr},
        {"mode becomes remote", header + 52, 0x00650003, nullptr},
        {"mode becomes frame multiplexed", header + 52, 0x00CB0003, nullptr},
        {"mode becomes frame bursts", header + 52, 0x00CA0003, nullptr},
        {"user bins without a record", dim1 + 76, 2, nullptr},
    };
    // Each case starts from a fresh image with one word overwritten, so an expected message can be
    // traced to that field.
    for (const Case& c : cases) {
        Image image = plainChannel().build();
        putU32(image.bytes, c.at, c.value);
        Messages messages = survive(image, c.what);
        if (c.message) {
            EXPECT_TRUE(messages.contains(c.message)) << c.what << "\n" << messages.all();
        }
    }
}

TEST_F(Hostile, HugeCountsInKeywordsBinsAndStacks) {
    SingleChannel c;
    c.list.mode = c.header.mode = 4;
    // Claims 2147483632 bins, while the bin record below has three edges, enough for two.
    Dim bins{0x7FFFFFF0, 0, 1.0f};
    bins.binType = 2;
    c.header.dims = {bins, Dim{}};
    uint32_t at = c.end();
    c.header.dims[0].binRecord = at;
    c.extra.push_back({at, binRecord(at, 1, 4, {0, 1, 2})});
    // 56 bytes plus three edges of 4 bytes. Each record must start where the one before it ends,
    // or the offsets stored in the channel miss it.
    at += 68;
    c.list.firstKeyword = at;
    Bytes keyword = keywordRecord(at, 0, 0, 8, 1, 4, "Key", "Value");
    // Patched before push_back, which stores a copy; a later change to keyword would not reach the
    // image.
    putU32(keyword, 56, 0xFFFFFFF0);
    c.extra.push_back({at, keyword});
    at += uint32_t(keyword.size());
    c.list.stack = at;
    Bytes stack = stackRecord(at, 1, 4, {1, 2, 3});
    // One less than the 16384 that the rainflow test sees refused as too big, in a record that
    // holds just three entries.
    putU32(stack, 60, 16383);
    c.extra.push_back({at, stack});
    survive(c.build(), "huge counts");
}

TEST_F(Hostile, BurstAndFrameDescriptors) {
    SingleChannel burst;
    burst.list.mode = burst.header.mode = 2;
    burst.header.dims = {Dim{100, 0, 1.0f}, Dim{}};
    DataRecord r;
    r.mode = 2;
    r.burst = true;
    r.count = 10;
    r.circularStart = 1000;
    r.values = floats(std::vector<float>(10, 1.0f));
    burst.records = {r};
    survive(burst.build(), "circular start past the values");
    // Puts the circular start right again, so that this image differs only in claiming 11 values
    // where 10 are stored.
    burst.records[0].circularStart = 0;
    burst.records[0].count = 11;
    survive(burst.build(), "more values than slots");

    SingleChannel frame;
    frame.list.mode = frame.header.mode = 201;
    frame.header.dims = {Dim{8, 0, 1.0f}, Dim{}};
    DataRecord f;
    f.mode = 201;
    f.count = 8;
    // All zero but for the first word, so the chunk length is 0 in the first image.
    f.values = Bytes(84, 0);
    putU32(f.values, 0, 200);
    frame.records = {f};
    survive(frame.build(), "frame with chunk length 0");
    // Gives the chunk a length, so the second image gets past the first fault and tests the word
    // at 48 instead.
    putU32(frame.records[0].values, 24, 4);
    putU32(frame.records[0].values, 48, 0xFFFFFFFF);
    survive(frame.build(), "frames past the end of the file");
}

// Mutations of every golden file: bytes flipped, words overwritten with
// boundary values and offsets of other records, and the file cut. A fixed
// seed keeps the run repeatable; the count keeps it short (QUF_FUZZ_ROUNDS
// asks for a longer run).
TEST_F(Hostile, MutatedGoldenFiles) {
    // Text that is not a number reads as 0 and is raised to one round.
    const char* asked = std::getenv("QUF_FUZZ_ROUNDS");
    const int rounds = asked ? std::max(1, std::atoi(asked)) : 60;
    // The variable also sets the seed: 500 means 500 rounds from seed 500, and the same value
    // repeats the same run. All scenarios draw from this one sequence, so a round named in a
    // failure comes back only by running the loop from its start.
    std::mt19937 random(asked ? uint32_t(std::atoi(asked)) : 20240611u);
    const uint32_t interesting[] = {
        0, 1, 2, 7, 56, 184, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 16383, 16384, 0x10000};
    for (const GoldenScenario& scenario : goldenScenarios()) {
        std::filesystem::path path = dir / (scenario.name + ".quf");
        {
            // The block ends the writer's life before the file is read back as the original.
            Quf w;
            ASSERT_EQ(w->create(path.string()), 1);
            scenario.write(*w.file);
        }
        const Bytes original = readFile(path);
        for (int round = 0; round < rounds; ++round) {
            Image image;
            image.bytes = original;
            int changes = 1 + int(random() % 4);
            for (int i = 0; i < changes; ++i) {
                // Drawn from the current size, which an earlier change in this round may have cut
                // down.
                size_t at = random() % image.bytes.size();
                switch (random() % 4) {
                case 0:
                    image.bytes[at] ^= uint8_t(1u << (random() % 8));
                    break;
                case 1:
                    // Rounding down to a multiple of four only moves the word forward in the file,
                    // so this check covers it too. Too near the end, the change is dropped: with
                    // 105 bytes, position 102 is skipped.
                    if (at + 4 <= image.bytes.size())
                        putU32(image.bytes, at & ~size_t(3),
                               interesting[random() % std::size(interesting)]);
                    break;
                case 2: {
                    // The start of a real record makes a believable offset: it can close a chain
                    // into a loop, lead to a record of another kind, or point past the end after a
                    // cut. The scenario needs at least one record for the modulo.
                    const ExpectedRecord& r = scenario.records[random() % scenario.records.size()];
                    if (at + 4 <= image.bytes.size())
                        putU32(image.bytes, at & ~size_t(3), r.at);
                    break;
                }
                default:
                    // At least 100 bytes stay, so the next change still has a position to draw and
                    // never takes a remainder by zero.
                    image.bytes.resize(std::max<size_t>(at, 100));
                    break;
                }
            }
            survive(image, scenario.name + " round " + std::to_string(round));
        }
    }
}

} // namespace
} // namespace quftest
