/*
 * Checks how a channel stores samples in a ring per stream, derives x values, alarm states and the
 * absolute range from them, and formats the value last read. Samples go in through AddXYPair and
 * come back through GetXYPair, which the read helper wraps. Sample numbers start at 1 and keep
 * counting past the ring's size. Further tests cover proxies, which pass buffers and limits on to
 * a source channel, and the collection that holds channels. setBufSize has to come before the
 * first sample.
 */
#include <gtest/gtest.h>
#include <cmath>

#include "testcontrol/fc_chan.h"
#include "vbrt/error.h"

using namespace testcontrol;

namespace {

// state starts at -1, which none of the tests expects, so a read that leaves it unset cannot pass
// for state 0.
struct Sample {
    double x = 0, y = 0, ymin = 0, ymax = 0;
    int16_t state = -1;
    bool ok = false;
};

Sample read(FCChan& c, int16_t mode, int32_t index) {
    Sample s;
    s.ok = c.GetXYPair(mode, index, s.x, s.y, s.ymin, s.ymax, s.state);
    return s;
}

std::shared_ptr<FCChan> channel(int32_t size = 1000) {
    auto c = std::make_shared<FCChan>();
    c->setBufSize(size);
    return c;
}

} // namespace

TEST(FCChan, TheRingWrapsAfterBufSizeSamples) {
    auto c = channel(1000);
    Sample before = read(*c, 0, 7); // fresh slots read as zero
    EXPECT_TRUE(before.ok);
    EXPECT_EQ(before.y, 0);
    EXPECT_EQ(before.state, 0);
    // 1001 samples go into 1000 slots, so the last one overwrites the first: numbers 1 and 1001
    // share a slot and both read 1001, while 1000 is still there. The count is of samples added,
    // not of slots filled.
    for (int i = 1; i <= 1001; ++i)
        c->AddXYPair(0, i);
    EXPECT_EQ(c->CurrentCount(0), 1001);
    EXPECT_EQ(read(*c, 0, 1).y, 1001);
    EXPECT_EQ(read(*c, 0, 1001).y, 1001);
    EXPECT_EQ(read(*c, 0, 1000).y, 1000);
    EXPECT_EQ(c->CurrentCount(1), 0);
    c->setBufSize(10); // new slots, all zero; the count stays
    EXPECT_EQ(read(*c, 0, 3).y, 0);
    EXPECT_EQ(c->CurrentCount(0), 1001);
}

TEST(FCChan, XWithoutAValueComesFromTheSampleRate) {
    auto c = channel(10);
    c->SampleRate = 10000;
    // Sample 4 lies three intervals of 1/10000 s after the first, which is 0.3 in milliseconds.
    // The first sample is at 0.
    for (int i = 0; i < 4; ++i)
        c->AddXYPair(0, 5);
    EXPECT_DOUBLE_EQ(read(*c, 0, 4).x, 0.3);
    c->AddXYPair(0, 1, 42.0, -1.0, 2.0);
    Sample s = read(*c, 0, 5);
    EXPECT_EQ(s.x, 42.0);
    EXPECT_EQ(s.ymin, -1.0);
    EXPECT_EQ(s.ymax, 2.0);
}

TEST(FCChan, AlarmStatesLatchUntilReset) {
    auto c = channel(100);
    c->setLowerLimit(-1);
    c->setUpperLimit(1);
    // With limits -1 to 1, 2.0 gives state 2 (out now). The samples after it are back inside and
    // give 1 (was out earlier). The latch belongs to one stream, so stream 1 still shows 0.
    for (double y : {2.0, 0.5, 0.5, 1.0, -1.0})
        c->AddXYPair(0, y);
    EXPECT_EQ(read(*c, 0, 1).state, 2);
    EXPECT_EQ(read(*c, 0, 2).state, 1);
    EXPECT_EQ(read(*c, 0, 3).state, 1);
    EXPECT_EQ(read(*c, 0, 4).state, 1); // equal to a limit is in limits
    EXPECT_EQ(c->AlarmLatch(0), 1);
    EXPECT_EQ(c->AlarmLatch(1), 0);
    c->ResetLiveData();
    c->AddXYPair(0, 0.5);
    EXPECT_EQ(read(*c, 0, 1).state, 0);
    // A min/max pair is out of limits when either end is.
    c->AddXYPair(0, 0, std::nullopt, -0.5, 1.5);
    // The y of 0 is inside the limits; the upper end of 1.5 passes 1 and gives state 2.
    EXPECT_EQ(read(*c, 0, 2).state, 2);
}

TEST(FCChan, AbsoluteRangeRestartsWithTheFirstSampleOfEitherStream) {
    auto c = channel(10);
    c->AddXYPair(0, -10);
    c->AddXYPair(0, 10);
    EXPECT_EQ(c->AbsMin(), -10);
    EXPECT_EQ(c->AbsMax(), 10);
    // Both streams feed one range. This is stream 1's first sample, so the range of -10 to 10 from
    // stream 0 is dropped and becomes 3 to 3.
    c->AddXYPair(1, 3);
    EXPECT_EQ(c->AbsMin(), 3);
    EXPECT_EQ(c->AbsMax(), 3);
    c->ResetLiveData();
    c->AddXYPair(0, 4);
    EXPECT_EQ(c->AbsMin(), 4);
}

TEST(FCChan, ProxiesShareTheNetworkChannelsBuffers) {
    FCChansCollection network, node;
    auto owner = network.Add();
    owner->ChanName = "A";
    owner->setBufSize(10);
    owner->setLowerLimit(-5);
    owner->setUpperLimit(5);
    auto proxy = node.Add(owner);
    EXPECT_EQ(proxy->ChanName, "A");
    EXPECT_EQ(proxy->SourceChan(), owner);
    proxy->AddXYPair(0, 7);
    EXPECT_EQ(owner->CurrentCount(0), 1);
    EXPECT_EQ(read(*owner, 0, 1).y, 7);
    // 7 is above the owner's limit of 5. The proxy had no limits set on it, so state 2 shows that
    // the owner's were used.
    EXPECT_EQ(read(*proxy, 0, 1).state, 2);
    EXPECT_EQ(proxy->AbsMin(), 0); // the range is the owner's
    EXPECT_EQ(owner->AbsMin(), 7);
    proxy->setStreamSelected(1, true);
    EXPECT_TRUE(owner->StreamSelected(1));
    proxy->setChecked(true);
    EXPECT_TRUE(owner->Checked());

    // A proxy of a proxy reaches the owner; its own limits are the owner's when read.
    FCChansCollection monitor;
    auto second = monitor.Add(proxy);
    proxy->setLowerLimit(-1); // the proxy's own value, not the owner's
    EXPECT_EQ(second->LowerLimit(), -5);
    // XMax is kept per channel, yet the reset through the second proxy clears both its own XMax
    // and the owner's sample count.
    second->XMax = 3;
    second->ResetLiveData();
    EXPECT_EQ(second->XMax, 0);
    EXPECT_EQ(owner->CurrentCount(0), 0);
}

TEST(FCChan, RefusesWhatWouldCorruptTheRing) {
    FCChan c;
    EXPECT_THROW(c.AddXYPair(0, 1), vb::Error); // no slots yet
    EXPECT_THROW(c.setBufSize(0), vb::Error);
    c.setBufSize(4);
    EXPECT_THROW(c.AddXYPair(2, 1), vb::Error);
    EXPECT_THROW(c.CurrentCount(-1), vb::Error);
    // A missing x is worked out from the rate, which would mean dividing by zero here.
    c.SampleRate = 0;
    EXPECT_THROW(c.AddXYPair(0, 1), vb::Error);
    c.AddXYPair(0, 1, 0.0); // with an x the rate is not needed
    auto a = std::make_shared<FCChan>(), b = std::make_shared<FCChan>();
    // With a as b's source, making b the source of a would close a circle, and a walk along the
    // sources would not end.
    b->setSourceChan(a);
    EXPECT_THROW(a->setSourceChan(b), vb::Error);
    EXPECT_THROW(a->setSourceChan(a), vb::Error);
}

TEST(FCChan, FormattedYUsesTheFullScaleMask) {
    auto c = channel(4);
    // Numbering starts at 1, so 0 is no sample. The failed read is what FormattedY then shows as
    // dashes.
    Sample none = read(*c, 0, 0);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(c->FormattedY(), "---- ");
    c->FSMin = -100;
    c->FSMax = 5;
    c->ResetCounts();
    EXPECT_EQ(c->Mask(), "##0.0##");
    c->AddXYPair(0, 3.14159);
    EXPECT_TRUE(read(*c, 0, 1).ok);
    EXPECT_EQ(c->FormattedY(), "3.142");
}

TEST(FCChan, NumberFormatFor) {
    // The larger magnitude of the two ends decides the mask, which aims at six digits: 123.4 gets
    // three before and three after the point, 1 gets one and five, 999999 six and none.
    EXPECT_EQ(NumberFormatFor(123.4, -5), "##0.0##");
    EXPECT_EQ(NumberFormatFor(0.5, 0), "0.0#####");
    EXPECT_EQ(NumberFormatFor(1, 0), "0.0####");
    EXPECT_EQ(NumberFormatFor(999999, 0), "#####0");
    // A setup's range may be infinite or NaN: no digit count, scientific mask.
    EXPECT_EQ(NumberFormatFor(HUGE_VAL, 0), "0.00000e00");
    EXPECT_EQ(NumberFormatFor(0, -HUGE_VAL), "0.00000e00");
    EXPECT_EQ(NumberFormatFor(std::nan(""), 1), "0.00000e00");
    EXPECT_EQ(NumberFormatFor(1, std::nan("")), "0.00000e00");
    EXPECT_EQ(NumberFormatFor(1000000, 0), "######0");
    EXPECT_EQ(NumberFormatFor(0.000001, 0), "0.00000e00");
}

TEST(FCChan, CopyTakesTheLimitsThroughTheSource) {
    FCChansCollection list;
    auto owner = list.Add();
    owner->setUpperLimit(9);
    owner->Units = "kN";
    owner->SampleRate = 200;
    auto proxy = list.Add(owner);
    FCChan target;
    proxy->Copy(target);
    // The limit was set on the owner alone, so 9 in the target shows that Copy reads through the
    // source.
    EXPECT_EQ(target.UpperLimit(), 9);
    EXPECT_EQ(target.Units, "kN");
    EXPECT_EQ(target.SampleRate, 200);
}

TEST(FCChansCollection, AddRemoveAndMove) {
    FCChansCollection list;
    for (const char* n : {"a", "b", "c"})
        list.Add()->ChanName = n;
    EXPECT_EQ(list.CurChan()->ChanName, "c");
    // This move and the next two would leave the list at either end and change nothing. The later
    // move by 1 then swaps "a" and "b".
    list.Move(1, -1);
    list.Move(3, 1);
    list.Move(2, 5);
    EXPECT_EQ(list.Item(1)->ChanName, "a");
    list.Move(1, 1);
    EXPECT_EQ(list.Item(1)->ChanName, "b");
    EXPECT_EQ(list.Item(2)->ChanName, "a");
    list.Remove(1);
    EXPECT_EQ(list.CurChan(), nullptr);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_THROW(list.Item(3), vb::Error);
    EXPECT_THROW(list.Remove(0), vb::Error);
}

TEST(FCChan, QuvBlock) {
    FCChansCollection list;
    auto owner = list.Add();
    auto proxy = list.Add(owner);
    // The first row holds the x values and the second the y values. Unlike ring samples, scans are
    // numbered from 0, so with three scans 2 is the last and 3 is refused.
    proxy->PushQuvBuffer({{1, 2, 3}, {10, 20, 30}});
    EXPECT_EQ(owner->QuvNumScans(), 3);
    double x = 0, y = 0;
    owner->Quv_GetXY(2, x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 30);
    EXPECT_THROW(owner->Quv_GetXY(3, x, y), vb::Error);
    EXPECT_THROW(owner->PushQuvBuffer({}), vb::Error);
}
