// Sequential channels: points counted without reading, gaps read as NaN,
// positioning, and reading that survives leaving the channel.
#include "sample_files.h"
#include "translator_fixture.h"

#include "quv/quv_writer.h"

#include <cmath>
#include <cstring>

namespace quvtest {
namespace {

void expectValues(const std::vector<double>& actual, const std::vector<double>& expected,
                  size_t from = 0) {
    for (size_t i = 0; i < actual.size(); ++i) {
        double e = expected[from + i];
        if (std::isnan(e))
            EXPECT_TRUE(std::isnan(actual[i])) << "point " << from + i;
        else
            EXPECT_DOUBLE_EQ(actual[i], e) << "point " << from + i;
    }
}

TEST_F(Translator, AGapBetweenBlocksReadsAsNaNInBothWidths) {
    TranslatorHandle h = openSample(1);
    ASSERT_EQ(GetNumberOfPoints(h), 40) << "from the last block's raw index";
    EXPECT_EQ(GetNoOfDimensions(h), 2);
    std::vector<double> all(50, -1);
    ASSERT_EQ(PositionPointInChannel(h, 0, 0), 1);
    ASSERT_EQ(Get8ByteScaledBuffer(h, all.data(), 50), 40);
    all.resize(40);
    expectValues(all, sequentialValues());
    EXPECT_EQ(Get8ByteScaledBuffer(h, all.data(), 5), 0) << "nothing after the last point";

    std::vector<float> narrow(12);
    ASSERT_EQ(PositionPointInChannel(h, 15, 0), 1);
    ASSERT_EQ(Get4ByteScaledBuffer(h, narrow.data(), 12), 12);
    for (size_t i = 0; i < 12; ++i) {
        float expected = float(sequentialValues()[15 + i]);
        if (std::isnan(expected))
            EXPECT_EQ(std::memcmp(&narrow[i], "\x00\x00\xc0\x7f", 4), 0) << "quiet NaN";
        else
            EXPECT_EQ(narrow[i], expected);
    }
}

TEST_F(Translator, PositioningFindsThePointOrFails) {
    TranslatorHandle h = openSample(1);
    struct Case {
        int32_t point, mode, answer;
        double next; // value read after it, when answered
    };
    const double missing = std::nan("");
    const Case cases[] = {
        {12, 0, 1, 7.0},     {13, 0, 1, 7.5},  // inside the block in hand
        {35, 0, 1, 18.5},    {-4, 1, 1, 17.0}, // relative: 36 read, so 32
        {25, 0, 1, missing}, {4, 1, 1, 16.0},  // a missing point, then 26 + 4
        {40, 0, 0, 0},       {-1, 0, 0, 0},    {0, 0, 1, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        ASSERT_EQ(PositionPointInChannel(h, c.point, c.mode), c.answer);
        double value = 0;
        if (c.answer) {
            ASSERT_EQ(GetScaledValue(h, &value), 1);
            if (std::isnan(c.next))
                EXPECT_TRUE(std::isnan(value));
            else
                EXPECT_DOUBLE_EQ(value, c.next);
        }
    }
    double value = 0;
    ASSERT_EQ(PositionPointInChannel(h, 39, 0), 1);
    EXPECT_EQ(GetScaledValue(h, &value), 1);
    EXPECT_EQ(GetScaledValue(h, &value), 0) << "past the end";
    EXPECT_EQ(Get8ByteScaledBuffer(h, &value, 0), 0);
}

// Positioning at the end of the block in hand takes the next block without a
// search; a point past that block is searched for, and a point in the gap
// before it reads NaN up to it. A refused position leaves the block in hand,
// so that reading goes on where it was. Steps in order.
TEST_F(Translator, PositioningOnFromABlockEnd) {
    TranslatorHandle h = openSample(1);
    struct Step {
        int32_t point, answer, read; // points read after it
        double last;                 // the last of them
    };
    const Step steps[] = {
        {0, 1, 10, 5.5},                    // block 0-9 read whole
        {10, 1, 1, 6.0},                    // the next block
        {12, 1, 0, 0},                      // inside it, nothing read
        {40, 0, 1, 7.0},                    // refused: 12 is still next
        {19, 1, 1, 10.5},                   // to the end of 10-19
        {24, 1, 7, 16.0},                   // in the gap: 24-29 missing, then 30
        {35, 1, 1, 18.5},                   // inside the block in hand
        {9, 1, 1, 5.5},   {33, 1, 1, 17.5}, // from a block end past the next block
        {39, 1, 1, 20.5}, {0, 1, 1, 1.0},   // back to the start
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.point);
        ASSERT_EQ(PositionPointInChannel(h, step.point, 0), step.answer);
        if (step.read == 0)
            continue;
        std::vector<double> values(size_t(step.read), -1);
        ASSERT_EQ(Get8ByteScaledBuffer(h, values.data(), step.read), step.read);
        EXPECT_DOUBLE_EQ(values.back(), step.last);
    }
}

// A read in pieces positions before each piece (as the kernel does), so every
// point below the number of points must be a place to start: one in a gap
// reads NaN up to the next block, one after the last block reads nothing.
// Each start is reached from several blocks in hand, since positioning takes
// a different way from each.
TEST_F(Translator, PositioningAtAMissingPointReadsAsAReadThrough) {
    TranslatorHandle h = openSample(1);
    const std::vector<double> expected = sequentialValues();
    // -1: as the previous read left it; 19: at a block end, as a read through
    // leaves it, so the next block is taken without a search.
    for (int32_t before : {-1, 5, 19, 35}) {
        for (int32_t start : {20, 25, 29}) {
            SCOPED_TRACE(testing::Message() << "from " << before << " to " << start);
            if (before >= 0) {
                double value = 0;
                ASSERT_EQ(PositionPointInChannel(h, before, 0), 1);
                ASSERT_EQ(GetScaledValue(h, &value), 1);
                EXPECT_DOUBLE_EQ(value, expected[size_t(before)]);
            }
            ASSERT_EQ(PositionPointInChannel(h, start, 0), 1);
            std::vector<double> values(40 - size_t(start), -1);
            ASSERT_EQ(Get8ByteScaledBuffer(h, values.data(), int32_t(values.size())),
                      int32_t(values.size()));
            expectValues(values, expected, size_t(start));
            std::vector<float> narrow(3, -1);
            ASSERT_EQ(PositionPointInChannel(h, start, 0), 1);
            ASSERT_EQ(Get4ByteScaledBuffer(h, narrow.data(), 3), 3);
            EXPECT_TRUE(std::isnan(narrow[0]));
        }
    }

    // Pv holds 4 points of 1000: after them there is nothing to read, and the
    // data is still there afterwards.
    ASSERT_EQ(SetCurrentLogicalChannel(h, 7), 1);
    std::vector<float> values(8, -1);
    for (int32_t point : {4, 999}) {
        SCOPED_TRACE(point);
        ASSERT_EQ(PositionPointInChannel(h, point, 0), 1);
        EXPECT_EQ(Get4ByteScaledBuffer(h, values.data(), 8), 0);
    }
    EXPECT_EQ(PositionPointInChannel(h, 1000, 0), 0);
    ASSERT_EQ(PositionPointInChannel(h, 2, 0), 1);
    ASSERT_EQ(Get4ByteScaledBuffer(h, values.data(), 8), 2);
    EXPECT_EQ(values[0], 2.0f);
    EXPECT_EQ(values[1], -2.0f);
}

// Where no block holds the point and it is neither in a gap nor after the
// data, positioning still fails: here raw indices run in steps of 2, so odd
// points fall inside a block.
TEST_F(Translator, PositioningBeforeTheFirstBlockAndBetweenRawIndices) {
    std::string file = path("gaps.quv");
    {
        quv::Writer w(file);
        uint32_t test = w.test({});
        std::vector<quv::WriterDimension> two(2);
        uint32_t late = w.channel("late", test, two, {{"core:schema", "kavro:sequential"}});
        w.block(late, 3,
                {quv::WriterColumn::linear(3, 1),
                 quv::WriterColumn::of(quv::WriterColumn::Float64, {3, 4, 5})});
        uint32_t sparse = w.channel("sparse", test, two, {{"core:schema", "kavro:sequential"}});
        w.block(sparse, 3,
                {quv::WriterColumn::linear(0, 2),
                 quv::WriterColumn::of(quv::WriterColumn::Float64, {0, 2, 4})});
        std::string error;
        ASSERT_TRUE(w.finish(&error)) << error;
    }
    TranslatorHandle h = openFile(file);
    ASSERT_GE(h, 0);
    opened.push_back(h);

    ASSERT_EQ(SetCurrentLogicalChannel(h, 1), 1);
    ASSERT_EQ(GetNumberOfPoints(h), 6);
    std::vector<double> values(6, -1);
    ASSERT_EQ(PositionPointInChannel(h, 1, 0), 1);
    ASSERT_EQ(Get8ByteScaledBuffer(h, values.data(), 6), 5);
    expectValues(values, {0, std::nan(""), std::nan(""), 3, 4, 5, -1}, 1);

    ASSERT_EQ(SetCurrentLogicalChannel(h, 2), 1);
    ASSERT_EQ(GetNumberOfPoints(h), 5);
    EXPECT_EQ(PositionPointInChannel(h, 0, 0), 1);
    EXPECT_EQ(PositionPointInChannel(h, 3, 0), 0);
    double value = -1;
    ASSERT_EQ(GetScaledValue(h, &value), 1);
    EXPECT_EQ(value, 0) << "the refused position left the one before";
}

TEST_F(Translator, ReadingGoesOnAfterVisitingAnotherChannel) {
    TranslatorHandle h = openSample(1);
    std::vector<double> first(15), rest(25);
    ASSERT_EQ(Get8ByteScaledBuffer(h, first.data(), 15), 15);
    ASSERT_EQ(SetCurrentLogicalChannel(h, 2), 1);
    std::vector<double> other(5);
    ASSERT_EQ(Get8ByteScaledBuffer(h, other.data(), 5), 5);
    ASSERT_EQ(SetCurrentLogicalChannel(h, 1), 1);
    ASSERT_EQ(Get8ByteScaledBuffer(h, rest.data(), 25), 25);
    expectValues(first, sequentialValues());
    expectValues(rest, sequentialValues(), 15);
}

TEST_F(Translator, OutputSamplesCountsPointsAndReadingStopsAtTheData) {
    TranslatorHandle h = openSample(7);
    EXPECT_EQ(GetNumberOfPoints(h), 1000);
    std::vector<float> values(1000);
    EXPECT_EQ(Get4ByteScaledBuffer(h, values.data(), 1000), 4);
    EXPECT_EQ(values[3], -2.0f);
}

TEST_F(Translator, DataModeTypesAndSampleRates) {
    TranslatorHandle h = openSample();
    struct Case {
        int32_t channel;
        const char* type;
        int32_t rateAnswer;
        float rate;
    };
    const Case cases[] = {
        {1, "TIMHIS", 1, 100},  {2, "BRSHIS", 1, 1000}, {3, "TIMLEV 1D", 0, 0},
        {4, "TIMLEV_MD", 0, 0}, {5, "RANFLW", 0, 0},    {6, "MESSAGE", 1, 1},
        {7, "PEKVAL", 1, 1},    {8, "custom", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        ASSERT_EQ(SetCurrentLogicalChannel(h, c.channel), 1);
        EXPECT_EQ(text(GetCurrentDataModeType, h), c.type);
        float rate = -5;
        EXPECT_EQ(GetSampleRate(h, &rate), c.rateAnswer);
        EXPECT_EQ(rate, c.rateAnswer ? c.rate : -5.0f);
    }
    char small[5] = "####";
    ASSERT_EQ(SetCurrentLogicalChannel(h, 2), 1);
    EXPECT_EQ(GetCurrentDataModeType(h, small, 4), 1);
    EXPECT_STREQ(small, "BRS") << "cut and terminated within the buffer";
}

// A file without rate tags (as a unit may write it): the rate is what the
// time axis says, the seconds between two points.
TEST_F(Translator, WithoutARateTagTheTimeAxisGivesTheRate) {
    std::string file = path("untagged.quv");
    {
        quv::Writer w(file);
        uint32_t test = w.test({});
        auto channel = [&](const char* name, const char* schema, double scale, size_t dims) {
            std::vector<quv::WriterDimension> d(dims);
            d[0].scale = scale;
            return w.channel(name, test, d, {{"core:schema", schema}});
        };
        uint32_t seq = channel("seq", "kavro:sequential", 0.01, 2);
        uint32_t slow = channel("slow", "kavro:sequential", 4, 2);
        uint32_t tiny = channel("tiny", "kavro:sequential", 1e-300, 2);
        uint32_t burst = channel("burst", "kavro:burst", 0.0005, 3);
        uint32_t hist = channel("hist", "kavro:histogram", 0.01, 3);
        for (uint32_t c : {seq, slow, tiny})
            w.block(c, 3,
                    {quv::WriterColumn::linear(0, 1),
                     quv::WriterColumn::of(quv::WriterColumn::Float64, {1, 2, 3})});
        w.block(burst, 2,
                {quv::WriterColumn::linear(0, 1),
                 quv::WriterColumn::of(quv::WriterColumn::Float64, {1, 2}),
                 quv::WriterColumn::linear(-1, 1)});
        quv::WriterAxis axis;
        axis.lower = {-1e300, 0, 1};
        axis.upper = {0, 1, 1e300};
        w.histogram(hist, {axis}, {0, 5, 0});
        std::string error;
        ASSERT_TRUE(w.finish(&error)) << error;
    }
    TranslatorHandle h = openFile(file);
    ASSERT_GE(h, 0);
    opened.push_back(h);
    struct Case {
        int32_t channel, answer;
        float rate;
    } cases[] = {{1, 1, 100}, {2, 1, 0.25f}, {3, 0, 0}, {4, 1, 2000}, {5, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        ASSERT_EQ(SetCurrentLogicalChannel(h, c.channel), 1);
        float rate = -5;
        EXPECT_EQ(GetSampleRate(h, &rate), c.answer);
        EXPECT_FLOAT_EQ(rate, c.answer ? c.rate : -5.0f);
    }
}

TEST_F(Translator, UnitsLabelsAndRange) {
    TranslatorHandle h = openSample(1);
    auto units = [&](int32_t dimension) {
        char buffer[32] = {};
        return GetUnits(h, dimension, buffer, 32) ? std::string(buffer) : "<none>";
    };
    EXPECT_EQ(units(1), "s");
    EXPECT_EQ(units(2), "ue");
    EXPECT_EQ(units(3), "<none>");
    char label[32] = {};
    EXPECT_EQ(GetLabels(h, 2, label, 32), 1);
    EXPECT_STREQ(label, "Strain");
    float maximum = 0, minimum = 0;
    EXPECT_EQ(GetUserDefinedMaxMin(h, &maximum, &minimum), 1);
    EXPECT_EQ(maximum, 100);
    EXPECT_EQ(minimum, -100);
    ASSERT_EQ(SetCurrentLogicalChannel(h, 7), 1);
    EXPECT_EQ(GetUserDefinedMaxMin(h, &maximum, &minimum), 0);
    int32_t run = 0, physical = 0;
    EXPECT_EQ(GetCurrentRunAndPhysicalChannel(h, &run, &physical), 1);
    EXPECT_EQ(run, 12);
    EXPECT_EQ(physical, -1);
}

} // namespace
} // namespace quvtest
