// A fingerprint of what sequential and positioned reads give for a corpus of
// Quf files: values, answers and messages. A faster read path must reproduce
// every bit of it, on files laid out end to end as the writer makes them and
// on files where that breaks (records of other lengths, slack, a gap in the
// numbering, a link elsewhere, a power-failed record, a cut-off file, two
// channels whose records alternate).
#include "output_hash.h"
#include "quf_builder.h"
#include "test_support.h"

#include <cmath>
#include <limits>

namespace quftest {
namespace {

using namespace qufbuild;

std::vector<float> signal(size_t n, uint32_t seed) {
    std::vector<float> v(n);
    uint32_t s = seed;
    float x = 0;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        v[i] = x += float(int(s >> 20) % 201 - 100) * 0.01f;
    }
    // Missing samples, signed zeros.
    for (size_t i = 7; i < n; i += 613)
        v[i] = i % 3 == 0   ? std::numeric_limits<float>::quiet_NaN()
               : i % 3 == 1 ? std::numeric_limits<float>::infinity()
                            : -0.0f;
    return v;
}

// Records of the given lengths in turn, laid end to end by the builder.
SingleChannel recordsOf(const std::vector<float>& values, const std::vector<uint32_t>& lengths,
                        uint32_t slackEvery = 0) {
    SingleChannel c;
    c.list.mode = 7;
    c.list.name = "Chan";
    c.header.mode = 7;
    c.header.dims = {Dim{uint32_t(values.size()), 0, 0.5f, "time", "secs"}, Dim{}};
    size_t k = 0;
    for (uint32_t first = 0; first < values.size(); ++k) {
        DataRecord r;
        r.first = first;
        r.count = std::min<uint32_t>(lengths[k % lengths.size()], uint32_t(values.size()) - first);
        r.values = floats(std::vector<float>(values.begin() + first,
                                             values.begin() + first + r.count));
        r.extraLength = slackEvery && k % slackEvery == slackEvery - 1 ? 12 : 0;
        c.records.push_back(r);
        first += r.count;
    }
    return c;
}

// Byte offset of record i of a built channel.
uint32_t recordPosition(const SingleChannel& c, size_t i) {
    uint32_t at = 480 + uint32_t(104 + 92 * c.header.dims.size());
    for (size_t k = 0; k < i; ++k)
        at += uint32_t(76 + c.records[k].values.size() + c.records[k].extraLength);
    return at;
}

class ReadFingerprint : public ::testing::Test {
  protected:
    std::string write(const Image& image) {
        std::filesystem::path path = dir / ("f" + std::to_string(files++) + ".quf");
        image.write(path);
        return path.string();
    }

    // Every way a reader takes the values of channel 1 (or `channel`).
    void readEveryWay(const std::string& path, tztest::OutputHash& hash, int32_t channel = 1) {
        Quf q;
        hash.add(q->open(path));
        hash.add(q->SetCurrentLogicalChannel(channel));
        for (int32_t block : {65536, 4097, 512, 333, 1})
            hash.add(readAll(*q.file, block));
        std::vector<double> doubles(70'000, -1);
        hash.add(q->PositionPointInChannel(0, 0));
        const int32_t got = q->Get8ByteScaledBuffer(doubles.data(), int32_t(doubles.size()));
        hash.add(got);
        doubles.resize(size_t(std::max(got, 0)));
        hash.add(doubles);
        // Long reads from points inside records, after a read of a few values.
        for (int32_t point : {0, 1, 511, 512, 1000, 3071, 9000, 20001}) {
            // What lies past the values a read answers is no output.
            std::vector<float> values(5000, -1);
            hash.add(q->PositionPointInChannel(point, 0));
            const int32_t head = q->Get4ByteScaledBuffer(values.data(), 3);
            const int32_t rest = q->Get4ByteScaledBuffer(values.data() + 3, 4997);
            hash.add(head);
            hash.add(rest);
            values.resize(size_t(3 + std::max(rest, 0)));
            hash.add(values);
            double next = -1;
            hash.add(q->GetScaledValue(&next));
            hash.add(next);
        }
        // Messages name the file: without its scratch folder, which differs per run.
        for (std::string m : q.messages.list) {
            for (size_t at; (at = m.find(dir.path().string())) != std::string::npos;)
                m.erase(at, dir.path().string().size());
            hash.add(std::string_view(m));
        }
    }

    TempDir dir;
    int files = 0;
};

TEST_F(ReadFingerprint, ValuesAnswersAndMessagesKeepTheirBits) {
    tztest::OutputHash hash;
    const std::vector<float> values = signal(24'000, 1);

    std::vector<Image> images;
    images.push_back(recordsOf(values, {512}).build());
    images.push_back(recordsOf(values, {300, 300, 512, 7}).build());
    images.push_back(recordsOf(values, {512}, 5).build());
    {
        // A gap in the numbering: record 9 claims to start one value late.
        SingleChannel c = recordsOf(values, {512});
        c.records[9].first += 1;
        images.push_back(c.build());
    }
    {
        // Record 6 links past record 7.
        SingleChannel c = recordsOf(values, {512});
        Image image = c.build();
        for (size_t copy : {0u, 16u, 32u})
            putU32(image.bytes, recordPosition(c, 6) + copy + 8, recordPosition(c, 8));
        images.push_back(image);
    }
    {
        // Record 12 was never completed.
        SingleChannel c = recordsOf(values, {512});
        Image image = c.build();
        std::fill_n(image.bytes.begin() + recordPosition(c, 12), 56, 0);
        images.push_back(image);
    }
    {
        // The file ends inside record 20.
        SingleChannel c = recordsOf(values, {512});
        Image image = c.build();
        image.bytes.resize(recordPosition(c, 20) + 700);
        images.push_back(image);
    }
    for (const Image& image : images)
        readEveryWay(write(image), hash);

    // Two channels written by the format code, their records alternating.
    {
        std::string path = (dir / "two.quf").string();
        Quf w;
        ASSERT_EQ(w->create(path), 1);
        for (int32_t channel : {1, 2}) {
            ASSERT_EQ(w->AddLogicalChannel(), channel);
            w->PutChannelType(1);
            w->PutNoOfDimensions(2);
            w->PutSampleRate(100.0f);
        }
        const std::vector<float> other = signal(24'000, 2);
        for (size_t at = 0; at < values.size(); at += 700) {
            const int32_t n = int32_t(std::min<size_t>(700, values.size() - at));
            ASSERT_EQ(w->SetCurrentLogicalChannel(1), 1);
            w->Put4ByteScaledBuffer(values.data() + at, n);
            ASSERT_EQ(w->SetCurrentLogicalChannel(2), 1);
            w->Put4ByteScaledBuffer(other.data() + at, n);
        }
        w->close(0);
        readEveryWay(path, hash, 1);
        readEveryWay(path, hash, 2);
    }
    EXPECT_EQ(hash.value(), 3123168765501430092ull);
}

} // namespace
} // namespace quftest
