// Status reception: the cost of storing one datagram, and the rate at which datagrams pass the
// whole read-notification path on loopback.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdint>

#include "formats/status_packet.h"
#include "platform/udp_socket.h"
#include "run_benchmarks.h"
#include "status/receiver_status.h"

namespace q58 {
namespace {

constexpr std::uint16_t kBenchStatusPort = 46190;

// A valid RF report with one uncorrectable error, so uncorrectableTotal counts stored datagrams.
StatusDatagram CountingDatagram() {
    StatusDatagram datagram{};
    for (std::size_t i = 0; i < datagram.size(); ++i) {
        datagram[i] = static_cast<std::uint8_t>(i * 7);
    }
    datagram[kRfReportOffset] = kRfReportValid;
    datagram[kUncorrectableOffset] = 1;
    return datagram;
}

void BM_StoreStatus(benchmark::State& state) {
    ReceiverStatus status;
    const StatusDatagram datagram = CountingDatagram();
    for (auto _ : state) {
        benchmark::DoNotOptimize(status.StoreStatus(datagram));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreStatus);

void BM_StoreStatusMacFiltered(benchmark::State& state) {
    ReceiverStatus status;
    const StatusDatagram datagram = CountingDatagram();
    status.SetMacFilter(ReceiverMacOf(datagram));
    for (auto _ : state) {
        benchmark::DoNotOptimize(status.StoreStatus(datagram));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreStatusMacFiltered);

// Sender and StatusSocket on one thread: each iteration sends one batch (well under the socket
// receive buffer, so nothing is dropped for lack of room) and runs the event loop until the
// notifications have stored every datagram of it or a bounded wait runs out.
void BM_NotificationPath(benchmark::State& state) {
    const auto batch = static_cast<std::uint32_t>(state.range(0));
    ReceiverStatus status;
    status.SetReceiverIpText("127.0.0.1");
    status.SetStatusPort(kBenchStatusPort);
    status.OpenStatusSocket();
    UdpSocket sender;
    if (!status.socket().isOpen() || !sender.OpenBoundTo("127.0.0.1", 0)) {
        state.SkipWithError("cannot bind the loopback sockets");
        return;
    }
    const StatusDatagram datagram = CountingDatagram();
    std::uint64_t sent = 0;
    for (auto _ : state) {
        const std::uint32_t before = status.uncorrectableTotal();
        for (std::uint32_t i = 0; i < batch; ++i) {
            sent += sender.SendTo("127.0.0.1", kBenchStatusPort, datagram) ? 1 : 0;
        }
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        for (std::uint32_t round = 0;
             round < batch * 16 && status.uncorrectableTotal() - before < batch &&
             std::chrono::steady_clock::now() < giveUp;
             ++round) {
            QCoreApplication::processEvents();
        }
    }
    const std::uint64_t accepted = status.uncorrectableTotal();
    state.SetItemsProcessed(static_cast<std::int64_t>(accepted));
    state.counters["accepted_per_s"] =
        benchmark::Counter(static_cast<double>(accepted), benchmark::Counter::kIsRate);
    state.counters["lost"] = static_cast<double>(sent - accepted);
}
BENCHMARK(BM_NotificationPath)->Arg(16)->Arg(64)->Arg(128)->UseRealTime();

}  // namespace
}  // namespace q58

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return q58::RunBenchmarks(argc, argv);
}
