// Writing Quf files: conversions to the stored types, scaling, dimensions,
// bins, appending, and reading back a file while it is written.
#include "quf_builder.h"
#include "stream.h"
#include "test_support.h"

#include <cmath>
#include <limits>

namespace quf {
// The stream of a file being written: a test makes it as large as the format
// allows by a sparse write, without writing gigabytes.
class QufFileTestAccess {
  public:
    static QufStream& stream(QufFile& file) { return *file.stream_; }
};
} // namespace quf

namespace quftest {
namespace {

using namespace qufbuild;

// Gives each test its own folder, a path in it and a file model that has no file yet: a test calls
// start() or create() before anything else on w. Helpers use the same path, so reopenAndRead()
// reads what w wrote.
class Writer : public ::testing::Test {
  protected:
    // A new file with one sequential channel of two dimensions.
    void start(int32_t points = 0, int32_t dataType = 32) {
        ASSERT_EQ(w->create(path.string()), 1);
        ASSERT_EQ(w->AddLogicalChannel(), 1);
        ASSERT_EQ(w->PutChannelType(1), 1);
        ASSERT_EQ(w->PutNoOfDimensions(2), 1);
        ASSERT_EQ(w->PutNumberOfPoints(points), 1);
        // With 32 the call is left out, so such a test runs on the type a new channel starts with.
        if (dataType != 32) {
            ASSERT_EQ(w->PutChannelBits(dataType), 1);
        }
    }
    std::vector<float> reopenAndRead() {
        // The writer is closed before the second model opens the same path, so the values come
        // from the finished file. After this call a test can no longer put values through w.
        w->close(0);
        Quf r;
        EXPECT_EQ(r->open(path.string()), 1);
        EXPECT_EQ(r->SetCurrentLogicalChannel(1), 1);
        return readAll(*r.file);
    }
    // The order of these members matters: path is built from dir, and w, declared last, is
    // destroyed first, while the folder still exists.
    TempDir dir;
    std::filesystem::path path = dir / "out.quf";
    Quf w;
};

// A record that would pass the 4 GiB that 32-bit positions reach is refused,
// saying the limit and the file's size.
TEST_F(Writer, ARecordPastFourGibibytesIsRefusedSayingTheLimit) {
    start(10);
    ASSERT_EQ(w->PutScaledValue(1.0), 1);
    quf::QufStream& stream = quf::QufFileTestAccess::stream(*w.file);
    // The byte goes to position 4294967295 - 100 = 4294967195, which makes the file 4294967196
    // bytes long, the size the message must name. What is left below the limit is 99 bytes, too
    // little for another channel's records.
    const int64_t last = int64_t(UINT32_MAX) - 100;
    ASSERT_EQ(stream.seek(last, quf::QufStream::Origin::Begin), last);
    const uint8_t byte = 0;
    ASSERT_EQ(stream.write(&byte, 1), 1u);
    ASSERT_TRUE(stream.flush());
    // A successful call returns the number of the new channel, so the refusal is -1 here and not
    // the 0 that the Put calls give.
    EXPECT_EQ(w->AddLogicalChannel(), -1);
    EXPECT_TRUE(w.messages.contains(
        "holds 4294967196 bytes and a Quf file holds at most 4 GiB (4294967295 bytes)"))
        << w.messages.all();
}

// A number of points whose values could not fit in the 4 GiB that 32-bit
// positions reach is refused when it is put, before any value is, saying
// the size needed and the limit. A count that fits is taken; values already
// in the file count once.
TEST_F(Writer, PointsPastFourGibibytesAreRefusedWhenTheyArePut) {
    struct Case {
        const char* what;
        std::vector<int32_t> points; // per channel of floats; the last is checked
        int32_t valuesFirst;         // put on the last channel before its count
        bool taken;
        uint64_t valueBytes; // of the values still to come, when refused
    };
    // A float takes 4 bytes, so 1200000000 points need 4800000000. Two channels of 600000000 need
    // 2400000000 each: either fits alone, and only the sum is refused, so a count put on an
    // earlier channel must be reckoned even though none of its values are there. In the last case
    // 10 values are placed, leaving (1073741800 - 10) * 4 = 4294967160 bytes to come.
    const Case cases[] = {
        {"one channel too long", {1200000000}, 0, false, 4800000000ull},
        {"the second channel passes", {600000000, 600000000}, 0, false, 4800000000ull},
        {"just below the limit", {1073741000}, 0, true, 0},
        // Without the 1000 values placed it would need 4000 bytes more.
        {"values placed before the count", {1073741800}, 1000, true, 0},
        {"the same count and too few placed", {1073741800}, 10, false, 4294967160ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quf file;
        const std::string name = (dir / "limit.quf").string();
        ASSERT_EQ(file->create(name), 1);
        for (size_t i = 0; i < c.points.size(); ++i) {
            const bool last = i + 1 == c.points.size();
            ASSERT_EQ(file->AddLogicalChannel(), int32_t(i + 1));
            ASSERT_EQ(file->PutChannelType(1), 1);
            ASSERT_EQ(file->PutNoOfDimensions(2), 1);
            // A smaller count is put first and filled, then the count under test replaces it, so
            // the check has to tell values already placed from those still to come.
            if (last && c.valuesFirst > 0) {
                ASSERT_EQ(file->PutNumberOfPoints(c.valuesFirst), 1);
                std::vector<float> values(size_t(c.valuesFirst), 1.0f);
                ASSERT_EQ(file->Put4ByteScaledBuffer(values.data(), c.valuesFirst), c.valuesFirst);
            }
            ASSERT_EQ(file->PutNumberOfPoints(c.points[i]), last && !c.taken ? 0 : 1);
        }
        const std::string said = file.messages.list.empty() ? "" : file.messages.list.front();
        if (c.taken) {
            EXPECT_TRUE(file.messages.list.empty()) << file.messages.all();
            EXPECT_EQ(file->GetNumberOfPoints(), c.points.back());
        } else {
            const std::string start = "Cannot write " + name + ": its channels need at least ";
            ASSERT_EQ(said.rfind(start, 0), 0u) << said;
            EXPECT_NE(said.find(" bytes and a Quf file holds at most 4 GiB (4294967295 bytes)"),
                      std::string::npos)
                << said;
            // The file so far (a few records), then the values to come.
            const uint64_t needed = std::stoull(said.substr(start.size()));
            // The size named is the values to come plus the few records already there. The exact
            // size of those is left open, but it must be above zero and below 4096 bytes.
            EXPECT_GT(needed, c.valueBytes);
            EXPECT_LT(needed, c.valueBytes + 4096);
            // A refused count changes nothing: the channel keeps the count it had, 0 in the first
            // two cases and 10 in the last.
            EXPECT_EQ(file->GetNumberOfPoints(), c.valuesFirst);
        }
        file->close(0);
        // Putting a count reserves no room for its values. Even the accepted count of over a
        // billion points leaves a small file, with at most 1000 floats in it.
        EXPECT_LT(std::filesystem::file_size(name), 8192u);
    }
}

TEST_F(Writer, IntegerValuesAreRoundedHalfAwayFromZeroAndLimited) {
    // Each row gives the stored type, the value put and the whole number expected. Halves move
    // away from zero, so 2.5 gives 3 and -2.5 gives -3, while 2.49 gives 2. Values outside the
    // type's range stop at its end instead of wrapping: 300 becomes 255, and 65535.6, which would
    // round to 65536, becomes 65535.
    struct Case {
        int32_t type;
        double value;
        int32_t stored;
    } cases[] = {
        {264, 300.0, 255},       {264, -5.0, 0},   {264, 2.5, 3},         {776, -2.5, -3},
        {776, 2.49, 2},          {776, 1000, 127}, {784, -40000, -32768}, {272, 65535.6, 65535},
        {800, 3e12, 2147483647}, {288, -1, 0},     {800, -2.5, -3},
    };
    for (const Case& c : cases) {
        TempDir scratch;
        Quf q;
        ASSERT_EQ(q->create((scratch / "i.quf").string()), 1);
        q->AddLogicalChannel();
        q->PutChannelType(1);
        q->PutNoOfDimensions(2);
        q->PutNumberOfPoints(1);
        ASSERT_EQ(q->PutChannelBits(c.type), 1);
        ASSERT_EQ(q->PutScaledValue(c.value), 1);
        q->close(0);
        Quf r;
        ASSERT_EQ(r->open((scratch / "i.quf").string()), 1);
        ASSERT_EQ(r->SetCurrentLogicalChannel(1), 1);
        ASSERT_EQ(r->PositionPointInChannel(0, 0), 1);
        // This type is checked through the scaled value. No scale was put, so the stored 0 must
        // read as 0, and the -1 set beforehand shows up if the call fills in nothing.
        if (c.type == 288) {
            double value = -1;
            ASSERT_EQ(r->GetScaledValue(&value), 1);
            EXPECT_EQ(value, double(c.stored));
            continue;
        }
        // No row expects 12345, so a call that reports success without setting the value is
        // noticed.
        int32_t raw = 12345;
        ASSERT_EQ(r->GetUnscaledValue(&raw), 1);
        EXPECT_EQ(raw, c.stored) << c.type << " " << c.value;
    }
}

TEST_F(Writer, RangeScalesIntegersUnlessTheChannelWasSelectedAgain) {
    start(2, 784);
    ASSERT_EQ(w->PutAbsoluteMaxMin(10.0f, -10.0f), 1);
    // Both start at values other than the expected ones, so the numbers checked must come from the
    // call.
    float scale = 0, offset = 1;
    ASSERT_EQ(w->GetOffsetAndScale(&scale, &offset), 1);
    // A scale of 0.0005 puts the range end 10 at 10 / 0.0005 = 20000, inside what 16 signed bits
    // hold. The expected value is narrowed to float, because the double 0.0005 would not compare
    // equal to it.
    EXPECT_EQ(scale, float(0.0005));
    EXPECT_EQ(offset, 0.0f);

    // Selected again, the channel keeps the scale it was given.
    TempDir other;
    Quf q;
    ASSERT_EQ(q->create((other / "s.quf").string()), 1);
    q->AddLogicalChannel();
    q->PutChannelType(1);
    q->PutNoOfDimensions(2);
    q->PutChannelBits(784);
    ASSERT_EQ(q->PutOffsetAndScale(0.5f, -3.0f), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    // The range is accepted, with a return of 1, yet it must change neither the scale nor the
    // offset.
    ASSERT_EQ(q->PutAbsoluteMaxMin(10.0f, -10.0f), 1);
    ASSERT_EQ(q->GetOffsetAndScale(&scale, &offset), 1);
    EXPECT_EQ(scale, 0.5f);
    EXPECT_EQ(offset, -3.0f);
}

TEST_F(Writer, ZeroScaleRefusesIntegerValues) {
    start(1, 784);
    EXPECT_EQ(w->PutOffsetAndScale(0.0f, 1.0f), 0);
    EXPECT_TRUE(w.messages.contains("Cannot export integer data ! The Scale value is zero !"));
    // The refused zero stays in effect, so the value is refused as well. The two messages differ
    // only in what stands between their sentences, a space or an empty line, and that is how the
    // checks tell them apart.
    EXPECT_EQ(w->PutScaledValue(1.0), 0);
    EXPECT_TRUE(w.messages.contains("Cannot export integer data !\n\nThe Scale value is zero !"));
}

TEST_F(Writer, UnscaledValuesAreStoredAsGiven) {
    start(1, 784);
    ASSERT_EQ(w->PutOffsetAndScale(0.5f, 1.0f), 1);
    ASSERT_EQ(w->PutUnscaledValue(5), 1);
    // A stored number reads back as number * scale + offset: 5 * 0.5 + 1 = 3.5. Had the 5 been
    // taken for a scaled value, it would have read back as 5.
    EXPECT_EQ(reopenAndRead(), std::vector<float>{3.5f});

    TempDir other;
    Quf f;
    ASSERT_EQ(f->create((other / "f.quf").string()), 1);
    f->AddLogicalChannel();
    f->PutChannelType(1);
    f->PutNoOfDimensions(2);
    // This channel was given no integer type, and for the type it starts with there is no unscaled
    // form to store.
    EXPECT_EQ(f->PutUnscaledValue(5), 0);
    EXPECT_TRUE(f.messages.contains("PutUnscaledValue\n\nInvalid datatype for this function"));
}

TEST_F(Writer, LimitsOfDimensionsAndStacks) {
    start();
    EXPECT_EQ(w->PutNoOfDimensions(8), 0);
    EXPECT_EQ(w->PutNoOfDimensions(0), 0) << "a header without dimensions cannot be read";
    // Neither refused call may touch the number of dimensions that start() put.
    EXPECT_EQ(w->GetNoOfDimensions(), 2);
    ASSERT_EQ(w->AddLogicalChannel(), 2);
    ASSERT_EQ(w->PutChannelType(3), 1);
    ASSERT_EQ(w->PutNoOfDimensions(2), 1);
    EXPECT_EQ(w->PutNumberOfPoints(16384), 0);
    // Channels of type 3 take at most 16383 points, while the type 1 channels of the other tests
    // take far more. The text has to match the message letter for letter, its line break included.
    EXPECT_TRUE(w.messages.contains("For HISTANDSEQ channel tried to set \nan inavlid no. of "
                                    "points 16384"));
    EXPECT_EQ(w->PutNumberOfPoints(16383), 1);
}

TEST_F(Writer, EqualEdgesBecomeEqualBinsWithoutABinRecord) {
    ASSERT_EQ(w->create(path.string()), 1);
    w->AddLogicalChannel();
    w->PutChannelType(2);
    w->PutNoOfDimensions(2);
    w->PutBinsInDimension(1, 3);
    // The lower edges are 10, 11 and 12, and the upper edge of bin 3 closes the axis at 13, so all
    // bins are 1 wide. In the third argument 0 means the lower edge and 2 the upper one.
    for (int32_t bin = 1; bin <= 3; ++bin)
        ASSERT_EQ(w->PutBinPosition(bin, 1, 0, float(bin - 1) + 10), 1);
    ASSERT_EQ(w->PutBinPosition(3, 1, 2, 13.0f), 1);
    EXPECT_EQ(w->PutBinPosition(0, 1, 0, 1.0f), 0) << "bin 0 has no lower edge";
    EXPECT_TRUE(w.messages.contains("AddBinDefinitionOnEntry\n\nBin 0 is out of range 0 to 4"));
    EXPECT_EQ(w->PutBinPosition(1, 1, 1, 1.0f), 0) << "only edges are put";
    w->close(0);
    // Header, channel list and channel header only.
    EXPECT_EQ(std::filesystem::file_size(path), 184u + 296u + 288u);
    Quf r;
    ASSERT_EQ(r->open(path.string()), 1);
    ASSERT_EQ(r->SetCurrentLogicalChannel(1), 1);
    float edge = 0;
    // Without a bin record the edges are worked out from the equal width, and they must still come
    // back exactly as they were put.
    ASSERT_EQ(r->GetBinPosition(1, 1, 0, &edge), 1);
    EXPECT_EQ(edge, 10.0f);
    ASSERT_EQ(r->GetBinPosition(3, 1, 2, &edge), 1);
    EXPECT_EQ(edge, 13.0f);
}

TEST_F(Writer, CreatingOverALargerFileLeavesAnEmptyQufFile) {
    Image junk;
    // Far longer than the 184 bytes of a file without channels, so old bytes left behind would
    // show in the size.
    junk.bytes.assign(100000, 0xAB);
    junk.write(path);
    ASSERT_EQ(w->create(path.string()), 1);
    w->close(0);
    EXPECT_EQ(std::filesystem::file_size(path), 184u);
    Quf r;
    ASSERT_EQ(r->open(path.string()), 1);
    EXPECT_EQ(r->GetNumberOfChannels(), 0);
}

TEST_F(Writer, BinValueOfANewHistogramPadsItFirst) {
    ASSERT_EQ(w->create(path.string()), 1);
    w->AddLogicalChannel();
    w->PutChannelType(2);
    w->PutNoOfDimensions(2);
    w->PutBinsInDimension(1, 10);
    // Ten bins get twelve counts: 0 lies below the axis, 1 to 10 on it and 11 above it. Index 7 is
    // therefore an ordinary bin, and 12 is the first one refused.
    int32_t bin[] = {7};
    ASSERT_EQ(w->PutBinValue(4.0f, bin, 1), 1);
    bin[0] = 12;
    EXPECT_EQ(w->PutBinValue(1.0f, bin, 1), 0) << "bin 12 is beyond the overflow bin";
    w->close(0);
    Bytes bytes = readFile(path);
    // The counts record follows the channel list: 12 values.
    ASSERT_GE(bytes.size(), 480u + 76u + 48u);
    // The record starts at 184 + 296 = 480, after the file header and the channel list. Its number
    // of values stands 60 bytes in, and the values begin 76 bytes in.
    EXPECT_EQ(getU32(bytes, 480 + 60), 12u);
    // All twelve counts are checked: the one put at index 7, and the zeros that had to be written
    // around it.
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(getF32(bytes, 480 + 76 + 4 * i), i == 7 ? 4.0f : 0.0f) << i;
}

TEST_F(Writer, TwoAxisHistogramIndexesRowMajorWithUnderAndOverflow) {
    ASSERT_EQ(w->create(path.string()), 1);
    w->AddLogicalChannel();
    w->PutChannelType(2);
    w->PutNoOfDimensions(3);
    w->PutBinsInDimension(1, 10);
    w->PutBinsInDimension(2, 5);
    int32_t bins[] = {3, 4};
    ASSERT_EQ(w->PutBinValue(6.0f, bins, 2), 1);
    w->close(0);
    Quf r;
    ASSERT_EQ(r->open(path.string()), 1);
    ASSERT_EQ(r->SetCurrentLogicalChannel(1), 1);
    float value = 0;
    ASSERT_EQ(r->GetBinValue(&value, bins, 2), 1);
    EXPECT_EQ(value, 6.0f);
    Bytes bytes = readFile(path);
    EXPECT_EQ(getU32(bytes, 480 + 60), 84u) << "12 x 7 counts";
    // The second axis has 5 + 2 = 7 places and varies fastest, so bins 3 and 4 land at 3 * 7 + 4 =
    // 25. Reading the bytes fixes the order in the file, which reading through the same library
    // could not show if both sides swapped the axes.
    EXPECT_EQ(getF32(bytes, 480 + 76 + 4 * (3 * 7 + 4)), 6.0f);
}

TEST_F(Writer, ManyRecordsReadBackAtAnyPosition) {
    const int32_t n = 20000;
    start(n);
    std::vector<float> values(n);
    for (int32_t i = 0; i < n; ++i)
        values[size_t(i)] = float(i) * 0.5f;
    // Blocks of 3000 do not divide 20000, so the last put is a short one of 2000 values.
    for (int32_t at = 0; at < n; at += 3000)
        ASSERT_EQ(w->Put4ByteScaledBuffer(values.data() + at, std::min(3000, n - at)),
                  std::min(3000, n - at));
    w->close(0);
    Quf r;
    ASSERT_EQ(r->open(path.string()), 1);
    ASSERT_EQ(r->SetCurrentLogicalChannel(1), 1);
    // The order jumps back and forth, and 19999 comes twice, so a right answer cannot depend on
    // reading forward. 511, 512 and 513 lie around a multiple of 512, 10240 is exactly 20 times
    // 512, and 19488 is 512 short of the end.
    for (int32_t point : {19999, 0, 12345, 511, 512, 513, 19488, 7000, 1, 19999, 10240}) {
        float value = -1;
        ASSERT_EQ(r->PositionPointInChannel(point, 0), 1) << point;
        ASSERT_EQ(r->Get4ByteScaledBuffer(&value, 1), 1) << point;
        EXPECT_EQ(value, values[size_t(point)]) << point;
    }
    ASSERT_EQ(r->PositionPointInChannel(100, 0), 1);
    // With 1 as second argument the move counts from the current point: 100 + 900 = 1000, whose
    // value is 1000 * 0.5 = 500.
    ASSERT_EQ(r->PositionPointInChannel(900, 1), 1) << "relative move";
    double value = 0;
    ASSERT_EQ(r->GetScaledValue(&value), 1);
    EXPECT_EQ(value, 500.0);
    EXPECT_TRUE(r.messages.list.empty()) << r.messages.all();
}

TEST_F(Writer, ValuesReadBackWhileWritingAreKept) {
    start(300);
    std::vector<float> values(300);
    // The added quarter keeps every value away from zero, so a lost value that reads as 0 cannot
    // pass for a real one, and it is exact in a float.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(i) + 0.25f;
    ASSERT_EQ(w->Put4ByteScaledBuffer(values.data(), 200), 200);
    // Going back to the start must not lose the values still in the buffer.
    ASSERT_EQ(w->PositionPointInChannel(0, 0), 1);
    std::vector<float> back(200);
    ASSERT_EQ(w->Get4ByteScaledBuffer(back.data(), 200), 200);
    EXPECT_EQ(back, std::vector<float>(values.begin(), values.begin() + 200));
    // 300 points were announced but 200 written: the file gives back the 200, with no zeros for
    // the rest.
    EXPECT_EQ(reopenAndRead(), std::vector<float>(values.begin(), values.begin() + 200));
}

TEST_F(Writer, AppendingToAnExistingChannelContinuesAfterItsLastValue) {
    start(1000);
    std::vector<float> values(1010);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(i);
    ASSERT_EQ(w->Put4ByteScaledBuffer(values.data(), 1000), 1000);
    w->close(0);
    Quf a;
    ASSERT_EQ(a->open(path.string()), 1);
    ASSERT_EQ(a->SetCurrentLogicalChannel(1), 1);
    ASSERT_EQ(a->PositionPointInChannel(3, 0), 1);
    // There is no value at index 1000 yet, hence the 0, but the put that follows must continue
    // there and not at point 3, where the last successful move went.
    EXPECT_EQ(a->PositionPointInChannel(1000, 0), 0) << "the end of the data";
    ASSERT_EQ(a->Put4ByteScaledBuffer(values.data() + 1000, 10), 10);
    // The count is raised to 1010 before the close, to cover the ten values added after the first
    // thousand.
    ASSERT_EQ(a->PutNumberOfPoints(1010), 1);
    a->close(0);
    Quf r;
    ASSERT_EQ(r->open(path.string()), 1);
    ASSERT_EQ(r->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(readAll(*r.file), values);
}

// Values written in blocks make the same file, byte for byte, as the same
// values written one at a time: records cut at the same places, the same
// stored values. The second channel is a burst channel, whose values are
// written over the zeros that AddBurst put in the file.
TEST_F(Writer, BlocksMakeTheSameFileAsValueAfterValue) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values(5000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::sin(float(i) * 0.01f) * 200.0f + float(i % 7) * 0.3f;
    // Limits and marks of missing samples among them.
    values[3] = inf;
    values[700] = -inf;
    values[1500] = std::numeric_limits<float>::quiet_NaN();
    values[2600] = std::numeric_limits<float>::max();
    values[4100] = -1e9f;
    // The sizes are used in turn and cut to what is left. The first blocks end at 1, 512, 1024 and
    // 1537, so some stop right at a multiple of 512 and others cross one. All six make 4584
    // values; the remaining 416 go as 1 and 415.
    const std::vector<int32_t> blocks = {1, 511, 512, 513, 1000, 2047};
    auto writeFile = [&](const std::filesystem::path& file, int32_t type, bool oneByOne) {
        Quf q;
        ASSERT_EQ(q->create(file.string()), 1);
        auto put = [&](const float* v, int32_t n) {
            size_t next = 0;
            for (int32_t at = 0; at < n;) {
                int32_t m = oneByOne ? 1 : std::min(blocks[next++ % blocks.size()], n - at);
                ASSERT_EQ(q->Put4ByteScaledBuffer(v + at, m), m) << at;
                at += m;
            }
        };
        for (int32_t channel = 1; channel <= 2; ++channel) {
            ASSERT_EQ(q->AddLogicalChannel(), channel);
            q->PutChannelType(1);
            q->PutNoOfDimensions(2);
            q->PutSampleRate(100.0f);
            if (type != 32) {
                ASSERT_EQ(q->PutChannelBits(type), 1);
                ASSERT_EQ(q->PutOffsetAndScale(0.25f, 1.0f), 1);
            }
        }
        // Adding channel 2 made it the current one, so channel 1 has to be selected again before
        // its values are put.
        ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
        ASSERT_EQ(q->PutNumberOfPoints(int32_t(values.size())), 1);
        put(values.data(), int32_t(values.size()));
        ASSERT_EQ(q->SetCurrentLogicalChannel(2), 1);
        // The return value is the number of the burst within the channel, so this gives 1 and the
        // next gives 2.
        ASSERT_EQ(q->AddBurst(0.0, 1300, 5), 1);
        put(values.data(), 1300);
        ASSERT_EQ(q->AddBurst(20.0, 2, 0), 2);
        put(values.data() + 1300, 2);
        q->close(0);
        EXPECT_TRUE(q.messages.list.empty()) << q.messages.all();
    };
    for (int32_t type : {32, 64, 784, 264, 800}) {
        SCOPED_TRACE(type);
        TempDir scratch;
        writeFile(scratch / "one.quf", type, true);
        writeFile(scratch / "blocks.quf", type, false);
        qufbuild::Bytes one = qufbuild::readFile(scratch / "one.quf");
        qufbuild::Bytes blocks = qufbuild::readFile(scratch / "blocks.quf");
        // Two files that are equal only because hardly anything was written must not pass.
        ASSERT_GT(one.size(), 5000u);
        EXPECT_TRUE(one == blocks) << one.size() << " and " << blocks.size() << " bytes";
        // Only this type is compared with the values themselves. The integer types round and limit
        // what they store, so for them the equal bytes above are the whole check.
        if (type == 32) {
            Quf r;
            ASSERT_EQ(r->open((scratch / "blocks.quf").string()), 1);
            ASSERT_EQ(r->SetCurrentLogicalChannel(1), 1);
            std::vector<float> expected = values;
            // Infinities come back as the largest finite float of the same sign. The largest float
            // itself, at 2600, and the -1e9 at 4100 are expected unchanged.
            expected[3] = std::numeric_limits<float>::max();
            expected[700] = -std::numeric_limits<float>::max();
            expected[1500] = 0; // a missing sample reads as 0
            EXPECT_EQ(readAll(*r.file, 777), expected);
        }
    }
}

TEST_F(Writer, TensorDoubleAndSeveralChannels) {
    ASSERT_EQ(w->create(path.string()), 1);
    ASSERT_EQ(w->AddLogicalChannel(), 1);
    w->PutChannelName("Tensor");
    w->PutChannelType(1);
    w->PutNoOfDimensions(3);
    w->PutNumberOfPoints(4);
    float points[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Three dimensions mean two values per point, so a single value is refused. It must leave
    // nothing behind either, as the eight values read back below start with 1.
    EXPECT_EQ(w->PutScaledValue(1.0), 0) << "one value is not a point";
    // The count is in points, not floats: 4 points take all 8 floats of the array.
    ASSERT_EQ(w->Put4ByteScaledBuffer(points, 4), 4);
    ASSERT_EQ(w->AddLogicalChannel(), 2);
    w->PutChannelName("Double");
    w->PutChannelType(1);
    w->PutNoOfDimensions(2);
    w->PutNumberOfPoints(2);
    ASSERT_EQ(w->PutChannelBits(64), 1);
    ASSERT_EQ(w->PutScaledValue(1024.5), 1);
    ASSERT_EQ(w->PutScaledValue(-7.125), 1);
    w->close(0);

    Quf r;
    ASSERT_EQ(r->open(path.string()), 1);
    EXPECT_EQ(r->GetNumberOfChannels(), 2);
    // Channels are numbered from 1, so the second one added is found as 2.
    EXPECT_EQ(r->GetChannelNumFromChannelName("Double"), 2);
    ASSERT_EQ(r->SetCurrentLogicalChannel(1), 1);
    std::vector<float> back(8);
    ASSERT_EQ(r->PositionPointInChannel(0, 0), 1);
    ASSERT_EQ(r->Get4ByteScaledBuffer(back.data(), 4), 4);
    EXPECT_EQ(back, std::vector<float>(points, points + 8));
    ASSERT_EQ(r->SetCurrentLogicalChannel(2), 1);
    double values[2];
    ASSERT_EQ(r->PositionPointInChannel(0, 0), 1);
    ASSERT_EQ(r->Get8ByteScaledBuffer(values, 2), 2);
    // Both numbers are exact in binary, so they can be compared without a tolerance.
    EXPECT_EQ(values[0], 1024.5);
    EXPECT_EQ(values[1], -7.125);
}

TEST_F(Writer, CloseButSaveInfoWritesWhatIsThereAndWritingGoesOn) {
    start(600);
    std::vector<float> values(600);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(i);
    ASSERT_EQ(w->Put4ByteScaledBuffer(values.data(), 300), 300);
    // Called halfway, with 300 of the 600 announced values put. The file must be complete enough
    // for another reader, yet w keeps what it needs to go on.
    ASSERT_EQ(w->clsCloseButSaveInfo(), 1);
    {
        Quf peek;
        ASSERT_EQ(peek->open(path.string()), 1);
        ASSERT_EQ(peek->SetCurrentLogicalChannel(1), 1);
        // The reader sees the 300 values written so far, not the 600 announced. The enclosing
        // block ends its use of the file before w opens it again.
        EXPECT_EQ(readAll(*peek.file).size(), 300u);
    }
    ASSERT_EQ(w->clsReOpenDataFile(), 1);
    // No channel is selected and no position set after reopening: the second half must follow the
    // first by what w remembered.
    ASSERT_EQ(w->Put4ByteScaledBuffer(values.data() + 300, 300), 300);
    EXPECT_EQ(reopenAndRead(), values);
}

TEST_F(Writer, EvaluatedRangeIsWrittenIntoAFileBeingWritten) {
    start(1500);
    std::vector<float> values(1500);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::sin(float(i) * 0.01f) * 7.0f;
    ASSERT_EQ(w->Put4ByteScaledBuffer(values.data(), 1500), 1500);
    // Evaluated before the close, so the range must come from values that are only partly, or not
    // yet, in the finished file, and must itself end up there.
    ASSERT_EQ(w->EvaluateAbsoluteMaxMin(), 1);
    w->close(0);
    Quf r;
    ASSERT_EQ(r->open(path.string()), 1);
    ASSERT_EQ(r->SetCurrentLogicalChannel(1), 1);
    float hi = 0, lo = 0;
    ASSERT_EQ(r->GetAbsoluteMaxMin(&hi, &lo), 1);
    // The sine runs over 15 radians, more than two periods, so the highest value is above 0 and
    // the lowest below it, and the zeros set beforehand cannot pass. Both are stored floats, hence
    // the exact comparison.
    EXPECT_EQ(hi, *std::max_element(values.begin(), values.end()));
    EXPECT_EQ(lo, *std::min_element(values.begin(), values.end()));
}

} // namespace
} // namespace quftest
