// Typed property round trips through keloapi, beside the same method calls made
// by a loop inside Perl: the bridge's own cost.
#include <string>

#include "bridge.h"
#include "keloapi.h"
#include "ratio_reporter.h"

namespace {

KeloHandle root = 0;

void BridgeSetGetDouble(benchmark::State& state) {
    double value = 0;
    double x = 0;
    for (auto _ : state) {
        keloObjectSetDouble(root, "BenchValue", nullptr, -1, x);
        keloObjectGetDouble(root, "BenchValue", nullptr, -1, &value);
        x += 1;
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BridgeSetGetDouble);

// The same two calls per iteration, made from Perl to the same object.
void PerlSetGetDouble(benchmark::State& state) {
    const int batch = 1000;
    std::string code = "my $o = KeloApi::HandleObject(" + std::to_string(root) +
                       "); my $v; for my $x (1.." + std::to_string(batch) +
                       ") { $o->Set('BenchValue', $x, -1, undef); "
                       "$v = $o->Get('BenchValue', -1, undef) } 1";
    for (auto _ : state)
        perl_eval_va(0, nullptr, code.c_str(), nullptr);
    state.counters["calls_per_iteration"] = batch;
}
BENCHMARK(PerlSetGetDouble)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!keloInit(1))
        return 1;
    root = keloObjectNew(0, "KELO");
    keloObjectSetDouble(root, "BenchValue", nullptr, -1, 0);
    std::printf("PerlSetGetDouble runs 1000 round trips per iteration.\n");
    // The reference runs 1000 round trips per iteration: compare per round trip.
    benchmark::Initialize(&argc, argv);
    tzbench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double bridge = reporter.secondsPerIteration["BridgeSetGetDouble"];
    double perl = reporter.secondsPerIteration["PerlSetGetDouble"] / 1000;
    if (bridge > 0 && perl > 0)
        std::printf("keloapi round trip %.3f us, Perl method-call round trip %.3f us, "
                    "ratio %.2f (goal: at most 2.00) %s\n",
                    bridge * 1e6, perl * 1e6, bridge / perl,
                    bridge / perl <= 2 ? "met" : "NOT MET");
    benchmark::Shutdown();
    keloObjectDelete(root);
    keloDestroy();
    return 0;
}
