// Strain-life damage of a long random load history through the fatigue core
// (reversals, rainflow loops with the notch memory rule, damage per loop),
// beside plain rainflow counting of the same history in the same run.
#include "ratio_reporter.h"

#include "cycle_counting.h"
#include "damage_model.h"
#include "histogram.h"
#include "input_history.h"
#include "strain_life_pass.h"
#include "stress_strain.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int32_t kSamples = 1 << 22;

// Serves a vector as a sample stream with one read position. It keeps only a reference, so the
// vector must outlive it; History() returns a static one, which does.
class MemorySource : public fatigue::SampleSource {
  public:
    explicit MemorySource(const std::vector<float>& values) : values_(values) {}
    // Accepts any point without checking it against the length; a point at or past the end shows
    // up as the next Read returning 0.
    bool Seek(int32_t point) override {
        next_ = point;
        return true;
    }
    int32_t Read(int32_t count, float* out) override {
        // Limits the count to what is left, and to zero once the end is passed. With 4,194,304
        // values and the position at 4,194,000, a request for 1000 returns 304 and the next one
        // returns 0.
        int32_t n = std::max(0, std::min<int32_t>(count, int32_t(values_.size()) - next_));
        std::copy_n(values_.begin() + next_, n, out);
        next_ += n;
        return n;
    }

  private:
    const std::vector<float>& values_;
    int32_t next_ = 0;
};

// A narrow-band random strain history in microstrain.
const std::vector<float>& History() {
    // Generated on the first call from a fixed seed and then shared, so both benchmarks process
    // the same history.
    static const std::vector<float> values = [] {
        std::mt19937 random(11);
        std::normal_distribution<float> noise(0, 1);
        std::vector<float> v(kSamples);
        float state = 0, velocity = 0;
        for (float& x : v) {
            // A damped oscillator driven by noise: the 0.95 factor bleeds off speed and the -0.05
            // term pulls the state back to zero, so it swings about zero instead of drifting away.
            // The state is advanced with the velocity just computed.
            velocity = 0.95f * velocity - 0.05f * state + 0.2f * noise(random);
            state += velocity;
            x = 400 * state;
        }
        return v;
    }();
    return values;
}

void PlainRainflow(benchmark::State& state) {
    for (auto _ : state) {
        MemorySource source(History());
        fatigue::cls_datachan reader;
        reader.OpenHistory(&source, kSamples, 2);
        // The strain-life benchmark makes this scan too, so its cost counts on both sides of the
        // ratio.
        reader.Find_Largest_Data();
        fatigue::cls_histogram cycles, damage;
        cycles.Create(fatigue::cls_histogram::Counts);
        damage.Create(fatigue::cls_histogram::Floats);
        cycles.Allocate(50, 50);
        damage.Allocate(50, 50);
        fatigue::CountCycles(reader, cycles, damage);
        // Reading one bin gives the count a visible use, so the compiler cannot discard it.
        benchmark::DoNotOptimize(cycles.Get(25, 25));
    }
}

void StrainLifeDamage(benchmark::State& state) {
    for (auto _ : state) {
        MemorySource source(History());
        fatigue::cls_datachan reader;
        reader.OpenHistory(&source, kSamples, 2);
        // Has to run before response.Initialize, which takes the minimum and maximum of the
        // history from the reader.
        reader.Find_Largest_Data();
        fatigue::cls_ssresponse response;
        response.rule = fatigue::cls_stressstrain::Neuber;
        response.E = 200000;
        response.nu = 0.33;
        response.KP = 1200;
        response.NP = 0.2;
        response.KF = 2;
        response.Initialize(reader.minimum, reader.maximum);
        response.CreateStressStrainArrays(50);
        fatigue::cls_damage model;
        model.model = fatigue::cls_damage::Morrow;
        model.SFP = 930;
        model.B = -0.106;
        model.EFP = 0.26;
        model.C = -0.47;
        // The same figure as response.E above; the two objects describe one material, so change
        // both together.
        model.E = 200000;
        fatigue::cls_histogram cycles, damage;
        cycles.Create(fatigue::cls_histogram::Counts);
        damage.Create(fatigue::cls_histogram::Floats);
        cycles.Allocate(50, 50);
        damage.Allocate(50, 50);
        // Built once the response, the model and both histograms are set up, since it is handed
        // all four.
        fatigue::StrainLifePass pass(response, model, cycles, damage);
        // Switched on before the loops are counted; the damage is summed only after the count has
        // finished.
        pass.recordLoops = true;
        pass.CountLoops(reader);
        benchmark::DoNotOptimize(pass.SumLoopDamage(1.0));
    }
}

// No fixed iteration count or minimum time is set, so the reported names carry no suffix and main
// can use the plain function names.
BENCHMARK(PlainRainflow)->Unit(benchmark::kMillisecond);
BENCHMARK(StrainLifeDamage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The damage analysis may take at most three times as long as plain counting.
    return tzbench::runWithRatios(argc, argv, {{"StrainLifeDamage", "PlainRainflow", 3.0}});
}
