// The longest stretch in which the event loop did not run while a procedure waited for the
// receiver, measured by a 10 ms probe timer: with the waits blocking as they once did, and with
// the console's pump between short slices. Against the simulated receiver on loopback, set to
// make each procedure wait its longest.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>

#include "config/receiver_link.h"
#include "config/receiver_wait.h"
#include "controls/wait_pump.h"
#include "followed_receiver.h"
#include "platform/progress_reporter.h"
#include "platform/prompts.h"
#include "run_benchmarks.h"
#include "session/console_operations.h"
#include "session/console_state.h"
#include "session/receiver_reset.h"
#include "session/satellite_configuration.h"

namespace q58 {
namespace {

constexpr std::uint16_t kBenchStatusPort = 46193;
constexpr Ipv4Address kReceiverAddress = {127, 0, 0, 53};

// Each prompt raised during a procedure gets whatever FirstButtonAnswer picks from its buttons.
// scope_ registers the object as responder for as long as it lives.
class QuietPrompts final : public PromptResponder {
public:
    PromptAnswer Answer(const Prompt& prompt) override { return FirstButtonAnswer(prompt.buttons); }

private:
    ScopedPromptResponder scope_{*this};
};

// TriesWithoutEcho makes the receiver swallow four replies, so the tuning change waits through its
// tries. ResetWait sets a 3000 ms reset pause.
enum class Procedure { TriesWithoutEcho, ResetWait };

// Argument 0 of the benchmark selects the wait: nonzero means the pumped one. A 10 ms probe timer
// records the longest gap between its consecutive ticks, which can only be measured while the
// event loop runs.
void MeasureStall(benchmark::State& bench, Procedure procedure) {
    const bool pumped = bench.range(0) != 0;
    // The status period is 100 ms and motion is off, for both procedures.
    FollowedReceiver followed(kReceiverAddress, kBenchStatusPort, [](sim::SimulatedReceiver& r) {
        r.SetStatusPeriod(100);
        r.SetMotion(false);
    });
    if (!followed.started()) {
        bench.SkipWithError("the simulated receiver did not start");
        return;
    }
    sim::ReceiverThread& receiver = followed.receiver();
    QuietPrompts prompts;
    SilentProgress progress;

    std::chrono::steady_clock::duration longest{};
    double procedureMs = 0;
    for (auto _ : bench) {
        // The fault is set again before each iteration through the receiver thread's With.
        receiver.With([procedure](sim::SimulatedReceiver& r) {
            if (procedure == Procedure::TriesWithoutEcho) {
                r.faults().swallowReplies = 4;
            } else {
                r.SetResetPause(3000);
            }
        });
        ReceiverLink link = LinkToSelected(followed.operations());
        link.wait = pumped ? ReceiverWait(PumpWithoutInput) : ReceiverWait();

        auto lastTick = std::chrono::steady_clock::now();
        // longest is reset each iteration, so the counters report only the last one. With
        // Iterations(1), that is the only one.
        longest = {};
        QTimer probe;
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const auto now = std::chrono::steady_clock::now();
            longest = std::max(longest, now - lastTick);
            lastTick = now;
        });
        probe.start();
        const auto start = std::chrono::steady_clock::now();
        // Resetting lastTick here measures the first gap from the procedure's start rather than
        // from the timer setup.
        lastTick = start;
        if (procedure == Procedure::TriesWithoutEcho) {
            ChangeTuning(link, {12.0F, 1500.0F, true, false, false}, progress);
        } else {
            ResetReceiver(link, progress);
        }
        const auto end = std::chrono::steady_clock::now();
        // The gap after the last tick counts too. A procedure that blocks for 3000 ms without
        // letting the loop run fires no timeout and still reports about 3000 ms.
        longest = std::max(longest, end - lastTick);
        procedureMs = std::chrono::duration<double, std::milli>(end - start).count();
        // Manual time is given in seconds.
        bench.SetIterationTime(procedureMs / 1000.0);
    }
    bench.counters["longest_stall_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    bench.counters["procedure_ms"] = procedureMs;
    bench.counters["target_stall_ms"] = 50;
}

void BM_TriesWithoutEcho(benchmark::State& bench) {
    MeasureStall(bench, Procedure::TriesWithoutEcho);
}
void BM_ResetWait(benchmark::State& bench) {
    MeasureStall(bench, Procedure::ResetWait);
}

// Argument 0: blocking waits; 1: the console's pump between slices.
BENCHMARK(BM_TriesWithoutEcho)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResetWait)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace q58

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return q58::RunBenchmarks(argc, argv);
}
