// Spigots: block positions, raw and transformed outputs, copies, searches on
// dimension 0, group data and damaged blocks.
#include "quv_samples.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace quv_test {
namespace {

// Checks reading, searching and transforming a channel's blocks through a spigot, mostly against
// one small file of three blocks with ten points each. The fixture writes and opens that file and
// attaches a spigot before each of its tests. A get moves the position on and a switched-off
// transform stays off, so the tests seek again before they re-read a block. Two tests bring their
// own files: one compares orders of decoding and transforming bit by bit, the other damages a
// block and counts the objects left alive.
class Spigots : public QuvTest {
  protected:
    void SetUp() override {
        QuvTest::SetUp();
        file = open(writeSequential(path("a.quv")));
        ASSERT_NE(file, nullptr);
        spigot = keep(quv_attach_spigot(channelAt(file, 0)));
    }
    quv_handle file = nullptr;
    quv_handle spigot = nullptr;
};

TEST_F(Spigots, SeekToMinusOneGivesTheBlockCount) {
    EXPECT_EQ(quv_spigot_tell(spigot), 0);
    // Position 3 is one past the last block, 2, so the get below has nothing to deliver and leaves
    // no block behind.
    EXPECT_EQ(quv_spigot_seek(spigot, -1), 3);
    EXPECT_EQ(quv_spigot_tell(spigot), 3);
    EXPECT_EQ(quv_spigot_get(spigot), nullptr);
    // A position past the end is cut to the block count, while a negative one other than -1 is
    // refused with -1.
    EXPECT_EQ(quv_spigot_seek(spigot, 99), 3);
    EXPECT_EQ(quv_spigot_seek(spigot, -2), -1);
    EXPECT_EQ(quv_spigot_seek(spigot, 1), 1);
    quv_handle out = quv_spigot_get(spigot);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(quv_output_get_struct(out)->blockIndex, 1);
    // The get delivered block 1 and moved on, so the next get would deliver block 2.
    EXPECT_EQ(quv_spigot_tell(spigot), 2);
}

TEST_F(Spigots, OutputsAreTransformedUnlessDisabled) {
    quv_spigot_seek(spigot, 2);
    const quv_output_record* r = quv_output_get_struct(quv_spigot_get(spigot));
    ASSERT_EQ(r->rows, 10u);
    ASSERT_EQ(r->columnCount, 2u);
    EXPECT_DOUBLE_EQ(r->columns[0].values[0], 0.30); // point 30 at 100 Hz
    // The last row of block 2 is point 39, stored as 39 and delivered as 39 * 0.5 + 1 = 20.5.
    EXPECT_DOUBLE_EQ(r->columns[1].values[9], 39 * 0.5 + 1);
    quv_spigot_disable_transforms(spigot, 1);
    // The get above left the position at 3, so block 2 must be sought again to be read raw.
    quv_spigot_seek(spigot, 2);
    quv_handle raw = quv_spigot_get(spigot);
    r = quv_output_get_struct(raw);
    EXPECT_DOUBLE_EQ(r->columns[0].values[0], 30);
    EXPECT_DOUBLE_EQ(r->columns[1].values[9], 39);
    // A copy is transformed on its own; transforming twice changes nothing.
    quv_handle copy = keep(quv_copy(raw));
    quv_spigot_transform_output(spigot, copy);
    quv_spigot_transform_output(spigot, copy);
    EXPECT_DOUBLE_EQ(quv_output_get_struct(copy)->columns[1].values[9], 39 * 0.5 + 1);
    // The raw output still reads 39 after its copy was transformed, so the two share no column
    // memory.
    EXPECT_DOUBLE_EQ(r->columns[1].values[9], 39);
    // The copy survives the spigot moving on.
    quv_spigot_seek(spigot, 0);
    quv_spigot_get(spigot);
    EXPECT_EQ(quv_output_get_struct(copy)->blockIndex, 2);
    EXPECT_DOUBLE_EQ(quv_output_get_struct(copy)->columns[0].values[0], 0.30);
}

// Blocks hold raw points 0-9, 10-19 and 30-39.
TEST_F(Spigots, SearchesOnDimensionZeroFindBlockAndRow) {
    quv_spigot_disable_transforms(spigot, 1);
    struct Case {
        double value;
        // Rows stay below 100, so one number names both: 109 is block 1, row 9, and 200 is block
        // 2, row 0.
        int equal, lower, upper; // block * 100 + row, or -1 when not found
    };
    // The values cover both ends, block edges and the gap between 19 and 30. For 25 there is no
    // equal point and both bounds give 200, the first row after the gap; for 39 the upper bound
    // finds nothing, as no point is greater.
    const Case cases[] = {
        {-5, -1, 0, 0},      {0, 0, 0, 1},        {9, 9, 9, 100},     {9.5, -1, 100, 100},
        {10, 100, 100, 101}, {19, 109, 109, 200}, {25, -1, 200, 200}, {30, 200, 200, 201},
        {39, 209, 209, -1},  {40, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto found = [&](auto search) {
            // The start values show up a search that reports success without setting its results:
            // that would give -7 * 100 - 7 = -707, which no case expects.
            int64_t block = -7, row = -7;
            if (!search(spigot, 0, c.value, &block, &row))
                return -1;
            return int(block * 100 + row);
        };
        EXPECT_EQ(found(quv_binary_search), c.equal);
        // The lower bound is the first point not less than the value, the upper bound the first
        // one greater. For 9 these are 9 (block 0, row 9) and 100 (block 1, row 0), so the upper
        // bound has to cross into the next block.
        EXPECT_EQ(found(quv_lower_bound), c.lower);
        EXPECT_EQ(found(quv_upper_bound), c.upper);
    }
    int64_t block, row;
    EXPECT_EQ(quv_lower_bound(spigot, 1, 0, &block, &row), 0) << "only dimension 0 is searched";
    // A search leaves the spigot where it was.
    EXPECT_EQ(quv_spigot_tell(spigot), 0);
}

TEST_F(Spigots, SearchesUseTheUnitsTheSpigotDelivers) {
    int64_t block = 0, row = 0;
    // Point 10 lies at 0.10 s and point 11 at 0.11 s, so the first one not below 0.105 is row 1 of
    // block 1.
    ASSERT_EQ(quv_lower_bound(spigot, 0, 0.105, &block, &row), 1); // seconds
    EXPECT_EQ(block, 1);
    EXPECT_EQ(row, 1);
    // 10 is a stored point number, but with transforms on the times end at 0.39 s, so it must not
    // be found.
    EXPECT_EQ(quv_binary_search(spigot, 0, 10, &block, &row), 0);
}

TEST_F(Spigots, GroupTagsReadTheirChunks) {
    quv_handle tags = keep(quv_get_tags(file));
    // The first tag holds its value itself and has no spigot, so it is stepped over to reach the
    // one with chunks.
    quv_iterator_next(tags);
    quv_handle setup = quv_iterator_next(tags);
    quv_handle group = keep(quv_attach_spigot(setup));
    ASSERT_NE(group, nullptr);
    std::string text;
    // Each chunk comes as one output with a single entry of raw bytes. Joining them in order until
    // the null at the end must rebuild the text.
    while (quv_handle out = quv_spigot_get(group)) {
        const quv_raw_entry& e = quv_output_get_struct(out)->columns[0].raw[0];
        text.append(reinterpret_cast<const char*>(e.bytes), e.length);
        EXPECT_EQ(quv_output_get_struct(out)->columns[0].values, nullptr);
    }
    EXPECT_EQ(text, "setup-text");
    quv_handle first = quv_iterator_next(keep(quv_get_tags(file)));
    EXPECT_EQ(quv_attach_spigot(first), nullptr) << "a tag that holds its value has no data";
}

// Columns are decoded only when asked for, and transformed on the way when the
// transform came first: every order must give the bits of decoding first and
// transforming after. One column per encoding, 37 rows (not a multiple of any
// vector width); the last column has no transform and holds -0.0, which a
// transform applied anyway would turn into +0.0.
TEST_F(QuvTest, ColumnsDecodedOnDemandEqualTheWholeRecordInEveryOrder) {
    using quv::WriterColumn;
    constexpr uint32_t kRows = 37;
    struct Column {
        WriterColumn::Encoding encoding;
        double scale, offset;
    };
    const Column kinds[] = {
        {WriterColumn::Linear, 0.001, 0.5}, {WriterColumn::Float64, 0.3, -2.7},
        {WriterColumn::Float32, 1.1, 0.1},  {WriterColumn::Int16, 0.25, 3},
        {WriterColumn::Int32, 1e-3, 7},     {WriterColumn::Float64, 1.0, 0.0},
    };
    std::vector<std::vector<double>> stored(std::size(kinds));
    quv::Writer w(path("columns.quv"));
    std::vector<quv::WriterDimension> dims;
    std::vector<WriterColumn> columns;
    for (size_t c = 0; c < std::size(kinds); ++c) {
        dims.push_back({kinds[c].scale, kinds[c].offset, {}});
        // The values run from negative through zero at row 11 to positive, and differ from column
        // to column, so mixed-up columns would be noticed.
        for (uint32_t r = 0; r < kRows; ++r)
            stored[c].push_back(c == 5 && r == 3 ? -0.0
                                                 : (double(r) - 11.0) * 0.37 * double(c + 1));
        // Integer columns need whole numbers to come back exactly. Row 0 of the Int16 column is
        // -11 * 0.37 * 4 = -16.28 and becomes -1628; the largest, 3700, still fits 16 bits.
        if (kinds[c].encoding == WriterColumn::Int16 || kinds[c].encoding == WriterColumn::Int32)
            for (double& v : stored[c])
                v = std::round(v * 100);
        // Rounding to float first lets the exact comparison with the decoded column hold.
        if (kinds[c].encoding == WriterColumn::Float32)
            for (double& v : stored[c])
                v = double(float(v));
        // A linear column takes only a start and a step, so its generated values go unused and are
        // replaced below by 40 to 76.
        columns.push_back(kinds[c].encoding == WriterColumn::Linear
                              ? WriterColumn::linear(40.0, 1.0)
                              : WriterColumn::of(kinds[c].encoding, stored[c]));
    }
    for (uint32_t r = 0; r < kRows; ++r)
        stored[0][r] = 40.0 + double(r);
    uint32_t channel = w.channel("all", -1, dims, {{"core:schema", "kavro:sequential"}});
    std::vector<WriterColumn> before = columns;
    // The first block's linear column runs from 0 to 36 and the second's from 40 to 76, so
    // dimension 0 rises across the blocks.
    before[0] = WriterColumn::linear(0.0, 1.0);
    w.block(channel, kRows, before);
    w.block(channel, kRows, columns);
    ASSERT_TRUE(w.finish());
    quv_handle f = open(path("columns.quv"));
    ASSERT_NE(f, nullptr) << quv_context_last_error(context);
    quv_handle spigot = keep(quv_attach_spigot(channelAt(f, 0)));
    quv_spigot_disable_transforms(spigot, 1);

    // The reference: the whole raw record, then transformed in place.
    quv_spigot_seek(spigot, 1);
    // The copy keeps the reference apart from the spigot, which delivers this same block twice
    // more below.
    quv_handle whole = keep(quv_copy(quv_spigot_get(spigot)));
    const quv_output_record* raw = quv_output_get_struct(whole);
    ASSERT_EQ(raw->columnCount, std::size(kinds));
    for (size_t c = 0; c < std::size(kinds); ++c)
        for (uint32_t r = 0; r < kRows; ++r)
            ASSERT_EQ(raw->columns[c].values[r], stored[c][r]) << c << " " << r;
    quv_spigot_transform_output(spigot, whole);
    const quv_output_record* expected = quv_output_get_struct(whole);
    // Comparing bytes tells -0.0 from +0.0, which == takes as equal.
    auto sameBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (size_t c = 0; c < std::size(kinds); ++c) {
        SCOPED_TRACE(c);
        for (uint32_t r = 0; r < kRows; ++r) {
            // For a linear column the start and the step are scaled, not each finished value: row
            // 2 is 40 * 0.001 + 0.5 + 2 * 0.001 = 0.542. Scaling the sum instead could round
            // differently in the last bit.
            double linear = 40.0 * kinds[c].scale + kinds[c].offset + double(r) * kinds[c].scale;
            double scaled = stored[c][r] * kinds[c].scale + kinds[c].offset;
            double want = c == 0 ? linear : c == 5 ? stored[c][r] : scaled;
            ASSERT_TRUE(sameBits(expected->columns[c].values[r], want)) << r;
        }
    }
    EXPECT_TRUE(std::signbit(expected->columns[5].values[3]));

    // Transformed before any column was decoded: single values first, then
    // one column at a time, then the whole record.
    quv_spigot_seek(spigot, 1);
    quv_handle lazy = quv_spigot_get(spigot);
    ASSERT_EQ(quv_output_get_rows(lazy), kRows);
    EXPECT_TRUE(sameBits(quv_output_get_value(lazy, 3, 5), stored[3][5])) << "still raw";
    quv_spigot_transform_output(spigot, lazy);
    for (size_t c = 0; c < std::size(kinds); ++c) {
        SCOPED_TRACE(c);
        for (uint32_t r = 0; r < kRows; ++r)
            ASSERT_TRUE(
                sameBits(quv_output_get_value(lazy, int32_t(c), r), expected->columns[c].values[r]))
                << r;
        const double* column = quv_output_get_column(lazy, int32_t(c));
        ASSERT_NE(column, nullptr);
        for (uint32_t r = 0; r < kRows; ++r)
            ASSERT_TRUE(sameBits(column[r], expected->columns[c].values[r])) << r;
        // This value is read after its column was decoded, and must match the one read before.
        EXPECT_TRUE(sameBits(quv_output_get_value(lazy, int32_t(c), kRows - 1), column[kRows - 1]));
    }
    const quv_output_record* all = quv_output_get_struct(lazy);
    for (size_t c = 0; c < std::size(kinds); ++c)
        EXPECT_EQ(std::memcmp(all->columns[c].values, expected->columns[c].values, kRows * 8), 0)
            << c;

    // Half decoded when transformed: the decoded column is scaled in place,
    // the others on decoding.
    quv_spigot_seek(spigot, 1);
    quv_handle half = quv_spigot_get(spigot);
    // Only the Int16 column is decoded here, so the copy and the transforms that follow meet a
    // record in a mixed state.
    const double* early = quv_output_get_column(half, 3);
    quv_handle copy = keep(quv_copy(half));
    quv_spigot_transform_output(spigot, half);
    quv_spigot_transform_output(spigot, copy);
    for (quv_handle out : {half, copy}) {
        const quv_output_record* r = quv_output_get_struct(out);
        for (size_t c = 0; c < std::size(kinds); ++c)
            EXPECT_EQ(std::memcmp(r->columns[c].values, expected->columns[c].values, kRows * 8), 0)
                << c;
    }
    // A pointer to a column fetched before the transform stays good, but the numbers behind it
    // change from raw to scaled.
    EXPECT_EQ(early, quv_output_get_struct(half)->columns[3].values) << "scaled in place";

    // Rows and columns count from 0, so kRows and the column count are each one past the end.
    // Values answer that with NaN, columns with a null pointer.
    EXPECT_TRUE(std::isnan(quv_output_get_value(half, 1, kRows)));
    EXPECT_TRUE(std::isnan(quv_output_get_value(half, int32_t(std::size(kinds)), 0)));
    EXPECT_EQ(quv_output_get_column(half, int32_t(std::size(kinds))), nullptr);
    EXPECT_EQ(quv_output_get_column(half, -1), nullptr);
    EXPECT_EQ(quv_output_get_rows(nullptr), 0u);
    EXPECT_EQ(quv_output_get_column(spigot, 0), nullptr) << "a spigot is no output";
}

TEST_F(Spigots, ByteColumnsHaveNoNumbers) {
    quv_handle tags = keep(quv_get_tags(file));
    quv_iterator_next(tags);
    quv_handle group = keep(quv_attach_spigot(quv_iterator_next(tags)));
    quv_handle out = quv_spigot_get(group);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(quv_output_get_rows(out), 1u);
    EXPECT_EQ(quv_output_get_column(out, 0), nullptr);
    // NaN marks the missing number; a 0 could be taken for a real value.
    EXPECT_TRUE(std::isnan(quv_output_get_value(out, 0, 0)));
}

TEST(SpigotDamage, ADamagedBlockGivesNoOutputAndTheOthersStillRead) {
    auto folder = std::filesystem::temp_directory_path() / "quv-lib-damage";
    std::filesystem::create_directories(folder);
    std::string file = (folder / "a.quv").string();
    writeSequential(file);
    std::vector<uint8_t> bytes = readBytes(file);
    // The middle block's int16 column: its encoding byte becomes unknown. The
    // blocks are the last three records before END (74 bytes each).
    size_t end = bytes.size() - 8;
    // Two records of 74 bytes back from END is the start of the second of the three blocks.
    size_t middle = end - 2 * 74;
    bytes[middle + 8 + 28 + 17] = 0x7F;
    writeBytes(file, bytes);
    quv_handle context = quv_context_new();
    quv_handle f = quv_file_open(context, file.c_str());
    ASSERT_NE(f, nullptr) << quv_context_last_error(context);
    quv_handle spigot = quv_attach_spigot(channelAt(f, 0));
    EXPECT_NE(quv_spigot_get(spigot), nullptr);
    // A null output does not only mean the end: here it reports the damaged block, and the last
    // error tells which case it is.
    EXPECT_EQ(quv_spigot_get(spigot), nullptr);
    EXPECT_NE(std::string(quv_context_last_error(context)).find("encoding"), std::string::npos);
    // The failed get still moved the spigot past the damaged block, so the third one is delivered.
    EXPECT_NE(quv_spigot_get(spigot), nullptr);
    quv_release(spigot);
    quv_release(f);
    // The outputs were never released one by one, so none may outlive the spigot and the file. The
    // count has to be read before the context itself is given up.
    EXPECT_EQ(quv_context_live_objects(context), 0);
    quv_context_done(context);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace quv_test
