// The sector cache of live reading, over a recorded image.
#include "live_source.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// Serves sectors from a byte vector, with zeros past its end, and logs the offset of each request.
// The log belongs to the test and is held by reference, because the fetcher itself is moved into
// the LiveSource.
class RecordedUnit : public ovix::SectorFetcher {
  public:
    RecordedUnit(std::vector<uint8_t> image, std::vector<int64_t>& asked)
        : image_(std::move(image)), asked_(asked) {}
    bool fetch(int64_t offset, uint8_t* sector) override {
        asked_.push_back(offset);
        for (size_t i = 0; i < 512; ++i)
            sector[i] = size_t(offset) + i < image_.size() ? image_[size_t(offset) + i] : 0;
        return true;
    }

  private:
    std::vector<uint8_t> image_;
    std::vector<int64_t>& asked_;
};

std::vector<uint8_t> image(size_t n) {
    std::vector<uint8_t> bytes(n);
    // Neighbouring bytes differ, so a read from a shifted position shows; the pattern repeats
    // after 256 bytes.
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(i * 7);
    return bytes;
}

TEST(LiveSource, ReadAcrossASectorFetchesTheNextOne) {
    std::vector<int64_t> asked;
    ovix::LiveSource live(std::make_unique<RecordedUnit>(image(2048), asked));
    ASSERT_TRUE(live.seek(508));
    uint8_t bytes[10];
    ASSERT_EQ(live.read(bytes, 10), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(bytes[i], uint8_t((508 + i) * 7));
    // Bytes 508 to 511 end the first sector and 512 to 517 open the second, hence two fetches.
    EXPECT_EQ(asked, (std::vector<int64_t>{0, 512}));
}

TEST(LiveSource, SectorsAreFetchedOnceButPositionZeroAlwaysAgain) {
    std::vector<int64_t> asked;
    ovix::LiveSource live(std::make_unique<RecordedUnit>(image(2048), asked));
    ASSERT_TRUE(live.seek(1000));
    ASSERT_TRUE(live.seek(1000));
    // 1000 lies in the sector starting at 512; the second seek must come from the cache.
    EXPECT_EQ(asked, (std::vector<int64_t>{512}));
    ASSERT_TRUE(live.seek(0));
    ASSERT_TRUE(live.seek(0));
    EXPECT_EQ(asked, (std::vector<int64_t>{512, 0, 0}));
}

TEST(LiveSource, AFailedFetchEndsTheRead) {
    class Silent : public ovix::SectorFetcher {
        bool fetch(int64_t, uint8_t*) override { return false; }
    };
    ovix::LiveSource live(std::make_unique<Silent>());
    uint8_t bytes[4];
    // The failure must already show in the seek, and the read after it must deliver nothing.
    EXPECT_FALSE(live.seek(10));
    EXPECT_EQ(live.read(bytes, 4), 0u);
}

} // namespace
