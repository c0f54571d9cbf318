// q58ctl as a script meets it: each command a fresh process, from its start to its exit, against
// the simulated receiver on loopback at two status periods. A status must be read within one
// and a half periods and 30 ms; a tuning confirmed within 10 ms of the console's own
// confirmation (satellite_change_bench). A process starts at any moment of the receiver's period,
// while the console's benchmark sends each change right after a status, so the start-up of a
// bare command is measured too.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <vector>

#include "formats/device_list.h"
#include "q58sim/receiver_state.h"
#include "q58sim/receiver_thread.h"
#include "run_benchmarks.h"

namespace q58 {
namespace {

constexpr std::uint16_t kBenchStatusPort = 46193;
constexpr Ipv4Address kReceiverAddress = {127, 0, 0, 57};
constexpr int kRuns = 20;

// A data directory listing the receiver, and locks apart from the host's console.
class CtlBed {
public:
    explicit CtlBed(const sim::ReceiverState& state) {
        DeviceListFile list;
        list.devices.Append(kReceiverAddress, state.mac, kBenchStatusPort);
        ok_ = data_.isValid() && locks_.isValid() &&
              WriteDeviceListFile(
                  list, std::filesystem::path(data_.path().toStdString()) / kDeviceListFileName);
    }
    bool ok() const { return ok_; }

    // Milliseconds from the start of the process to its exit, and its exit status.
    std::pair<double, int> Run(QStringList arguments) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("Q58_LOCK_DIR", locks_.path());
        process.setProcessEnvironment(environment);
        arguments << "--data-dir" << data_.path();
        const auto start = std::chrono::steady_clock::now();
        process.start(Q58_CTL_PATH, arguments);
        process.waitForFinished(30000);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        return {took.count(),
                process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1};
    }

private:
    QTemporaryDir data_;
    QTemporaryDir locks_;
    bool ok_ = false;
};

sim::ReceiverState BenchReceiver() {
    sim::ReceiverState state;
    state.address() = kReceiverAddress;
    state.network.statusDestIp = {127, 0, 0, 1};
    state.network.statusDestPort = kBenchStatusPort;
    return state;
}

// Runs `arguments(i)` kRuns times and reports the median, the worst and how many succeeded.
template <typename Arguments>
void Measure(benchmark::State& bench, const CtlBed& ctl, Arguments arguments) {
    std::vector<double> millis;
    int succeeded = 0;
    for (auto _ : bench) {
        millis.clear();
        succeeded = 0;
        double total = 0;
        for (int i = 0; i < kRuns; ++i) {
            const auto [took, status] = ctl.Run(arguments(i));
            millis.push_back(took);
            total += took;
            succeeded += status == 0 ? 1 : 0;
        }
        bench.SetIterationTime(total / 1000.0);
    }
    std::sort(millis.begin(), millis.end());
    bench.counters["median_ms"] = (millis[kRuns / 2 - 1] + millis[kRuns / 2]) / 2;
    bench.counters["worst_ms"] = millis.back();
    bench.counters["succeeded"] = succeeded;
}

// What every command pays before it does anything: the process, its libraries, the parse and
// reading the device list.
void BM_CtlStart(benchmark::State& bench) {
    const CtlBed ctl(BenchReceiver());
    if (!ctl.ok()) {
        bench.SkipWithError("the data directory is missing");
        return;
    }
    Measure(bench, ctl, [](int) { return QStringList{"list", "--json"}; });
}
BENCHMARK(BM_CtlStart)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_CtlStatusJson(benchmark::State& bench) {
    const auto periodMs = static_cast<std::uint32_t>(bench.range(0));
    sim::ReceiverThread receiver(BenchReceiver(),
                                 [&](sim::SimulatedReceiver& r) { r.SetStatusPeriod(periodMs); });
    const CtlBed ctl(BenchReceiver());
    if (!receiver.started() || !ctl.ok()) {
        bench.SkipWithError("the simulated receiver or the data directory is missing");
        return;
    }
    Measure(bench, ctl, [](int) { return QStringList{"status", "--json"}; });
    bench.counters["target_ms"] = 1.5 * periodMs + 30;
}
BENCHMARK(BM_CtlStatusJson)
    ->Arg(50)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_CtlSetRf(benchmark::State& bench) {
    const auto periodMs = static_cast<std::uint32_t>(bench.range(0));
    sim::ReceiverThread receiver(BenchReceiver(),
                                 [&](sim::SimulatedReceiver& r) { r.SetStatusPeriod(periodMs); });
    const CtlBed ctl(BenchReceiver());
    if (!receiver.started() || !ctl.ok()) {
        bench.SkipWithError("the simulated receiver or the data directory is missing");
        return;
    }
    // Every option given, so nothing is prefilled; two tunings far apart, so a status from
    // before a change never confirms it.
    const QStringList tunings[] = {
        {"--symbol-rate", "27.5", "--frequency", "1234.5", "--lnb", "on", "--polarity", "vertical",
         "--band", "low"},
        {"--symbol-rate", "3", "--frequency", "1900", "--lnb", "on", "--polarity", "horizontal",
         "--band", "high"},
    };
    Measure(bench, ctl, [&](int i) { return QStringList{"set-rf"} + tunings[i % 2]; });
}
BENCHMARK(BM_CtlSetRf)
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
