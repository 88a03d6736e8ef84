// Runs of the Morvath exports as the main program makes them: input channels
// written to a data file through keloapi and listed with AddFile, an analysis
// object on the root, "keloObjectRunEngine", and the output file listed again.
#pragma once

#include "kelo_stack.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace morvath_test {

// The root object of the kernel started for the whole test program.
KeloHandle Root();

struct InputSignal {
    std::string name;
    double sampleRate;
    std::vector<double> values;
    std::string units = "V";
};

// Broadband noise plus two tones, rounded to float32: the signal generator of
// reference/make_reference.py (the same integers).
std::vector<double> EngineSignal(std::size_t n, uint32_t seed);

// y = b/a applied to x from zero state (a[0] = 1), as the filter's
// difference equation reads.
std::vector<double> DirectForm(const std::vector<double>& b, const std::vector<double>& a,
                               const std::vector<double>& x);

struct Burst {
    double base;
    int32_t points;
    int32_t preTrigger;
};

class StackRun : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    // The holds and temporaries of writes left in the test's folder: a run
    // that ended, whatever its end, leaves none.
    std::vector<std::string> WritesLeft() const;
    // Writes the signals as TIMHIS channels of one file and lists them.
    std::vector<KeloHandle> WriteInputs(const std::string& file,
                                        const std::vector<InputSignal>& signals);
    // A BRSHIS channel holding x as the given bursts at 1000 samples per
    // second, in a file of its own, listed (borrowed).
    KeloHandle WriteBurstChannel(const std::string& file, const char* name,
                                 const std::vector<double>& x, const std::vector<Burst>& bursts);
    // The channels of a file as the program's channel list reads them (borrowed).
    std::vector<KeloHandle> AddFile(const std::string& file);

    // A new analysis object with its input channels and output file.
    KeloHandle NewAnalysis(const char* type, const std::vector<KeloHandle>& inputs,
                           const std::string& output);
    // The 4th-order Butterworth low pass at 0.1 of Nyquist, zero phase.
    KeloHandle ZeroPhaseFilter(const std::vector<KeloHandle>& inputs, const std::string& output);
    int Run(KeloHandle analysis) { return kelo_stack::runEngine(analysis); }
    // Runs and captures what the kernel prints of the run's messages; without
    // messages, the run must print nothing.
    int RunQuiet(KeloHandle analysis, std::string* messages = nullptr);
    static void Set(KeloHandle a, const char* key, const char* value);
    static void Set(KeloHandle a, const char* key, int32_t value);
    static void SetReal(KeloHandle a, const char* key, double value);

    static std::string Text(KeloHandle object, const char* key, int32_t index = -1);
    static bool Has(KeloHandle object, const char* key);
    static int32_t Long(KeloHandle object, const char* key, int32_t index = -1);
    static double Double(KeloHandle object, const char* key, int32_t index = -1);
    static KeloHandle Axis(KeloHandle channel, int32_t dimension);
    static std::string Keyword(KeloHandle channel, const char* key);
    static bool HasKeyword(KeloHandle channel, const char* key);
    // All values of a real channel / of a complex channel.
    static std::vector<double> RealValues(KeloHandle channel);
    static std::vector<std::complex<double>> ComplexValues(KeloHandle channel);

    std::filesystem::path folder_;
    std::vector<KeloHandle> lists_;
    std::vector<KeloHandle> analyses_;
};

} // namespace morvath_test
