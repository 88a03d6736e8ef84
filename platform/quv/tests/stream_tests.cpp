// Data streams: a container's bytes fed in pieces give the same channels and
// blocks as the file, each as soon as it is whole; damage stays refused.
#include "quv_samples.h"

#include <random>

namespace quv_test {
namespace {

// Feeds a container's bytes to a stream piece by piece and compares what comes out with the same
// file opened whole. After each piece the test looks for the channel, attaches a spigot once it
// appears, and drains the blocks that are complete by then. The second test feeds bad bytes and
// checks that the stream goes on refusing.
class Streams : public QuvTest {};

// Reads from the spigot's current position until it gives null, laying each block out as x0, y0,
// x1, y1 and so on. On a stream, null may just mean that no further block is whole yet, so a later
// call carries on with the new blocks only.
std::vector<std::vector<double>> BlocksOf(quv_handle spigot) {
    std::vector<std::vector<double>> blocks;
    while (quv_handle out = quv_spigot_get(spigot)) {
        uint32_t rows = quv_output_get_num_rows(out);
        const double* x = quv_output_get_float64(out, 0);
        const double* y = quv_output_get_float64(out, 1);
        std::vector<double> b;
        for (uint32_t r = 0; r < rows; ++r) {
            b.push_back(x[r]);
            b.push_back(y[r]);
        }
        blocks.push_back(std::move(b));
    }
    return blocks;
}

TEST_F(Streams, PiecesGiveTheFilesChannelsAndBlocksAsTheyArrive) {
    const std::string file = writeSequential(path("a.quv"));
    quv_handle f = open(file);
    ASSERT_NE(f, nullptr);
    const auto expected = BlocksOf(keep(quv_attach_spigot(channelAt(f, 0))));
    ASSERT_EQ(expected.size(), 3u);
    const std::vector<uint8_t> bytes = readBytes(file);

    for (unsigned seed = 1; seed <= 20; ++seed) {
        // A fixed seed gives the same cuts on each run, so a failing seed can be repeated.
        std::mt19937 random(seed);
        quv_handle stream = keep(quv_stream_new(context));
        quv_handle channel = nullptr, spigot = nullptr;
        std::vector<std::vector<double>> got;
        for (size_t at = 0; at < bytes.size();) {
            // Pieces are 1 to 40 bytes, cut short at the end of the file.
            size_t n = std::min<size_t>(bytes.size() - at, 1 + random() % 40);
            ASSERT_EQ(quv_add_stream_data(stream, bytes.data() + at, int32_t(n)), 1)
                << quv_context_last_error(context);
            at += n;
            if (!channel && (channel = quv_get_channel(stream, 0))) {
                keep(channel);
                EXPECT_STREQ(quv_get_name(channel), "seq");
                spigot = keep(quv_attach_spigot(channel));
            }
            if (spigot)
                for (auto& b : BlocksOf(spigot))
                    got.push_back(std::move(b));
        }
        EXPECT_EQ(got, expected) << "seed " << seed;
        EXPECT_EQ(quv_get_channel(stream, 1), nullptr);
        // Bytes after the END record are refused.
        uint8_t more = 0;
        EXPECT_EQ(quv_add_stream_data(stream, &more, 1), 0);
    }
    releaseAll();
}

TEST_F(Streams, DamageIsRefusedAndStaysRefused) {
    const std::vector<uint8_t> bytes = readBytes(writeSequential(path("a.quv")));
    quv_handle garbage = keep(quv_stream_new(context));
    const uint8_t junk[] = "GARBAGE!";
    // The array also holds a closing zero byte, so the length is given as 8.
    EXPECT_EQ(quv_add_stream_data(garbage, junk, 8), 0);
    EXPECT_STRNE(quv_context_last_error(context), "");
    // Even a whole good file is refused now: the first failure is final for this stream.
    EXPECT_EQ(quv_add_stream_data(garbage, bytes.data(), int32_t(bytes.size())), 0);

    // A record of an unknown type after a good header.
    std::vector<uint8_t> bad(bytes.begin(), bytes.begin() + 8);
    // The record has a four-letter type, the length 4 with its low byte first, and four bytes of
    // content, so only its type is at fault.
    for (int c : std::initializer_list<int>{'X', 'X', 'X', 'X', 4, 0, 0, 0, 'a', 'b', 'c', 'd'})
        bad.push_back(uint8_t(c));
    quv_handle stream = keep(quv_stream_new(context));
    EXPECT_EQ(quv_add_stream_data(stream, bad.data(), int32_t(bad.size())), 0);
    EXPECT_EQ(quv_add_stream_data(stream, nullptr, 0), 0);
    EXPECT_EQ(quv_add_stream_data(nullptr, bad.data(), 1), 0);
    EXPECT_EQ(quv_get_channel(stream, 0), nullptr);
    releaseAll();
}

} // namespace
} // namespace quv_test
