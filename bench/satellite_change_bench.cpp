// A satellite change from the command sent to the change confirmed by the receiver's next
// status, against the simulated receiver on loopback, at two status periods. The floor is the
// pause after sending plus the wait for the status after the drain plus one period; each change
// must be confirmed by a status sent after the echo, never by one already on its way.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <vector>

#include "followed_receiver.h"
#include "platform/progress_reporter.h"
#include "platform/prompts.h"
#include "run_benchmarks.h"
#include "session/console_operations.h"
#include "session/console_state.h"
#include "session/satellite_configuration.h"

namespace q58 {
namespace {

constexpr std::uint16_t kBenchStatusPort = 46191;
constexpr Ipv4Address kReceiverAddress = {127, 0, 0, 51};
constexpr int kChanges = 20;

// Answers every box and counts the successes.
class CountingPrompts final : public PromptResponder {
public:
    PromptAnswer Answer(const Prompt& prompt) override {
        applied += prompt.text == kConfigurationAppliedText ? 1 : 0;
        return PromptAnswer::Ok;
    }
    int applied = 0;

private:
    ScopedPromptResponder scope_{*this};
};

void BM_SatelliteChangeConfirmed(benchmark::State& bench) {
    const auto periodMs = static_cast<std::uint32_t>(bench.range(0));
    FollowedReceiver followed(kReceiverAddress, kBenchStatusPort,
                              [&](sim::SimulatedReceiver& r) { r.SetStatusPeriod(periodMs); });
    if (!followed.started()) {
        bench.SkipWithError("the simulated receiver did not start");
        return;
    }
    ConsoleState& console = followed.console();
    CountingPrompts prompts;
    SilentProgress progress;
    // Two tunings far apart, so a status from before the change can never confirm it.
    const SatelliteValues tunings[] = {{27.5F, 1234.5F, true, false, false},
                                       {3.0F, 1900.0F, true, true, true}};
    std::vector<double> millis;
    for (auto _ : bench) {
        millis.clear();
        prompts.applied = 0;
        double total = 0;
        for (int i = 0; i < kChanges; ++i) {
            SatelliteConfiguration change(console);
            const auto start = std::chrono::steady_clock::now();
            change.Send(tunings[i % 2], progress);
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            millis.push_back(took.count());
            total += took.count();
        }
        bench.SetIterationTime(total / 1000.0);
    }
    std::sort(millis.begin(), millis.end());
    bench.counters["median_ms"] = (millis[kChanges / 2 - 1] + millis[kChanges / 2]) / 2;
    bench.counters["worst_ms"] = millis.back();
    bench.counters["confirmed"] = prompts.applied;
    bench.counters["target_worst_ms"] = 2.0 * periodMs + 60;
}
BENCHMARK(BM_SatelliteChangeConfirmed)
    ->Arg(50)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
}  // namespace q58

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return q58::RunBenchmarks(argc, argv);
}
