// A setup of 5,000 channels loaded (INI -> XML -> network model) and saved
// again, beside Python's configparser and xml.etree doing the INI -> XML ->
// INI round trip on the same file in the same run.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ratio_reporter.h"
#include "testcontrol/fc_nodes.h"

namespace {

namespace fs = std::filesystem;
constexpr int kChannels = 5000;
const fs::path kDir = fs::temp_directory_path() / "tz_testcontrol_bench";
const fs::path kSetup = kDir / "big.tcn";

// The stream is a local, so its destructor flushes and closes the file on return, before either
// benchmark opens it. Binary mode keeps each \r\n exactly as written.
void writeSetup() {
    fs::create_directories(kDir);
    std::ofstream out(kSetup, std::ios::binary);
    out << "[Main]\r\nDataFormat=QUV\r\n\r\n";
    for (int n = 1; n <= 4; ++n)
        out << "[NetNode_" << n << "]\r\nNodeName=unit" << n << "\r\nNodeType=" << (n == 1 ? 3 : 2)
            << "\r\n\r\n";
    // The remainder spreads the channels evenly, 1,250 to a unit: Chan_1 goes to unit2, Chan_3 to
    // unit4 and Chan_4 to unit1.
    for (int i = 1; i <= kChannels; ++i)
        out << "[ChanItem_" << i << "]\r\nNumIDs=1\r\nNodeName=unit" << (i % 4 + 1)
            << "\r\nConnector=C" << i % 16 << "\r\nPrefix=SG\r\nID_1=Chan_" << i
            << "\r\nUnits_1=ue\r\nFS_Min_1=-2500\r\nFS_Max_1=2500\r\nSampleRate=2000\r\n"
               "CalDate=2025-03-14\r\nBreakFreq=500\r\n\r\n";
    // Neighbouring items share an input: PV_1 takes Chan_1 and Chan_2, PV_50 takes Chan_50 and
    // Chan_51.
    for (int i = 1; i <= 50; ++i)
        out << "[DataItem_" << i << "]\r\nNodeName=unit1\r\nPrefix=MS_PEKVAL\r\nID=PV_" << i
            << "\r\nInputChs=2\r\nInputCh_1=Chan_" << i << "\r\nInputCh_2=Chan_" << i + 1
            << "\r\n\r\n";
    // Monitor 1 names Chan_401 to Chan_406 and monitor 10 Chan_4001 to Chan_4006, so kChannels
    // must stay at 4,006 or more for each name to exist.
    for (int m = 1; m <= 10; ++m) {
        out << "[DisplayItem_" << m << "]\r\nType=StripChart\r\nChecked=True\r\nInputChs=6\r\n";
        for (int j = 1; j <= 6; ++j)
            out << "InputCh_" << j << "=Chan_" << (m * 400 + j) << "\r\nFSMin_" << j
                << "=-100\r\nFSMax_" << j << "=100\r\n";
        out << "\r\n";
    }
    out << "[ChannelLimits]\r\n";
    // Every fifth channel, Chan_1 to Chan_4996, gets a pair of limits inside its full scale of
    // -2500 to 2500: 1,000 pairs.
    for (int i = 1; i <= kChannels; i += 5)
        out << "Chan_" << i << "_UpperLimit=2000\r\nChan_" << i << "_LowerLimit=-2000\r\n";
    out << "\r\n";
}

void LoadAndSaveSetup(benchmark::State& state) {
    // Each iteration builds and destroys its own network, so both are part of the measured time
    // along with the load, the count check and the save.
    for (auto _ : state) {
        testcontrol::FCNodesCollection net;
        if (!net.LoadSetup(kSetup.string()) || net.TotalChans->Count() != kChannels ||
            !net.SaveSetup((kDir / "saved.tcn").string())) {
            state.SkipWithError("the setup did not load and save");
            return;
        }
    }
}

void PythonConfigparserEtree(benchmark::State& state) {
    const std::string timing = (kDir / "python_seconds.txt").string();
    const std::string command =
        "/usr/bin/python3 " TZ_BENCH_DIR "/testcontrol_setup_reference.py " + kSetup.string() +
        " " + (kDir / "python.tcn").string() + " " + timing + " " + std::to_string(kChannels);
    tzbench::timeChildProcess(state, command, timing, "python3 with configparser");
}

// The iteration count and the kind of time become part of the registered name, so a change here
// must be repeated in the names main pairs.
BENCHMARK(LoadAndSaveSetup)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(PythonConfigparserEtree)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    // Both benchmarks read this file, so it is written before they run and removed only after the
    // result is in hand.
    writeSetup();
    int result =
        tzbench::runWithRatios(argc, argv,
                               {{"LoadAndSaveSetup/iterations:5/real_time",
                                 "PythonConfigparserEtree/iterations:5/manual_time", 1.0}});
    fs::remove_all(kDir);
    return result;
}
