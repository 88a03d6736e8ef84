/*
 * Writes a single Quv file with one channel for each case the translator tests need, and computes
 * what a reader should get from its first channel. writeMixedSample writes the group, the file
 * tags and the test, then passes the same Writer and test number to one helper after another. The
 * order of those helpers, and of the channels within them, fixes the channel numbers that the
 * tests use. Values, gaps and block boundaries are also expected literally in the tests, so a
 * change here has to be carried over there.
 */
#include "sample_files.h"

#include "quv/quv_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quvtest {

using namespace quv;

namespace {

std::vector<double> range(double from, int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(from + i);
    return v;
}

void sequential(Writer& w, uint32_t test) {
    // Dimension 0 is the time axis, where a scale of 0.01 s agrees with the 100 Hz tag. Dimension
    // 1 is the value: raw 12 reads as 12 x 0.5 + 1 = 7.
    std::vector<WriterDimension> dims(2);
    dims[0].scale = 0.01;
    dims[0].tags = {{"core:units", "s"}};
    dims[1].scale = 0.5;
    dims[1].offset = 1;
    dims[1].tags = {{"core:units", "ue"},
                    {"core:label", "Strain"},
                    {"core:range_min", "-100"},
                    {"core:range_max", "100"}};
    // Operator is also a file tag with another value, and Gauge appears twice, so neither name has
    // just one value in the file.
    uint32_t c = w.channel("seq", test, dims,
                           {{"core:schema", "kavro:sequential"},
                            {"kavro:datamode_type", "time_history"},
                            {"core:sample_rate", "100"},
                            {"keyword:Operator", "Bob"},
                            {"keyword:Gauge", "G1"},
                            {"keyword:Gauge", "G2"}});
    // No block starts at 20, which makes the gap; the raw values equal the raw indices, so a
    // misplaced point shows in its value.
    for (int start : {0, 10, 30})
        w.block(c, 10,
                {WriterColumn::linear(start, 1),
                 WriterColumn::of(WriterColumn::Int16, range(start, 10))});
}

void bursts(Writer& w, uint32_t test) {
    std::vector<WriterDimension> dims(3);
    dims[0].scale = 0.001;
    uint32_t c = w.channel("burst", test, dims,
                           {{"core:schema", "kavro:burst"},
                            {"kavro:datamode_type", "burst_history"},
                            {"core:sample_rate", "1000"}});
    // The relative column counts rows from the trigger, which is the row where it reaches 0;
    // starting at -2 puts it at row 2.
    auto block = [&](double raw, int rows, double relative) {
        w.block(c, uint32_t(rows),
                {WriterColumn::linear(raw, 1),
                 WriterColumn::of(WriterColumn::Float64, range(raw, rows)),
                 WriterColumn::linear(relative, 1)});
    };
    block(100, 10, -2);
    // This block ends at raw 1119 and relative -81, and the next starts at 1120 and -80, so both
    // columns run on and the two make one burst. Its trigger, raw 1200, lies in the second block.
    block(1000, 120, -200);
    block(1120, 130, -80);
}

// Edges must not be empty and should rise. n edges give n + 1 bins: 0, 10, 20, 30 become three
// counted bins and two end bins that reach out to -1e300 and 1e300.
WriterAxis axis(std::vector<double> edges) {
    // Counted bins between the edges, one end bin below and one above.
    WriterAxis a;
    a.lower.push_back(-1e300);
    a.upper.push_back(edges.front());
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        a.lower.push_back(edges[i]);
        a.upper.push_back(edges[i + 1]);
    }
    a.lower.push_back(edges.back());
    a.upper.push_back(1e300);
    return a;
}

void histograms(Writer& w, uint32_t test) {
    // A histogram takes two dimensions for each axis and one for the values: three for one axis,
    // five for two.
    std::vector<WriterDimension> three(3), five(5);
    three[0].tags = {{"core:units", "s"}};
    three[1].tags = {{"core:units", "MPa"}};
    uint32_t tal1 = w.channel(
        "tal1", test, three,
        {{"core:schema", "kavro:histogram"}, {"kavro:datamode_type", "time_at_level/levels"}});
    // The first and last values belong to the end bins; 1.5 falls in 0 to 10 and 2.5 in 20 to 30.
    w.histogram(tal1, {axis({0, 10, 20, 30})}, {0, 1.5, 0, 2.5, 0});
    uint32_t tal2 =
        w.channel("tal2", test, five,
                  {{"core:schema", "kavro:histogram"}, {"kavro:datamode_type", "time_at_level"}});
    // Sizes include the end bins: 2 + 2 by 3 + 2. The second axis runs fastest, so 1 * 5 + 2 is
    // bin 0 to 1 of the first axis and 5 to 10 of the second.
    std::vector<double> values(4 * 5, 0.0);
    values[1 * 5 + 2] = 4;
    values[2 * 5 + 1] = 6;
    w.histogram(tal2, {axis({0, 1, 2}), axis({0, 5, 10, 15})}, values);
    // The x among the unclosed cycles is not a number; the residue expected of this tag ends
    // before it, so the 4 does not count.
    uint32_t rf = w.channel("rf", test, five,
                            {{"core:schema", "kavro:rainflow"},
                             {"kavro:datamode_type", "rainflow/range_mean"},
                             {"kavro:rainflow_unclosed_cycles", "1.5 -2 3 x 4"}});
    std::vector<double> cycles(16, 0.0);
    cycles[1 * 4 + 1] = 9;
    w.histogram(rf, {axis({0, 1, 2}), axis({0, 1, 2})}, cycles);
    // No histogram call follows, which leaves the channel without bins; it stands before msgs so
    // that later channels must be renumbered.
    w.channel("empty", test, five, {{"core:schema", "kavro:histogram"}});
}

void messages(Writer& w, uint32_t test) {
    std::vector<WriterDimension> dims(2);
    uint32_t c =
        w.channel("msgs", test, dims,
                  {{"core:schema", "kavro:message"}, {"kavro:datamode_type", "message_log"}});
    // The log is split after three, so stepping between three and four crosses a block boundary.
    w.block(c, 3,
            {WriterColumn::of(WriterColumn::Float64, {1, 2, 3}),
             WriterColumn::bytes({"one", "two", "three"})});
    w.block(
        c, 2,
        {WriterColumn::of(WriterColumn::Float64, {4, 5}), WriterColumn::bytes({"four", "five"})});
}

void others(Writer& w, uint32_t test) {
    std::vector<WriterDimension> dims(2);
    // Only 4 points back the 1000 output samples, so the point count and the data disagree. The
    // tests also expect a rate of 1 here, not the tagged 50.
    uint32_t pv = w.channel("pv", test, dims,
                            {{"core:schema", "kavro:sequential"},
                             {"kavro:datamode_type", "peak_valley"},
                             {"core:sample_rate", "50"},
                             {"core:output_samples", "1000"}});
    w.block(pv, 4,
            {WriterColumn::linear(0, 1), WriterColumn::of(WriterColumn::Float32, {1, -1, 2, -2})});
    uint32_t custom = w.channel("custom", test, dims,
                                {{"core:schema", "kavro:sequential"},
                                 {"kavro:datamode_type", "custom/x"},
                                 {"core:sample_rate", "fast"}});
    w.block(custom, 1, {WriterColumn::linear(0, 1), WriterColumn::of(WriterColumn::Float64, {7})});
}

} // namespace

void writeMixedSample(const std::string& path) {
    Writer w(path);
    // The group comes first because the kavro:yol_setup tag needs its number; that tag's own text
    // is empty.
    int32_t setup = w.group({"setup-", "text"});
    w.fileTags({{"keyword:Operator", "Ann"},
                {"kavro:yol_setup", "", setup},
                {"quv:block_index", "0"},
                {"core:description", "Mixed"}});
    uint32_t test =
        w.test({{"core:test_count", "12"}, {"core:start_time", "2011-10-26T10:00:00-0500"}});
    sequential(w, test);
    bursts(w, test);
    histograms(w, test);
    messages(w, test);
    others(w, test);
    std::string error;
    // A failed ASSERT returns from this function only, so the caller goes on and has to check the
    // handle it opens.
    ASSERT_TRUE(w.finish(&error)) << error;
}

// Repeats by hand the scale, offset and gap of the seq channel, so both must change together:
// point 19 gives 10.5, 20 to 29 give NaN, 30 gives 16.
std::vector<double> sequentialValues() {
    std::vector<double> v(40);
    for (int i = 0; i < 40; ++i)
        v[size_t(i)] = i >= 20 && i < 30 ? std::numeric_limits<double>::quiet_NaN() : i * 0.5 + 1;
    return v;
}

} // namespace quvtest
