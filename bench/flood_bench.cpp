// A foreign flood on the followed status port: how much of a core the console's thread spends
// while another address floods the port, and whether the followed receiver's datagrams all
// arrive. Arg 1: the status socket with its kernel filter; arg 0: the same port read with the
// checks in user space only, as before the filter. Loopback only, every sender bounded in
// count and time.

#include <benchmark/benchmark.h>
#include <time.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "formats/status_layout.h"
#include "formats/status_packet.h"
#include "platform/udp_socket.h"
#include "run_benchmarks.h"
#include "status/receiver_status.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kFloodPort = 46191;
constexpr const char* kReceiverAddress = "127.0.0.61";
constexpr const char* kFloodAddress = "127.0.0.77";
constexpr auto kPeriod = 2s;
constexpr int kFloodPerMs = 250;  // about 250,000 datagrams a second
constexpr auto kReceiverInterval = 10ms;

StatusDatagram CountingDatagram() {
    StatusFields fields;
    fields.SetRfReport(kRfReportValid);
    fields.uncorrectable = 1;
    return WriteStatusDatagram(fields);
}

double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Sends `datagram` from `source` to the port: `perTick` every `tick` until `stop` or the end of
// the period. Returns how many went out.
std::uint64_t SendFor(const char* source, int perTick, std::chrono::microseconds tick,
                      const std::atomic<bool>& stop) {
    UdpSocket socket;
    if (!socket.OpenBoundTo(source, 0)) {
        return 0;
    }
    const StatusDatagram datagram = CountingDatagram();
    const auto end = std::chrono::steady_clock::now() + kPeriod;
    auto next = std::chrono::steady_clock::now();
    std::uint64_t sent = 0;
    while (!stop && std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < perTick; ++i) {
            sent += socket.SendTo("127.0.0.1", kFloodPort, datagram) ? 1 : 0;
        }
        next += tick;
        std::this_thread::sleep_until(next);
    }
    return sent;
}

void BM_ForeignFlood(benchmark::State& state) {
    const bool kernelFilter = state.range(0) != 0;
    for (auto _ : state) {
        // The console's side: the status socket, or a bare socket doing the same checks.
        ReceiverStatus status;
        UdpSocket bare;
        std::uint64_t bareAccepted = 0;
        std::array<std::uint8_t, 500> buffer{};
        const Ipv4Address receiverAddress = ParseIpv4Text(kReceiverAddress).value_or(Ipv4Address{});
        if (kernelFilter) {
            status.SetReceiverIpText(kReceiverAddress);
            status.SetStatusPort(kFloodPort);
            status.OpenStatusSocket();
            if (!status.socket().isOpen()) {
                state.SkipWithError("cannot bind the status port");
                return;
            }
        } else {
            bare.SetReadHandler([&] {
                ReceivedDatagram datagram;
                if (bare.Receive(buffer, datagram) && datagram.length == kStatusPacketSize &&
                    datagram.sourceAddress == receiverAddress) {
                    ++bareAccepted;
                }
            });
            if (!bare.OpenBound(kFloodPort)) {
                state.SkipWithError("cannot bind the status port");
                return;
            }
        }

        std::atomic<bool> stop{false};
        std::uint64_t floodSent = 0;
        std::uint64_t receiverSent = 0;
        std::thread flood([&] { floodSent = SendFor(kFloodAddress, kFloodPerMs, 1ms, stop); });
        std::thread receiver(
            [&] { receiverSent = SendFor(kReceiverAddress, 1, kReceiverInterval, stop); });

        const double cpuBefore = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        // A little past the senders' period, so the last receiver datagram is read too.
        while (std::chrono::steady_clock::now() - start < kPeriod + 100ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            std::this_thread::sleep_for(1ms);
        }
        const double cpu = ThreadCpuSeconds() - cpuBefore;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        stop = true;
        flood.join();
        receiver.join();

        const std::uint64_t stored = kernelFilter ? status.uncorrectableTotal() : bareAccepted;
        state.counters["console_cpu_percent"] = 100.0 * cpu / wall;
        state.counters["flood_per_s"] = static_cast<double>(floodSent) / wall;
        state.counters["receiver_sent"] = static_cast<double>(receiverSent);
        state.counters["receiver_lost"] = static_cast<double>(receiverSent - stored);
    }
}
BENCHMARK(BM_ForeignFlood)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace q58

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return q58::RunBenchmarks(argc, argv);
}
