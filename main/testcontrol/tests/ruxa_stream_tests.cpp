// The Ruxa driver's decoders, fed recorded bytes (no sockets).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <tuple>

#include "testcontrol/fc_node.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/ruxa_driver.h"

using namespace testcontrol;

namespace {

// The driver is built on a reference to the node, so it is declared after the node and network and
// destroyed before them. The listener captures this, so a Unit must stay where it was constructed.
struct Unit {
    FCNodesCollection network;
    std::shared_ptr<FCNode> node;
    std::unique_ptr<frmRUXA> driver;
    std::vector<std::pair<int16_t, int32_t>> events;

    explicit Unit(int channels = 0) {
        node = network.Add(fcruxa);
        node->IP = "127.0.0.1";
        for (int i = 0; i < channels; ++i) {
            auto c = node->RTChans()->Add();
            c->ChanName = "ch" + std::to_string(i + 1);
            c->setBufSize(100);
            c->setStreamSelected(0, true);
        }
        network.NodeDataAvailable.push_back(
            [this](int16_t index, int32_t type) { events.emplace_back(index, type); });
        driver = std::make_unique<frmRUXA>(*node);
    }
    // Returns how many bytes the decoder consumed, not how many it was given. A caller has to keep
    // the remainder and pass it again in front of the next bytes.
    int32_t feed(const std::string& bytes, bool status = false) {
        std::span<const uint8_t> s(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        return status ? driver->ProcessStatusBytes(s) : driver->ProcessBytes(s);
    }
};

// Copies the bits with memcpy and shifts the integer, so the output does not depend on the host's
// byte order: 1.5f is 0x3FC00000 and becomes 3F C0 00 00.
std::string BigEndian(std::initializer_list<float> values) {
    std::string out;
    for (float v : values) {
        uint32_t w;
        std::memcpy(&w, &v, 4);
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char((w >> shift) & 0xff);
    }
    return out;
}

// Takes the raw bits as an integer because the sentinels used below are NaN patterns, and passing
// them through a float might not keep every bit.
std::string Word(uint32_t w) {
    return {char(w >> 24), char((w >> 16) & 0xff), char((w >> 8) & 0xff), char(w & 0xff)};
}

// Reads stream 0. The index counts from 1, so the newest pair of a ring that has not wrapped is at
// CurrentCount(0).
double Y(FCChan& c, int32_t index, double* x = nullptr) {
    double xx, y, lo, hi;
    int16_t state;
    c.GetXYPair(0, index, xx, y, lo, hi, state);
    if (x)
        *x = xx;
    return y;
}

} // namespace

TEST(RuxaStatus, ParseStatusReadsFlagsNumbersAndErrorNames) {
    Unit u;
    u.node->ShortStatus = "old";
    // An empty answer changes nothing on the node: the status stays at -1 and the old short text
    // survives.
    EXPECT_EQ(u.driver->ParseStatus(""), "");
    EXPECT_EQ(u.driver->CurrentStatus(), -1);
    EXPECT_EQ(u.node->ShortStatus, "old");

    // ErrorFlags=65 is 64 + 1, two set bits, hence two lines in the error string. The K suffix
    // multiplies by 1024, so 2048K reads as 2097152, while 12abc gives its leading digits, 12.
    std::string s = u.driver->ParseStatus("TestInitialized=1\r\nRunPreview=1\r\nRun=7\r\n"
                                          "ErrorFlags=65\r\nPCCardUsed=2048K\r\n"
                                          "RamDiskUsed=12abc\r\nSetupFileLong=a.yol\r\n");
    EXPECT_EQ(s, "Previewing, Next Run = 7");
    EXPECT_EQ(u.driver->CurrentStatus(), 4);
    EXPECT_EQ(u.driver->ErrorString(), "STAT_ERR_Internal\r\nUnknown\r\n");
    EXPECT_EQ(u.driver->PCCardUsed(), 2048.0 * 1024);
    EXPECT_EQ(u.driver->RAMUsed(), 12);
    EXPECT_EQ(u.driver->GetYOLFilename(), "a.yol");
    EXPECT_EQ(u.node->ShortStatus, s);
    // A number too large for its field keeps the old value.
    u.driver->ParseStatus("Run=99999999999\r\n");
    EXPECT_EQ(u.driver->RunNumber(), 7);
}

TEST(RuxaStatus, RecordingToInitializedStopsTheRun) {
    Unit u;
    u.driver->ParseStatus("TestInitialized=1\r\nRunStarted=1\r\nRun=3\r\n");
    EXPECT_EQ(u.driver->CurrentStatus(), 3);
    EXPECT_FALSE(u.driver->RunStopped());
    // RunStopped describes the latest parse only: status 3 followed by 1 sets it, and parsing the
    // same text once more clears it. It must be read before the next status is parsed.
    u.driver->ParseStatus("TestInitialized=1\r\nRun=4\r\n");
    EXPECT_TRUE(u.driver->RunStopped());
    u.driver->ParseStatus("TestInitialized=1\r\nRun=4\r\n");
    EXPECT_FALSE(u.driver->RunStopped()); // only the change stops a run
}

TEST(RuxaStatus, TabStreamHandlesEveryCompleteLineAndKeepsTheRest) {
    Unit u;
    // A value line before any header is skipped, not blocking what follows.
    std::string bytes = "1\t1\t0\r\n"
                        "TestInitialized\tRunStarted\tRunPreview\tRun\r\n"
                        "1\t1\t0\t5\r\n"
                        "1\t0\t0\t5\r\n"
                        "1\t0";
    // The skipped first line still counts as consumed, so only the 3 bytes of the unfinished last
    // line remain. Each of the two value lines after the header raises one event, and the stop
    // replaces the plain status change instead of adding to it.
    int32_t used = u.feed(bytes, true);
    EXPECT_EQ(used, int32_t(bytes.size() - 3));
    ASSERT_EQ(u.events.size(), 2u);
    EXPECT_EQ(u.events[0].second, 0); // fcStatusChange
    EXPECT_EQ(u.events[1].second, 3); // fcRunStopped: Recording -> Initialized
    EXPECT_EQ(u.driver->CurrentStatus(), 1);
    EXPECT_EQ(u.feed("1\t0", true), 0); // a partial line waits
}

TEST(RuxaFrames, WholeRecordsAreDecodedAndAPartialOneIsKept) {
    Unit u(2);
    // One value per channel, a record every 10 ms, two channels: a record is 2 x 4 = 8 bytes.
    // Record times start at 0, so the second one lies at 0.01 seconds.
    u.driver->SetRealtimeFormat(1, 10, 2);
    u.driver->SetBaseTime();
    std::string bytes = BigEndian({1.5f, -2.f, 3.f, 4.f}) + "\x40\x00\x00\x00";
    EXPECT_EQ(u.feed(bytes), 16); // 20 waiting: two 8-byte records, 4 kept
    auto c1 = u.node->RTChans()->Item(1), c2 = u.node->RTChans()->Item(2);
    EXPECT_EQ(c1->CurrentCount(0), 2);
    double x;
    EXPECT_EQ(Y(*c1, 1, &x), 1.5);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(Y(*c2, 2, &x), 4);
    EXPECT_DOUBLE_EQ(x, 0.01);
    ASSERT_EQ(u.events.size(), 1u); // one event per batch
    EXPECT_EQ(u.events[0].second, 1);
    EXPECT_EQ(u.feed("\x40\x00"), 0);
}

TEST(RuxaFrames, ASentinelStoresNothingAndRestartsTheRecordClock) {
    Unit u(2);
    u.driver->SetRealtimeFormat(1, 10, 2);
    u.driver->SetBaseTime();
    // Seven records of two words. One sentinel sits in the second word of its record and the other
    // in the first word of the next; either position discards the whole record, 9 and 8 included,
    // which leaves five stored.
    std::string bytes = BigEndian({1, 1}) + BigEndian({2, 2}) + BigEndian({3, 3}) + BigEndian({9}) +
                        Word(0xFFC00000) + Word(0xFFFFFFFF) + BigEndian({8}) + BigEndian({4, 4}) +
                        BigEndian({5, 5});
    EXPECT_EQ(u.feed(bytes), int32_t(bytes.size()));
    auto c = u.node->RTChans()->Item(1);
    ASSERT_EQ(c->CurrentCount(0), 5);
    double x;
    Y(*c, 3, &x);
    EXPECT_DOUBLE_EQ(x, 0.02);
    EXPECT_EQ(Y(*c, 4, &x), 4); // the first record after the gap repeats the last time
    EXPECT_DOUBLE_EQ(x, 0.02);
    Y(*c, 5, &x);
    EXPECT_DOUBLE_EQ(x, 0.03);
}

// The words of a channel arrive as value, minimum, maximum, so one channel makes a 12-byte record.
TEST(RuxaFrames, MinMaxRecordsCarryThreeValuesAChannel) {
    Unit u(1);
    u.driver->SetRealtimeFormat(3, 5, 1);
    EXPECT_EQ(u.feed(BigEndian({2, -1, 7})), 12);
    auto c = u.node->RTChans()->Item(1);
    double x, y, lo, hi;
    int16_t state;
    c->GetXYPair(0, 1, x, y, lo, hi, state);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, 7);
}

// Without channels a record would be 0 bytes long, so the 12 waiting bytes cannot be divided into
// records. The decoder has to answer 0 here.
TEST(RuxaFrames, ANodeWithoutStreamChannelsConsumesNothing) {
    Unit u;
    u.driver->SetRealtimeFormat(1, 10, 0);
    EXPECT_EQ(u.feed(BigEndian({1, 2, 3})), 0);
}

TEST(RuxaRequests, PathsAreBuiltAsTheUnitExpectsThem) {
    // The first argument selects triggers by bit and the second gives their states: bit value 4 is
    // Trigger3. The separator belongs to the trigger, not to its place in the list, so a lone
    // Trigger3 still starts with an ampersand.
    EXPECT_EQ(frmRUXA::TriggerList(4, 4), "&Trigger3=1");
    EXPECT_EQ(frmRUXA::TriggerList(0, 0), "");
    EXPECT_EQ(frmRUXA::TriggerList(5, 1), "Trigger1=1&Trigger3=0");
    // Each blank becomes its own plus sign, so double blanks survive. The characters &, = and %
    // are escaped because they would otherwise split or alter the query.
    EXPECT_EQ(frmRUXA::JoinWords("hot  day"), "hot++day");
    EXPECT_EQ(frmRUXA::JoinWords("a&b=c 100%"), "a%26b%3Dc+100%25");
    // The header and blank lines are dropped, and columns 0, 5, 6 and 7 are kept between the
    // address and a closing N/A. Lines may end with or without a carriage return, and missing
    // columns come out empty.
    std::string hw =
        "header\n0\t1\t2\t3\t4\tcard\tsn\tcode\n\nB\t1\t2\t3\t4\tc2\ts2\tk2\r\nshort\n";
    EXPECT_EQ(frmRUXA::ParseHardwareInfo("10.0.0.5", hw),
              "10.0.0.5\t0\tcard\tsn\tcode\tN/A\r\n10.0.0.5\tB\tc2\ts2\tk2\tN/A\r\n"
              "10.0.0.5\tshort\t\t\t\tN/A\r\n");
}

// Selection is held per stream, so moving ch2 from stream 0 to stream 1 takes it out of one list
// and puts it in the other. The parameter name also depends on the stream.
TEST(RuxaRequests, ChannelListNamesTheSelectedChannels) {
    Unit u(3);
    u.node->RTChans()->Item(2)->setStreamSelected(0, false);
    u.node->RTChans()->Item(2)->setStreamSelected(1, true);
    EXPECT_EQ(u.driver->ChannelList(0), "ChannelMap=ch1,ch3");
    EXPECT_EQ(u.driver->ChannelList(1), "channels=ch2");
}

// The batched decode against a plain per-record one built on AddXYPair:
// random records with sentinels, limits that raise alarms, rings that wrap,
// arrivals cut at random points. Every slot, count, extreme and alarm latch
// must come out the same.
TEST(RuxaFrames, BatchedDecodeEqualsRecordByRecord) {
    for (int kind : {1, 3}) {
        const int width = 5, words = width * (kind == 3 ? 3 : 1), period = 7;
        Unit u(width);
        FCNodesCollection refNetwork;
        auto refNode = refNetwork.Add(fcruxa);
        std::vector<std::shared_ptr<FCChan>> ref;
        for (int i = 0; i < width; ++i) {
            ref.push_back(refNode->RTChans()->Add());
            auto c = u.node->RTChans()->Item(i + 1);
            c->setBufSize(37 + i); // wraps many times, at different points
            ref.back()->setBufSize(37 + i);
            // The limits narrow with the channel number, from -8..8 on the first to -4..4 on the
            // fifth. Values run from -10 to 10, so every channel has room to cross both limits.
            c->setLowerLimit(-8.f + float(i));
            c->setUpperLimit(8.f - float(i));
            ref.back()->setLowerLimit(-8.f + float(i));
            ref.back()->setUpperLimit(8.f - float(i));
        }
        u.driver->SetRealtimeFormat(kind, period, width);
        u.driver->SetBaseTime();

        // A fixed seed per kind makes a failing sequence repeatable.
        std::mt19937 random(kind);
        std::string bytes;
        double last = 0, base = 0;
        int64_t k = 0;
        for (int r = 0; r < 600; ++r) {
            std::vector<float> values(static_cast<std::size_t>(words));
            for (float& v : values)
                v = std::uniform_real_distribution<float>(-10, 10)(random);
            std::string record;
            for (float v : values)
                record += BigEndian({v});
            const bool gap = random() % 13 == 0;
            // The sentinel overwrites a random word, so for kind 3 it can also land on a minimum
            // or maximum.
            if (gap)
                record.replace(4 * (random() % words), 4,
                               Word(random() % 2 ? 0xFFFFFFFF : 0xFFC00000));
            bytes += record;
            if (gap) {
                k = 0;
                continue;
            }
            // The first record after a gap reuses the last stored time. With a 7 ms period the
            // times run 0, 0.007, 0.014, gap, 0.014, 0.021; several gaps in a row change nothing
            // more.
            if (k == 0)
                base = last;
            // Computed from the record number instead of by repeated addition, because the slots
            // are compared for exact equality and accumulated rounding would differ.
            double t = base + double(k) * period * 0.001;
            last = t;
            ++k;
            for (int i = 0; i < width; ++i) {
                // AddXYPair takes the value before the time, whereas GetXYPair returns the time
                // first.
                if (kind == 3)
                    ref[i]->AddXYPair(0, values[3 * i], t, values[3 * i + 1], values[3 * i + 2]);
                else
                    ref[i]->AddXYPair(0, values[i], t, values[i], values[i]);
            }
        }
        std::string pending;
        for (std::size_t at = 0; at < bytes.size();) {
            // Pieces are 1 to 300 bytes against records of 20 or 60, so a piece can cut a record,
            // hold several, or complete nothing.
            std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + random() % 300);
            pending += bytes.substr(at, n);
            at += n;
            pending.erase(0, std::size_t(u.feed(pending)));
        }
        // The input is a whole number of records, so any leftover would mean the decoder lost its
        // place.
        EXPECT_TRUE(pending.empty());
        for (int i = 0; i < width; ++i) {
            auto c = u.node->RTChans()->Item(i + 1);
            SCOPED_TRACE("kind " + std::to_string(kind) + " channel " + std::to_string(i));
            ASSERT_EQ(c->CurrentCount(0), ref[i]->CurrentCount(0));
            EXPECT_EQ(c->AbsMin(), ref[i]->AbsMin());
            EXPECT_EQ(c->AbsMax(), ref[i]->AbsMax());
            EXPECT_EQ(c->AlarmLatch(0), ref[i]->AlarmLatch(0));
            for (int32_t s = 1; s <= c->BufSize(); ++s) {
                double x1, y1, lo1, hi1, x2, y2, lo2, hi2;
                int16_t st1, st2;
                c->GetXYPair(0, s, x1, y1, lo1, hi1, st1);
                ref[i]->GetXYPair(0, s, x2, y2, lo2, hi2, st2);
                ASSERT_EQ(std::make_tuple(x1, y1, lo1, hi1, st1),
                          std::make_tuple(x2, y2, lo2, hi2, st2))
                    << "slot " << s;
            }
        }
    }
}

// Hostile units on the live streams: a status line that never ends and a Quv
// stream of garbage are dropped instead of filling the memory.
TEST(RuxaStreams, EndlessLinesAndGarbageAreDropped) {
    Unit u(1);
    EXPECT_EQ(u.feed(std::string(1000, 'x'), true), 0); // may still end
    std::string endless(70 * 1024, 'x');
    // The whole 71680 bytes are reported as consumed, which lets the caller empty its buffer, and
    // no status event is raised.
    EXPECT_EQ(u.feed(endless, true), int32_t(endless.size()));
    EXPECT_TRUE(u.events.empty());

    RuxaConfig().WebServerPort = 1; // nothing listens there
    RuxaConfig().TimeoutMs = 300;
    u.node->RTChans()->Item(1)->setStreamSelected(1, true);
    // Handles are taken at the start, before any data arrives, so the check after the garbage
    // proves that they were released.
    u.driver->StartQuvStream();
    EXPECT_GT(u.driver->QuvHandlesHeld(), 0);
    std::string garbage = "GARBAGE!" + std::string(100, '\xff');
    std::span<const uint8_t> g(reinterpret_cast<const uint8_t*>(garbage.data()), garbage.size());
    EXPECT_EQ(u.driver->ProcessQuvBytes(g), int32_t(garbage.size()));
    EXPECT_EQ(u.driver->QuvHandlesHeld(), 0);
    // With the handles already gone, later bytes must still be consumed, or the caller's buffer
    // would grow.
    EXPECT_EQ(u.driver->ProcessQuvBytes(g), int32_t(garbage.size()));
    // The settings are shared by all tests in the process. The checks above are EXPECTs, which
    // carry on after a failure; an ASSERT would return early and leave port 1 set for later tests.
    RuxaConfig() = RuxaSettings();
}
