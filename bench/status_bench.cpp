// Status reception: the cost of storing one datagram, and the rate at which datagrams pass the
// whole read-notification path on loopback, beside a bare poll and recvfrom loop fed by the same
// sender. Compare accepted_per_s of BM_NotificationPath with BM_BareLoop at the same batch.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "formats/status_packet.h"
#include "platform/udp_socket.h"
#include "run_benchmarks.h"
#include "status/receiver_status.h"
#include "status/signal_history.h"
#include "status/status_ticker.h"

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

void BM_StoreStatusWithTicker(benchmark::State& state) {
    // As in the console: the history takes every datagram, the tick follows at most every 200 ms.
    ReceiverStatus status;
    SignalHistory history;
    StatusTicker ticker(
        status, [] { return std::nullopt; }, &history);
    const StatusDatagram datagram = CountingDatagram();
    for (auto _ : state) {
        benchmark::DoNotOptimize(status.StoreStatus(datagram));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreStatusWithTicker);

// Sender and StatusSocket on one thread: each iteration sends one batch (well under the socket
// receive buffer, so nothing is dropped for lack of room) and runs the event loop until the
// notifications have stored every datagram of it or a bounded wait runs out. Arg 1 adds the
// console's history and tick to the store.
void BM_NotificationPath(benchmark::State& state) {
    const auto batch = static_cast<std::uint32_t>(state.range(0));
    ReceiverStatus status;
    SignalHistory history;
    std::optional<StatusTicker> ticker;
    if (state.range(1) != 0) {
        ticker.emplace(
            status, [] { return std::nullopt; }, &history);
    }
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
BENCHMARK(BM_NotificationPath)
    ->Args({16, 0})
    ->Args({64, 0})
    ->Args({128, 0})
    ->Args({64, 1})
    ->UseRealTime();

// The same sender and batches, read by the least a program can do: poll, then recvfrom of one
// datagram, with the length and source checked.
void BM_BareLoop(benchmark::State& state) {
    const auto batch = static_cast<std::uint32_t>(state.range(0));
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(kBenchStatusPort);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    UdpSocket sender;
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        !sender.OpenBoundTo("127.0.0.1", 0)) {
        if (fd >= 0) {
            ::close(fd);
        }
        state.SkipWithError("cannot bind the loopback sockets");
        return;
    }
    const StatusDatagram datagram = CountingDatagram();
    const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
    std::array<std::uint8_t, 500> buffer{};
    std::uint64_t sent = 0;
    std::uint64_t accepted = 0;
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < batch; ++i) {
            sent += sender.SendTo("127.0.0.1", kBenchStatusPort, datagram) ? 1 : 0;
        }
        std::uint32_t got = 0;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (got < batch && std::chrono::steady_clock::now() < giveUp) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 0) <= 0) {
                continue;
            }
            sockaddr_in source{};
            socklen_t sourceLength = sizeof source;
            const ssize_t length = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_TRUNC,
                                              reinterpret_cast<sockaddr*>(&source), &sourceLength);
            if (length == static_cast<ssize_t>(kStatusPacketSize) &&
                source.sin_addr.s_addr == loopback) {
                ++got;
            }
        }
        accepted += got;
    }
    ::close(fd);
    state.SetItemsProcessed(static_cast<std::int64_t>(accepted));
    state.counters["accepted_per_s"] =
        benchmark::Counter(static_cast<double>(accepted), benchmark::Counter::kIsRate);
    state.counters["lost"] = static_cast<double>(sent - accepted);
}
BENCHMARK(BM_BareLoop)->Arg(16)->Arg(64)->Arg(128)->UseRealTime();

}  // namespace
}  // namespace q58

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return q58::RunBenchmarks(argc, argv);
}
