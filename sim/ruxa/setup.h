// The setup the simulated unit holds in its RAM disk: one Ruxa node at the
// loopback address with the unit's two input channels and a time history of
// each, recorded in the unit's Quf run files under the data item's names;
// its frame rate streams every scan live, and it carries two live monitors
// and a post-run task of the program's own.
#pragma once

#include <string>

namespace ruxasim {

// The setup file's name, as the unit's status reports it.
inline constexpr const char* kSetupFile = "sim.yol";

std::string SetupText();
// The name a recorded channel has in a Quf run file: "TH@<channel>" for the
// setup's channels, other channels (asked for by a live stream) as named.
std::string RecordedName(const std::string& channel);

} // namespace ruxasim
