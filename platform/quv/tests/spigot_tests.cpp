// Spigots: block positions, raw and transformed outputs, copies, searches on
// dimension 0, group data and damaged blocks.
#include "quv_samples.h"

#include <cstring>

namespace quv_test {
namespace {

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
    EXPECT_EQ(quv_spigot_seek(spigot, -1), 3);
    EXPECT_EQ(quv_spigot_tell(spigot), 3);
    EXPECT_EQ(quv_spigot_get(spigot), nullptr);
    EXPECT_EQ(quv_spigot_seek(spigot, 99), 3);
    EXPECT_EQ(quv_spigot_seek(spigot, -2), -1);
    EXPECT_EQ(quv_spigot_seek(spigot, 1), 1);
    quv_handle out = quv_spigot_get(spigot);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(quv_output_get_struct(out)->blockIndex, 1);
    EXPECT_EQ(quv_spigot_tell(spigot), 2);
}

TEST_F(Spigots, OutputsAreTransformedUnlessDisabled) {
    quv_spigot_seek(spigot, 2);
    const quv_output_record* r = quv_output_get_struct(quv_spigot_get(spigot));
    ASSERT_EQ(r->rows, 10u);
    ASSERT_EQ(r->columnCount, 2u);
    EXPECT_DOUBLE_EQ(r->columns[0].values[0], 0.30); // point 30 at 100 Hz
    EXPECT_DOUBLE_EQ(r->columns[1].values[9], 39 * 0.5 + 1);
    quv_spigot_disable_transforms(spigot, 1);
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
        int equal, lower, upper; // block * 100 + row, or -1 when not found
    };
    const Case cases[] = {
        {-5, -1, 0, 0},      {0, 0, 0, 1},        {9, 9, 9, 100},     {9.5, -1, 100, 100},
        {10, 100, 100, 101}, {19, 109, 109, 200}, {25, -1, 200, 200}, {30, 200, 200, 201},
        {39, 209, 209, -1},  {40, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto found = [&](auto search) {
            int64_t block = -7, row = -7;
            if (!search(spigot, 0, c.value, &block, &row))
                return -1;
            return int(block * 100 + row);
        };
        EXPECT_EQ(found(quv_binary_search), c.equal);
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
    ASSERT_EQ(quv_lower_bound(spigot, 0, 0.105, &block, &row), 1); // seconds
    EXPECT_EQ(block, 1);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(quv_binary_search(spigot, 0, 10, &block, &row), 0);
}

TEST_F(Spigots, GroupTagsReadTheirChunks) {
    quv_handle tags = keep(quv_get_tags(file));
    quv_iterator_next(tags);
    quv_handle setup = quv_iterator_next(tags);
    quv_handle group = keep(quv_attach_spigot(setup));
    ASSERT_NE(group, nullptr);
    std::string text;
    while (quv_handle out = quv_spigot_get(group)) {
        const quv_raw_entry& e = quv_output_get_struct(out)->columns[0].raw[0];
        text.append(reinterpret_cast<const char*>(e.bytes), e.length);
        EXPECT_EQ(quv_output_get_struct(out)->columns[0].values, nullptr);
    }
    EXPECT_EQ(text, "setup-text");
    quv_handle first = quv_iterator_next(keep(quv_get_tags(file)));
    EXPECT_EQ(quv_attach_spigot(first), nullptr) << "a tag that holds its value has no data";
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
    size_t middle = end - 2 * 74;
    bytes[middle + 8 + 28 + 17] = 0x7F;
    writeBytes(file, bytes);
    quv_handle context = quv_context_new();
    quv_handle f = quv_file_open(context, file.c_str());
    ASSERT_NE(f, nullptr) << quv_context_last_error(context);
    quv_handle spigot = quv_attach_spigot(channelAt(f, 0));
    EXPECT_NE(quv_spigot_get(spigot), nullptr);
    EXPECT_EQ(quv_spigot_get(spigot), nullptr);
    EXPECT_NE(std::string(quv_context_last_error(context)).find("encoding"), std::string::npos);
    EXPECT_NE(quv_spigot_get(spigot), nullptr);
    quv_release(spigot);
    quv_release(f);
    EXPECT_EQ(quv_context_live_objects(context), 0);
    quv_context_done(context);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace quv_test
