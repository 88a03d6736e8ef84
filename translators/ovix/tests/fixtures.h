// Ovix files that several tests read: a two-run file with one group of each
// kind, and the folder tests write their files to.
#pragma once

#include "ovix_writer.h"

#include <filesystem>
#include <string>

namespace ovix_test {

// Raw value of channel column c at scan s of run r in the time-history group.
double timeHistoryRaw(int run, int scan, int column);

// Two runs; groups: 1 time history (channels 3 and 4, 529 scans in run 1,
// 300 in run 2), 2 peak-valley (channel 5), 3 burst (channel 3), 4 time at
// level (axes on channels 3 and 4), 5 rainflow (channel 3).
FileSpec multiRunSpec();

// A folder of its own for the running test program, removed at exit.
std::filesystem::path scratchFolder();
std::string scratchPath(const std::string& name);

} // namespace ovix_test
