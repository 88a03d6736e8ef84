// A fingerprint of what the history analyses give through the stack for a
// corpus of histories and settings: lives, result texts and every bin of the
// cycle and damage histograms written. A faster read or count must give every
// bit the same. The histories are longer than one read of the engine, so the
// wrap-around pass crosses block edges and the end of the channel.
#include <cmath>
#include <limits>
#include <random>

#include "output_hash.h"
#include "stack_fixture.h"

namespace fatigue_stack {
namespace {

std::vector<float> strainHistory(size_t n, uint32_t seed, float step) {
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0, step);
    std::vector<float> values(n);
    float x = 0;
    for (float& v : values)
        v = x = 0.995f * x + normal(random);
    return values;
}

class Fingerprint : public Stack {
  protected:
    // Lives, texts and histograms of one run.
    void addRun(KeloHandle a, const std::string& output, tztest::OutputHash& hash) {
        hash.add(run(a));
        hash.add(real(a, "BlocksToFailure"));
        // The report names the input file: without the scratch folder, which differs per run.
        std::string result = text(a, "ResultString");
        for (size_t at; (at = result.find(folder.string())) != std::string::npos;)
            result.erase(at, folder.string().size());
        hash.add(std::string_view(result));
        for (KeloHandle channel : addFile(output)) {
            hash.add(std::string_view(text(channel, "ChanName")));
            if (text(channel, "ChanType") == "SEQUENTIAL")
                continue;
            double value = 0;
            int32_t address[2] = {};
            for (int guard = 0;
                 keloChannelGetNextBinValue(channel, &value, address, 2) == 1 && guard < 100'000;
                 ++guard) {
                hash.add(value);
                hash.add(address[0]);
                hash.add(address[1]);
            }
        }
    }
};

TEST_F(Fingerprint, HistoryAnalysesKeepTheirBits) {
    std::vector<std::vector<float>> histories{strainHistory(70'001, 1, 40),
                                              strainHistory(20'000, 2, 90)};
    // A missing sample reads as 0, and the largest magnitude comes twice.
    histories[1][777] = std::numeric_limits<float>::quiet_NaN();
    histories[1][5'000] = 2'500;
    histories[1][15'000] = -2'500;
    tztest::OutputHash hash;
    int runs = 0;
    for (size_t h = 0; h < histories.size(); ++h) {
        const std::string input = path("history" + std::to_string(h) + ".quf");
        writeHistory(input, histories[h]);
        const KeloHandle channel = addFile(input).at(0);
        for (const char* model : {"Morrow", "SWT"}) {
            KeloHandle a = analysis("StrainLife");
            setSteel(a);
            set(a, "SU", 900.0);
            set(a, "SY", 600.0);
            set(a, "MeanMode", std::string(model));
            set(a, "NOTCH", std::string("Neuber"));
            useInput(a, channel);
            const std::string output = path("strain" + std::to_string(runs++) + ".quf");
            set(a, "Output", output);
            setBool(a, "OUTPUTCYCLEHIST", true);
            setBool(a, "OUTPUTDAMAGEHIST", true);
            addRun(a, output, hash);
        }
        KeloHandle a = analysis("StressLife");
        set(a, "E", 200000.0);
        set(a, "SU", 600.0);
        set(a, "SLI", 1000.0);
        set(a, "SLS", -0.2);
        set(a, "FatLimitMode", std::string("Same Slope"));
        useInput(a, channel);
        const std::string output = path("stress" + std::to_string(runs++) + ".quf");
        set(a, "Output", output);
        setBool(a, "OUTPUTCYCLEHIST", true);
        setBool(a, "OUTPUTDAMAGEHIST", true);
        addRun(a, output, hash);
    }
    EXPECT_EQ(hash.value(), 3957518028235690391ull);
}

} // namespace
} // namespace fatigue_stack
