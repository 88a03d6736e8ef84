// Loading the setup: record framing, defaults of short records, the runs of a
// multi-run file, channel names, and files refused for what they claim.
#include "test_support.h"

#include <functional>

namespace ovix_test {
namespace {

// The layout is 1 + 2 + 4 + 16 = 23 bytes, which puts nextRun at byte 3 of the record's data.
// MoreThan200RunsAreRefused overwrites it there, so a field added before it must move that offset
// too.
Bytes versionRecord(uint32_t nextRun = 0) {
    Bytes v;
    putU8(v, 0);
    putU16(v, 300);
    putU32(v, nextRun);
    putZeros(v, 16);
    return v;
}

// The zeros fill what the fields leave of 134 bytes, so the data is 134 + surplus bytes long: 2189
// for a surplus of 2055.
Bytes testHeader(uint8_t rateCode, size_t surplus = 0) {
    Bytes h;
    putText(h, "07/04/03 12:00:00 AM", 31);
    putText(h, "OP", 10);
    putText(h, "Title", 41);
    putU8(h, rateCode);
    putZeros(h, 134 - h.size() + surplus);
    return h;
}

// A file of setup records only: version, test header, extra, end.
Bytes setupOnly(const Bytes& header, const Bytes& extra = {}) {
    // extra goes in as it is, between the header and the end mark, so callers must already have
    // framed it with putRecord.
    Bytes b;
    putRecord(b, 2, versionRecord());
    putRecord(b, 3, header);
    b.insert(b.end(), extra.begin(), extra.end());
    putU16(b, 0xFFFF);
    return b;
}

// The two surpluses sit on both sides of the limit. The title check shows that dropping surplus
// bytes leaves the fields before them intact.
TEST(Setup, RecordSurplusUpTo2055BytesIsDroppedAndMoreRefused) {
    auto accepted = openBytes(setupOnly(testHeader(38, 2055)), "surplus2055.dat");
    EXPECT_TRUE(accepted->ok);
    EXPECT_EQ(accepted->file->header().title, "Title");
    auto refused = openBytes(setupOnly(testHeader(38, 2056)), "surplus2056.dat");
    EXPECT_FALSE(refused->ok);
    EXPECT_TRUE(refused->reported("Invalid rec len ")) << refused->messages.front();
}

// The limits record holds two bytes, so the start, end and run number read below can come from
// nowhere but their defaults.
TEST(Setup, ShortRecordsKeepTheirDefaults) {
    Bytes limits;
    putU16(limits, 0); // only the limits offset
    Bytes extra;
    putRecord(extra, 6, limits);
    auto opened = openBytes(setupOnly(testHeader(38), extra), "short.dat");
    ASSERT_TRUE(opened->ok);
    const ovix::RunLimits* run = opened->file->limits(1);
    // An ASSERT, since the lines after it dereference run.
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->rtcStart, "None");
    EXPECT_EQ(run->rtcEnd, "None");
    EXPECT_EQ(run->runNumber, 0);
}

// Both halves check the message as well as the failure, because a file may be refused for another
// reason: the first one here has no test header either.
TEST(Setup, TooManyBranchesAndUnknownIdsAreRefused) {
    Bytes b;
    putRecord(b, 2, versionRecord(), 1); // the version record may have none
    putU16(b, 0xFFFF);
    auto branches = openBytes(b, "branches.dat");
    EXPECT_FALSE(branches->ok);
    EXPECT_TRUE(branches->reported("Invalid # Branches"));

    Bytes extra;
    // Id 8 follows a valid version record and test header, which leaves the id as the reason for
    // the refusal.
    putRecord(extra, 8, Bytes{1, 2});
    auto unknown = openBytes(setupOnly(testHeader(38), extra), "unknown.dat");
    EXPECT_FALSE(unknown->ok);
    EXPECT_TRUE(unknown->reported("Invalid Rec Type"));
}

// Each case spoils one claim of a spec that otherwise opens, then looks for a piece of the message
// that names the spoiled value.
TEST(Setup, FilesClaimingImpossibleIndexesAreRefused) {
    struct Case {
        const char* name;
        std::function<void(FileSpec&)> change;
        const char* message;
    };
    std::vector<Case> cases = {
        {"rate code 0", [](FileSpec& s) { s.rateCode = 0; }, "sample-rate code 0"},
        {"rate code 58", [](FileSpec& s) { s.rateCode = 58; }, "sample-rate code 58"},
        {"channel 201", [](FileSpec& s) { s.channels[2].number = 201; }, "channel number 201"},
        {"21 groups",
         [](FileSpec& s) {
             // Copies of a valid group are added until there are 21, one above the limit, so that
             // the count is at fault and not a group's content.
             while (s.groups.size() < 21)
                 s.groups.push_back(s.groups[1]);
         },
         "more than 20 data groups"},
        {"61 channels in a group", [](FileSpec& s) { s.groups[0].channels.assign(61, 3); },
         "more than 60"},
        {"undescribed channel",
         [](FileSpec& s) {
             // Channel 3 is described in the spec and 9 is not, so the message has to name 9.
             s.groups[0].channels = {3, 9};
         },
         "lists channel 9"},
        {"8 axes", [](FileSpec& s) { s.groups[3].axes.resize(8); }, "Could not Load TAL Axis"},
        {"count width 0", [](FileSpec& s) { s.groups[4].countWidth = 0; }, "count width 0"},
        {"pre-trigger above burst", [](FileSpec& s) { s.groups[2].preTriggerScans = 11; },
         "pre-trigger"},
        {"scans in last above 256", [](FileSpec& s) { s.runs[0].groups[0].scansInLast = 257; },
         "257 scans"},
        {"residual start outside", [](FileSpec& s) { s.runs[0].groups[4].residualStart = 9; },
         "residual ring start"},
        {"residual bin outside the axis",
         [](FileSpec& s) {
             // Two residual bins are given and the message must name the second, 70, so the check
             // has to go past the first.
             s.runs[0].groups[4].residual = {3, 70};
         },
         "residual bin 70"},
    };
    // The spec is built anew in each pass. With a shared one the changes would add up, and an
    // earlier case's message could hide a later one.
    for (const Case& c : cases) {
        FileSpec spec = multiRunSpec();
        c.change(spec);
        auto opened = openBytes(buildOvix(spec), "refused.dat");
        EXPECT_FALSE(opened->ok) << c.name;
        // The messages may be empty when this fails, and front() on an empty vector is undefined,
        // hence the test in the output below.
        EXPECT_TRUE(opened->reported(c.message))
            << c.name << ": " << (opened->messages.empty() ? "" : opened->messages.front());
    }
}

TEST(Setup, MoreThan200RunsAreRefused) {
    // Run 2 names itself as the next run, so the chain of runs never ends.
    FileSpec spec = multiRunSpec();
    // With one run left in the spec, the test itself writes the second version record and the link
    // to it.
    spec.runs.resize(1);
    Bytes bytes = buildOvix(spec);
    // Taken before anything is appended, so it is the offset at which the second version record
    // will start.
    uint32_t second = uint32_t(bytes.size());
    putRecord(bytes, 2, versionRecord(second));
    putU16(bytes, 0xFFFF);
    // The first version record's data starts at byte 6; its next run at 3.
    Bytes link;
    putU32(link, second);
    // Overwrites bytes 9 to 12, the four bytes of nextRun. The length stays the same, so second
    // still points at the appended record.
    std::copy(link.begin(), link.end(), bytes.begin() + 6 + 3);
    auto loop = openBytes(bytes, "looprun.dat");
    EXPECT_FALSE(loop->ok);
    EXPECT_TRUE(loop->reported("more than 200 runs"));
}

// Six channels per run give 12, with run 1 at indexes 0 to 5 and run 2 at 6 to 11. Channel 6 is
// therefore the first of run 2, while limits() counts runs from 1.
TEST(Setup, LaterRunsAddTheirDataHeadersAndLimitsToTheFirstRunsChannels) {
    auto opened = openBytes(buildOvix(multiRunSpec()), "multirun.dat");
    ASSERT_TRUE(opened->ok) << opened->messages.front();
    EXPECT_EQ(opened->file->runCount(), 2);
    // Per run: two time-history channels, one peak-valley, one burst, one
    // time at level, one rainflow.
    EXPECT_EQ(opened->file->channelCount(), 12);
    EXPECT_EQ(opened->file->limits(2)->rtcStart, "10:00:02");
    EXPECT_EQ(opened->file->channel(6)->run(), 2);
}

// Channels 2 and 8 are the same channel in runs 1 and 2, six indexes apart. The # shows on the
// first alone, so the mark belongs to a run and not to the channel.
TEST(Setup, ChannelNamesFollowTheSettings) {
    FileSpec spec = multiRunSpec();
    ovix::NamingSettings plain;
    auto opened = openBytes(buildOvix(spec), "names.dat", plain);
    ASSERT_TRUE(opened->ok);
    ovix::OvixFile& file = *opened->file;
    EXPECT_EQ(file.channel(0)->name(), "Ch3.Dm1");
    EXPECT_EQ(file.channel(1)->name(), "Ch4.Dm1");
    // The limits record of run 1 marks group 2, named LOADS, channel AXLE.
    EXPECT_EQ(file.channel(2)->name(), "LOADS.AXLE#");
    EXPECT_EQ(file.channel(4)->name(), "Ch3.vs.Ch4.Dm4");
    EXPECT_EQ(file.channel(8)->name(), "LOADS.AXLE");

    ovix::NamingSettings withRuns;
    withRuns.runNumber = true;
    withRuns.channelDescription = true;
    auto runs = openBytes(buildOvix(spec), "names2.dat", withRuns);
    ASSERT_TRUE(runs->ok);
    EXPECT_EQ(runs->file->channel(6)->name(), "Ch3.Dm1.Rn2.Axle strain");

    // With all four settings off no part of the name is left, and the empty name must not stop the
    // file from opening.
    ovix::NamingSettings nothing{false, false, false, false};
    auto none = openBytes(buildOvix(spec), "names3.dat", nothing);
    ASSERT_TRUE(none->ok);
    EXPECT_EQ(none->file->channel(0)->name(), "");
}

} // namespace
} // namespace ovix_test
