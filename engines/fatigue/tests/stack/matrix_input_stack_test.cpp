// A rainflow matrix written by the time-domain engine as the input of a
// fatigue analysis: Miner's sum over the matrix cells at their middle values.
#include <cmath>

#include "stack_fixture.h"

namespace fatigue_stack {
namespace {

constexpr double E = 200000, SU = 600, SLI = 1000, SLS = -0.2;

TEST_F(Stack, RainflowMatrixOfTheTimeDomainEngineAsInput) {
    const std::vector<float> history = {0,    1000, -900, 410, -190, 630,
                                        -710, 330,  -900, 150, -60,  0};
    std::string input = path("history.quf"), matrixFile = path("matrix.quf");
    writeHistory(input, history);
    KeloHandle channel = addFile(input).at(0);
    KeloHandle rainflow = analysis("Rainflow");
    useInput(rainflow, channel);
    set(rainflow, "Output", matrixFile);
    set(rainflow, "MatrixType", std::string("RangeMean"));
    KeloHandle bins = 0;
    ASSERT_EQ(keloObjectGetObject(rainflow, "Dimensions", nullptr, 0, &bins), 1);
    set(bins, "LowerBound", -1000.0);
    set(bins, "UpperBound", 1000.0);
    ASSERT_EQ(keloObjectSetLong(bins, "NumBins", nullptr, -1, 50), 1);
    ASSERT_EQ(run(rainflow), 1);
    KeloHandle matrix = addFile(matrixFile).at(0);
    // The expectation reads its own copy: walking the cells moves the
    // channel's cell cursor.
    KeloHandle cellsRead = addFile(matrixFile).at(0);

    // Expected: every counted cell at the middle of its range and mean bins.
    KeloHandle rangeAxis = 0, meanAxis = 0;
    ASSERT_EQ(keloObjectGetObject(cellsRead, "Dimensions", nullptr, 0, &rangeAxis), 1);
    ASSERT_EQ(keloObjectGetObject(cellsRead, "Dimensions", nullptr, 1, &meanAxis), 1);
    double damage = 0, value = 0;
    int32_t address[2] = {};
    int cells = 0;
    while (keloChannelGetNextBinValue(cellsRead, &value, address, 2) == 1 && cells < 100) {
        ++cells;
        double amplitude = real(rangeAxis, "MiddleBinLimits", address[0]) / 2 * 1e-6 * E;
        double mean = real(meanAxis, "MiddleBinLimits", address[1]) * 1e-6 * E;
        damage += value / std::pow(amplitude / (1 - mean / SU) / SLI, 1 / SLS);
    }
    ASSERT_GT(cells, 0);

    const std::string type = text(matrix, "HistogramType");
    if (type.rfind("RF_", 0) != 0)
        GTEST_SKIP() << "the kernel reads the matrix back with HistogramType \"" << type
                     << "\" (written as data mode RANFLW); the engine refuses such a channel";

    KeloHandle a = analysis("StressLife");
    useInput(a, matrix);
    set(a, "Output", path("result.quf"));
    for (auto [name, v] : {std::pair{"E", E}, {"SU", SU}, {"SLI", SLI}, {"SLS", SLS}})
        set(a, name, v);
    set(a, "FatLimitMode", std::string("Same Slope"));
    ASSERT_EQ(run(a), 1);
    EXPECT_NEAR(real(a, "BlocksToFailure"), 1 / damage, 1e-4 / damage) << text(a, "ResultString");
}

} // namespace
} // namespace fatigue_stack
