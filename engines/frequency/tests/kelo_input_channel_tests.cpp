// The engine's kernel channel reader over a real data file: forward blocks,
// overlapping positioned blocks, backward blocks and jumps all give the
// file's values, however its read-ahead window lies under them.
#include "kelo_input_channel.h"
#include "stack_fixture.h"

#include <numeric>

namespace {

using namespace morvath_test;

class KernelChannel : public StackRun {
  protected:
    // A ramp is exact in floats and tells each point's position.
    static constexpr std::size_t kPoints = 150000;

    void SetUp() override {
        StackRun::SetUp();
        ramp_.resize(kPoints);
        std::iota(ramp_.begin(), ramp_.end(), 0.0);
        auto in = WriteInputs(Path("ramp.quf"), {{"Ramp", 1000.0, ramp_}});
        ASSERT_EQ(in.size(), 1u);
        channel_ = in[0];
    }

    std::vector<double> Ramp(std::size_t from, std::size_t count) const {
        return {ramp_.begin() + std::ptrdiff_t(from), ramp_.begin() + std::ptrdiff_t(from + count)};
    }

    std::vector<double> ramp_;
    KeloHandle channel_ = 0;
};

TEST_F(KernelChannel, ForwardBlocksReadTheWholeChannel) {
    morvath::KeloInputChannel input(channel_);
    std::vector<double> all;
    std::vector<std::size_t> sizes;
    for (std::vector<double> b; !(b = input.ReadNext(8192)).empty();) {
        sizes.push_back(b.size());
        all.insert(all.end(), b.begin(), b.end());
    }
    EXPECT_EQ(all, ramp_);
    ASSERT_EQ(sizes.size(), 19u);
    EXPECT_EQ(sizes.back(), kPoints - 18 * 8192);
}

TEST_F(KernelChannel, OverlappingBlocksAtPositions) {
    morvath::KeloInputChannel input(channel_);
    // Steps that fall inside, at the end of and past what was fetched.
    for (std::size_t pos = 0; pos + 4096 <= kPoints; pos += 3001)
        ASSERT_EQ(input.ReadAt(uint32_t(pos), 4096), Ramp(pos, 4096)) << pos;
}

TEST_F(KernelChannel, BackwardBlocksWalkFromTheEnd) {
    morvath::KeloInputChannel input(channel_);
    std::vector<double> all;
    for (std::vector<double> b; !(b = input.ReadPrevious(8192)).empty();)
        all.insert(all.begin(), b.begin(), b.end());
    EXPECT_EQ(all, ramp_);
}

TEST_F(KernelChannel, JumpsAndBlocksLargerThanTheWindow) {
    morvath::KeloInputChannel input(channel_);
    EXPECT_EQ(input.ReadAt(100000, 10), Ramp(100000, 10));
    EXPECT_EQ(input.ReadNext(10), Ramp(100010, 10));
    EXPECT_EQ(input.ReadNext(20000), Ramp(100020, 20000));
    EXPECT_EQ(input.ReadAt(5, 10), Ramp(5, 10));
    EXPECT_EQ(input.ReadNext(70000), Ramp(15, 70000));
    EXPECT_EQ(input.ReadNext(8192), Ramp(70015, 8192));
    EXPECT_EQ(input.ReadAt(149990, 100), Ramp(149990, 10));
    EXPECT_TRUE(input.ReadNext(100).empty());
}

} // namespace
