/*
 * Checks the edit rules on plain vectors, with no channel or file involved. The tests follow the
 * path an edit takes: time bounds are widened and compared for overlap, each scan is matched to a
 * segment, and blocks are then edited with ranges and neighbours given by hand. Since the editor
 * reads channels in blocks, one test compares several block lengths against a single expected
 * result.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "channel_edit.h"

namespace timedomain {
namespace {

EditSegment segment(const char* op, double lower, double upper, double scale = 0,
                    double offset = 0) {
    return {op, lower, upper, scale, offset};
}

// Only the pair 0 and 0 is widened; a lower bound of 0 with an upper bound of 2 stays as given.
TEST(ChannelEdit, WholeChannelBounds) {
    EditSegment s = segment("DELETE", 0, 0);
    widenWholeChannel(s);
    EXPECT_EQ(s.xLower, -DBL_MAX);
    EXPECT_EQ(s.xUpper, DBL_MAX);
    EditSegment t = segment("DELETE", 0, 2);
    widenWholeChannel(t);
    EXPECT_EQ(t.xLower, 0);
    EXPECT_EQ(t.xUpper, 2);
}

TEST(ChannelEdit, OverlapChecks) {
    using Errors = std::vector<std::string>;
    // The first segment's upper bound 3 lies within 2 to 5 and the second's lower bound 2 within 1
    // to 3, so each adds one message, in list order.
    EXPECT_EQ(
        overlapErrors({segment("DELETE", 1, 3), segment("POKE", 2, 5)}),
        (Errors{"xUpper overlaps with another region", "xLower overlaps with another region"}));
    // Segments that merely touch at 3 pass, and so do two with identical bounds, while one lying
    // inside another is an error.
    EXPECT_TRUE(overlapErrors({segment("DELETE", 1, 3), segment("POKE", 3, 5)}).empty());
    EXPECT_TRUE(overlapErrors({segment("DELETE", 1, 3), segment("POKE", 1, 3)}).empty());
    EXPECT_FALSE(overlapErrors({segment("DELETE", 0, 10), segment("POKE", 2, 5)}).empty());
}

TEST(ChannelEdit, ClassifyFirstDecidingSegment) {
    std::vector<EditSegment> segments{segment("MOVE", 0, 1), segment("DELETE", 0, 1),
                                      segment("INSERT", 0, 1), segment("POKE", 0, 1)};
    // MOVE covers scan 0 but decides nothing, so POKE gets it. INSERT decides only at its first
    // scan, 2, and leaves scan 3 to POKE. At scan 5 both DELETE and POKE match, and DELETE wins
    // because it is earlier in the list.
    std::vector<ScanRange> ranges{{0, 9}, {5, 6}, {2, 4}, {0, 9}};
    struct Case {
        int32_t scan;
        EditCode code;
        int32_t segment;
    };
    for (Case c :
         {Case{0, EditCode::Poke, 3}, Case{2, EditCode::Insert, 2}, Case{3, EditCode::Poke, 3},
          Case{5, EditCode::Delete, 1}, Case{10, EditCode::Keep, -1}}) {
        Classification got = classify(c.scan, segments, ranges);
        EXPECT_EQ(got.code, c.code) << c.scan;
        EXPECT_EQ(got.segment, c.segment) << c.scan;
    }
    // A failed conversion leaves the range empty: it matches no scan.
    EXPECT_EQ(classify(0, {segment("DELETE", 0, 1)}, {ScanRange{}}).code, EditCode::Keep);
}

// Joins the output of consecutive blocks. The base counts input scans, so it moves on by the block
// length even where samples were deleted. The insertion point is not carried over, hence the check
// that there is none.
std::vector<float> edited(const std::vector<float>& values,
                          const std::vector<EditSegment>& segments,
                          const std::vector<ScanRange>& ranges,
                          const std::vector<Neighbours>& neighbours, int32_t blockLength) {
    std::vector<float> out;
    for (int32_t base = 0; base < static_cast<int32_t>(values.size()); base += blockLength) {
        int32_t count = std::min<int32_t>(blockLength, static_cast<int32_t>(values.size()) - base);
        EditedBlock block =
            editBlock(values.data() + base, count, base, segments, ranges, neighbours);
        EXPECT_EQ(block.insertAt, -1);
        out.insert(out.end(), block.values.begin(), block.values.end());
    }
    return out;
}

TEST(ChannelEdit, EditsOfABlockSplitAnywhere) {
    std::vector<float> values(30);
    for (int i = 0; i < 30; ++i)
        values[i] = static_cast<float>(i) * 0.5f;
    values[9] = 0;
    values[20] = 11;
    // INTERPOLATE over scans 10..19 between 0 at scan 9 and 11 at scan 20: 1, 2, ..., 10.
    std::vector<EditSegment> segments{segment("INTERPOLATE", 1, 2), segment("DELETE", 3, 4),
                                      segment("SCALEOFFSET", 5, 6, 2, -1),
                                      segment("POKE", 7, 8, 0, 3), segment("MOVE", 9, 10)};
    std::vector<ScanRange> ranges{{10, 19}, {21, 22}, {1, 1}, {3, 4}, {5, 6}};
    std::vector<Neighbours> neighbours(5);
    neighbours[0] = {values[9], values[20]};
    // 30 samples go in and 28 come out, as scans 21 and 22 are deleted. Scan 1 becomes 0.5 * 2 - 1
    // = 0, scans 3 and 4 are set to 3, and MOVE leaves scans 5 and 6 at 2.5 and 3.
    std::vector<float> expected{0, 0, 1, 3, 3, 2.5f, 3,  3.5f,  4,  0,     1,  2,     3,  4,
                                5, 6, 7, 8, 9, 10,   11, 11.5f, 12, 12.5f, 13, 13.5f, 14, 14.5f};
    // Lengths 7 and 15 cut the interpolated stretch at scans 14 and 15, so the line must depend on
    // the scan number and not on the position in the block. With length 1 the deleted scans give
    // empty blocks.
    for (int32_t block : {30, 1, 7, 15})
        EXPECT_EQ(edited(values, segments, ranges, neighbours, block), expected) << block;
}

TEST(ChannelEdit, InterpolateAtTheEndsUsesTheOneNeighbour) {
    // With only one neighbour there is no slope, so its value is held over the whole range.
    ScanRange range{0, 3};
    EXPECT_EQ(interpolatedValue(2, range, {std::nullopt, 7.0}), 7.0);
    ScanRange tail{6, 9};
    EXPECT_EQ(interpolatedValue(8, tail, {4.0, std::nullopt}), 4.0);
    EXPECT_FALSE(interpolatedValue(8, tail, {}).has_value());
    // Both neighbours: the straight line from one to the other.
    EXPECT_DOUBLE_EQ(*interpolatedValue(6, tail, {0.0, 10.0}), 2.0);

    std::vector<float> values{5, 6, 7};
    EditedBlock whole = editBlock(values.data(), 3, 0, {segment("INTERPOLATE", 0, 0)},
                                  {ScanRange{0, 2}}, {Neighbours{}});
    EXPECT_EQ(whole.values, values); // no neighbour at all: nothing to draw from
}

TEST(ChannelEdit, InsertKeepsTheSampleAtTheInsertionPoint) {
    std::vector<float> values{1, 2, 3, 4};
    // The block starts at scan 100 and the range at 102, so the insertion point is position 2
    // within the block, not a scan number. All four samples stay in place.
    EditedBlock block = editBlock(values.data(), 4, 100, {segment("INSERT", 0, 0)},
                                  {ScanRange{102, 103}}, {Neighbours{}});
    EXPECT_EQ(block.values, values);
    EXPECT_EQ(block.insertAt, 2);
    // SCALEOFFSET with Scale 2 and Offset -1 turns 0.5 into 0.
    float half = 0.5f;
    EditedBlock scaled = editBlock(&half, 1, 0, {segment("SCALEOFFSET", 0, 0, 2, -1)},
                                   {ScanRange{0, 0}}, {Neighbours{}});
    EXPECT_EQ(scaled.values, std::vector<float>{0.0f});
}

} // namespace
} // namespace timedomain
