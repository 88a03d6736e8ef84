/*
 * Builds the description of a two-run file and provides the folder that test files are written to.
 * The raw values follow simple formulas, so a test can work out what it should read back instead
 * of keeping a table. The order of channels, groups and runs fixes the logical channel numbers,
 * and tests address channels by these, so a group added in the middle would shift them. The folder
 * is made on first use and shared until the program ends.
 */
#include "fixtures.h"

#include <cstdlib>
#include <unistd.h>

namespace ovix_test {

double timeHistoryRaw(int run, int scan, int column) {
    // Column 0 runs from -1000 to 1000, for example 13 - 1000 = -987 at scan 0 of run 1. The other
    // column wraps after 255, so scan 255 of run 1 is 0 again.
    if (column == 0)
        return double((scan * 7 + run * 13) % 2001 - 1000); // i16
    return double((scan + run) % 256);                      // u8
}

FileSpec multiRunSpec() {
    FileSpec spec;
    ChannelSpec c3;
    c3.number = 3;
    c3.moduleType = 1;
    c3.units = "ue";
    c3.description = "Axle strain";
    c3.scale = 0.5;
    c3.offset = 2;
    c3.dataType = 3;
    c3.userMax = 500;
    c3.userMin = -500;
    ChannelSpec c4;
    c4.number = 4;
    c4.moduleType = 2;
    c4.units = "g";
    c4.description = "Accel";
    c4.scale = 2;
    c4.offset = -1;
    c4.dataType = 1;
    c4.userMax = 100;
    c4.userMin = 0;
    ChannelSpec c5;
    c5.number = 5;
    c5.moduleType = 2;
    c5.units = "kN";
    c5.description = "Load";
    c5.name = "AXLE";
    c5.dataType = 4;
    spec.channels = {c3, c4, c5};

    GroupSpec th;
    th.type = 2;
    th.id = 1;
    th.channels = {3, 4};
    th.rateDivisor = 2;
    GroupSpec pv;
    pv.type = 1;
    pv.id = 2;
    pv.channels = {5};
    pv.name = "LOADS";
    pv.hysteresis = 1.5;
    GroupSpec burst;
    burst.type = 4;
    burst.id = 3;
    burst.channels = {3};
    burst.scansPerBurst = 10;
    burst.preTriggerScans = 3;
    GroupSpec tl;
    tl.type = 3;
    tl.id = 4;
    tl.countWidth = 4;
    // Each axis has two cells more than its bins, for values below and above the range. Axes of 4
    // and 3 bins therefore need 6 x 5 = 30 counts, the number written for each run below.
    tl.axes = {AxisSpec{3, 4, 1, {}}, AxisSpec{4, 3, 1, {}}};
    GroupSpec rf;
    rf.type = 5;
    rf.id = 5;
    rf.countWidth = 2;
    rf.rainflowChannel = 3;
    rf.matrixForm = 1;
    rf.hysteresis = 2.5;
    rf.axes = {AxisSpec{3, 10, 1, {}}, AxisSpec{3, 10, 1, {}}};
    spec.groups = {th, pv, burst, tl, rf};

    for (int r = 1; r <= 2; ++r) {
        RunSpec run;
        run.scans = r == 1 ? 529 : 300;
        run.markedGroup = r == 1 ? 2 : 0;
        run.rtcStart = "10:00:0" + std::to_string(r);
        GroupRunData thData;
        for (int s = 0; s < int(run.scans); ++s)
            thData.scans.push_back({timeHistoryRaw(r, s, 0), timeHistoryRaw(r, s, 1)});
        GroupRunData pvData;
        // The signs alternate while the size grows, 10, -20, 30, so each point after the first is
        // a turning point.
        for (int s = 0; s < 40; ++s)
            pvData.scans.push_back({s % 2 ? 10.0 * s : -10.0 * s});
        GroupRunData buData;
        // Deliberately out of order, so that tests can tell the order of triggers from the order
        // of storage.
        uint64_t counters[] = {900, 100, 500};
        for (uint64_t counter : counters) {
            BurstSpec b;
            b.triggerCounter = counter + uint64_t(r);
            b.writeIndex = 4;
            for (int j = 0; j < 10; ++j)
                b.scans.push_back({double(counter + uint64_t(j))});
            buData.bursts.push_back(b);
        }
        GroupRunData tlData;
        for (int cell = 0; cell < 6 * 5; ++cell)
            tlData.counts.push_back(cell % 3 == 0 ? 0 : uint64_t(cell * r));
        GroupRunData rfData;
        for (int cell = 0; cell < 12; ++cell)
            rfData.counts.push_back(cell % 4 == 1 ? uint64_t(cell) : 0);
        rfData.residual = {3, 7, 2, 8};
        run.groups = {thData, pvData, buData, tlData, rfData};
        spec.runs.push_back(run);
    }
    return spec;
}

std::filesystem::path scratchFolder() {
    static std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ovix-tests-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        // The exit handler captures nothing and so needs a static copy of the path. The copy is
        // built before the handler is registered, which means it is destroyed only after the
        // handler has run.
        static std::string remove = pattern;
        std::atexit([] {
            // With an error code, a folder that cannot be removed does not throw while the program
            // is exiting.
            std::error_code error;
            std::filesystem::remove_all(remove, error);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

std::string scratchPath(const std::string& name) {
    return (scratchFolder() / name).string();
}

} // namespace ovix_test
