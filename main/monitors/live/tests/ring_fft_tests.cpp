// The ring buffers with their aligned reads, and the live spectrum against
// numpy (fft_reference.txt, made by make_fft_reference.py).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "monitors/live/rt_fft.h"
#include "monitors/live/rt_ring_buffer.h"

using namespace monitors;

namespace {

// Each value is ten times its time, so a value read back tells which pair it came from: the pair
// at time 2 must hold 20.
void addPairs(RTRingBuffer& b, std::vector<double> times) {
    std::vector<double> values(times.size());
    for (std::size_t i = 0; i < times.size(); ++i)
        values[i] = times[i] * 10;
    ASSERT_TRUE(b.AddData(times.data(), values.data(), int32_t(times.size())));
}

// Adding the buffer number keeps equal times apart: time 1 is stored as 10 in buffer 0 and as 11
// in buffer 1, so a swapped result would show.
void addPairs(RTRingBufferCollection& c, int32_t buffer, std::vector<double> times) {
    std::vector<double> values(times.size());
    for (std::size_t i = 0; i < times.size(); ++i)
        values[i] = times[i] * 10 + buffer;
    ASSERT_TRUE(c.AddData(times.data(), values.data(), buffer, int32_t(times.size())));
}

// The first argument of GetData goes both ways: it brings the time wanted and takes the time
// found. That is why t is set again before most reads.
TEST(RingBuffer, GivesThePairAtOrAfterTheTimeAskedFor) {
    RTRingBuffer b;
    double t = 0, x = 0;
    EXPECT_EQ(b.StartTime(), -1);
    EXPECT_EQ(b.EndTime(), 0);
    EXPECT_FALSE(b.GetData(t, x));
    addPairs(b, {1, 2, 3});
    EXPECT_EQ(b.EndTime(), 3);
    t = 2;
    ASSERT_TRUE(b.GetData(t, x));
    EXPECT_EQ(t, 2);
    EXPECT_EQ(x, 20);
    // The read at 2 also passed over the pair at 1. Asking from time 0 therefore gives 3, and the
    // skipped pair does not come back.
    t = 0;
    ASSERT_TRUE(b.GetData(t, x));
    EXPECT_EQ(t, 3);
    EXPECT_FALSE(b.GetData(t, x)); // all read
    addPairs(b, {4});
    t = 10;
    EXPECT_FALSE(b.GetData(t, x)); // every unread pair is older: nothing, and nothing lost
    t = 0;
    ASSERT_TRUE(b.GetData(t, x));
    EXPECT_EQ(t, 4);
}

TEST(RingBuffer, HoldsTwentyThousandUnreadPairsAndRefusesMore) {
    RTRingBuffer b;
    std::vector<double> times(20001);
    for (std::size_t i = 0; i < times.size(); ++i)
        times[i] = double(i);
    // False does not mean that nothing was stored: the pairs at 0 to 19999 went in and only the
    // last was turned away.
    EXPECT_FALSE(b.AddData(times.data(), times.data(), 20001));
    EXPECT_EQ(b.EndTime(), 19999); // the 20000 before the refused one stay
    // The write position takes the values 0 to 20000, one more than the pairs that fit, so a full
    // buffer does not end up with its write position back on its read position.
    EXPECT_EQ(b.EndIdx(), 20000);
    double t = 0, x = 0;
    ASSERT_TRUE(b.GetData(t, x)); // a read makes room for one more
    EXPECT_TRUE(b.AddData(&times[20000], &times[20000], 1));
    EXPECT_EQ(b.EndIdx(), 0); // the write position wrapped
    EXPECT_EQ(b.EndTime(), 20000);
}

TEST(RingBufferCollection, ReadsAlignedOnACommonTime) {
    RTRingBufferCollection c;
    addPairs(c, 0, {1, 2, 3});
    addPairs(c, 1, {1, 2, 3});
    double t = 99, x[2] = {};
    // Asking for more buffers than exist fails before t is touched, so the 99 survives.
    EXPECT_FALSE(c.GetData(t, x, 3)); // only two buffers
    EXPECT_EQ(t, 99);
    // Unlike the single buffer's read, this one does not take t as a wanted time: it gives 1
    // although t still holds 99.
    ASSERT_TRUE(c.GetData(t, x, 2));
    EXPECT_EQ(t, 1);
    EXPECT_EQ(x[0], 10);
    EXPECT_EQ(x[1], 11);
    ASSERT_TRUE(c.GetData(t, x, 2));
    EXPECT_EQ(t, 2);
    EXPECT_FALSE(c.GetData(t, x, 2)); // start 3 is not before end 3
    // This failure does write to t, unlike the one for too many buffers, so t means something only
    // after a read that returned true.
    EXPECT_EQ(t, 0);
    addPairs(c, 0, {4});
    addPairs(c, 1, {4});
    // The pairs at 3 were held back until something newer arrived. With 4 in both buffers the
    // start 3 lies before the end 4, and the read goes through.
    ASSERT_TRUE(c.GetData(t, x, 2));
    EXPECT_EQ(t, 3);
}

TEST(RingBufferCollection, AReadThatFailsInALaterBufferConsumesNothing) {
    RTRingBufferCollection c;
    addPairs(c, 0, {1, 10});
    addPairs(c, 1, {2, 3});
    // Buffer 0 offers time 10, which buffer 1 does not reach yet.
    double t = 0, x[2] = {};
    // The later of the two starts, 2, is the time to align on. Buffer 0's first pair from there is
    // the one at 10, but buffer 1 ends at 3.
    EXPECT_FALSE(c.GetData(t, x, 2));
    EXPECT_EQ(c.Buffer(0)->StartIdx(), 0);
    EXPECT_EQ(c.Buffer(1)->StartIdx(), 0);
    addPairs(c, 1, {12});
    ASSERT_TRUE(c.GetData(t, x, 2));
    // The time given is the latest one met, 12, while buffer 0's value still belongs to time 10.
    // The values of one read need not be sampled at the same instant.
    EXPECT_EQ(t, 12);
    EXPECT_EQ(x[0], 100); // the pair at 10 was kept for this read
    EXPECT_EQ(x[1], 121);
}

TEST(RingBufferCollection, RefusesBadNumbersAndSizes) {
    RTRingBufferCollection c;
    double v = 1;
    // Buffer numbers run from 0 to 100 inclusive, and a size must be at least 1.
    for (auto [buffer, size] : {std::pair{-1, 1}, {101, 1}, {0, 0}, {0, -5}})
        EXPECT_FALSE(c.AddData(&v, &v, buffer, size)) << buffer << " " << size;
    // The last two calls named the valid buffer 0, yet a refused size creates no buffer either.
    EXPECT_EQ(c.BufferCount(), 0);
    EXPECT_TRUE(c.AddData(&v, &v, 100, 1));
}

// The size is passed by reference and limited to 1 to 512. A clamped request still returns true,
// so the caller learns of the change only from the variable. 300 stays 300: no power of two is
// needed.
TEST(LiveSpectrum, BlockSizeIsClampedAndWrittenBack) {
    RTFFT f;
    for (auto [asked, kept] : {std::pair{0, 1}, {-7, 1}, {1000, 512}, {300, 300}}) {
        int32_t size = asked;
        EXPECT_TRUE(f.UpdateSize(size));
        EXPECT_EQ(size, kept);
        EXPECT_EQ(f.BlockSize(), kept);
    }
}

TEST(LiveSpectrum, ASpectrumNeedsAWholeBlockOfNewSamples) {
    RTFFT f;
    std::vector<double> x(255, 1.0), out(512);
    f.AddData(x.data(), 255);
    EXPECT_FALSE(f.GetData(out.data()));
    f.AddData(x.data(), 1);
    // The 256th new sample completes the default block. The transform covers 512 samples, so the
    // older half is still zero, and the next read has to wait for another block.
    EXPECT_TRUE(f.GetData(out.data()));
    EXPECT_EQ(out[0], 256); // 256 ones after 256 zeros
    EXPECT_FALSE(f.GetData(out.data()));
}

TEST(LiveSpectrum, ConstantsAndCosinesLandInTheirBins) {
    RTFFT constant;
    std::vector<double> c(512, 2.5), out(512);
    constant.AddData(c.data(), 512);
    ASSERT_TRUE(constant.GetData(out.data()));
    // Bin 0 is the plain sum of the samples, not divided by their number: 512 * 2.5 = 1280.
    EXPECT_EQ(out[0], 512 * 2.5);
    for (int i = 1; i < 512; ++i)
        ASSERT_LT(out[std::size_t(i)], 1e-9) << i;
    // These are the lowest bin, one in between and the last below the middle. At 256 a bin and its
    // mirror would be the same one and the expected height would differ.
    for (int k : {1, 37, 255}) {
        RTFFT f;
        std::vector<double> x(512);
        for (int i = 0; i < 512; ++i)
            x[std::size_t(i)] = 3 * std::cos(2 * std::numbers::pi * k * i / 512);
        f.AddData(x.data(), 512);
        ASSERT_TRUE(f.GetData(out.data()));
        // A cosine of amplitude 3 splits evenly between bin k and its mirror, 768 in each. For k =
        // 37 the mirror is bin 475.
        EXPECT_NEAR(out[std::size_t(k)], 256 * 3, 1e-4) << k;
        EXPECT_NEAR(out[std::size_t(512 - k)], 256 * 3, 1e-4) << k;
    }
}

TEST(LiveSpectrum, ABlockLargerThan512KeepsItsNewestValues) {
    std::vector<double> x(700), out(512), expected(512);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(double(i) * 0.3) + double(i) * 0.01;
    RTFFT big, newest;
    // False here reports that older samples were dropped, not that the block was refused: 700 -
    // 512 = 188 are gone and the rest are stored.
    EXPECT_FALSE(big.AddData(x.data(), 700)); // 188 samples made way
    EXPECT_TRUE(newest.AddData(x.data() + 188, 512));
    ASSERT_TRUE(big.GetData(out.data()));
    ASSERT_TRUE(newest.GetData(expected.data()));
    EXPECT_EQ(out, expected);
    // The same when a store that is almost full takes another block.
    RTFFT topped;
    topped.AddData(x.data(), 400);
    // 400 + 300 is again 188 over the limit, so the same 512 samples remain and the spectrum must
    // be equal to the last bit.
    EXPECT_FALSE(topped.AddData(x.data() + 400, 300));
    ASSERT_TRUE(topped.GetData(out.data()));
    EXPECT_EQ(out, expected);
}

TEST(LiveSpectrum, MatchesNumpyBlockByBlock) {
    std::ifstream in(std::string(TZ_SOURCE_DIR) + "/main/monitors/live/tests/fft_reference.txt");
    ASSERT_TRUE(in);
    std::string word;
    int count = 0;
    in >> word >> count;
    ASSERT_EQ(word, "samples");
    std::vector<double> samples(std::size_t(count), 0);
    for (double& v : samples)
        in >> v;
    RTFFT f;
    std::vector<double> out(512), expected(512);
    int spectra = 0;
    // Each pass feeds one whole block of 256, so the sample count in the reference has to be a
    // multiple of 256. The first spectrum still has 256 zeros in its older half.
    for (int block = 0; block * 256 < count; ++block) {
        f.AddData(samples.data() + block * 256, 256);
        ASSERT_TRUE(f.GetData(out.data()));
        int k = 0;
        in >> word >> k;
        ASSERT_EQ(word, "spectrum");
        ASSERT_EQ(k, block + 1);
        for (double& v : expected)
            in >> v;
        // The transform's pi has eight decimals: its twiddles are off by
        // about 1e-9 of the magnitude.
        double largest = *std::max_element(expected.begin(), expected.end());
        for (int b = 0; b < 512; ++b)
            ASSERT_NEAR(out[std::size_t(b)], expected[std::size_t(b)], largest * 1e-7)
                << "spectrum " << k << " bin " << b;
        ++spectra;
    }
    // Without this count, a reference announcing no samples would skip the loop and pass.
    EXPECT_EQ(spectra, 3);
}

TEST(LiveSpectrumCollection, ForwardsByNumberAndRefusesTheRest) {
    RTFFTCollection c;
    std::vector<double> x(256, 1), out(512);
    int32_t size = 256;
    EXPECT_FALSE(c.UpdateSize(size, 101));
    EXPECT_FALSE(c.AddData(x.data(), 101, 256));
    EXPECT_FALSE(c.AddData(x.data(), 3, 0));
    // The number 3 is valid, but the call refused for its size gave it no samples.
    EXPECT_FALSE(c.GetData(out.data(), 3)); // never used
    EXPECT_FALSE(c.GetData(out.data(), 101));
    // A first block is enough to put number 3 to use, with no UpdateSize before it.
    EXPECT_TRUE(c.AddData(x.data(), 3, 256));
    EXPECT_TRUE(c.GetData(out.data(), 3));
    EXPECT_EQ(out[0], 256);
}

} // namespace
