// A rainflow matrix written by the time-domain engine as the input of a
// fatigue analysis, against counting the same history directly.
//
// The two counts agree on the closed cycles but not on what is left over: the
// time-domain engine keeps the unclosed reversals (the residue) out of the
// matrix and writes them as the channel's data, while direct counting runs the
// history round from its largest value so that the residue closes too. The
// matrix reader takes the cells only, so the history's damage is the matrix's
// plus that of its residue counted as a history of its own (which has the same
// extremes, hence the same bins).
//
// The bins are made to agree: direct counting values a bin at its upper edge,
// (max - min) / 50 wide, and the matrix reader at its middle. Matrix bins twice
// as wide put their middles on every other upper edge; ranges and means that
// fall in those bins get the same value both ways.
#include <cmath>

#include "stack_fixture.h"

namespace fatigue_stack {
namespace {

constexpr double E = 200000, SU = 600, SLI = 1000, SLS = -0.2;

class MatrixInput : public Stack {
  protected:
    // 1 / blocks of a stress-life run on a channel: the damage of one pass,
    // up to the common factor of the damage sum.
    double damage(KeloHandle channel, const std::string& name,
                  const std::string& meanMode = "Goodman") {
        KeloHandle a = analysis("StressLife");
        useInput(a, channel);
        set(a, "Output", path(name + "-result.quf"));
        for (auto [key, v] : {std::pair{"E", E}, {"SU", SU}, {"SLI", SLI}, {"SLS", SLS}})
            set(a, key, v);
        set(a, "MeanMode", meanMode);
        set(a, "FatLimitMode", std::string("Same Slope"));
        EXPECT_EQ(run(a), 1) << name;
        double blocks = real(a, "BlocksToFailure");
        EXPECT_GT(blocks, 0) << name << "\n" << text(a, "ResultString");
        return 1 / blocks;
    }

    // Counts a history with the time-domain rainflow engine into bins of the
    // given width and lower bound; returns the matrix channel.
    KeloHandle rainflowMatrix(KeloHandle history, double lower, double width, int32_t bins,
                              const std::string& type = "RangeMean") {
        const std::string file = path("matrix-" + type + ".quf");
        KeloHandle rainflow = analysis("Rainflow");
        useInput(rainflow, history);
        set(rainflow, "Output", file);
        set(rainflow, "MatrixType", type);
        KeloHandle dimension = 0;
        EXPECT_EQ(keloObjectGetObject(rainflow, "Dimensions", nullptr, 0, &dimension), 1);
        set(dimension, "LowerBound", lower);
        set(dimension, "UpperBound", lower + width * bins);
        EXPECT_EQ(keloObjectSetLong(dimension, "NumBins", nullptr, -1, bins), 1);
        EXPECT_EQ(run(rainflow), 1);
        return addFile(file).at(0);
    }

    std::vector<float> residue(KeloHandle matrix) {
        int32_t n = number(matrix, "NumPoints");
        std::vector<float> values(size_t(std::max(n, 0)));
        EXPECT_EQ(keloChannelDataSeek(matrix, 0, "POSITION_ABSOLUTE"), 1);
        EXPECT_EQ(keloChannelGetDataFloat(matrix, n, values.data()), n);
        return values;
    }
};

TEST_F(MatrixInput, MatrixPlusItsResidueIsTheDamageOfTheHistory) {
    // Extremes +-1000: direct counting uses 40-wide bins, values at 40 i for
    // ranges and -1000 + 40 j for means. The closed cycles (ranges 420, 420,
    // 560, means 10, 10, 20) lie in the lower half of an odd range bin and of
    // an even mean bin, where 80-wide matrix bins from -1040 have their middles.
    // A range-only matrix values every mean at 0, so it agrees with direct
    // counting only without a mean-stress correction.
    const std::vector<float> history = {1000, -200, 220, -200, 220, -1000, 300, -260, 1000};
    writeHistory(path("history.quf"), history);
    KeloHandle channel = addFile(path("history.quf")).at(0);
    struct Case {
        const char* matrixType;
        const char* histogramType;
        const char* meanMode;
    } cases[] = {{"RangeMean", "RF_RangeMean", "Goodman"}, {"RangeOnly", "RF_RangeOnly", "None"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matrixType);
        KeloHandle matrix = rainflowMatrix(channel, -1040, 80, 27, c.matrixType);
        ASSERT_EQ(text(matrix, "HistogramType"), c.histogramType);

        const std::vector<float> left = residue(matrix);
        ASSERT_GE(left.size(), 2u) << "the largest cycle never closes in the matrix";
        ASSERT_LT(left.size(), history.size()) << "no cycle closed in the matrix";
        const std::string residueFile = path(std::string("residue-") + c.matrixType + ".quf");
        writeHistory(residueFile, left);
        KeloHandle residueChannel = addFile(residueFile).at(0);

        const double direct = damage(channel, "history", c.meanMode);
        const double fromMatrix = damage(matrix, "matrix", c.meanMode);
        const double fromResidue = damage(residueChannel, "residue", c.meanMode);
        // Blocks come back as 4-byte floats.
        EXPECT_NEAR(fromMatrix + fromResidue, direct, 1e-6 * direct);
        // The residue holds the largest cycle, so the matrix alone misses damage.
        EXPECT_LT(fromMatrix, direct * 0.5);
    }
}

TEST_F(MatrixInput, CellsAreValuedAtTheMiddlesOfTheirBins) {
    // One closed cycle, 220 to -200 (range 420, mean 10), in 80-wide bins: the
    // matrix holds it in range slot 6 (400..480) and mean slot 14 (0..80), and
    // the engine must value it at 440 and 40, not at an edge.
    const std::vector<float> history = {1000, -200, 220, -200, -1000, 1000};
    writeHistory(path("history.quf"), history);
    KeloHandle matrix = rainflowMatrix(addFile(path("history.quf")).at(0), -1040, 80, 27);
    const double fromMatrix = damage(matrix, "matrix");

    // Basquin's life of that one cycle with Goodman's correction, stresses
    // from microstrain.
    const double amplitude = 220e-6 * E, mean = 40e-6 * E;
    const double cycles = std::pow(amplitude / (1 - mean / SU) / SLI, 1 / SLS);
    EXPECT_NEAR(fromMatrix * cycles, 1.0, 1e-5);
}

} // namespace
} // namespace fatigue_stack
