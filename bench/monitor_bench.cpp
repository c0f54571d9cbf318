// The monitor at a site of 32 receivers, each sending its status 10 times a second: the CPU and
// peak memory of the running `q58ctl monitor`, the time one scrape takes over HTTP, and the time
// the monitor spends to render one. Senders on loopback only, bounded in count and time.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "formats/device_list.h"
#include "monitor/metrics_text.h"
#include "monitor/receiver_monitor.h"
#include "platform/udp_socket.h"
#include "q58sim/receiver_state.h"
#include "run_benchmarks.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;

constexpr int kReceivers = 32;
constexpr auto kStatusPeriod = 100ms;  // 10 datagrams a second each
// Receivers alternate between the two ports by index parity, so the monitor listens on two ports
// with 16 receivers each.
constexpr std::uint16_t kStatusPorts[] = {46566, 46567};
// The senders stop by themselves after this, whatever happens to the program.
constexpr auto kSendLimit = 120s;
// The CPU and memory benchmark sleeps this long while the senders run; its datagram rate falls to
// zero if it runs after kSendLimit has passed.
constexpr auto kCpuWindow = 20s;

sim::ReceiverState ReceiverNumber(int i) {
    sim::ReceiverState state;
    state.mac = {0x02, 0x51, 0x58, 0x00, 0x03, static_cast<std::uint8_t>(i + 1)};
    state.address() = {127, 0, 0, static_cast<std::uint8_t>(131 + i)};
    state.network.statusDestPort = kStatusPorts[i % 2];
    state.signalLevel = static_cast<std::uint8_t>(100 + i);
    state.uncorrectable = static_cast<std::uint8_t>(i % 3);
    return state;
}

// 32 receivers' status, each every 100 ms, spread evenly, from its own loopback address.
class Senders {
public:
    Senders() {
        // Sending starts as soon as the object exists. The thread shares only the atomics stop_
        // and sent_ with the rest of the program.
        thread_ = std::thread([this] { Run(); });
    }
    ~Senders() {
        // The inner loop also checks stop_, so the join waits at most one spacing sleep of about 3
        // ms.
        stop_ = true;
        thread_.join();
    }
    std::uint64_t sent() const { return sent_; }

private:
    void Run() {
        std::vector<std::unique_ptr<UdpSocket>> sockets;
        std::vector<StatusDatagram> datagrams;
        for (int i = 0; i < kReceivers; ++i) {
            const sim::ReceiverState state = ReceiverNumber(i);
            auto socket = std::make_unique<UdpSocket>();
            // If any of the 32 sources cannot be bound, nothing is sent at all and sent() stays at
            // zero.
            if (!socket->OpenBoundTo(FormatIpv4(state.address()), 0)) {
                std::fprintf(stderr, "cannot send from %s\n", FormatIpv4(state.address()).c_str());
                return;
            }
            sockets.push_back(std::move(socket));
            datagrams.push_back(sim::BuildStatusDatagram(state));
        }
        const auto end = std::chrono::steady_clock::now() + kSendLimit;
        auto next = std::chrono::steady_clock::now();
        // 100,000 µs divided by 32 is 3,125 µs. One datagram goes out per step, so each receiver
        // sends every 100 ms and the 32 are spread over the period instead of bursting together.
        const auto spacing = std::chrono::microseconds(kStatusPeriod) / kReceivers;
        while (!stop_ && std::chrono::steady_clock::now() < end) {
            for (int i = 0; i < kReceivers && !stop_; ++i) {
                if (sockets[i]->SendTo("127.0.0.1", kStatusPorts[i % 2], datagrams[i])) {
                    ++sent_;
                }
                // The deadline advances by fixed steps from the previous deadline, not from now,
                // so a late wake-up does not slow the rate. After a stall, sleep_until returns at
                // once until the sender catches up.
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(spacing);
                std::this_thread::sleep_until(next);
            }
        }
    }

    std::atomic<bool> stop_ = false;
    std::atomic<std::uint64_t> sent_ = 0;
    std::thread thread_;
};

// The running `q58ctl monitor`, on the 32 receivers' device list.
class MonitorChild {
public:
    // Writes the 32 receivers' device list to the temporary directory, which is also the lock
    // directory, then starts the monitor on port 0. The monitor picks its own port, and the real
    // one is parsed from the URL it prints on standard error.
    bool Start() {
        if (!dir_.isValid()) {
            return false;
        }
        DeviceListFile file;
        for (int i = 0; i < kReceivers; ++i) {
            const sim::ReceiverState state = ReceiverNumber(i);
            file.devices.Append(state.address(), state.mac, state.network.statusDestPort);
        }
        const std::string directory = dir_.path().toStdString();
        if (!WriteDeviceListFile(file, std::filesystem::path(directory) / kDeviceListFileName)) {
            return false;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("Q58_LOCK_DIR"), dir_.path());
        process_.setProcessEnvironment(environment);
        process_.setReadChannel(QProcess::StandardError);
        process_.start(QStringLiteral(Q58_CTL_PATH),
                       {QStringLiteral("monitor"), QStringLiteral("--listen"),
                        QStringLiteral("127.0.0.1:0"), QStringLiteral("--data-dir"), dir_.path()});
        const QRegularExpression serving(QStringLiteral("http://127.0.0.1:(\\d+)/"));
        QByteArray said;
        // Output is accumulated because the URL may arrive split over several reads. The loop
        // gives up once 5 s pass with no new output or the process ends.
        while (process_.waitForReadyRead(5000)) {
            said += process_.readAllStandardError();
            const auto match = serving.match(QString::fromUtf8(said));
            if (match.hasMatch()) {
                port_ = match.captured(1).toUShort();
                return true;
            }
        }
        std::fprintf(stderr, "the monitor did not start: %s\n", said.constData());
        return false;
    }
    // Asks the monitor to exit first and kills it only if it is still running after 5 s.
    ~MonitorChild() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }

    quint16 port() const { return port_; }
    qint64 pid() const { return process_.processId(); }

    // User and system CPU seconds so far.
    double CpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid()) + "/stat");
        std::string line;
        std::getline(stat, line);
        // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int i = 1; fields >> field; ++i) {
            if (i == 12) {
                utime = std::stoull(field);
            } else if (i == 13) {
                stime = std::stoull(field);
                break;
            }
        }
        // The counts are in clock ticks. For example, 250 ticks at 100 ticks a second give 2.5 s.
        return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

    // A field of /proc/PID/status in kB (VmHWM: peak resident memory).
    long StatusKb(const char* name) const {
        std::ifstream status("/proc/" + std::to_string(pid()) + "/status");
        std::string line;
        const std::string prefix = std::string(name) + ":";
        while (std::getline(status, line)) {
            // A starts-with test. stol skips the spaces after the colon and stops at " kB". The -1
            // return means the field was not found, for example because the process is gone.
            if (line.rfind(prefix, 0) == 0) {
                return std::stol(line.substr(prefix.size()));
            }
        }
        return -1;
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
};

// main sets both pointers before any benchmark runs, and the benchmarks use them without checking.
MonitorChild* monitorChild = nullptr;
Senders* senders = nullptr;

// One GET /metrics on a kept connection, as Prometheus scrapes; the body's length.
qint64 Scrape(QTcpSocket& socket) {
    // HTTP/1.1 keeps the connection open by default, so the socket can be reused for the next
    // scrape.
    socket.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray reply;
    qint64 bodyLength = -1;
    qsizetype headerEnd = -1;
    while (socket.waitForReadyRead(2000)) {
        reply += socket.readAll();
        // The assignment inside the condition means the header end is searched for only until it
        // is found. The length is parsed once, from the header alone.
        if (headerEnd < 0 && (headerEnd = reply.indexOf("\r\n\r\n")) >= 0) {
            const QRegularExpression length(QStringLiteral("Content-Length: *(\\d+)"),
                                            QRegularExpression::CaseInsensitiveOption);
            bodyLength =
                length.match(QString::fromLatin1(reply.left(headerEnd))).captured(1).toLongLong();
        }
        // The reply is complete when the bytes after the blank line reach Content-Length. For
        // example, with headerEnd 120 and a body of 9,000 bytes, it needs 9,124 bytes. A reply
        // without Content-Length parses as 0 and returns 0, which the caller treats as no answer.
        if (headerEnd >= 0 && reply.size() >= headerEnd + 4 + bodyLength) {
            return bodyLength;
        }
    }
    return -1;
}

void BM_MonitorCpuAndMemory(benchmark::State& state) {
    for (auto _ : state) {
        const std::uint64_t sentBefore = senders->sent();
        const double cpuBefore = monitorChild->CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kCpuWindow);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = monitorChild->CpuSeconds() - cpuBefore;
        // Manual time reports the measured window itself, about 20 s, instead of the loop's own
        // overhead.
        state.SetIterationTime(seconds);
        state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / seconds;
        state.counters["datagrams_per_s"] =
            static_cast<double>(senders->sent() - sentBefore) / seconds;
        // VmHWM is the peak since the monitor started, so it includes start-up and every earlier
        // benchmark's load.
        state.counters["peak_rss_MB"] =
            static_cast<double>(monitorChild->StatusKb("VmHWM")) / 1024.0;
        state.counters["rss_MB"] = static_cast<double>(monitorChild->StatusKb("VmRSS")) / 1024.0;
    }
}
BENCHMARK(BM_MonitorCpuAndMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The whole scrape as Prometheus sees it: request out, last byte of the answer in.
void BM_ScrapeOverHttp(benchmark::State& state) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, monitorChild->port());
    if (!socket.waitForConnected(2000)) {
        state.SkipWithError("cannot connect to the monitor");
        return;
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        // Every iteration reuses the one connection, so connection set-up is not measured.
        bytes = Scrape(socket);
        if (bytes <= 0) {
            state.SkipWithError("no answer");
            return;
        }
    }
    state.counters["body_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ScrapeOverHttp)->Unit(benchmark::kMicrosecond);

// What the monitor itself does for a scrape: the samples of 32 receivers and their text.
void BM_RenderMetrics(benchmark::State& state) {
    ReceiverMonitor monitor;
    DeviceList devices;
    for (int i = 0; i < kReceivers; ++i) {
        const sim::ReceiverState receiver = ReceiverNumber(i);
        devices.Append(receiver.address(), receiver.mac, 0);
    }
    monitor.ApplyDeviceList(devices);
    // Each receiver gets one datagram first, so every sample and every port sample has data to
    // render.
    for (int i = 0; i < kReceivers; ++i) {
        const sim::ReceiverState receiver = ReceiverNumber(i);
        const StatusDatagram datagram = sim::BuildStatusDatagram(receiver);
        monitor.OnDatagram(0, {datagram.size(), receiver.address(), 4000}, datagram);
    }
    const BuildInfo build{"bench", "6"};
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Each iteration repeats the whole path a scrape takes: collecting receiver and port
        // samples, then writing their text.
        const std::vector<ReceiverSample> receivers = monitor.Samples();
        const std::vector<PortSample> ports = monitor.PortSamples();
        const std::string text = WriteMetricsText(receivers, ports, build);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderMetrics)->Unit(benchmark::kMicrosecond);

// One status datagram through the monitor's filters into its receiver, as the port hands it over.
void BM_TakeOneDatagram(benchmark::State& state) {
    ReceiverMonitor monitor;
    DeviceList devices;
    for (int i = 0; i < kReceivers; ++i) {
        const sim::ReceiverState receiver = ReceiverNumber(i);
        devices.Append(receiver.address(), receiver.mac, 0);
    }
    monitor.ApplyDeviceList(devices);
    // The last receiver of the list, so that the search passes every other one.
    const sim::ReceiverState receiver = ReceiverNumber(kReceivers - 1);
    const StatusDatagram datagram = sim::BuildStatusDatagram(receiver);
    const ReceivedDatagram received{datagram.size(), receiver.address(), 4000};
    for (auto _ : state) {
        // The same datagram is given every iteration, so each pass repeats the same search and
        // update.
        monitor.OnDatagram(0, received, datagram);
    }
}
BENCHMARK(BM_TakeOneDatagram);

}  // namespace
}  // namespace q58

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The monitor starts before the senders. Destruction runs in reverse, so sending stops before
    // the monitor is terminated.
    q58::MonitorChild child;
    if (!child.Start()) {
        return 1;
    }
    q58::Senders senders;
    q58::monitorChild = &child;
    q58::senders = &senders;
    // Every receiver heard before measuring.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return q58::RunBenchmarks(argc, argv);
}
