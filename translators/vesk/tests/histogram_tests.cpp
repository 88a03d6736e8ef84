// Histograms: bin geometry, the bin a cycle falls in, the rainflow residue and
// the unfinished peak-valley cycle counted into the bins.
#include "quf_builder.h"
#include "test_support.h"

namespace quftest {
namespace {

using namespace qufbuild;

// Checks what the reader answers for histogram channels: the edges and middles of bins, the count
// in a bin, and the walk over the bins that hold something. Each test describes a channel in
// memory, builds its image, writes it through file(), opens it and selects channel 1 before
// asking. Counts run from bin 0, below the defined bins, to bin n + 1, above them, so an axis of n
// bins stores n + 2 counts. Rainflow builds on the same fixture and adds a residue.
class Histogram : public ::testing::Test {
  protected:
    std::string file(const Image& image) {
        // A fresh name for each image lets a test write the next file while an earlier reader
        // still has its own open, as the overflow test does.
        std::filesystem::path path = dir / ("h" + std::to_string(++files) + ".quf");
        image.write(path);
        return path.string();
    }
    // A histogram channel of the given mode whose axes all have these edges.
    SingleChannel withUserEdges(uint16_t mode, int axes, const std::vector<float>& counts,
                                const std::vector<float>& edges) {
        SingleChannel c;
        c.list.mode = c.header.mode = mode;
        for (int i = 0; i < axes; ++i) {
            // n + 1 edges bound n bins: {0, 1, 3, 7} gives three, which with the bins below and
            // above takes five counts on one axis, or 5 x 5 = 25 on two.
            Dim d{uint32_t(edges.size() - 1), 0, 1.0f};
            d.binType = 2;
            c.header.dims.push_back(d);
        }
        // The dimension after the bin axes holds the counts, so the header has one dimension more
        // than there are axes.
        c.header.dims.push_back(Dim{});
        DataRecord r;
        r.mode = mode;
        r.count = uint32_t(counts.size());
        r.values = floats(counts);
        c.records = {r};
        // The bin records go behind the data record, one per axis, and each dimension must point
        // at its own. A record takes 56 bytes plus 4 per edge, so with four edges the second
        // starts 72 bytes after the first.
        uint32_t at = c.end();
        for (int i = 0; i < axes; ++i) {
            c.header.dims[size_t(i)].binRecord = at;
            c.extra.push_back({at, binRecord(at, 1, mode, edges)});
            at += uint32_t(56 + 4 * edges.size());
        }
        return c;
    }
    TempDir dir;
    int files = 0;
};

TEST_F(Histogram, EqualBinsExtendBelowAndAboveTheDefinedOnes) {
    SingleChannel c;
    c.list.mode = c.header.mode = 8;
    c.header.dims = {Dim{4, 10.0f, 5.0f}, Dim{}};
    Quf q;
    ASSERT_EQ(q->open(file(c.build())), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    struct Case {
        int32_t bin, kind;
        float value;
    } cases[] = {{1, 0, 10}, {1, 1, 12.5f}, {1, 2, 15}, {0, 0, 5}, {5, 2, 35}, {2, 7, 15}};
    // With four bins of width 5 from 10, bin b starts at 10 + (b - 1) * 5. Kind 0 is the lower
    // edge, 1 the middle and 2 the upper, so bin 5 ends at 30 + 5 = 35. Kind 7 answers like 0: bin
    // 2 gives 15.
    for (const Case& k : cases) {
        float value = -1;
        ASSERT_EQ(q->GetBinPosition(k.bin, 1, k.kind, &value), 1);
        EXPECT_EQ(value, k.value) << k.bin << "/" << k.kind;
    }
    float value;
    EXPECT_EQ(q->GetBinPosition(1, 2, 0, &value), 0) << "the last dimension holds counts";
}

TEST_F(Histogram, UserEdgesAnswerOnlyTheirBins) {
    Quf q;
    ASSERT_EQ(q->open(file(withUserEdges(8, 1, std::vector<float>(5), {0, 1, 3, 7}).build())), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    float value = -1;
    ASSERT_EQ(q->GetBinPosition(2, 1, 0, &value), 1);
    EXPECT_EQ(value, 1.0f);
    ASSERT_EQ(q->GetBinPosition(2, 1, 2, &value), 1);
    EXPECT_EQ(value, 3.0f);
    ASSERT_EQ(q->GetBinPosition(2, 1, 1, &value), 1);
    EXPECT_EQ(value, 2.0f);
    // Bins 4 and 0 hold counts but lie outside the edges, so they have no position. Equal bins
    // differ: there the width carries on past both ends.
    EXPECT_EQ(q->GetBinPosition(4, 1, 0, &value), 0);
    EXPECT_EQ(q->GetBinPosition(0, 1, 0, &value), 0);
}

TEST_F(Histogram, PeakValleyExtraCycleFallsInItsBin) {
    // One bin axis (edges 0, 1, 3, 7): the cycle counts by its range.
    struct Case {
        float peak, valley;
        int32_t bin;
    } cases[] = {{4, 1, 3}, {8, 1, 4}, {1.5f, 1, 1}, {1, 1, 1}, {0.5f, 7.5f, 4}};
    // The ranges are 3, 7, 0.5, 0 and 7, taken without sign, since the last valley is above its
    // peak. A range equal to an edge belongs to the bin above it: 3 falls in bin 3 (3 to 7), and 7
    // in bin 4, past the last edge.
    for (const Case& k : cases) {
        std::vector<float> stored = {0, 0, 0, 0, 0, k.peak, k.valley};
        SingleChannel c = withUserEdges(5, 1, stored, {0, 1, 3, 7});
        // withUserEdges counted all seven floats. Only the five bins may count as values, which
        // leaves the last two as the unfinished cycle.
        c.records[0].count = 5;
        Quf q;
        ASSERT_EQ(q->open(file(c.build())), 1);
        ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
        for (int32_t bin = 0; bin <= 4; ++bin) {
            float value = -1;
            int32_t at[] = {bin};
            ASSERT_EQ(q->GetBinValue(&value, at, 1), 1);
            EXPECT_EQ(value, bin == k.bin ? 1.0f : 0.0f)
                << k.peak << "," << k.valley << " bin " << bin;
        }
    }
}

TEST_F(Histogram, FromToCycleOnTwoAxes) {
    // Two axes, cycles stored as From/To: (-1, 3) is below the first edge on
    // axis 1 and in bin 3 on axis 2.
    std::vector<float> stored(25, 0);
    stored.push_back(-1);
    stored.push_back(3);
    SingleChannel c = withUserEdges(5, 2, stored, {0, 1, 3, 7});
    c.records[0].count = 25;
    // This flag says the pair is stored as From and To, which the DM_HistType keyword then reports
    // as PVM_ToFrom.
    c.records[0].flags = 2;
    Quf q;
    ASSERT_EQ(q->open(file(c.build())), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    char type[32];
    ASSERT_EQ(q->GetKeyWord("DM_HistType", type, sizeof type), 1);
    EXPECT_STREQ(type, "PVM_ToFrom");
    float value = -1;
    // Axis 1 comes first: -1 is below edge 0, hence bin 0, and 3 sits on an edge, hence the bin
    // that starts there.
    int32_t bins[] = {0, 3};
    ASSERT_EQ(q->GetBinValue(&value, bins, 2), 1);
    EXPECT_EQ(value, 1.0f);
    bins[1] = 2;
    ASSERT_EQ(q->GetBinValue(&value, bins, 2), 1);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(q->GetBinValue(&value, bins, 1), 0) << "two axes need two bins";
}

TEST_F(Histogram, PeakValleyCycleMarks) {
    // Both above 1e20: no cycle. Outside +-1e20 otherwise: refused.
    for (auto [peak, valley, answers] : {std::tuple{2e20f, 3e20f, 1}, {2e20f, 1.0f, 0}}) {
        std::vector<float> stored = {0, 0, 0, 0, 0, peak, valley};
        SingleChannel c = withUserEdges(5, 1, stored, {0, 1, 3, 7});
        c.records[0].count = 5;
        Quf q;
        ASSERT_EQ(q->open(file(c.build())), 1);
        ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
        // Starting from -1 shows that, when the marks mean no cycle, the call still stores the
        // bin's own count of 0.
        float value = -1;
        int32_t bin[] = {2};
        EXPECT_EQ(q->GetBinValue(&value, bin, 1), answers);
        if (!answers)
            EXPECT_TRUE(q.messages.contains("LoadPVCycle\n\nPV Cycle is not valid"));
        else
            EXPECT_EQ(value, 0.0f);
    }
    // A last record without room for the cycle simply has none.
    SingleChannel plain = withUserEdges(5, 1, {0, 4, 0, 0, 0}, {0, 1, 3, 7});
    Quf q;
    ASSERT_EQ(q->open(file(plain.build())), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    float value = -1;
    int32_t bin[] = {1};
    ASSERT_EQ(q->GetBinValue(&value, bin, 1), 1);
    EXPECT_EQ(value, 4.0f);
    EXPECT_TRUE(q.messages.list.empty()) << q.messages.all();
}

// Adds channels with a rainflow residue, whose cycles the reader counts on top of the stored bins
// unless a read mode says otherwise.
class Rainflow : public Histogram {
  protected:
    // Four equal bins of width 1 from 0, stored count 2 in bin 3, and the
    // residue 1, 5, 2, 4, 3 (cycles 2-4 in bin 3 and 5-1 in bin 5).
    std::string rainflowFile(uint32_t stackFlags = 0, size_t stackSize = 0) {
        SingleChannel c;
        c.list.mode = c.header.mode = 4;
        c.header.dims = {Dim{4, 0, 1.0f}, Dim{}};
        DataRecord r;
        r.mode = 4;
        r.count = 6;
        r.values = floats({0, 0, 0, 2, 0, 0});
        c.records = {r};
        std::vector<float> stack = {1, 5, 2, 4, 3};
        // A size other than 0 swaps the residue for that many equal values, for the test that is
        // after the length alone.
        if (stackSize)
            stack.assign(stackSize, 1.0f);
        c.list.stack = c.end();
        c.extra = {{c.end(), stackRecord(c.end(), 1, 4, stack, stackFlags)}};
        return file(c.build());
    }
    float bin(Quf& q, int32_t b) {
        float value = -1;
        int32_t at[] = {b};
        EXPECT_EQ(q->GetBinValue(&value, at, 1), 1) << q.messages.all();
        return value;
    }
};

TEST_F(Rainflow, ReadModesChooseStoredCountsResidueOrBoth) {
    Quf q;
    ASSERT_EQ(q->open(rainflowFile()), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    // Cycle 2-4 has range 2 and lands in bin 3 (2 to 3) beside the stored 2, making 3. Cycle 5-1
    // has range 4, the upper end of the last bin, and so lands in bin 5.
    EXPECT_EQ(bin(q, 3), 3.0f);
    EXPECT_EQ(bin(q, 5), 1.0f);
    ASSERT_EQ(q->SetHistogramReadMode(1), 1);
    EXPECT_EQ(bin(q, 3), 2.0f);
    EXPECT_EQ(bin(q, 5), 0.0f);
    ASSERT_EQ(q->SetHistogramReadMode(2), 1);
    EXPECT_EQ(bin(q, 3), 1.0f);
    // The walk of the residue alone finds the two cycles.
    float value = 0;
    // The mode is still residue only. The walk writes the index of the bin it stops at and passes
    // over empty ones, so it goes from 3 to 5 and then answers 0.
    int32_t at[1] = {-1};
    ASSERT_EQ(q->PositionPointInChannel(0, 0), 1);
    ASSERT_EQ(q->GetNextBinValue(&value, at, 1), 1);
    EXPECT_EQ(at[0], 3);
    ASSERT_EQ(q->GetNextBinValue(&value, at, 1), 1);
    EXPECT_EQ(at[0], 5);
    EXPECT_EQ(q->GetNextBinValue(&value, at, 1), 0);
    // Selecting the channel again reads both.
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(bin(q, 3), 3.0f);
    EXPECT_EQ(q->StackOverflow(), 0);
}

TEST_F(Rainflow, OverflowFlagAndAStackTooBigToRead) {
    Quf overflowed;
    ASSERT_EQ(overflowed->open(rainflowFile(4)), 1);
    ASSERT_EQ(overflowed->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(overflowed->StackOverflow(), 1);

    Quf big;
    ASSERT_EQ(big->open(rainflowFile(0, 16384)), 1);
    ASSERT_EQ(big->SetCurrentLogicalChannel(1), 1);
    float value;
    int32_t at[] = {3};
    // The order matters: the first read meets the oversized stack and fails, and the next one
    // finds the residue given up and returns just the stored 2.
    EXPECT_EQ(big->GetBinValue(&value, at, 1), 0);
    EXPECT_TRUE(big.messages.contains("Rainflow stack is too big\nSize 16384."));
    // From then on the histogram reads without its residue.
    ASSERT_EQ(big->GetBinValue(&value, at, 1), 1);
    EXPECT_EQ(value, 2.0f);
    EXPECT_EQ(big->GetNumberOfPoints(), 0);
}

TEST_F(Histogram, WalkOfAnEmptyHistogramEndsAtOnce) {
    SingleChannel c;
    c.list.mode = c.header.mode = 8;
    c.header.dims = {Dim{10, 0, 1.0f}, Dim{}};
    DataRecord r;
    r.mode = 8;
    // Ten bins plus the ones below and above. All are 0, so the walk has nowhere to stop, and
    // reaching its end gives no message.
    r.count = 12;
    r.values = floats(std::vector<float>(12, 0.0f));
    c.records = {r};
    Quf q;
    ASSERT_EQ(q->open(file(c.build())), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    float value = -1;
    int32_t at[] = {0};
    EXPECT_EQ(q->GetNextBinValue(&value, at, 1), 0);
    EXPECT_TRUE(q.messages.list.empty()) << q.messages.all();
}

} // namespace
} // namespace quftest
