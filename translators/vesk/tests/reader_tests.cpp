// Reading Quf files of every layout: signatures, the channel list, split
// sets, read-only files, and the values of in-record, remote, frame-multiplexed,
// circular and tensor channels.
#include "quf_builder.h"
#include "test_support.h"

#include <cmath>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace quftest {
namespace {

using namespace qufbuild;

// Value i equals start + i, so a wrong position shows up directly as a wrong number.
std::vector<float> ramp(size_t n, float start = 0) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = start + float(i);
    return v;
}

// All values go into a single data record starting at point 0. With two dimensions that record
// lies at 768 and its values begin at 768 + 76 = 844. Tests that need several records clear the
// list and fill it again.
SingleChannel sequentialChannel(const std::vector<float>& values, uint16_t mode = 7) {
    SingleChannel c;
    c.list.mode = mode;
    c.list.name = "Chan";
    c.header.mode = mode;
    c.header.dims = {Dim{uint32_t(values.size()), 0, 0.5f, "time", "secs"}, Dim{}};
    DataRecord r;
    r.mode = mode;
    r.count = uint32_t(values.size());
    r.values = floats(values);
    c.records = {r};
    return c;
}

class Reader : public ::testing::Test {
  protected:
    // The default name is the same for each call, so a second image replaces the first. A test
    // that keeps two files open has to pass two names.
    std::string file(const Image& image, const std::string& name = "test.quf") {
        std::filesystem::path path = dir / name;
        image.write(path);
        return path.string();
    }
    TempDir dir;
};

TEST_F(Reader, AcceptsTheThreeSignaturesAndNothingElse) {
    // Case does not matter, and the text after "-v" is free for the first two signatures. The
    // third is tied to its version: v1.1 opens and v1.2 does not. A name without its version part
    // is refused, and a refusal leaves no message.
    struct Case {
        const char* signature;
        int32_t opens;
    } cases[] = {
        {"KavroVeskDataFile-v1.1", 1},
        {"kavroVESKdatafile-v7.3beta", 1},
        {"KavroVeskPCMDataFile-v2", 1},
        {"KAVRORUXAPCMDATAFILE-V1.1", 1},
        {"KavroRuxaPCMDataFile-v1.2", 0},
        {"KavroVeskDataFile", 0},
        {"SomethingElse", 0},
    };
    for (const Case& c : cases) {
        SingleChannel channel = sequentialChannel(ramp(4));
        channel.signature = c.signature;
        Quf q;
        EXPECT_EQ(q->open(file(channel.build())), c.opens) << c.signature;
        EXPECT_TRUE(q.messages.list.empty()) << c.signature << q.messages.all();
    }
}

TEST_F(Reader, ShortAndMissingFilesAreRefusedWithoutMakingAFile) {
    Image tiny;
    tiny.bytes = fileHeader(0, 0);
    // One byte less than the 184-byte file header.
    tiny.bytes.resize(183);
    Quf q;
    EXPECT_EQ(q->open(file(tiny)), 0);
    EXPECT_TRUE(q.messages.list.empty());

    std::filesystem::path missing = dir / "missing.quf";
    // The second argument turns the call into a silent probe; the same open without it reports the
    // failure. Neither may create the file.
    EXPECT_EQ(q->open(missing.string(), true), 0);
    EXPECT_TRUE(q.messages.list.empty()) << "a probe says nothing";
    EXPECT_EQ(q->open(missing.string()), 0);
    EXPECT_TRUE(q.messages.contains("OpenDataFile OpenQuf Failed on"));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(Reader, ChannelListSkipsChannelZeroAndEndsAtAPowerFailedRecord) {
    // Three channel list records: logical 1, logical 0 (skipped), then one
    // whose standard area was never written.
    Image image;
    image.place(0, fileHeader(184, 0));
    ChannelList one;
    one.position = 184;
    one.forward = 480;
    one.name = "First";
    ChannelList zero;
    zero.position = 480;
    zero.forward = 776;
    zero.backward = 184;
    zero.logical = 0;
    image.place(184, channelList(one));
    Bytes skipped = channelList(zero);
    // Copies that differ from the first words are never compared.
    putU32(skipped, 16, 12345);
    // Offset 168 is the header link in the second group of the channel list record, and offset 16
    // is the position in the second group of its standard area. The reader has to follow the first
    // groups and go on to 776.
    putU32(skipped, 168, 999);
    image.place(480, skipped);
    // The skipped record's forward link leads to this all-zero record, where the walk ends with a
    // message but keeps the channel found before it.
    image.place(776, Bytes(296, 0));
    Quf q;
    ASSERT_EQ(q->open(file(image)), 1);
    EXPECT_EQ(q->GetNumberOfChannels(), 1);
    EXPECT_TRUE(q.messages.contains("Power Fail in Quf file")) << q.messages.all();
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    char name[32];
    ASSERT_EQ(q->GetChannelName(name, sizeof name), 1);
    EXPECT_STREQ(name, "First");
}

TEST_F(Reader, SplitSetReadsItsPartsAsOneFileAndRefusesWrites) {
    std::vector<float> values = ramp(300);
    Bytes whole = sequentialChannel(values).build().bytes;
    Image part0, part1;
    // The values start at 844, so a cut at 1000 falls after 156 / 4 = 39 of them. The data record
    // spans both parts, and reading it proves that offsets run on across the border.
    part0.bytes.assign(whole.begin(), whole.begin() + 1000);
    part1.bytes.assign(whole.begin() + 1000, whole.end());
    part0.write(dir / "quf00000.sic");
    part1.write(dir / "quf00001.sic");
    Quf q;
    // No file has this name. The folder's part 0 is opened instead, and the extension matches in
    // capitals too.
    ASSERT_EQ(q->open((dir / "ANY.SIC").string()), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(readAll(*q.file), values);
    EXPECT_EQ(q->PutKeyWordGeneral("Key", "Value"), 0);
    EXPECT_FALSE(q.messages.list.empty());

    // Without a part 0 the named file itself is opened.
    TempDir other;
    // A second folder is needed because the first one holds a part 0, which would be taken in
    // place of the named file.
    sequentialChannel(ramp(3)).build().write(other / "single.sic");
    Quf single;
    ASSERT_EQ(single->open((other / "single.sic").string()), 1);
    ASSERT_EQ(single->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(readAll(*single.file), ramp(3));
}

// The superuser may write any file, so a superuser's test opens the file as
// "nobody": the write access is then refused by the system as it is for any
// user, and the reader takes the same read-only path.
class AsUnprivilegedUser {
  public:
    // The folder is opened to other users first, since "nobody" must be able to pass through it to
    // reach the file. The group is changed before the user because the right to change it goes
    // away with the superuser's identity. For an ordinary user nothing is changed.
    explicit AsUnprivilegedUser(const std::filesystem::path& folder) {
        if (uid_ != 0)
            return;
        ::chmod(folder.c_str(), 0755);
        if (::setegid(65534) == 0)
            ::seteuid(65534);
    }
    // The order is the reverse of the constructor's: the user comes back first, as that restores
    // the right to set the group.
    ~AsUnprivilegedUser() {
        if (::geteuid() != uid_)
            ::seteuid(uid_);
        if (::getegid() != gid_)
            ::setegid(gid_);
    }
    // False means the switch failed and the process still runs as the superuser, in which case the
    // test cannot show a refused write.
    bool refusesWrites() const { return ::geteuid() != 0; }

  private:
    // Both ids are read before the constructor body runs, so they hold the original identity for
    // the destructor.
    const uid_t uid_ = ::geteuid();
    const gid_t gid_ = ::getegid();
};

TEST_F(Reader, ReadOnlyFileReadsNormallyAndRefusesUpdates) {
    std::string path = file(sequentialChannel(ramp(20)).build());
    ::chmod(path.c_str(), 0444);
    Quf q;
    {
        // The lowered rights cover just the open. After this block a superuser could write again,
        // yet the update below must still be refused, so the answer depends on how the file was
        // opened.
        AsUnprivilegedUser user(dir.path());
        ASSERT_TRUE(user.refusesWrites()) << "cannot give up the superuser's rights";
        // AT_EACCESS makes the check use the effective ids. A plain access check would use the
        // real ids, which the guard leaves alone.
        ASSERT_EQ(::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS), -1)
            << "the file is still writable";
        ASSERT_EQ(q->open(path), 1);
    }
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(readAll(*q.file), ramp(20));
    EXPECT_EQ(q->PutKeyWord("Key", "Value"), 0);
    EXPECT_TRUE(q.messages.contains("WriteKeyword")) << q.messages.all();
}

TEST_F(Reader, ReadsToTheEndAndStartsAgain) {
    Quf q;
    ASSERT_EQ(q->open(file(sequentialChannel(ramp(5)).build())), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    float values[10];
    ASSERT_EQ(q->PositionPointInChannel(0, 0), 1);
    // A read that asks for more than is left answers with the number it delivered; -1 comes from
    // the next read, when nothing remains. Neither case logs a message.
    EXPECT_EQ(q->Get4ByteScaledBuffer(values, 10), 5);
    EXPECT_EQ(q->Get4ByteScaledBuffer(values, 10), -1);
    EXPECT_TRUE(q.messages.list.empty()) << q.messages.all();
    ASSERT_EQ(q->PositionPointInChannel(0, 0), 1);
    EXPECT_EQ(q->Get4ByteScaledBuffer(values, 2), 2);
    EXPECT_EQ(values[1], 1.0f);

    // The place just after the last value ends the data; beyond it is an error.
    EXPECT_EQ(q->PositionPointInChannel(5, 0), 0);
    EXPECT_EQ(q->Get4ByteScaledBuffer(values, 1), -1);
    EXPECT_TRUE(q.messages.list.empty());
    EXPECT_EQ(q->PositionPointInChannel(6, 0), 0);
    EXPECT_TRUE(q.messages.contains("PositionMe\n\nFailing #3\nOut of range\n6 should be in "
                                    "range 0 to 5"));
}

TEST_F(Reader, MissingSamplesReadAsZero) {
    std::vector<float> values = {1, std::numeric_limits<float>::quiet_NaN(), 3,
                                 std::numeric_limits<float>::infinity()};
    Quf q;
    ASSERT_EQ(q->open(file(sequentialChannel(values).build())), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(readAll(*q.file), (std::vector<float>{1, 0, 3, 0}));
}

TEST_F(Reader, LongReadsMatchValueByValueReads) {
    // Records of 512 values with missing samples here and there, read in one
    // long block, in odd blocks, as doubles and value by value.
    std::vector<float> values = ramp(3000, -1000.0f);
    // Points 511 and 512 are the last of the first record and the first of the second, and 2999 is
    // the very last point, so missing samples are tested at the borders as well as inside a
    // record.
    for (size_t i : {5u, 511u, 512u, 1400u, 2999u})
        values[i] = std::numeric_limits<float>::quiet_NaN();
    values[2000] = -std::numeric_limits<float>::infinity();
    SingleChannel c = sequentialChannel(values);
    c.records.clear();
    for (uint32_t first = 0; first < 3000; first += 512) {
        DataRecord r;
        r.first = first;
        // Five records hold 512 values and the last one takes the remaining 3000 - 2560 = 440.
        r.count = std::min<uint32_t>(512, 3000 - first);
        r.values =
            floats(std::vector<float>(values.begin() + first, values.begin() + first + r.count));
        c.records.push_back(r);
    }
    std::vector<float> expected = values;
    for (float& v : expected)
        if (std::isnan(v) || std::isinf(v))
            v = 0;
    Quf q;
    ASSERT_EQ(q->open(file(c.build())), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(readAll(*q.file, 65536), expected);
    EXPECT_EQ(readAll(*q.file, 1000), expected);
    std::vector<double> doubles(3000);
    ASSERT_EQ(q->PositionPointInChannel(0, 0), 1);
    ASSERT_EQ(q->Get8ByteScaledBuffer(doubles.data(), 3000), 3000);
    for (size_t i = 0; i < 3000; ++i)
        ASSERT_EQ(doubles[i], double(expected[i])) << i;
    // After a long read the position is right after it.
    std::vector<float> head(1100);
    // The read ends at point 1100, inside the third record, which covers 1024 to 1535. The next
    // single value must therefore be -1000 + 1100 = 100.
    ASSERT_EQ(q->PositionPointInChannel(0, 0), 1);
    ASSERT_EQ(q->Get4ByteScaledBuffer(head.data(), 1100), 1100);
    double next = 0;
    ASSERT_EQ(q->GetScaledValue(&next), 1);
    EXPECT_EQ(next, double(expected[1100]));
    EXPECT_TRUE(q.messages.list.empty()) << q.messages.all();
}

TEST_F(Reader, WindowsOfRecordsThatDoNotStartOnAWindowBoundary) {
    // Another writer's records of 300 values: windows never start before a
    // record's first value, and the values come in order.
    std::vector<float> values = ramp(1500);
    SingleChannel c = sequentialChannel(values);
    c.records.clear();
    for (uint32_t first = 0; first < 1500; first += 300) {
        DataRecord r;
        r.first = first;
        r.count = 300;
        r.values = floats(std::vector<float>(values.begin() + first, values.begin() + first + 300));
        c.records.push_back(r);
    }
    Quf q;
    ASSERT_EQ(q->open(file(c.build())), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    // Blocks of 511 values do not line up with records of 300, so the reads keep crossing record
    // borders at different places.
    EXPECT_EQ(readAll(*q.file, 511), values);
    // Random access lands on the right value, backwards and forwards.
    for (int32_t point : {1499, 0, 777, 299, 300, 1200, 5, 1023, 1024}) {
        // The start value -1 does not occur in the ramp, so a call that reports success without
        // storing a value is noticed.
        float value = -1;
        ASSERT_EQ(q->PositionPointInChannel(point, 0), 1) << point;
        ASSERT_EQ(q->Get4ByteScaledBuffer(&value, 1), 1) << point;
        EXPECT_EQ(value, float(point));
    }
    EXPECT_TRUE(q.messages.list.empty()) << q.messages.all();
}

TEST_F(Reader, CircularBurstReadsFromItsOldestValue) {
    std::vector<float> stored = ramp(100);
    SingleChannel c;
    c.list.mode = c.header.mode = 2;
    c.header.dims = {Dim{100, 0, 1.0f}, Dim{}};
    DataRecord r;
    r.mode = 2;
    r.burst = true;
    r.count = 100;
    // Slot 30 holds the oldest value, so reading has to give 30 to 99 first and then wrap round to
    // 0 to 29. Blocks of 17 make the wrap at 70 values fall inside a block, since 4 * 17 = 68.
    r.circularStart = 30;
    r.values = floats(stored);
    c.records = {r};
    Quf q;
    ASSERT_EQ(q->open(file(c.build())), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    std::vector<float> expected = ramp(70, 30);
    std::vector<float> wrapped = ramp(30);
    expected.insert(expected.end(), wrapped.begin(), wrapped.end());
    EXPECT_EQ(readAll(*q.file, 17), expected);
}

TEST_F(Reader, RemoteValuesLieInThePcmArea) {
    // Mode 101: a record that holds only the offset of its values.
    SingleChannel c;
    c.signature = "KavroVeskPCMDataFile-v1.0";
    c.list.mode = c.header.mode = 101;
    c.header.dims = {Dim{6, 0, 1.0f}, Dim{}};
    DataRecord r;
    r.mode = 101;
    r.count = 6;
    r.values = Bytes(24, 0); // the remote descriptor
    c.records = {r};
    // The descriptor already has its 24 bytes, so end() is final: 768 + 76 + 24 = 868, and the
    // values go to 908. Sizing the descriptor afterwards would move the end and could make the
    // records overlap. The 40-byte gap shows that the stored offset is followed.
    uint32_t pcm = c.end() + 40;
    putU32(c.records[0].values, 0, pcm);
    c.extra = {{pcm, floats({6, 5, 4, 3, 2, 1})}};
    Quf q;
    ASSERT_EQ(q->open(file(c.build())), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(q->GetChannelType(), 1);
    EXPECT_EQ(readAll(*q.file), (std::vector<float>{6, 5, 4, 3, 2, 1}));
}

TEST_F(Reader, FrameMultiplexedValuesAreGatheredFromTheirChunks) {
    // 16-bit samples, 4 bytes of this channel per 32-byte frame at offset 8:
    // value 3 is bytes 2 and 3 of the second chunk.
    SingleChannel c;
    c.signature = "KavroRuxaPCMDataFile-v1.1";
    c.list.mode = c.header.mode = 203;
    c.header.dataType = 784;
    c.header.scale = 1.0f;
    c.header.dims = {Dim{6, 0, 1.0f}, Dim{}};
    DataRecord r;
    r.mode = 203;
    r.count = 6;
    r.values = Bytes(24 + 60, 0);
    c.records = {r};
    // The record takes 76 + 84 = 160 bytes, so end() is 928 and the frames start at 944.
    uint32_t pcm = c.end() + 16;
    putU32(c.records[0].values, 0, pcm);
    // Behind the 24-byte descriptor come the layout numbers: 4 bytes per chunk at +0, the chunk's
    // offset 8 at +12 and the frame length 32 at +24.
    putU32(c.records[0].values, 24 + 0, 4);
    putU32(c.records[0].values, 24 + 12, 8);
    putU32(c.records[0].values, 24 + 24, 32);
    // The fill byte is not zero, so a sample fetched from the wrong place does not pass for an
    // empty one. Twelve bytes of samples need three frames; the fourth is spare.
    Bytes frames(4 * 32, 0xEE);
    int16_t samples[6] = {10, -20, 30, -40, 50, -60};
    for (int k = 0; k < 6; ++k) {
        size_t byte = size_t(2 * k);
        // Sample 3 begins at byte 6 of the channel: chunk 6 / 4 = 1, remainder 2, so it is stored
        // at 8 + 32 + 2 = 42.
        size_t at = 8 + (byte / 4) * 32 + byte % 4;
        frames[at] = uint8_t(uint16_t(samples[k]) & 0xFF);
        frames[at + 1] = uint8_t(uint16_t(samples[k]) >> 8);
    }
    c.extra = {{pcm, frames}};
    Quf q;
    ASSERT_EQ(q->open(file(c.build())), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(readAll(*q.file), (std::vector<float>{10, -20, 30, -40, 50, -60}));
    int32_t raw = 0;
    ASSERT_EQ(q->PositionPointInChannel(3, 0), 1);
    ASSERT_EQ(q->GetUnscaledValue(&raw), 1);
    EXPECT_EQ(raw, -40);
    // The fast plot of a multiplexed channel reads its values in groups.
    ASSERT_EQ(q->OpenFastPlot(0.0f, 5.0f, 2), 2);
    float pairs[4];
    ASSERT_EQ(q->GetScaledFastPlotBuffer(pairs, 4), 1);
    EXPECT_EQ(std::vector<float>(pairs, pairs + 4), (std::vector<float>{30, -20, 50, -60}));
}

TEST_F(Reader, TensorChannelDeliversPointsOfSeveralValues) {
    SingleChannel c;
    c.list.mode = c.header.mode = 7;
    c.header.dims = {Dim{10, 0, 1.0f}, Dim{}, Dim{}};
    DataRecord r;
    // The record counts single values, while the dimension above counts points: three dimensions
    // give two values per point, so 20 values are 10 points.
    r.count = 20;
    r.values = floats(ramp(20));
    c.records = {r};
    Quf q;
    ASSERT_EQ(q->open(file(c.build())), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    std::vector<float> values(20, -1);
    ASSERT_EQ(q->PositionPointInChannel(0, 0), 1);
    // The size passed is in points, so the buffer needs room for twice as many floats.
    EXPECT_EQ(q->Get4ByteScaledBuffer(values.data(), 10), 10);
    EXPECT_EQ(values, ramp(20));
    double single;
    EXPECT_EQ(q->GetScaledValue(&single), 0);
    EXPECT_TRUE(q.messages.contains("Call to GetScaledValue for Tensor Channel"));
    // Point 4 starts at value 4 * 2 = 8, and reading one point delivers 8 and 9.
    ASSERT_EQ(q->PositionPointInChannel(4, 0), 1);
    ASSERT_EQ(q->Get4ByteScaledBuffer(values.data(), 1), 1);
    EXPECT_EQ(values[0], 8.0f);
    EXPECT_EQ(values[1], 9.0f);
}

TEST_F(Reader, ChannelGettersAnswerFromTheHeader) {
    SingleChannel c = sequentialChannel(ramp(4));
    // As a float, 0.001 is slightly too large, and its reciprocal comes out just below 1000, hence
    // the rounding checked below.
    c.header.dims[0].interval = 0.001f;
    c.header.dims[0].base = 2.5f;
    c.header.date[0] = 2023;
    c.header.date[1] = 7;
    c.header.date[2] = 14;
    c.header.flags = 1 | 8;
    c.header.maximum = 3;
    c.header.minimum = 0;
    c.header.userMaximum = 10;
    c.header.userMinimum = -10;
    c.list.run = 0;
    Quf q;
    ASSERT_EQ(q->open(file(c.build())), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    float rate = 0, base = 0, hi = 0, lo = 0;
    ASSERT_EQ(q->GetSampleRate(&rate), 1);
    EXPECT_EQ(rate, 1000.0f) << "1 / 0.001f is snapped to 1000";
    ASSERT_EQ(q->GetBaseTime(&base), 1);
    EXPECT_EQ(base, 2.5f);
    int32_t date[6];
    ASSERT_EQ(q->GetTestDateTime(date), 1);
    EXPECT_EQ(date[0], 2023);
    EXPECT_EQ(date[2], 14);
    ASSERT_EQ(q->GetAbsoluteMaxMin(&hi, &lo), 1);
    EXPECT_EQ(hi, 3.0f);
    ASSERT_EQ(q->GetUserDefinedMaxMin(&hi, &lo), 1);
    EXPECT_EQ(lo, -10.0f);
    int32_t run = 0, physical = 0;
    ASSERT_EQ(q->GetCurrentRunAndPhysicalChannel(&run, &physical), 1);
    EXPECT_EQ(run, 1) << "run 0 reads as 1";
    EXPECT_EQ(physical, -1);
    EXPECT_EQ(q->GetCurrentDataMode(), -1) << "no data-mode number stored";
    char text[8];
    EXPECT_EQ(q->GetCurrentDataModeType(text, sizeof text), 0) << "N/A";
    // Dimensions are numbered from 1, so 0 is refused, as is 3 on a channel that has two.
    EXPECT_EQ(q->GetUnits(0, text, sizeof text), 0);
    EXPECT_TRUE(q.messages.contains("clsGetUnits\n\nInvalid Dimension"));
    EXPECT_EQ(q->GetBinsInDimension(3), -1);
    EXPECT_TRUE(q.messages.contains("Requested dimension 3 out of valid dimension range 1-2"));
}

TEST_F(Reader, CopiesIntoTheCallersBufferAreBoundedAndEndWithANul) {
    SingleChannel c = sequentialChannel(ramp(2));
    c.list.name = "ABCDEFGHIJ";
    Quf q;
    ASSERT_EQ(q->open(file(c.build())), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    // Size 4 must give "ABC" and a NUL. From 11 on the ten letters fit whole. The buffer has 16
    // bytes, so the byte after the size exists even for 12.
    for (int32_t size = 1; size <= 12; ++size) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        ASSERT_EQ(q->GetChannelName(buffer, size), 1);
        EXPECT_EQ(std::string(buffer), std::string("ABCDEFGHIJ").substr(0, size_t(size - 1)));
        EXPECT_EQ(buffer[size], '#') << "nothing written past the size";
    }
}

TEST_F(Reader, ChannelClassesAndTheirSpecialAnswers) {
    // A histogram (mode 8) of ten bins; a rainflow channel (mode 4) without
    // counts; an interval of 0.
    SingleChannel histogram;
    histogram.list.mode = histogram.header.mode = 8;
    // There are no data records, so the 10 points must come from the bin count in the header.
    histogram.header.dims = {Dim{10, 0, 0.0f}, Dim{}};
    Quf q;
    ASSERT_EQ(q->open(file(histogram.build(), "h.quf")), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(q->GetChannelType(), 2);
    EXPECT_EQ(q->GetNumberOfPoints(), 10);
    EXPECT_EQ(q->GetBinsInDimension(1), 10);
    float rate = 0;
    ASSERT_EQ(q->GetSampleRate(&rate), 1);
    EXPECT_EQ(rate, 1.0f) << "an interval of 0";

    SingleChannel rf;
    rf.list.mode = rf.header.mode = 4;
    rf.header.dims = {Dim{4, 0, 0.25f}, Dim{}};
    // The stack record is the sole source of values here. Its count of 3 wins over the header's 4
    // bins, and the extremes 3 and 1 come from its values, as the header's own stay 0. Rate and
    // base time both read as 1, although the header has an interval of 0.25 and a base of 0.
    rf.extra = {{rf.end(), stackRecord(rf.end(), 1, 4, {1, 2, 3})}};
    rf.list.stack = rf.end();
    Quf r;
    ASSERT_EQ(r->open(file(rf.build(), "r.quf")), 1);
    ASSERT_EQ(r->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(r->GetChannelType(), 3);
    EXPECT_EQ(r->GetNumberOfPoints(), 3) << "the stack count";
    float base = 0, hi = 0, lo = 0;
    ASSERT_EQ(r->GetSampleRate(&rate), 1);
    EXPECT_EQ(rate, 1.0f);
    ASSERT_EQ(r->GetBaseTime(&base), 1);
    EXPECT_EQ(base, 1.0f);
    ASSERT_EQ(r->GetAbsoluteMaxMin(&hi, &lo), 1);
    EXPECT_EQ(hi, 3.0f);
    EXPECT_EQ(lo, 1.0f);
}

TEST_F(Reader, ChannelWithoutHeaderAndUnknownChannels) {
    SingleChannel c = sequentialChannel(ramp(2));
    // The builder fills in the header link itself, so the link has to be cleared in the finished
    // image, in all three groups.
    Image image = c.build();
    // Unhook the channel header.
    for (size_t at : {104u, 168u, 232u})
        putU32(image.bytes, 184 + at, 0);
    Quf q;
    ASSERT_EQ(q->open(file(image)), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(q->GetNoOfDimensions(), -1);
    EXPECT_TRUE(q.messages.contains("clsGetNoOfDimensions\n\nLoad Channel Header failed !!"));

    // A failed selection does not fall back to channel 1: afterwards no channel is selected and
    // the getter answers -1.
    EXPECT_EQ(q->SetCurrentLogicalChannel(2), 0);
    EXPECT_EQ(q->GetChannelType(), -1);
    EXPECT_TRUE(q.messages.contains("GetChannelType\n\nchannel not defined !!"));
    EXPECT_EQ(q->SetCurrentLogicalChannel(0), 0);
}

TEST_F(Reader, ChannelNumberFromItsName) {
    // Two linked channel list records are enough here, since names are stored in them; neither
    // channel has a header or data.
    Image image;
    image.place(0, fileHeader(184, 0));
    ChannelList a, b;
    a.position = 184;
    a.forward = 480;
    a.name = "Left";
    b.position = 480;
    b.backward = 184;
    b.logical = 2;
    b.name = "Right";
    image.place(184, channelList(a));
    image.place(480, channelList(b));
    Quf q;
    ASSERT_EQ(q->open(file(image)), 1);
    EXPECT_EQ(q->GetNumberOfChannels(), 2);
    EXPECT_EQ(q->GetChannelNumFromChannelName("Right"), 2);
    EXPECT_EQ(q->GetChannelNumFromChannelName("right"), -1) << "names compare exactly";
}

TEST_F(Reader, CloseButSaveInfoKeepsTheChannelsForTheReopen) {
    Quf q;
    ASSERT_EQ(q->open(file(sequentialChannel(ramp(8)).build())), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    ASSERT_EQ(q->clsCloseButSaveInfo(), 1);
    // While the file is closed the getter answers -1, and closing a second time answers 0.
    // Reopening likewise works once and then reports that the file is open.
    EXPECT_EQ(q->GetNumberOfChannels(), -1);
    EXPECT_EQ(q->clsCloseButSaveInfo(), 0);
    ASSERT_EQ(q->clsReOpenDataFile(), 1);
    EXPECT_EQ(q->clsReOpenDataFile(), 0);
    EXPECT_TRUE(q.messages.contains("clsReOpenDataFile\n\nFile is already open"));
    EXPECT_EQ(q->GetNumberOfPoints(), 8) << "the channel stayed selected";
    // Reading the values again shows that the reopened file itself can be used, not just the
    // information kept in memory.
    EXPECT_EQ(readAll(*q.file), ramp(8));
}

} // namespace
} // namespace quftest
