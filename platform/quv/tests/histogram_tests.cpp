// Histograms: bins with their end bins, flat indices, the walk over non-zero
// bins and the bin bounds.
#include "quv_samples.h"

namespace quv_test {
namespace {

// Writes a fresh file for each test with two channels, one with a 3 by 4 histogram and one without
// any, and keeps a histogram handle on the first.
class Histograms : public QuvTest {
  protected:
    void SetUp() override {
        QuvTest::SetUp();
        using namespace quv;
        std::string name = path("h.quv");
        Writer w(name);
        std::vector<WriterDimension> five(5);
        uint32_t h = w.channel("h", -1, five, {{"core:schema", "kavro:histogram"}});
        // Axis 0: 3 bins (1 counted), axis 1: 4 bins (2 counted).
        WriterAxis a0{{-1e300, 0, 1}, {0, 1, 1e300}};
        // The outermost bounds of ±1e300 form the end bins, which count as ordinary bins in the
        // indices.
        WriterAxis a1{{-1e300, 10, 20, 30}, {10, 20, 30, 1e300}};
        std::vector<double> values(12, 0.0);
        // The last axis varies fastest, so the flat index is i0 * 4 + i1. The three filled bins
        // are 5, 6 and 11.
        values[1 * 4 + 1] = 5;
        values[1 * 4 + 2] = 7;
        values[2 * 4 + 3] = 1;
        w.histogram(h, {a0, a1}, values);
        w.channel("empty", -1, five, {{"core:schema", "kavro:histogram"}});
        ASSERT_TRUE(w.finish());
        file = open(name);
        ASSERT_NE(file, nullptr) << quv_context_last_error(context);
        histogram = keep(quv_histogram_new(channelAt(file, 0)));
    }
    quv_handle file = nullptr;
    quv_handle histogram = nullptr;
};

TEST_F(Histograms, AxesBinsAndValues) {
    EXPECT_EQ(quv_histogram_get_num_dims(histogram), 2);
    EXPECT_EQ(quv_histogram_get_num_bins(histogram, 0), 3);
    EXPECT_EQ(quv_histogram_get_num_bins(histogram, 1), 4);
    EXPECT_EQ(quv_histogram_get_num_bins(histogram, 2), 0);
    const int32_t at[2] = {1, 2};
    EXPECT_EQ(quv_histogram_get_bin(histogram, at), 7);
    EXPECT_EQ(quv_histogram_flatten_indices(histogram, at), 6);
    // Axis 0 has bins 0 to 2, so 3 is one past its end. Flattening gives -1, while reading gives 0
    // just like an empty bin.
    const int32_t outside[2] = {3, 0};
    EXPECT_EQ(quv_histogram_flatten_indices(histogram, outside), -1);
    EXPECT_EQ(quv_histogram_get_bin(histogram, outside), 0);
    double lower[4], upper[4];
    ASSERT_EQ(quv_histogram_get_bin_bounds(histogram, 1, lower, upper), 1);
    EXPECT_EQ(lower[2], 20);
    EXPECT_EQ(upper[2], 30);
    EXPECT_EQ(quv_histogram_get_bin_bounds(histogram, 2, lower, upper), 0);
}

TEST_F(Histograms, WalkVisitsTheNonZeroBinsInFlatOrder) {
    int64_t cursor = 0;
    int32_t indices[2] = {0, 0};
    std::vector<std::tuple<double, int32_t, int32_t, int64_t>> seen;
    // Zero can end the loop because the walk never returns an empty bin.
    while (double v = quv_histogram_get_next_nonzero_bin(histogram, &cursor, indices))
        seen.emplace_back(v, indices[0], indices[1], cursor);
    using T = std::tuple<double, int32_t, int32_t, int64_t>;
    // The cursor is left one past the bin returned: flat bin 5 gives 6, and the final bin 11 gives
    // 12, the total.
    EXPECT_EQ(seen, (std::vector<T>{T{5, 1, 1, 6}, T{7, 1, 2, 7}, T{1, 2, 3, 12}}));
    // A cursor set past a bin starts after it.
    cursor = 6;
    EXPECT_EQ(quv_histogram_get_next_nonzero_bin(histogram, &cursor, indices), 7);
}

TEST_F(Histograms, AChannelWithoutBinsHasNoAxes) {
    quv_handle empty = keep(quv_histogram_new(channelAt(file, 1)));
    // Without a HIST record the handle is still valid, but there are no axes and the walk ends at
    // once.
    EXPECT_EQ(quv_histogram_get_num_dims(empty), 0);
    EXPECT_EQ(quv_histogram_get_num_bins(empty, 0), 0);
    int64_t cursor = 0;
    int32_t indices[2] = {0, 0};
    EXPECT_EQ(quv_histogram_get_next_nonzero_bin(empty, &cursor, indices), 0);
}

} // namespace
} // namespace quv_test
