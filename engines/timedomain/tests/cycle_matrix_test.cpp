/*
 * Checks how pairs of consecutive reversals become counts in a binned matrix. cycleCoordinates
 * turns an earlier and a later value into axis positions, CycleMatrix sorts these into slots, and
 * ReversalPairCounter fills a matrix from what a ReversalDetector reports. The small tests fix
 * slots and edges worked out by hand; the larger ones compare two routes to the same matrix, one
 * block against many and addAll against repeated add. Samples must reach the detector in order,
 * with its last argument true on the final block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "block_feed.h"
#include "cycle_matrix.h"
#include "reversal_detector.h"

namespace timedomain {
namespace {

using test::linearBins;

TEST(CycleCoordinates, PerMatrixType) {
    EXPECT_EQ(matrixTypeFromName("RangeOnly"), MatrixType::RangeOnly);
    EXPECT_EQ(matrixTypeFromName("RangeMean"), MatrixType::RangeMean);
    EXPECT_EQ(matrixTypeFromName("ToFrom"), MatrixType::ToFrom);
    // The match is case-sensitive: a name in the wrong case raises no error but comes out as
    // ToFrom.
    EXPECT_EQ(matrixTypeFromName("rangeonly"), MatrixType::ToFrom);

    // The range is |2 - (-4)| = 6 and goes first; the mean is (2 - 4) / 2 = -1.
    CycleCoordinates rm = cycleCoordinates(MatrixType::RangeMean, 2, -4);
    EXPECT_EQ(rm.first, 6);
    EXPECT_EQ(rm.second, -1);
    // The "From" axis (Dimensions[0]) counts the earlier value.
    CycleCoordinates tf = cycleCoordinates(MatrixType::ToFrom, 2, -4);
    EXPECT_EQ(tf.first, 2);
    EXPECT_EQ(tf.second, -4);
    EXPECT_EQ(cycleCoordinates(MatrixType::RangeOnly, 2, -4).first, 6);
}

TEST(CycleMatrix, RangesOfZeroFiveThreeEightTwo) {
    // Hysteresis 1: reversals 0, 5, 3, 8, 2 give the ranges 5, 2, 5, 6.
    std::vector<float> values{0, 5, 3, 8, 2};
    ReversalDetector detector;
    detector.process(values.data(), 5, 1.0, true);
    CycleMatrix matrix(MatrixType::RangeOnly, linearBins(0, 8, 8));
    ReversalPairCounter pairs(matrix);
    pairs.add(detector.reversals());
    // kind() is one more than the number of bin indices, so a single range axis gives 2 and its
    // counts sit in row 0.
    EXPECT_EQ(matrix.kind(), 2);
    EXPECT_EQ(matrix.rowCount(), 1);
    EXPECT_EQ(matrix.total(), 4);
    // Slot 0 takes what lies below the axis, so with bins of width 1 from 0 a whole range r lands
    // in slot r + 1.
    EXPECT_EQ(matrix.count(3, 0), 1); // range 2
    EXPECT_EQ(matrix.count(6, 0), 2); // range 5
    EXPECT_EQ(matrix.count(7, 0), 1); // range 6
}

TEST(CycleMatrix, ToFromAndRangeMeanSlots) {
    MatrixBins bins = linearBins(-10, 10, 10);
    CycleMatrix fromTo(MatrixType::ToFrom, bins);
    fromTo.add(-9, 7); // from -9 (slot 1) to 7 (slot 9)
    EXPECT_EQ(fromTo.count(1, 9), 1);
    // count() takes the From slot first. The mirrored slot must stay empty, which swapped axes
    // would break.
    EXPECT_EQ(fromTo.count(9, 1), 0);

    CycleMatrix rangeMean(MatrixType::RangeMean, bins);
    rangeMean.add(-12, -10); // range 2 (slot 2), mean -11 (slot 0)
    EXPECT_EQ(rangeMean.count(2, 0), 1);
    // The range axis keeps the bin width of 2 but starts at 0, so its ten bins end at 20; the mean
    // axis keeps the layout's own start.
    EXPECT_EQ(rangeMean.first().edge(10), 20);
    EXPECT_EQ(rangeMean.second().edge(0), -10);
}

TEST(CycleMatrix, UserDefinedAxesStartWhereTheyShould) {
    MatrixBins bins;
    bins.userDefined = true;
    // Three edges make two bins, and the bounds below repeat the first and last edge.
    bins.binUppers = {-5, 0, 5};
    bins.lowerBound = -5;
    bins.upperBound = 5;
    bins.numBins = 2;
    CycleMatrix rangeMean(MatrixType::RangeMean, bins);
    EXPECT_EQ(rangeMean.first().edge(0), 0); // range axis from 0
    EXPECT_EQ(rangeMean.first().edge(2), 10);
    EXPECT_EQ(rangeMean.second().edge(0), -5); // mean axis from L
    CycleMatrix fromTo(MatrixType::ToFrom, bins);
    // From-to edges stay as given, so the middle one is 0; on the shifted range axis (0, 5, 10) it
    // would be 5.
    EXPECT_EQ(fromTo.first().edge(1), 0);
}

TEST(ReversalPairCounter, CarryAcrossBlocksCountsEveryRangeOnce) {
    std::vector<float> values = test::randomWalk(31000, 21);
    auto count = [&](const std::vector<int32_t>& pattern) {
        CycleMatrix matrix(MatrixType::RangeMean, linearBins(-40, 40, 64));
        ReversalPairCounter pairs(matrix);
        ReversalDetector detector;
        int32_t offset = 0;
        size_t reversals = 0;
        for (int32_t length : test::blockLengths(31000, pattern)) {
            // The flag is true only for the block that reaches sample 31000, where the detector
            // has to give up its closing reversal.
            detector.process(values.data() + offset, length, 1.0, offset + length == 31000);
            pairs.add(detector.reversals());
            reversals += detector.reversals().size();
            offset += length;
        }
        // N reversals form N - 1 pairs, so a pair lost or doubled at a block edge shows here.
        // EXPECT is needed because ASSERT returns no value, which a lambda returning a matrix
        // cannot do.
        EXPECT_EQ(matrix.total(), static_cast<int64_t>(reversals) - 1);
        return matrix;
    };
    CycleMatrix whole = count({31000});
    for (const std::vector<int32_t>& pattern : {std::vector<int32_t>{10000}, {1}, {9999, 2}}) {
        CycleMatrix split = count(pattern);
        for (int32_t row = 0; row < whole.rowCount(); ++row)
            for (int32_t column = 0; column < whole.first().slotCount(); ++column)
                ASSERT_EQ(split.count(column, row), whole.count(column, row));
    }
}

TEST(CycleMatrix, CountingAllPairsAtOnceEqualsCountingEachPair) {
    // Values on and next to the edges, outside the axes, infinite and NaN,
    // then a random walk's ranges.
    std::vector<CyclePair> pairs{
        {-10, 10},      {10, -10},     {2, 2},   {-9.5, -9.5}, {0, 1e300},
        {-INFINITY, 3}, {4, INFINITY}, {NAN, 1}, {1, NAN},     {std::nextafter(2.0, 0.0), 6}};
    std::vector<float> walk = test::randomWalk(5000, 4, 3.0);
    for (size_t i = 1; i < walk.size(); ++i)
        pairs.push_back({walk[i - 1], walk[i]});
    // Six edges make five bins of widths 7, 3, 0.5, 3.5 and 6, so no single width can give the
    // slot.
    MatrixBins user;
    user.userDefined = true;
    user.binUppers = {-10, -3, 0, 0.5, 4, 10};
    user.lowerBound = -10;
    user.upperBound = 10;
    user.numBins = 5;
    for (const MatrixBins& bins : {linearBins(-10, 10, 10), linearBins(-30, 30, 256), user})
        for (MatrixType type : {MatrixType::RangeOnly, MatrixType::RangeMean, MatrixType::ToFrom}) {
            CycleMatrix each(type, bins);
            for (const CyclePair& p : pairs)
                each.add(p.earlier, p.later);
            CycleMatrix all(type, bins);
            all.addAll(pairs.data(), pairs.size());
            // Pairs with NaN or infinity count in the total too. Which slot they take is not fixed
            // here, only that both routes agree on it.
            ASSERT_EQ(all.total(), static_cast<int64_t>(pairs.size()));
            for (int32_t row = 0; row < all.rowCount(); ++row)
                for (int32_t column = 0; column < all.first().slotCount(); ++column)
                    ASSERT_EQ(all.count(column, row), each.count(column, row))
                        << static_cast<int>(type) << " slot " << column << ", " << row;
        }
}

} // namespace
} // namespace timedomain
