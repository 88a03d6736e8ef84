// Rainflow, peak-valley matrix and time at level through the whole stack:
// worked examples, signals long enough to cross the engines' 10000-value
// blocks checked against counters written here, and cancelling.
#include <algorithm>
#include <cmath>
#include <vector>

#include "cycle_matrix.h"
#include "e2e_fixture.h"
#include "rainflow.h"
#include "reversal_detector.h"

namespace timedomain_e2e {
namespace {

// Keeps the slots that hold a count: the rainflow engine also writes the zeros.
BinCounts nonzero(const BinCounts& counts) {
    BinCounts kept;
    for (const auto& [address, value] : counts)
        if (value != 0)
            kept[address] = value;
    return kept;
}

// Slot of x over width-1 bins starting at start: 0 below, N + 1 from the top edge.
int32_t unitSlot(double x, double start, int32_t numBins) {
    if (x < start)
        return 0;
    return static_cast<int32_t>(std::min<double>(numBins + 1, 1 + std::floor(x - start)));
}

// Rainflow counting as ASTM E1049 5.4.4 describes it, on reversals: full
// cycles (their ranges) and half cycles (theirs).
struct AstmCount {
    std::vector<double> full;
    std::vector<double> half;
};
AstmCount astmRainflow(const std::vector<double>& reversals) {
    AstmCount out;
    std::vector<double> stack;
    for (double point : reversals) {
        stack.push_back(point);
        while (stack.size() >= 3) {
            const size_t n = stack.size();
            const double x = std::fabs(stack[n - 1] - stack[n - 2]);
            const double y = std::fabs(stack[n - 2] - stack[n - 3]);
            if (x < y)
                break;
            if (n == 3) { // Y holds the starting point: half a cycle, the start goes
                out.half.push_back(y);
                stack.erase(stack.begin());
            } else {
                out.full.push_back(y);
                stack.erase(stack.end() - 3, stack.end() - 1);
            }
        }
    }
    for (size_t i = 1; i < stack.size(); ++i)
        out.half.push_back(std::fabs(stack[i] - stack[i - 1]));
    return out;
}

class Histograms : public EndToEnd {
  protected:
    // Sets the analysis's own bin layout (Dimensions[0]) to linear bins.
    void setMatrix(KeloHandle a, const char* type, double lower, double upper, int32_t n,
                   double hysteresis = 0) {
        ASSERT_EQ(keloObjectSetCString(a, "MatrixType", nullptr, -1, type), 1);
        ASSERT_EQ(keloObjectSetDouble(a, "Hysteresis", nullptr, -1, hysteresis), 1);
        KeloHandle d = 0;
        ASSERT_EQ(keloObjectGetObject(a, "Dimensions", nullptr, 0, &d), 1);
        ASSERT_EQ(keloObjectSetDouble(d, "LowerBound", nullptr, -1, lower), 1);
        ASSERT_EQ(keloObjectSetDouble(d, "UpperBound", nullptr, -1, upper), 1);
        ASSERT_EQ(keloObjectSetLong(d, "NumBins", nullptr, -1, n), 1);
    }
    KeloHandle only(const std::string& file) {
        std::vector<KeloHandle> out = addFile(file);
        EXPECT_EQ(out.size(), 1u) << file;
        return out.empty() ? 0 : out[0];
    }
};

TEST_F(Histograms, RainflowWorkedExample) {
    auto in = inputs({{"Strain", {0, 10, 2, 8, 1, 9}}});
    KeloHandle a = analysis("Rainflow", in, path("rf.quf"));
    setMatrix(a, "RangeOnly", 0, 10, 10);
    EngineRun r = run(a);
    ASSERT_EQ(r.result, 1) << r.messages;

    KeloHandle out = only(path("rf.quf"));
    ASSERT_NE(out, 0u);
    EXPECT_EQ(text(out, "DataModeType"), "RANFLW");
    EXPECT_EQ(text(out, "ChanName"), "Strain");
    EXPECT_EQ(text(dimension(out, 0), "AxisLabel"), "Range");
    EXPECT_EQ(text(dimension(out, 0), "AxisUnits"), "MPa");
    // Slot 7 is [6, 7), as its header says.
    EXPECT_EQ(real(dimension(out, 0), "LowerBinLimits", 7), 6.0);
    EXPECT_EQ(real(dimension(out, 0), "UpperBinLimits", 7), 7.0);
    EXPECT_EQ(nonzero(bins(out, 1)), (BinCounts{{{7}, 1}}));
    EXPECT_EQ(values(out), (std::vector<float>{0, 10, 1, 9}));
}

TEST_F(Histograms, PeakValleyMatrixWorkedExamples) {
    // Reversals of 0, 5, 3, 8, 2 at hysteresis 1 are all five samples.
    struct Case {
        const char* type;
        BinCounts expected;
    };
    const std::vector<Case> cases{
        // Ranges 5, 2, 5, 6.
        {"RangeOnly", {{{6}, 2}, {{3}, 1}, {{7}, 1}}},
        // From the earlier value to the later one: (0,5) (5,3) (3,8) (8,2).
        {"ToFrom", {{{1, 6}, 1}, {{6, 4}, 1}, {{4, 9}, 1}, {{9, 3}, 1}}},
        // Range and mean: (5, 2.5) (2, 4) (5, 5.5) (6, 5).
        {"RangeMean", {{{6, 3}, 1}, {{3, 5}, 1}, {{6, 6}, 1}, {{7, 6}, 1}}},
    };
    auto in = inputs({{"Load", {0, 5, 3, 8, 2}}});
    for (const Case& c : cases) {
        const std::string file = path(std::string("pvm-") + c.type + ".quf");
        KeloHandle a = analysis("PeakValleyMatrix", in, file);
        setMatrix(a, c.type, 0, 10, 10, 1.0);
        EngineRun r = run(a);
        ASSERT_EQ(r.result, 1) << c.type << r.messages;
        KeloHandle out = only(file);
        ASSERT_NE(out, 0u);
        EXPECT_EQ(text(out, "DataModeType"), "PVMATR");
        const int32_t indices = std::string(c.type) == "RangeOnly" ? 1 : 2;
        EXPECT_EQ(bins(out, indices), c.expected) << c.type;
    }
}

TEST_F(Histograms, HistogramTypeReachesTheFile) {
    struct Case {
        const char* analysis;
        const char* matrixType;
        const char* histogramType;
    };
    const std::vector<Case> cases{
        {"Rainflow", "RangeOnly", "RF_RangeOnly"},
        {"Rainflow", "ToFrom", "RF_ToFrom"},
        {"PeakValleyMatrix", "RangeMean", "PVM_RangeMean"},
        {"TimeAtLevel", nullptr, "TAL"},
    };
    auto in = inputs({{"Load", {0, 5, 3, 8, 2}}});
    for (const Case& c : cases) {
        const std::string file = path(std::string(c.histogramType) + ".quf");
        KeloHandle a = analysis(c.analysis, in, file);
        if (c.matrixType) {
            setMatrix(a, c.matrixType, 0, 10, 10);
        } else {
            ASSERT_EQ(keloObjectSetObject(a, "Dimensions", nullptr, 0, linearBins(0, 10, 2)), 1);
        }
        EngineRun r = run(a);
        ASSERT_EQ(r.result, 1) << r.messages;
        KeloHandle out = only(file);
        ASSERT_NE(out, 0u);
        EXPECT_EQ(text(out, "HistogramType"), c.histogramType);
    }
}

TEST_F(Histograms, RandomSignalsAgreeWithAnAstmCounterAcrossBlocks) {
    // 25000 samples: the engines read three blocks, and reversals are
    // confirmed in the block after their sample. Bins of width 1 keep the
    // reference's slot arithmetic exact.
    for (unsigned seed : {3u, 17u}) {
        std::vector<float> signal = randomWalk(25000, seed);
        auto in = inputs({{"Walk", signal}});
        const std::vector<double> reversals = reversalsOf(signal);
        const AstmCount astm = astmRainflow(reversals);

        const std::string rfFile = path("rf" + std::to_string(seed) + ".quf");
        KeloHandle rf = analysis("Rainflow", in, rfFile);
        setMatrix(rf, "RangeOnly", -128, 128, 256);
        EngineRun r = run(rf);
        ASSERT_EQ(r.result, 1) << r.messages;
        KeloHandle out = only(rfFile);
        ASSERT_NE(out, 0u);

        BinCounts expected;
        for (double range : astm.full)
            expected[{unitSlot(range, 0, 256)}] += 1;
        EXPECT_EQ(nonzero(bins(out, 1)), expected) << "seed " << seed;
        // The residue holds the reversals of the half cycles.
        std::vector<float> residue = values(out);
        std::vector<double> halves;
        for (size_t i = 1; i < residue.size(); ++i)
            halves.push_back(std::fabs(double(residue[i]) - double(residue[i - 1])));
        std::vector<double> astmHalves = astm.half;
        std::sort(halves.begin(), halves.end());
        std::sort(astmHalves.begin(), astmHalves.end());
        EXPECT_EQ(halves, astmHalves) << "seed " << seed;
        EXPECT_EQ(2 * astm.full.size() + astm.half.size(), reversals.size() - 1);

        // The peak-valley matrix counts every pair of consecutive reversals.
        const std::string pvmFile = path("pvm" + std::to_string(seed) + ".quf");
        KeloHandle pvm = analysis("PeakValleyMatrix", in, pvmFile);
        setMatrix(pvm, "ToFrom", -128, 128, 256);
        r = run(pvm);
        ASSERT_EQ(r.result, 1) << r.messages;
        out = only(pvmFile);
        ASSERT_NE(out, 0u);
        BinCounts pairs;
        for (size_t i = 1; i < reversals.size(); ++i)
            pairs[{unitSlot(reversals[i - 1], -128, 256), unitSlot(reversals[i], -128, 256)}] += 1;
        EXPECT_EQ(bins(out, 2), pairs) << "seed " << seed;
    }
}

TEST_F(Histograms, EnginesCountAsTheCoreDoesBlockByBlock) {
    // Through the stack the engines must give what the core classes give
    // (those the counting fingerprints pin) over the same blocks: every slot
    // and the residue, for 123,457 samples (many blocks and a short last
    // one). The rounded walk has plateaus and repeated values, where the
    // order of closing decides the from-to slots.
    std::vector<float> walk = randomWalk(123457, 11);
    std::vector<float> rounded = walk;
    for (float& v : rounded)
        v = std::round(v / 4) * 4;
    auto in = inputs({{"Walk", walk}, {"Rounded", rounded}});
    const std::vector<float>* signals[] = {&walk, &rounded};
    constexpr int32_t kBlock = 10000; // as the engines read
    int files = 0;
    for (const char* type : {"Rainflow", "PeakValleyMatrix"})
        for (const char* matrixType : {"RangeOnly", "RangeMean", "ToFrom"})
            for (double hysteresis : {0.0, 2.5}) {
                const std::string file = path("core" + std::to_string(files++) + ".quf");
                KeloHandle a = analysis(type, in, file);
                setMatrix(a, matrixType, -300, 300, 60, hysteresis);
                EngineRun r = run(a);
                ASSERT_EQ(r.result, 1) << r.messages;
                std::vector<KeloHandle> out = addFile(file);
                ASSERT_EQ(out.size(), 2u);
                const bool rainflow = std::string(type) == "Rainflow";
                timedomain::MatrixBins layout;
                layout.lowerBound = -300;
                layout.upperBound = 300;
                layout.numBins = 60;
                for (size_t c = 0; c < 2; ++c) {
                    const std::vector<float>& x = *signals[c];
                    timedomain::CycleMatrix matrix(timedomain::matrixTypeFromName(matrixType),
                                                   layout);
                    timedomain::RainflowCounter counter(matrix);
                    timedomain::ReversalPairCounter pairs(matrix);
                    timedomain::ReversalDetector detector;
                    for (size_t at = 0; at < x.size(); at += kBlock) {
                        const auto n =
                            static_cast<int32_t>(std::min<size_t>(kBlock, x.size() - at));
                        detector.process(x.data() + at, n, hysteresis, at + n == x.size());
                        if (rainflow)
                            counter.pushReversals(detector.reversals());
                        else
                            pairs.add(detector.reversals());
                    }
                    const int32_t indices = matrix.kind() - 1;
                    BinCounts expected;
                    for (int32_t column = 0; column < matrix.first().slotCount(); ++column)
                        for (int32_t row = 0; row < matrix.rowCount(); ++row) {
                            const int32_t count = matrix.count(column, row);
                            std::vector<int32_t> address{column};
                            if (indices == 2)
                                address.push_back(row);
                            if (count != 0)
                                expected[address] = count;
                        }
                    const std::string what = std::string(type) + " " + matrixType + " hysteresis " +
                                             std::to_string(hysteresis) + " channel " +
                                             std::to_string(c);
                    EXPECT_EQ(nonzero(bins(out[c], indices)), expected) << what;
                    if (rainflow) {
                        const std::vector<double>& residue = counter.residue();
                        EXPECT_EQ(values(out[c]),
                                  std::vector<float>(residue.begin(), residue.end()))
                            << what;
                    }
                }
            }
}

TEST_F(Histograms, TimeAtLevelBinIndexTables) {
    // Two channels, 2 bins from 0 to 10 each: (3, 7) is index (1, 2), (10, -1)
    // is (3, 0); (5, 5) sits on an edge and counts in the upper bin.
    auto in = inputs({{"A", {3, 10, 3, 5}}, {"B", {7, -1, 7, 5}}});
    KeloHandle a = analysis("TimeAtLevel", in, path("tal.quf"));
    ASSERT_EQ(keloObjectSetObject(a, "Dimensions", nullptr, 0, linearBins(0, 10, 2)), 1);
    ASSERT_EQ(keloObjectSetObject(a, "Dimensions", nullptr, 1, linearBins(0, 10, 2)), 1);
    EngineRun r = run(a);
    ASSERT_EQ(r.result, 1) << r.messages;
    KeloHandle out = only(path("tal.quf"));
    ASSERT_NE(out, 0u);
    EXPECT_EQ(text(out, "DataModeType"), "TIMLEV");
    EXPECT_EQ(text(dimension(out, 0), "AxisLabel"), "A");
    EXPECT_EQ(text(dimension(out, 1), "AxisLabel"), "B");
    EXPECT_EQ(text(dimension(out, 2), "AxisLabel"), "Counts");
    EXPECT_EQ(bins(out, 2), (BinCounts{{{1, 2}, 2}, {{3, 0}, 1}, {{2, 2}, 1}}));

    // User bins with edges 0, 1, 5, 10: under- and overflow on both sides.
    const std::vector<float> x{-1, 0, 0.5f, 1, 4.99f, 5, 10, 11};
    auto user = inputs({{"U", x}});
    KeloHandle b = analysis("TimeAtLevel", user, path("user.quf"));
    ASSERT_EQ(keloObjectSetObject(b, "Dimensions", nullptr, 0, userBins({0, 1, 5, 10})), 1);
    r = run(b);
    ASSERT_EQ(r.result, 1) << r.messages;
    out = only(path("user.quf"));
    ASSERT_NE(out, 0u);
    EXPECT_EQ(number(dimension(out, 0), "NumBins"), 3);
    EXPECT_EQ(real(dimension(out, 0), "LowerBinLimits", 2), 1.0);
    EXPECT_EQ(real(dimension(out, 0), "UpperBinLimits", 2), 5.0);
    EXPECT_EQ(bins(out, 1), (BinCounts{{{0}, 1}, {{1}, 2}, {{2}, 2}, {{3}, 1}, {{4}, 2}}));
}

TEST_F(Histograms, TimeAtLevelCountsEverySampleOfLongChannels) {
    // 23456 samples in blocks of 1000 against a count made here.
    std::vector<float> a = randomWalk(23456, 5), b = randomWalk(23456, 6);
    auto in = inputs({{"A", a}, {"B", b}});
    KeloHandle t = analysis("TimeAtLevel", in, path("tal.quf"));
    ASSERT_EQ(keloObjectSetObject(t, "Dimensions", nullptr, 0, linearBins(-100, 100, 200)), 1);
    ASSERT_EQ(keloObjectSetObject(t, "Dimensions", nullptr, 1, linearBins(-100, 100, 200)), 1);
    EngineRun r = run(t);
    ASSERT_EQ(r.result, 1) << r.messages;
    BinCounts expected;
    for (size_t i = 0; i < a.size(); ++i)
        expected[{unitSlot(a[i], -100, 200), unitSlot(b[i], -100, 200)}] += 1;
    KeloHandle out = only(path("tal.quf"));
    ASSERT_NE(out, 0u);
    EXPECT_EQ(bins(out, 2), expected);
}

TEST_F(Histograms, CancelThroughProgressFailsTheRun) {
    // The program answers a progress message with a cancel by setting the
    // root's flag; the engine stops at its next progress report.
    auto in = inputs({{"Walk", randomWalk(25000, 9)}});
    for (const char* type : {"Rainflow", "PeakValleyMatrix", "TimeAtLevel"}) {
        const std::string file = path(std::string(type) + ".quf");
        KeloHandle a = analysis(type, in, file);
        if (std::string(type) == "TimeAtLevel") {
            ASSERT_EQ(keloObjectSetObject(a, "Dimensions", nullptr, 0, linearBins(-100, 100, 20)),
                      1);
        }
        ASSERT_EQ(keloObjectSetLong(root(), "WinCancelFlag", nullptr, -1, 1), 1);
        EngineRun r = run(a);
        EXPECT_EQ(r.result, 0) << type << " was cancelled";
        EXPECT_EQ(r.messages.find("Type=ERROR"), std::string::npos) << "a cancel is no error";
        int32_t flag = -1;
        EXPECT_EQ(keloObjectGetLong(root(), "WinCancelFlag", nullptr, -1, &flag), 1);
        EXPECT_EQ(flag, 0) << "the cancel was taken";
        // Nothing of the stopped run is left as a result.
        EXPECT_FALSE(std::filesystem::exists(file)) << type;
    }
}

TEST_F(Histograms, BinBlockWritesWhatSingleBinWritesDoAndRefusesBadBlocks) {
    // Two 4 x 4 matrices: one written bin by bin, one in a single block.
    const std::vector<double> values{3, 0, 1.5, 7, 2};
    const std::vector<int32_t> indices{1, 1, 0, 5, 1, 4, 2, 3, 4, 2};
    auto matrix = [&](const char* name) {
        KeloHandle c = keloChannelCreate(root(), "PVMATR", 3);
        EXPECT_NE(c, 0u);
        EXPECT_EQ(keloObjectSetCString(c, "ChanName", nullptr, -1, name), 1);
        for (int32_t d = 0; d < 2; ++d) {
            EXPECT_EQ(keloObjectSetLong(dimension(c, d), "NumBins", nullptr, -1, 4), 1);
            for (int32_t b = 0; b <= 5; ++b) {
                keloObjectSetDouble(dimension(c, d), "LowerBinLimits", nullptr, b, 10.0 * (b - 1));
                keloObjectSetDouble(dimension(c, d), "UpperBinLimits", nullptr, b, 10.0 * b);
            }
        }
        return c;
    };
    KeloHandle single = matrix("Single");
    ASSERT_EQ(keloChannelWriteHeader(single, path("single.quf").c_str(), "WRITE"), 1);
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(keloChannelSetBinValue(single, values[i], &indices[2 * i], 2), 1) << i;
    keloObjectDelete(single);

    KeloHandle block = matrix("Block");
    ASSERT_EQ(keloChannelWriteHeader(block, path("block.quf").c_str(), "WRITE"), 1);
    // Refused before anything reaches the file: too many indices, a negative
    // count, missing arrays.
    EXPECT_EQ(keloChannelSetBinValues(block, 1, values.data(), indices.data(), 8), 0);
    EXPECT_EQ(keloChannelSetBinValues(block, -1, values.data(), indices.data(), 2), 0);
    EXPECT_EQ(keloChannelSetBinValues(block, 2, nullptr, indices.data(), 2), 0);
    EXPECT_EQ(keloChannelSetBinValues(block, 2, values.data(), nullptr, 2), 0);
    EXPECT_EQ(keloChannelSetBinValues(block, 0, nullptr, nullptr, 2), 1);
    ASSERT_EQ(keloChannelSetBinValues(block, static_cast<int32_t>(values.size()), values.data(),
                                      indices.data(), 2),
              1);
    // A bin outside the matrix fails the call, as a single write does.
    const double one = 1;
    const int32_t outside[2] = {9, 1};
    EXPECT_EQ(keloChannelSetBinValues(block, 1, &one, outside, 2), 0);
    EXPECT_EQ(keloChannelSetBinValue(block, 1, outside, 2), 0);
    // A refused bin inside a block stops it there: the bin before it is
    // written, the one after it is not.
    const double around[3] = {9, 1, 5};
    const int32_t aroundIndices[6] = {3, 3, 9, 1, 2, 2};
    EXPECT_EQ(keloChannelSetBinValues(block, 3, around, aroundIndices, 2), 0);
    keloObjectDelete(block);

    const BinCounts expected{{{1, 1}, 3}, {{1, 4}, 1.5}, {{2, 3}, 7}, {{4, 2}, 2}};
    EXPECT_EQ(nonzero(bins(only(path("single.quf")), 2)), expected);
    BinCounts expectedBlock = expected;
    expectedBlock[{3, 3}] = 9;
    EXPECT_EQ(nonzero(bins(only(path("block.quf")), 2)), expectedBlock);
}

} // namespace
} // namespace timedomain_e2e
